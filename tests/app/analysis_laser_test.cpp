/*
 * Tests the laser analysis planner and runner. LoadedFileIndexes chooses which files to load.
 * PlanLaserRuns expands a command and its parameters into an ordered list of runs grouped into
 * numbered results. ExecuteLaserPlan carries out a plan on loaded recordings, asking hooks for
 * each result's record store and reporting progress and finished runs. Plans are compared row by
 * row as plain RunRow values, including the limit on results and on scan values near the int
 * range. A fixture writes three pulse recordings to a temporary directory, so executed runs can be
 * compared with running one recording directly.
 */
#include "app/analysis_laser.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/laser_ad_list.h"
#include "analysis_fixtures.h"
#include "model/record_data.h"
#include "support/temp_dir.h"

namespace {

using analysis::LaserCommand;
using analysis::LaserParams;
using analysis::LaserPlan;
using analysis::LaserRun;

TEST(LaserAnalysis, LoadedFileIndexesUseAStepOfAtLeastOne) {
  struct Case {
    int files, step;
    std::vector<int> want;
  };
  const Case cases[] = {
      {5, 2, {0, 2, 4}}, {5, 1, {0, 1, 2, 3, 4}}, {5, 0, {0, 1, 2, 3, 4}},
      {5, -3, {0, 1, 2, 3, 4}}, {5, 7, {0}}, {0, 1, {}},
  };
  // A step of 0 or less loads every file, a step past the count loads only file 0, and zero files
  // give no indexes.
  for (const auto& c : cases) EXPECT_EQ(analysis::LoadedFileIndexes(c.files, c.step), c.want) << c.step;
}

// (recording, mode, low, high, base, result, starts) of every run.
struct RunRow {
  int recording, mode, low, high, base, result;
  bool starts;
  // Defaulted equality lets whole plans be compared with EXPECT_EQ.
  bool operator==(const RunRow&) const = default;
};
std::vector<RunRow> Rows(const LaserPlan& plan) {
  std::vector<RunRow> out;
  for (const LaserRun& r : plan.runs)
    out.push_back({r.recording, r.mode, r.low, r.high, r.base, r.result, r.startsResult});
  return out;
}
// gtest finds this PrintTo by argument-dependent lookup and uses it to print rows in failure
// messages.
void PrintTo(const RunRow& r, std::ostream* os) {
  *os << "{" << r.recording << "," << r.mode << "," << r.low << "," << r.high << "," << r.base << "," << r.result
      << "," << r.starts << "}";
}

TEST(LaserAnalysis, ScanPlans) {
  struct Case {
    const char* name;
    LaserCommand command;
    LaserParams p;
    int recordings, first, end, current;
    bool currentOnly;
    std::vector<RunRow> want;
  };
  // Going by the rows, the params are {base, high, low, step, count, mode}. A high scan gives each
  // value its own result, numbered on across recordings, and a low scan moves low and high
  // together. In mode 8 the base follows high, and mode 17 raises a high of 0 to 1. kHighAll runs
  // every recording under one result, and only each result's first run has startsResult set.
  const Case cases[] = {
      {"high scan 200 210 220 per recording", LaserCommand::kHighScan, {2, 200, 0, 10, 3, 0}, 2, 0, 2, 0, false,
       {{0, 0, 0, 200, 2, 0, true}, {0, 0, 0, 210, 2, 1, true}, {0, 0, 0, 220, 2, 2, true},
        {1, 0, 0, 200, 2, 3, true}, {1, 0, 0, 210, 2, 4, true}, {1, 0, 0, 220, 2, 5, true}}},
      {"high scan of the current recording only", LaserCommand::kHighScan, {2, 200, 0, 10, 2, 0}, 3, 0, 3, 1, true,
       {{1, 0, 0, 200, 2, 0, true}, {1, 0, 0, 210, 2, 1, true}}},
      {"step 0 scans with step 1", LaserCommand::kHighScan, {2, 200, 0, 0, 3, 0}, 1, 0, 1, 0, false,
       {{0, 0, 0, 200, 2, 0, true}, {0, 0, 0, 201, 2, 1, true}, {0, 0, 0, 202, 2, 2, true}}},
      {"mode 8 takes the high value as base", LaserCommand::kHighScan, {2, 100, 5, 50, 2, 8}, 1, 0, 1, 0, false,
       {{0, 8, 5, 100, 100, 0, true}, {0, 8, 5, 150, 150, 1, true}}},
      {"low scan keeps the clip width", LaserCommand::kLowScan, {2, 200, 10, 10, 3, 3}, 1, 0, 1, 0, false,
       {{0, 3, 10, 200, 2, 0, true}, {0, 3, 20, 210, 2, 1, true}, {0, 3, 30, 220, 2, 2, true}}},
      {"low scan in mode 8", LaserCommand::kLowScan, {2, 50, 0, 5, 2, 8}, 1, 0, 1, 0, false,
       {{0, 8, 0, 50, 50, 0, true}, {0, 8, 5, 55, 55, 1, true}}},
      {"each recording one result", LaserCommand::kEachRecording, {3, 150, 4, 1, 10, 12}, 3, 1, 2, 0, false,
       {{0, 12, 4, 150, 3, 0, true}, {1, 12, 4, 150, 3, 1, true}, {2, 12, 4, 150, 3, 2, true}}},
      {"high values over all recordings", LaserCommand::kHighAll, {2, 100, 0, 20, 2, 1}, 2, 0, 2, 0, false,
       {{0, 1, 0, 100, 2, 0, true}, {1, 1, 0, 100, 2, 0, false}, {0, 1, 0, 120, 2, 1, true},
        {1, 1, 0, 120, 2, 1, false}}},
      {"mode 17 with high 0 reads level 0", LaserCommand::kEachRecording, {2, 0, 0, 1, 1, 17}, 1, 0, 1, 0, false,
       {{0, 17, 0, 1, 2, 0, true}}},
      {"no mode chosen and a negative base", LaserCommand::kEachRecording, {-4, 200, 0, 1, 1, -1}, 1, 0, 1, 0,
       false, {{0, 0, 0, 200, 0, 0, true}}},
      {"negative count runs nothing", LaserCommand::kHighScan, {2, 200, 0, 1, -5, 0}, 2, 0, 2, 0, false, {}},
      {"no recordings", LaserCommand::kEachRecording, {2, 200, 0, 1, 1, 0}, 0, 0, 0, 0, false, {}},
  };
  for (const auto& c : cases) {
    const LaserPlan plan =
        analysis::PlanLaserRuns(c.command, c.p, c.recordings, c.first, c.end, c.current, c.currentOnly);
    // A negative mode and a negative base both become 0, and a negative count or zero recordings
    // plan no runs. None of these plans is truncated.
    EXPECT_EQ(Rows(plan), c.want) << c.name;
    EXPECT_FALSE(plan.truncated) << c.name;
  }
}

TEST(LaserAnalysis, AllModesAppendSixteenRunsPerRecording) {
  // kAllModes runs modes 0 to 15 on each recording and gathers all sixteen into one result per
  // recording.
  const LaserPlan plan = analysis::PlanLaserRuns(LaserCommand::kAllModes, {2, 200, 0, 1, 1, 5}, 2, 0, 2, 0, false);
  ASSERT_EQ(plan.runs.size(), 32u);
  EXPECT_EQ(plan.results, 2);
  for (size_t i = 0; i < plan.runs.size(); ++i) {
    EXPECT_EQ(plan.runs[i].mode, static_cast<int>(i % 16));
    EXPECT_EQ(plan.runs[i].recording, static_cast<int>(i / 16));
    EXPECT_EQ(plan.runs[i].result, static_cast<int>(i / 16));
    EXPECT_EQ(plan.runs[i].startsResult, i % 16 == 0);
  }
}

TEST(LaserAnalysis, PlansStopAtFiftyResults) {
  struct Case {
    LaserCommand command;
    int count, recordings;
  };
  for (const Case c : {Case{LaserCommand::kHighScan, 60, 1}, Case{LaserCommand::kHighScan, 30, 2},
                       Case{LaserCommand::kLowScan, 1000000000, 3}, Case{LaserCommand::kHighAll, 70, 2},
                       Case{LaserCommand::kEachRecording, 1, 80}}) {
    // Every case asks for more than kMaxResults results: 60, 2 × 30, a huge count, 70 scan values
    // or 80 recordings. Each plan keeps only the first kMaxResults results and sets truncated.
    const LaserPlan plan = analysis::PlanLaserRuns(c.command, {2, 200, 0, 1, c.count, 0}, c.recordings, 0,
                                                   c.recordings, 0, false);
    EXPECT_EQ(plan.results, analysis::kMaxResults);
    EXPECT_TRUE(plan.truncated);
    EXPECT_EQ(plan.runs.back().result, analysis::kMaxResults - 1);
  }
}

TEST(LaserAnalysis, ScanValuesDoNotOverflow) {
  const LaserPlan plan =
      analysis::PlanLaserRuns(LaserCommand::kHighScan, {2, 2147483600, 0, 100, 3, 0}, 1, 0, 1, 0, false);
  ASSERT_EQ(plan.runs.size(), 3u);
  EXPECT_EQ(plan.runs[0].high, 2147483600);
  // 2147483600 + 100 passes INT_MAX, so the second and third values stay at INT_MAX instead of
  // wrapping.
  EXPECT_EQ(plan.runs[2].high, 2147483647);

  // The clip width of the low-clip scan spans the whole int range.
  const LaserPlan low =
      analysis::PlanLaserRuns(LaserCommand::kLowScan, {2, INT_MAX, INT_MIN, 1, 2, 0}, 1, 0, 1, 0, false);
  ASSERT_EQ(low.runs.size(), 2u);
  EXPECT_EQ(low.runs[0].low, INT_MIN);
  EXPECT_EQ(low.runs[0].high, INT_MAX);
  // The width INT_MAX − INT_MIN does not fit an int, so low still moves by the step of 1 while
  // high stays at INT_MAX.
  EXPECT_EQ(low.runs[1].low, INT_MIN + 1);
  EXPECT_EQ(low.runs[1].high, INT_MAX);
}

class LaserRunsOnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // 3 recordings of 200000 samples: 3 whole groups each, different pulses.
    for (int i = 0; i < 3; ++i) {
      const std::string name = dir_.file("rec" + std::to_string(i) + ".bin");
      // Peaks of 100, 300 and 500 at spacings of 50, 60 and 70 make each recording's results
      // differ. LoadFiles with step 1 then loads all three recordings.
      analysis_test::WriteLaserFile(name, analysis_test::PulseTrace(200001, static_cast<uint16_t>(100 + 200 * i),
                                                                     static_cast<size_t>(50 + 10 * i)));
      names_.push_back(name);
    }
    list_.LoadFiles(names_, 1);
    // Each test gets three empty stores, which the hooks hand out by result number.
    for (auto& s : stores_) s = std::make_unique<SRecordData>();
  }

  TempDir dir_;
  std::vector<std::string> names_;
  SLaserPMDataADs list_;
  std::unique_ptr<SRecordData> stores_[3];
};

