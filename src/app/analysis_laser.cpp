/*
 * Turns a laser command and its edit values into a flat list of runs, then executes that list
 * against the recording list. Planner writes the result count into the plan and flags the first
 * run added after each NextResult. ExecuteLaserPlan uses that flag to fetch and empty a new store.
 * The file also plans neighbour histogram ratios, maps recordings to live series slots and builds
 * the title and memo texts.
 */
#include "app/analysis_laser.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "algorithms/laser_ad_list.h"
#include "model/record_data.h"
#include "platform/number_text.h"

namespace analysis {

namespace {

// Scan values come from edits: keep their sums inside int.
int ScanValue(int first, int64_t k, int64_t step) {
  // The sum is computed in 64 bits and then clamped. For example, first = INT_MAX - 5, k = 3 and
  // step = 5 gives INT_MAX.
  const int64_t v = int64_t{first} + k * step;
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

class Planner {
 public:
  explicit Planner(LaserPlan& plan) : plan_(plan) {}

  // Opens the next result; false once the stores are used up.
  bool NextResult() {
    // Once kMaxResults results are open, the plan is marked truncated and every command loop stops
    // on the false return.
    if (plan_.results >= kMaxResults) {
      plan_.truncated = true;
      return false;
    }
    ++plan_.results;
    starting_ = true;
    return true;
  }
  void Add(int recording, int mode, int low, int high, int base) {
    LaserRun r;
    r.recording = recording;
    r.mode = mode;
    r.low = low;
    // Mode 17 reads the weight of level high - 1.
    r.high = (mode == 17 && high < 1) ? 1 : high;
    r.base = base;
    // NextResult has already counted this result, so the first result gets index 0.
    r.result = plan_.results - 1;
    // Only the first Add after a NextResult carries the flag; later runs append to the same store.
    r.startsResult = starting_;
    starting_ = false;
    plan_.runs.push_back(r);
  }

 private:
  LaserPlan& plan_;
  bool starting_ = false;
};

}  // namespace

int ScanStep(int step) { return step < 1 ? 1 : step; }

std::vector<int> LoadedFileIndexes(int fileCount, int step) {
  std::vector<int> out;
  const int s = ScanStep(step);
  // The 64-bit counter cannot overflow on i += s near INT_MAX. For example, 7 files with step 3
  // give 0, 3, 6.
  for (int64_t i = 0; i < fileCount; i += s) out.push_back(static_cast<int>(i));
  return out;
}

LaserPlan PlanLaserRuns(LaserCommand command, LaserParams p, int recordings, int first, int end,
                        int current, bool currentOnly) {
  LaserPlan plan;
  Planner planner(plan);
  const int step = ScanStep(p.step);
  const int count = std::max(p.count, 0);
  const int mode = (p.mode < 0 || p.mode >= kLaserModes) ? 0 : p.mode;
  const int base = std::max(p.base, 0);
  recordings = std::max(recordings, 0);
  first = std::clamp(first, 0, recordings);
  // Keeps end at or above first, so a reversed range plans nothing instead of running backwards.
  end = std::clamp(end, first, recordings);
  if (currentOnly) {
    // An out-of-range current recording gives an empty plan.
    if (current < 0 || current >= recordings) return plan;
    first = current;
    end = current + 1;
  }

  switch (command) {
    case LaserCommand::kEachRecording:
      // This command and kAllModes walk every recording and ignore first and end.
      for (int r = 0; r < recordings && planner.NextResult(); ++r) planner.Add(r, mode, p.bottom, p.top, base);
      break;
    case LaserCommand::kAllModes:
      for (int r = 0; r < recordings && planner.NextResult(); ++r)
        for (int m = 0; m < 16; ++m) planner.Add(r, m, p.bottom, p.top, base);
      break;
    case LaserCommand::kHighAll:
      // Checking recordings > 0 stops a result from being opened with no runs in it.
      for (int k = 0; k < count && recordings > 0 && planner.NextResult(); ++k) {
        const int high = ScanValue(p.top, k, step);
        for (int r = 0; r < recordings; ++r) planner.Add(r, mode, p.bottom, high, base);
      }
      break;
    case LaserCommand::kHighScan:
      // The inner loop's failed NextResult sets truncated, and this condition stops the outer loop
      // as well.
      for (int r = first; r < end && !plan.truncated; ++r)
        for (int k = 0; k < count && planner.NextResult(); ++k) {
          const int high = ScanValue(p.top, k, step);
          // In mode 8 the threshold base follows the clip value, with negatives raised to 0.
          planner.Add(r, mode, p.bottom, high, mode == 8 ? std::max(high, 0) : base);
        }
      break;
    case LaserCommand::kLowScan:
      for (int r = first; r < end && !plan.truncated; ++r)
        for (int k = 0; k < count && planner.NextResult(); ++k) {
          const int low = ScanValue(p.bottom, k, step);
          // The high value keeps the original width. For example, bottom 10, top 50, step 5 and k
          // = 2 give low 20 and high 60.
          const int high = ScanValue(low, 1, int64_t{p.top} - p.bottom);
          planner.Add(r, mode, low, high, mode == 8 ? std::max(high, 0) : base);
        }
      break;
  }
  return plan;
}

LaserRunOutcome ExecuteLaserPlan(const LaserPlan& plan, SLaserPMDataADs& list, const LaserRunHooks& hooks) {
  LaserRunOutcome out;
  SRecordData* store = nullptr;
  const int total = static_cast<int>(plan.runs.size());
  for (const LaserRun& run : plan.runs) {
    if (run.startsResult) {
      // storeFor is called once per result, on its first run only.
      store = hooks.storeFor ? hooks.storeFor(run.result) : nullptr;
      if (!store) {
        out.noStore = true;
        // Without a store, this run and every later run are not executed.
        break;
      }
      SRecordData_Clear(store);
      ++out.results;
    }
    SLaserPMDataAD* rec = list.Select(run.recording);
    // A run whose recording Select does not find still counts in runs and still fires both hooks.
    if (rec && store) {
      rec->m_Alg.SetMode(static_cast<uint16_t>(run.mode), run.low, run.high);
      rec->m_Alg.SetThresholdBase(static_cast<uint32_t>(run.base));
      rec->RunLaserAlg(store);
    }
    ++out.runs;
    if (hooks.afterRun) hooks.afterRun(run);
    if (hooks.progress) hooks.progress(out.runs, total);
  }
  return out;
}

std::vector<RatioStep> PlanHistogramRatios(int first, int end, const std::function<bool(int)>& skipped) {
  std::vector<RatioStep> steps;
  // A null function skips nothing.
  auto skip = [&](int i) { return skipped && skipped(i); };
  first = std::max(first, 0);
  int i = first;
  while (i < end) {
    if (skip(i)) {
      ++i;
      continue;
    }
    RatioStep s;
    s.first = i;
    int j = i + 1;
    while (j < end && skip(j)) ++j;
    if (j < end) {
      s.second = j;
      ++i;
    }
    // With nothing skipped and end = 5, this yields (0,1) in slot 12, (2,3) in slot 14 and (4,-1)
    // in slot 15. A pair advances i by two.
    s.slot = i + 11;
    if (s.slot <= kMaxSeriesSlot) steps.push_back(s);
    ++i;
  }
  return steps;
}

void HistogramRatio(const float* a, const float* b, float* out) {
  // A zero or negative denominator gives 0 instead of a division by zero.
  for (int l = 0; l < kLaserLevels; ++l) out[l] = b[l] > 0 ? a[l] * 30 / b[l] : 0.0f;
}

int PulseSeriesSlot(int recording, int k) {
  if (recording < 0 || k < 1 || k > 4) return -1;
  // Recording 4 with k = 3 gives slot 43. Recording 5 with k = 1 gives 51, which lies beyond
  // kMaxSeriesSlot, so the result is -1.
  const int64_t slot = int64_t{recording} * 10 + k;
  return slot <= kMaxSeriesSlot ? static_cast<int>(slot) : -1;
}

int RecordingSeriesSlot(int recording) {
  // Recording 49 maps to slot 50, and recording 50 gives -1.
  return (recording >= 0 && recording < kMaxSeriesSlot) ? recording + 1 : -1;
}

std::string HistogramTitle(const std::string& normItem, const std::string& kindItem,
                           const std::string& bottom, const std::string& filterSize) {
  return "归一模式：" + normItem + "；直方图类型：" + kindItem + ";Bottom=" + bottom + ";FilterSize=" + filterSize;
}

std::string ModeRunLine(int recording, int mode, const std::string& colourName) {
  // For example, (2, 5, "clRed") gives "File2Mode=5::clRed", with two colons.
  return "File" + platform::IntToStr(recording) + "Mode=" + platform::IntToStr(mode) + ":" + ":" + colourName;
}

std::string ChannelThresholdLine(int recording, const ChannThreResult& r) {
  // For recording 3 this gives "3:Channel=<channel>;Total=<total>".
  return platform::IntToStr(recording) + ":Channel=" + platform::IntToStr(r.channel) +
         ";Total=" + platform::IntToStr(r.total);
}

}  // namespace analysis
