// The laboratory commands on raw laser recordings, as plain computation: which
// runs of the laser algorithm a scan makes, running them into the stores of
// the computed devices, and the small derived results (histogram ratios,
// pulse series slots, title and list texts). The main window reads its edits,
// calls these and draws.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "algorithms/laser_ad_chann_thre.h"
#include "algorithms/laser_ad_histogram.h"

class SLaserPMDataADs;
struct SRecordData;

namespace analysis {

// Stores (and so computed results) the window has.
inline constexpr int kMaxResults = 50;
// Live series 1..50 belong to device slots; a slot beyond is not drawn.
inline constexpr int kMaxSeriesSlot = 50;
inline constexpr int kLaserModes = 19;  // weighting modes 0..18

// The scan and load step: below 1 counts as 1, so no loop stands still.
int ScanStep(int step);

// Indexes of the files a load with `step` reads: 0, step, 2 step, ...
std::vector<int> LoadedFileIndexes(int fileCount, int step);

// The laser algorithm commands.
enum class LaserCommand {
  kEachRecording,  // one run per recording, one result each
  kAllModes,       // modes 0..15 per recording, appended into one result each
  kHighAll,        // per high value: every recording appended into one result
  kHighScan,       // per recording and high value: one result per run
  kLowScan,        // per recording and low value (high = low + width)
};

// Parameters read from the window's edits at each run.
struct LaserParams {
  int base = 2;     // threshold base
  int top = 200;    // high clip, first high of the high-clip scans
  int bottom = 0;   // low clip, first low of the low-clip scan
  int step = 1;     // scan step
  int count = 10;   // scan steps
  int mode = 0;     // weighting mode (selected index; -1 = none)
};

struct LaserRun {
  int recording = 0;
  int mode = 0;
  int low = 0;
  int high = 0;
  int base = 0;
  int result = 0;          // computed device (store) of the run
  bool startsResult = false;  // the first run of its result: the store is emptied
};

struct LaserPlan {
  std::vector<LaserRun> runs;
  int results = 0;         // results the runs fill
  bool truncated = false;  // runs left out because the stores ran out
};

// The runs of a command over recordings [first, end) (clamped to the list of
// `recordings`); with `currentOnly` the per-recording scans run on `current`
// alone. Unsafe parameters are made safe: the step is at least 1, a count
// below 0 is 0, a mode outside 0..18 is 0, a negative threshold base is 0,
// and mode 17 gets a high of at least 1 (it reads the weight of level
// high - 1). At most kMaxResults results are planned.
LaserPlan PlanLaserRuns(LaserCommand command, LaserParams p, int recordings, int first, int end,
                        int current, bool currentOnly);

struct LaserRunHooks {
  // The store of result k, emptied by the caller's choice; null when there is
  // none (the plan stops there).
  std::function<SRecordData*(int result)> storeFor;
  // After each run (runs done, runs planned); keeps a window painting.
  std::function<void(int done, int total)> progress;
  // After each run.
  std::function<void(const LaserRun& run)> afterRun;
};

struct LaserRunOutcome {
  int results = 0;       // results started
  int runs = 0;          // runs done
  bool noStore = false;  // stopped because a result had no store
};

// Runs the plan: each run makes its recording current, sets the mode, the
// clips and the threshold base and appends one record per 65535-sample group
// to its result's store; a result's first run empties the store.
LaserRunOutcome ExecuteLaserPlan(const LaserPlan& plan, SLaserPMDataADs& list, const LaserRunHooks& hooks);

// One step of the histogram ratio of neighbouring recordings: the histogram
// of `first` divided by that of `second` (by itself when second is -1) goes
// to live series `slot`.
struct RatioStep {
  int first = 0;
  int second = -1;
  int slot = 0;
};
// The ratio steps over recordings [first, end), skipping those `skipped`
// says; steps whose slot lies beyond the live series are left out.
std::vector<RatioStep> PlanHistogramRatios(int first, int end, const std::function<bool(int)>& skipped);
// out[l] = a[l] x 30 / b[l] where b[l] > 0, else 0 (1024 levels).
void HistogramRatio(const float* a, const float* b, float* out);

// Live series of pulse histogram k (1..4) of recording i: 10 i + k; -1 when
// that lies beyond the live series (it would land on another recording's).
int PulseSeriesSlot(int recording, int k);
// Live series of recording i in the per-recording drawings: i + 1, or -1.
int RecordingSeriesSlot(int recording);

// The histogram chart's title text.
std::string HistogramTitle(const std::string& normItem, const std::string& kindItem,
                           const std::string& bottom, const std::string& filterSize);
// The memo line after each run of the all-modes command.
std::string ModeRunLine(int recording, int mode, const std::string& colourName);
// A line of the channel-threshold estimate of recording i.
std::string ChannelThresholdLine(int recording, const ChannThreResult& r);

}  // namespace analysis