TEST_F(LaserRunsOnFiles, EachRecordingFillsItsOwnStoreWithOneRecordPerGroup) {
  // Old records in a store are replaced, not appended to.
  analysis_test::FillStore(stores_[1].get(), std::vector<uint16_t>(7, 9), &SAirData::m_PM25);
  const LaserPlan plan =
      analysis::PlanLaserRuns(LaserCommand::kEachRecording, {2, 200, 0, 1, 1, 0}, list_.size(), 0, 3, 0, false);
  std::vector<int> progress;
  analysis::LaserRunHooks hooks;
  hooks.storeFor = [this](int k) { return stores_[k].get(); };
  // Progress is packed as done * 10 + total, so one vector records both numbers.
  hooks.progress = [&](int done, int total) { progress.push_back(done * 10 + total); };
  const auto out = analysis::ExecuteLaserPlan(plan, list_, hooks);
  EXPECT_EQ(out.results, 3);
  EXPECT_FALSE(out.noStore);
  EXPECT_EQ(progress, (std::vector<int>{13, 23, 33}));
  // After the runs, the list is left on the last recording run.
  EXPECT_EQ(list_.Current(), list_.GetAt(2));

  for (int k = 0; k < 3; ++k) {
    // Three groups per recording give records 0 to 2, which replace the seven records written
    // before.
    ASSERT_EQ(stores_[k]->m_LastIndex, 2) << k;
    EXPECT_EQ(stores_[k]->m_Count, 3u);
    EXPECT_EQ(stores_[k]->m_SensorType, 6);
    // The same as running the recording directly.
    SLaserPMDataAD direct;
    direct.LoadFile(names_[static_cast<size_t>(k)]);
    // These calls repeat the values of the params above: mode 0, low 0, high 200 and base 2.
    direct.m_Alg.SetMode(0, 0, 200);
    direct.m_Alg.SetThresholdBase(2);
    SRecordData want;
    direct.RunLaserAlg(&want);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(stores_[k]->m_Records[r].m_PM25, want.m_Records[r].m_PM25) << k << "/" << r;
      EXPECT_EQ(stores_[k]->m_Records[r].m_Count1um, want.m_Records[r].m_Count1um) << k << "/" << r;
    }
  }
  // Different recordings give different results.
  EXPECT_NE(stores_[0]->m_Records[2].m_Count1um, stores_[2]->m_Records[2].m_Count1um);
}

