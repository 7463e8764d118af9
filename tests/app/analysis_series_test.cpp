/*
 * Tests for the helpers that turn stored device records into series for plotting: counting
 * records, clamping typed window and interval values, the stepped test signal, smoothing,
 * laser-curve replay, fluctuation, variance reports, correlation and moving means. Most tests fill
 * an SRecordData through FillStore, run one helper, and compare its counts and values with numbers
 * worked out by hand. The smoothing tests each own one PMSmoothCalc through CalcPtr. The variance
 * report is compared line by line with a golden CSV file from the test data directory.
 */
#include "app/analysis_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "algorithms/laser_ad_fch_data.h"
#include "algorithms/my_laseralg.h"
#include "algorithms/pm_smooth_calc.h"
#include "analysis_fixtures.h"
#include "model/air_channels.h"
#include "model/record_data.h"
#include "model/spm_data.h"
#include "platform/files.h"

namespace {

using analysis_test::FillStore;

// Lets unique_ptr free a PMSmoothCalc through PMSmoothCalc_Delete, which takes the pointer's
// address, so the calculator is released even when an ASSERT leaves the test early.
struct CalcDeleter {
  void operator()(PMSmoothCalc* c) const { PMSmoothCalc_Delete(&c); }
};
using CalcPtr = std::unique_ptr<PMSmoothCalc, CalcDeleter>;

// A null store and an empty store both count zero records, and a store filled with one value
// counts one.
TEST(SeriesAnalysis, EmptyOrMissingStoresHoldNoRecords) {
  SRecordData empty;
  SRecordData one;
  FillStore(&one, {5}, &SAirData::m_Count1um);
  EXPECT_EQ(analysis::StoredRecords(nullptr), 0);
  EXPECT_EQ(analysis::StoredRecords(&empty), 0);
  EXPECT_EQ(analysis::StoredRecords(&one), 1);
}

// ClampWindow keeps the window within 1..300, and ClampInterval raises anything below 1 to 1. The
// cases shown give the interval no upper bound.
TEST(SeriesAnalysis, UncheckedEditValuesAreClamped) {
  EXPECT_EQ(analysis::ClampWindow(0), 1);
  EXPECT_EQ(analysis::ClampWindow(-7), 1);
  EXPECT_EQ(analysis::ClampWindow(5), 5);
  EXPECT_EQ(analysis::ClampWindow(301), 300);
  EXPECT_EQ(analysis::ClampInterval(0), 1);
  EXPECT_EQ(analysis::ClampInterval(-60), 1);
  EXPECT_EQ(analysis::ClampInterval(60), 60);
}

// Over 4000 indexes StepTestInput yields four levels: 5 for 1001 records, 100 for 999, and 300 and
// 30 for 1000 each. The uneven first two counts fix exactly where the first step falls.
TEST(SeriesAnalysis, SteppedTestSignalOverFourThousandRecords) {
  std::map<int, int> counts;
  for (int i = 0; i < 4000; ++i) ++counts[analysis::StepTestInput(i)];
  EXPECT_EQ(counts, (std::map<int, int>{{5, 1001}, {100, 999}, {300, 1000}, {30, 1000}}));
}

// The store holds 4000 copies of 77, yet the filtered values after index 999 are larger than the
// value at 999, so the filter is fed the stepped signal and not the records. The first record
// still reading 77 shows the store is left unchanged. Arrays 2 and 3 each get one value per
// record.
TEST(SeriesAnalysis, SimulatedFilterFillsOneValuePerRecordOnly) {
  CalcPtr calc(PMSmoothCalc_New());
  SRecordData store;
  FillStore(&store, std::vector<uint16_t>(4000, 77), &SAirData::m_Count1um);
  SPMData out;
  EXPECT_EQ(analysis::SimulateDeviceFilter(calc.get(), out, &store, 60, 5), 4000);
  EXPECT_EQ(out.m_Count, 4000);
  ASSERT_EQ(out.m_Arrays[2].size(), 4000u);
  ASSERT_EQ(out.m_Arrays[3].size(), 4000u);
  // The filter follows the steps, not the stored records.
  EXPECT_GT(out.m_Arrays[2][2990], out.m_Arrays[2][999]);
  EXPECT_GT(out.m_Arrays[2][1990], out.m_Arrays[2][999]);
  EXPECT_EQ(store.m_Records[0].m_Count1um, 77);

  // An empty store gives nothing to draw; interval and window 0 are safe.
  SRecordData empty;
  // An empty store with interval and window 0 returns 0 and leaves every output array empty.
  EXPECT_EQ(analysis::SimulateDeviceFilter(calc.get(), out, &empty, 0, 0), 0);
  EXPECT_EQ(out.m_Count, 0);
  for (const auto& a : out.m_Arrays) EXPECT_TRUE(a.empty());
}

// FilterRecords keeps only completed averages. With 605 records, interval 60 gives 10 (605 / 60,
// remainder dropped) and interval 6 gives 100. An interval of 0 or below keeps all 605, one per
// record. Every value is 100, so every average must be exactly 100, whatever the window.
TEST(SeriesAnalysis, FilterRecordsKeepsOnlyTheAveragesMade) {
  CalcPtr calc(PMSmoothCalc_New());
  SRecordData store;
  FillStore(&store, std::vector<uint16_t>(605, 100), &SAirData::m_Count1um);
  struct Case {
    int interval, window, want;
  };
  for (const Case c : {Case{60, 5, 10}, Case{6, 31, 100}, Case{0, 0, 605}, Case{-3, 1000, 605}}) {
    SPMData out;
    EXPECT_EQ(analysis::FilterRecords(calc.get(), out, &store, c.interval, c.window), c.want) << c.interval;
    EXPECT_EQ(out.m_Count, c.want);
    ASSERT_EQ(out.m_Arrays[0].size(), static_cast<size_t>(c.want));
    for (float v : out.m_Arrays[0]) EXPECT_FLOAT_EQ(v, 100.0f) << c.interval;
  }
  SPMData out;
  SRecordData empty;
  // No records means no averages and a count of 0.
  EXPECT_EQ(analysis::FilterRecords(calc.get(), out, &empty, 60, 5), 0);
  EXPECT_EQ(out.m_Count, 0);

  SPMData scaled;
  analysis::FilterRecords(calc.get(), scaled, &store, 60, 5);
  // ScaleArray multiplies one array in place, so 100 x 0.5 gives 50. An index past the arrays is
  // ignored.
  analysis::ScaleArray(scaled, 0, 0.5);
  analysis::ScaleArray(scaled, 7, 0.5);  // no such array: nothing
  EXPECT_FLOAT_EQ(scaled.m_Arrays[0][3], 50.0f);
}

// Five records with count 6175 and PM2.5 values 100..104 are replayed through myLaseralg. Four
// replayed points come back, and the replayed PM10 is 0 because the 2.5 um count is 0.
TEST(SeriesAnalysis, LaserCurveReplayOverStoredRecords) {
  SRecordData store;
  for (int i = 0; i < 5; ++i) {
    SAirData r{};
    r.m_Count1um = 6175;  // channel 12 of sensor type 0: 1 um - 2.5 um x 10 / 10
    r.m_Count25um = 0;
    r.m_PM25 = static_cast<uint16_t>(100 + i);
    r.m_PM10 = 300;
    SRecordData_AppendRecord(&store, r);
  }
  myLaseralg alg;
  const auto out = analysis::ReplayLaserCurve(alg, &store);
  ASSERT_EQ(out.pm25.size(), 4u);  // records 0 .. m_LastIndex - 1
  EXPECT_DOUBLE_EQ(out.pm25[0], 100.0);  // curve(6175) = 1000 tenths
  EXPECT_DOUBLE_EQ(out.pm10[0], 0.0);
  // Record 3 stores m_PM25 103, and 10.3 truncates to 10. Record 0 stores m_PM10 300, which gives
  // 30.
  EXPECT_DOUBLE_EQ(out.pm25Stored[3], 10.0);  // channel 7 is m_PM25 x 0.1, truncated
  EXPECT_DOUBLE_EQ(out.pm10Stored[0], 30.0);

  // A negative compensated count replays as 0, never as a wrapped word.
  SRecordData negative, zero;
  // Setting only the 2.5 um count makes the difference channel negative. The replay of that store
  // must equal the replay of all-zero records.
  for (int i = 0; i < 3; ++i) {
    SAirData r{};
    r.m_Count25um = 100;  // 0 - 100 x 10 / 10 < 0
    SRecordData_AppendRecord(&negative, r);
    SRecordData_AppendRecord(&zero, SAirData{});
  }
  ASSERT_LT(SRecordData_GetValue(&negative, E_AIR_DATA_1UM_25UM, 0), 0.0f);
  myLaseralg a1, a2;
  // Each replay uses its own myLaseralg, so the two results do not depend on calls made before.
  EXPECT_EQ(analysis::ReplayLaserCurve(a1, &negative).pm25, analysis::ReplayLaserCurve(a2, &zero).pm25);

  SRecordData empty;
  // Both an empty store and a null store replay to empty series.
  EXPECT_TRUE(analysis::ReplayLaserCurve(alg, &empty).pm25.empty());
  EXPECT_TRUE(analysis::ReplayLaserCurve(alg, nullptr).pm25.empty());
}

// An empty store returns 0 and leaves capacity 0 with no values, so nothing is allocated.
TEST(SeriesAnalysis, FluctuationOfAnEmptyStoreAllocatesNothing) {
  SFCHData fch;
  SRecordData empty;
  EXPECT_EQ(analysis::FillFluctuation(fch, &empty, E_AIR_DATA_1UM, 5, false), 0);
  EXPECT_EQ(fch.m_Capacity, 0u);
  EXPECT_TRUE(fch.m_Values.empty());
}

// Twelve values, the first five 10 and the rest 30, give 11 fluctuations at window 5, one fewer
// than the records. At index 9 the compared values are equal, and at index 10 they differ by 20.
TEST(SeriesAnalysis, FluctuationComparesNeighbouringWindows) {
  SRecordData store;
  std::vector<uint16_t> v(12, 10);
  for (size_t i = 5; i < 12; ++i) v[i] = 30;
  FillStore(&store, v, &SAirData::m_Count1um);
  SFCHData fch;
  EXPECT_EQ(analysis::FillFluctuation(fch, &store, E_AIR_DATA_1UM, 5, false), 11);
  EXPECT_FLOAT_EQ(fch.m_Fluct[9], 0.0f);
  EXPECT_FLOAT_EQ(fch.m_Fluct[10], 2.0f);  // |10 - 30| x 0.1
  // Window 0 counts as 1: each value against the one before the last.
  EXPECT_EQ(analysis::FillFluctuation(fch, &store, E_AIR_DATA_1UM, 0, false), 11);
  EXPECT_EQ(fch.m_Window, 1u);
  EXPECT_FLOAT_EQ(fch.m_Fluct[6], 2.0f);
}

// Devices of the golden report (channel 10, the 1 um count).
std::vector<std::unique_ptr<SRecordData>> GoldenStores() {
  // Four devices of four records each, read as channel 10. The report built from them must match
  // the golden CSV.
  const std::vector<std::vector<uint16_t>> values = {
      {10, 20, 1, 40}, {14, 20, 30, 0}, {12, 23, 1, 44}, {0, 1, 1, 0}};
  std::vector<std::unique_ptr<SRecordData>> out;
  for (const auto& v : values) {
    out.push_back(std::make_unique<SRecordData>());
    FillStore(out.back().get(), v, &SAirData::m_Count1um);
  }
  return out;
}

// The expected centres 12, 21, 30 and 42 come from the four devices' values at each index. Index 4
// lies past every store and gives 0. The centre vector always has kCentreLength entries, however
// short the range.
TEST(SeriesAnalysis, VarianceReportMatchesTheGoldenFile) {
  const auto stores = GoldenStores();
  const char* names[] = {"A", "B", "C", "D"};
  std::vector<analysis::VarianceDevice> devices;
  for (size_t i = 0; i < stores.size(); ++i) devices.push_back({names[i], stores[i].get()});
  const auto rep = analysis::BuildVarianceReport(devices, E_AIR_DATA_1UM, 0, 4);
  std::vector<std::string> golden;
  ASSERT_TRUE(platform::LoadTextLines(std::string(WB_TEST_DATA_DIR) + "/variance_mFCH0-4.csv", golden));
  EXPECT_EQ(rep.lines, golden);
  EXPECT_EQ(rep.centre[0], 12);
  EXPECT_EQ(rep.centre[1], 21);
  EXPECT_EQ(rep.centre[2], 30);
  EXPECT_EQ(rep.centre[3], 42);
  EXPECT_EQ(rep.centre[4], 0);
  EXPECT_EQ(rep.centre.size(), static_cast<size_t>(analysis::kCentreLength));
}

// Start and end are clamped into 0..10240 and put in order, so 100, 50 becomes 50, 100. Each
// report has a first line plus one line per device, the null store included.
TEST(SeriesAnalysis, VarianceRangeIsClamped) {
  const auto stores = GoldenStores();
  std::vector<analysis::VarianceDevice> devices{{"A", stores[0].get()}, {"none", nullptr}};
  struct Case {
    int start, end, wantStart, wantEnd;
  };
  for (const Case c : {Case{-5, 20000, 0, 10240}, Case{100, 50, 50, 100}, Case{20000, 30000, 10240, 10240},
                       Case{3, 3, 3, 3}}) {
    const auto rep = analysis::BuildVarianceReport(devices, E_AIR_DATA_1UM, c.start, c.end);
    EXPECT_EQ(rep.start, c.wantStart) << c.start;
    EXPECT_EQ(rep.end, c.wantEnd) << c.end;
    EXPECT_EQ(rep.lines.size(), 3u);
  }
  // Beyond the stored records nothing counts; a missing store counts nothing.
  const auto rep = analysis::BuildVarianceReport(devices, E_AIR_DATA_1UM, 0, 10240);
  EXPECT_EQ(rep.lines[1], "A,0.000,3");
  EXPECT_EQ(rep.lines[2], "none,0.000,0");
  // The file name is built from the range, under PCUsbData.
  EXPECT_EQ(analysis::VarianceFileName(0, 100), "PCUsbData/mFCH0-100.csv");
}

// Correlate leaves out pairs whose x is negative. The (0, 0) pair still counts toward r and pairs
// but is not returned as a point. Fewer than two pairs give r 0. For example, {1, -2, 2, 3, -1}
// against {5, 100, 6, 7, 9} keeps (1,5), (2,6) and (3,7), so r is 1.
TEST(SeriesAnalysis, CorrelationIgnoresRefusalsAndNeedsTwoPairs) {
  struct Case {
    const char* name;
    std::vector<float> x, y;
    float r;
    int pairs, points;
  };
  const Case cases[] = {
      {"rising together", {1, 2, 3, 4}, {2, 4, 6, 8}, 1.0f, 4, 4},
      {"opposite", {1, 2, 3}, {3, 2, 1}, -1.0f, 3, 3},
      {"refusals left out", {1, -2, 2, 3, -1}, {5, 100, 6, 7, 9}, 1.0f, 3, 3},
      {"zero means count but are not drawn", {0, 2, 4}, {0, 2, 4}, 1.0f, 3, 2},
      {"one pair", {1, -2}, {4, 7}, 0.0f, 1, 1},
      {"nothing", {}, {}, 0.0f, 0, 0},
      {"all refused", {-1, -1}, {-2, -2}, 0.0f, 0, 0},
  };
  for (const auto& c : cases) {
    const auto got = analysis::Correlate(c.x, c.y);
    EXPECT_NEAR(got.r, c.r, 1e-5) << c.name;
    EXPECT_EQ(got.pairs, c.pairs) << c.name;
    EXPECT_EQ(got.points.size(), static_cast<size_t>(c.points)) << c.name;
  }
  // The range and r are formatted to four decimals, so 0.98766 rounds to 0.9877.
  EXPECT_EQ(analysis::CorrelationText(0, 10, 0.0f), "0:10:mR=0.0000");
  EXPECT_EQ(analysis::CorrelationText(3, 12, 0.98766f), "3:12:mR=0.9877");
}

// Four means of width 2: m[0] = (10 + 20) / 2 = 15 and m[3] = (40 + 50) / 2 = 45.
TEST(SeriesAnalysis, MovingMeansOverStores) {
  SRecordData store;
  FillStore(&store, {10, 20, 30, 40, 50, 60}, &SAirData::m_Count1um);
  const auto m = analysis::MovingMeans(&store, E_AIR_DATA_1UM, 4, 2);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_FLOAT_EQ(m[0], 15.0f);
  EXPECT_FLOAT_EQ(m[3], 45.0f);
  // Windows reaching the newest record are refused; so is an empty store.
  EXPECT_LT(analysis::MovingMeans(&store, E_AIR_DATA_1UM, 5, 2)[4], 0.0f);
  SRecordData empty;
  for (float v : analysis::MovingMeans(&empty, E_AIR_DATA_1UM, 3, 2)) EXPECT_LT(v, 0.0f);
  EXPECT_TRUE(analysis::MovingMeans(&store, E_AIR_DATA_1UM, -1, 2).empty());
}

}  // namespace