TEST_F(LaserRunsOnFiles, HighAllAppendsEveryRecordingIntoOneResult) {
  const LaserPlan plan =
      analysis::PlanLaserRuns(LaserCommand::kHighAll, {2, 100, 0, 50, 2, 9}, list_.size(), 0, 3, 0, false);
  analysis::LaserRunHooks hooks;
  hooks.storeFor = [this](int k) { return stores_[k].get(); };
  std::vector<int> seen;
  hooks.afterRun = [&](const LaserRun& r) { seen.push_back(r.recording); };
  const auto out = analysis::ExecuteLaserPlan(plan, list_, hooks);
  EXPECT_EQ(out.results, 2);
  // Two high values, 100 and 150, over three recordings make six runs in two results. Each
  // result's store gathers three recordings of three groups, so its last index is 8.
  EXPECT_EQ(out.runs, 6);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(stores_[0]->m_LastIndex, 8);
  EXPECT_EQ(stores_[1]->m_LastIndex, 8);
}

TEST_F(LaserRunsOnFiles, AResultWithoutAStoreStopsTheRuns) {
  const LaserPlan plan =
      analysis::PlanLaserRuns(LaserCommand::kEachRecording, {2, 200, 0, 1, 1, 0}, list_.size(), 0, 3, 0, false);
  analysis::LaserRunHooks hooks;
  hooks.storeFor = [this](int k) { return k < 1 ? stores_[k].get() : nullptr; };
  const auto out = analysis::ExecuteLaserPlan(plan, list_, hooks);
  EXPECT_EQ(out.results, 1);
  EXPECT_EQ(out.runs, 1);
  EXPECT_TRUE(out.noStore);
  // Without a store for result 1, execution stops after result 0's single run and reports noStore.
  // Store 1 stays untouched, with m_LastIndex −1.
  EXPECT_EQ(stores_[1]->m_LastIndex, -1);
}

TEST(LaserAnalysis, HistogramRatioPairs) {
  struct Case {
    const char* name;
    int first, end;
    std::vector<int> skipped;
    std::vector<std::vector<int>> want;  // first, second, slot
  };
  // Each row is {first, second, slot}. A lone last recording pairs with −1, a skipped second
  // recording is replaced by the next one, and pairs whose slot lies past the live series are not
  // planned.
  const Case cases[] = {
      {"four recordings", 0, 4, {}, {{0, 1, 12}, {2, 3, 14}}},
      {"odd count divides the last by itself", 0, 3, {}, {{0, 1, 12}, {2, -1, 13}}},
      {"a skipped recording is passed over", 0, 4, {1}, {{0, 2, 12}, {2, 3, 14}}},
      {"all skipped", 0, 3, {0, 1, 2}, {}},
      {"range from 2", 2, 5, {}, {{2, 3, 14}, {4, -1, 15}}},
      {"slots beyond the live series are left out", 36, 42, {}, {{36, 37, 48}, {38, 39, 50}}},
  };
  for (const auto& c : cases) {
    auto skipped = [&c](int i) {
      for (int s : c.skipped)
        if (s == i) return true;
      return false;
    };
    std::vector<std::vector<int>> got;
    for (const auto& s : analysis::PlanHistogramRatios(c.first, c.end, skipped))
      got.push_back({s.first, s.second, s.slot});
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(LaserAnalysis, HistogramRatioIsZeroWhereTheDivisorIsNotPositive) {
  std::vector<float> a(kLaserLevels, 6.0f), b(kLaserLevels, 0.0f), out(kLaserLevels, -1.0f);
  b[3] = 2.0f;
  b[4] = -1.0f;
  // Wherever the divisor is 0 or negative the output is 0, as at index 4 with −1 and at every
  // index left at 0.
  analysis::HistogramRatio(a.data(), b.data(), out.data());
  EXPECT_FLOAT_EQ(out[3], 90.0f);
  EXPECT_FLOAT_EQ(out[4], 0.0f);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1023], 0.0f);
}

TEST(LaserAnalysis, SeriesSlotsNeverWrapOntoAnotherRecording) {
  struct Case {
    int recording, k, want;
  };
  for (const Case c : {Case{0, 1, 1}, Case{0, 4, 4}, Case{4, 4, 44}, Case{5, 1, -1}, Case{0, 5, -1},
                       Case{-1, 1, -1}, Case{1, 0, -1}, Case{300000000, 1, -1}})
    EXPECT_EQ(analysis::PulseSeriesSlot(c.recording, c.k), c.want) << c.recording << "/" << c.k;
  // RecordingSeriesSlot gives recording + 1 for recordings 0..49 and −1 otherwise.
  EXPECT_EQ(analysis::RecordingSeriesSlot(0), 1);
  EXPECT_EQ(analysis::RecordingSeriesSlot(49), 50);
  EXPECT_EQ(analysis::RecordingSeriesSlot(50), -1);
  EXPECT_EQ(analysis::RecordingSeriesSlot(-1), -1);
}

TEST(LaserAnalysis, Texts) {
  // The text helpers join their arguments into fixed formats and pass non-ASCII text through
  // unchanged.
  EXPECT_EQ(analysis::ModeRunLine(2, 3, "黑"), "File2Mode=3::黑");
  EXPECT_EQ(analysis::HistogramTitle("强度归一", "AD直方图", "0", "5"),
            "归一模式：强度归一；直方图类型：AD直方图;Bottom=0;FilterSize=5");
  EXPECT_EQ(analysis::ChannelThresholdLine(1, {19, 1000}), "1:Channel=19;Total=1000");
}

}  // namespace
