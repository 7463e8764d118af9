// The arithmetic behind the calibration workflows, without any window:
// reference checks, map-point edits (including the refused ones, which
// must leave the map byte for byte as it was), status digits and texts.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "app/calibration_math.h"
#include "model/device_info.h"

namespace {

using calmath::RefCheck;

// Map holding the factory points, the start of most cases; the coordinates are noted beside the
// call.
CalMap Factory() {
  CalMap m{};
  CalMap_SetDefaults(&m, kCalMapFactory);  // (0,0) (20,7) (520,500) (2010,2600) (3380,5379)
  return m;
}

// Sets count to 5 and fills points from the front. Points not listed stay (0,0), so a list of two
// leaves points 2..4 at zero.
CalMap WithPoints(std::initializer_list<CalMapPoint> pts) {
  CalMap m{};
  m.count = 5;
  int i = 0;
  for (const CalMapPoint& p : pts) m.pt[i++] = p;
  return m;
}

// Compares whole maps byte for byte, so a refused edit must leave even the count byte unchanged.
bool SameBytes(const CalMap& a, const CalMap& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A current value under 20, or one that is not finite, is refused as too small. Otherwise the
// ratio reference / current must lie within 0.5..2 inclusive: 50 and 200 against 100 pass, while
// 49.9 and 200.1 fail. Text that is empty, partly numeric, not finite or overflowing like 1e400 is
// not a number. Only kOk has an empty refusal text.
TEST(CalibrationReference, AcceptanceTable) {
  struct Case {
    const char* ref;
    double current;
    RefCheck want;
    float ratio;
  };
  const Case cases[] = {
      {"20", 19.9, RefCheck::kOldTooSmall, 0},
      {"35", 19.9, RefCheck::kOldTooSmall, 0},
      {"20", 20.0, RefCheck::kOk, 1.0f},
      {"200", 100.0, RefCheck::kOk, 2.0f},
      {"50", 100.0, RefCheck::kOk, 0.5f},
      {"199.9", 100.0, RefCheck::kOk, 1.999f},
      {"50.1", 100.0, RefCheck::kOk, 0.501f},
      {"201", 100.0, RefCheck::kRatioOutOfRange, 0},
      {"200.1", 100.0, RefCheck::kRatioOutOfRange, 0},
      {"49", 100.0, RefCheck::kRatioOutOfRange, 0},
      {"49.9", 100.0, RefCheck::kRatioOutOfRange, 0},
      {"-35", 50.0, RefCheck::kRatioOutOfRange, 0},
      {"0", 50.0, RefCheck::kRatioOutOfRange, 0},
      {"abc", 100.0, RefCheck::kNotNumber, 0},
      {"nan", 100.0, RefCheck::kNotNumber, 0},
      {"inf", 100.0, RefCheck::kNotNumber, 0},
      {"-inf", 100.0, RefCheck::kNotNumber, 0},
      {"12abc", 100.0, RefCheck::kNotNumber, 0},
      {"", 100.0, RefCheck::kNotNumber, 0},
      {"1e400", 100.0, RefCheck::kNotNumber, 0},
      // A current value that is no number cannot pass either.
      {"35", std::numeric_limits<double>::quiet_NaN(), RefCheck::kOldTooSmall, 0},
      {"35", std::numeric_limits<double>::infinity(), RefCheck::kOldTooSmall, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ref) + " / " + std::to_string(c.current));
    const calmath::RefResult r = calmath::CheckReference(c.ref, c.current);
    EXPECT_EQ(r.check, c.want);
    if (c.want == RefCheck::kOk) {
      EXPECT_FLOAT_EQ(r.ratio, c.ratio);
    }
    EXPECT_EQ(calmath::RefusalText(r.check).empty(), c.want == RefCheck::kOk);
  }
  EXPECT_EQ(calmath::RefusalText(RefCheck::kNotNumber), "请填写正确的数据！");
  // Only the start of the too-small text is fixed here.
  EXPECT_EQ(calmath::RefusalText(RefCheck::kOldTooSmall).rfind("标定失败：初始值太小", 0), 0u);
  EXPECT_EQ(calmath::RefusalText(RefCheck::kRatioOutOfRange), "标定失败：标定差异太大，请检查！");
}

// The value is shown to one decimal, so 35 gives 35.0 and 48.26 gives 48.3.
TEST(CalibrationReference, ConfirmationText) {
  EXPECT_EQ(calmath::ConfirmText("1A2B", 35), "是否标定：1A2B为：35.0ug/m^3 ?【标定结束后，反应时间约30秒】");
  EXPECT_EQ(calmath::ConfirmText("Unknown", 48.26), "是否标定：Unknown为：48.3ug/m^3 ?【标定结束后，反应时间约30秒】");
}

// InterpolatePoint places point k on the line through points a and b by index, ignoring k's old x.
// So k = 2 halfway between indexes 1 and 3 gives ((20 + 2010) / 2, (7 + 2600) / 2) = (1015, 1303),
// with the half dropped.
TEST(MapEdits, InterpolatePoint) {
  struct Case {
    CalMap map;
    int a, b, k;
    bool ok;
    CalMapPoint want;
  };
  const Case cases[] = {
      // Adjacent mapping of point 2 between (20,7) and (2010,2600).
      {Factory(), 1, 3, 2, true, {1015, 1303}},
      {Factory(), 0, 2, 1, true, {260, 250}},
      // Reference points in either order give the same line.
      {Factory(), 3, 1, 2, true, {1015, 1303}},
      // Extrapolation below zero (it would wrap in the device).
      {Factory(), 1, 2, 0, false, {}},
      // Refused: same index (division by zero), indexes outside 0..4.
      {Factory(), 2, 2, 1, false, {}},
      {Factory(), -1, 2, 1, false, {}},
      {Factory(), 1, 5, 2, false, {}},
      {Factory(), 1, 3, 5, false, {}},
      {Factory(), 1, 3, -1, false, {}},
      // Refused: results outside 0..65535 (they would wrap in the device).
      {WithPoints({{0, 0}, {60000, 60000}}), 0, 1, 4, false, {}},
      {WithPoints({{0, 0}, {100, 100}, {50, 50}}), 1, 2, 4, false, {}},
      // Products beyond 32 bits.
      {WithPoints({{65535, 65535}, {65535, 65535}, {0, 0}, {0, 0}, {65535, 65535}}), 0, 4, 2, true, {65535, 65535}},
  };
  // Refused cases must leave the map untouched. For example, k = 0 from points 1 and 2 steps 500
  // back from x 20 to -480, and k = 4 on (0,0)-(60000,60000) reaches 240000; both fall outside
  // 0..65535.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    CalMap m = cases[i].map;
    EXPECT_EQ(calmath::InterpolatePoint(m, cases[i].a, cases[i].b, cases[i].k), cases[i].ok);
    if (cases[i].ok) {
      CalMap want = cases[i].map;
      want.pt[cases[i].k] = cases[i].want;
      EXPECT_TRUE(SameBytes(m, want));
    } else {
      EXPECT_TRUE(SameBytes(m, cases[i].map));
    }
  }
}

// InterpolatePointY stores (x, y) at point k, where x is where the line through a and b reaches
// height y. In the first case 2425930 / 2593 = 935.6 truncates to 935. Equal heights at a and b
// are refused, and so is y outside 0..65535.
TEST(MapEdits, InterpolatePointY) {
  struct Case {
    CalMap map;
    int a, b;
    int64_t y;
    int k;
    bool ok;
    CalMapPoint want;
  };
  const Case cases[] = {
      // y = 1200 between (20,7) and (2010,2600): x = (2010*1193 + 20*1400) / 2593.
      {Factory(), 1, 3, 1200, 2, true, {935, 1200}},
      {Factory(), 1, 3, 7, 0, true, {20, 7}},
      // Refused: equal heights, bad indexes, y outside 16 bits.
      {WithPoints({{0, 0}, {10, 500}, {20, 600}, {30, 500}}), 1, 3, 550, 2, false, {}},
      {Factory(), 1, 7, 1200, 2, false, {}},
      {Factory(), 1, 3, 1200, 9, false, {}},
      {Factory(), 1, 3, 70000, 2, false, {}},
      {Factory(), 1, 3, -1, 2, false, {}},
      // x far beyond 16 bits (and beyond 32 bits in the product).
      {WithPoints({{0, 0}, {65535, 1}}), 0, 1, 65535, 2, false, {}},
      {WithPoints({{0, 0}, {65535, 65534}}), 0, 1, 65535, 2, false, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    CalMap m = cases[i].map;
    EXPECT_EQ(calmath::InterpolatePointY(m, cases[i].a, cases[i].b, cases[i].y, cases[i].k), cases[i].ok);
    CalMap want = cases[i].map;
    if (cases[i].ok) want.pt[cases[i].k] = cases[i].want;
    EXPECT_TRUE(SameBytes(m, want));
  }
}

// SetZeroPoint extends the segment from point k+1 to point k+2 down to y = 0 and stores that x
// with the given y at point k, so y 1200 keeps x 13. On (5,1000)-(10,1010) the slope is 2, and 5 -
// 1000 / 2 = -495 is refused.
TEST(MapEdits, ZeroPoint) {
  struct Case {
    CalMap map;
    int k;
    int64_t y;
    bool ok;
    CalMapPoint want;
  };
  const Case cases[] = {
      // Slope of (20,7)-(520,500) is 0.986; 7 / 0.986 = 7.09 -> 7; x0 = 20 - 7.
      {Factory(), 0, 0, true, {13, 0}},
      {Factory(), 0, 1200, true, {13, 1200}},
      // Slope 1: x1 = 520 - 500.
      {WithPoints({{0, 0}, {0, 0}, {520, 500}, {1020, 1000}}), 1, 5, true, {20, 5}},
      // Refused: k + 2 beyond point 4, flat and vertical segments.
      {Factory(), 3, 0, false, {}},
      {Factory(), -1, 0, false, {}},
      {WithPoints({{0, 0}, {20, 500}, {520, 500}}), 0, 0, false, {}},
      {WithPoints({{0, 0}, {20, 7}, {20, 500}}), 0, 0, false, {}},
      // Refused: the line meets zero left of x = 0, or y outside 16 bits.
      {WithPoints({{0, 0}, {5, 1000}, {10, 1010}}), 0, 0, false, {}},
      {Factory(), 0, 65536, false, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    CalMap m = cases[i].map;
    EXPECT_EQ(calmath::SetZeroPoint(m, cases[i].k, cases[i].y), cases[i].ok);
    CalMap want = cases[i].map;
    if (cases[i].ok) want.pt[cases[i].k] = cases[i].want;
    EXPECT_TRUE(SameBytes(m, want));
  }
}

// Arbitrary maps and arguments: an edit either changes point k alone or
// nothing at all (run under the sanitizers, this also finds overflow and
// division by zero).
TEST(MapEdits, AnyEditChangesPointKOrNothing) {
  // A fixed seed draws the same 20000 cases on every run, so a failing round number can be
  // replayed.
  uint32_t seed = 12345;
  // Linear congruential step on 32 bits; the top 24 bits are returned.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // A quarter of the picks each are 0, 65535 or a value 0..7, and the rest a wide value cut to 16
  // bits. This favours zero divisors, equal points and overflow.
  auto pick16 = [&] {
    switch (next() % 4) {
      case 0: return uint16_t(0);
      case 1: return uint16_t(65535);
      case 2: return uint16_t(next() % 8);
      default: return uint16_t(next());
    }
  };
  for (int round = 0; round < 20000; ++round) {
    CalMap m{};
    m.count = 5;
    for (auto& p : m.pt) p = {pick16(), pick16()};
    const CalMap before = m;
    // Indexes range over -2..6, so out-of-range a, b and k come up often. y is a 16-bit pick one
    // time in three; otherwise it lies between -100000 and about 16.7 million.
    const int a = int(next() % 9) - 2, b = int(next() % 9) - 2, k = int(next() % 9) - 2;
    const int64_t y = int64_t(next() % 3 == 0 ? pick16() : int64_t(next()) - 100000);
    bool ok = false;
    // The round number rotates through the three edits in turn.
    switch (round % 3) {
      case 0: ok = calmath::InterpolatePoint(m, a, b, k); break;
      case 1: ok = calmath::InterpolatePointY(m, a, b, y, k); break;
      default: ok = calmath::SetZeroPoint(m, k, y); break;
    }
    if (!ok) {
      ASSERT_TRUE(SameBytes(m, before)) << round;
      continue;
    }
    // A successful edit must have had k within 0..4 and left the other four points unchanged.
    ASSERT_TRUE(k >= 0 && k < 5) << round;
    for (int i = 0; i < 5; ++i) {
      if (i != k) {
        ASSERT_TRUE(m.pt[i].x == before.pt[i].x && m.pt[i].y == before.pt[i].y) << round;
      }
    }
  }
}

// SetFactoryPoints replaces every point with the factory ones but keeps the count byte, so 4 stays
// 4.
TEST(MapEdits, FactoryPointsKeepTheCountByte) {
  CalMap m = WithPoints({{1, 2}, {3, 4}});
  m.count = 4;
  calmath::SetFactoryPoints(m);
  CalMap want = Factory();
  want.count = 4;
  EXPECT_TRUE(SameBytes(m, want));
}

TEST(MapEdits, TenthsOfTypedValues) {
  int64_t t = 0;
  EXPECT_TRUE(calmath::ToTenths(120, false, t));
  EXPECT_EQ(t, 1200);
  EXPECT_TRUE(calmath::ToTenths(12.34, false, t));
  EXPECT_EQ(t, 123);
  EXPECT_TRUE(calmath::ToTenths(12.25, true, t));
  EXPECT_EQ(t, 123);
  EXPECT_FALSE(calmath::ToTenths(1e300, false, t));
  EXPECT_FALSE(calmath::ToTenths(std::numeric_limits<double>::quiet_NaN(), true, t));
}

// The five point statuses are written as digits, so 2, 2, 9, 0, 1 reads 22901. Type 49, unset
// after Reset, reads 00000, while types 98 and 0 read ---.
TEST(MapViews, StatusDigitsAndCurveSeries) {
  KVTDeviceInfo dev;
  dev.Reset();
  const uint8_t st[5] = {2, 2, 9, 0, 1};
  for (int p = 0; p < 5; ++p) dev.SetMapPointStatus(2, p, st[p]);
  EXPECT_EQ(calmath::StatusDigits(dev, 2), "22901");
  EXPECT_EQ(calmath::StatusDigits(dev, 49), "00000");
  // Types without a status row.
  EXPECT_EQ(calmath::StatusDigits(dev, 98), "---");
  EXPECT_EQ(calmath::StatusDigits(dev, 0), "---");

  // Series indexes: 0..29 add 51 (29 gives 80), 30..49 add 52 (30 gives 82), and 50 or -1 give -1.
  const std::pair<int, int> series[] = {{0, 51}, {29, 80}, {30, 82}, {49, 101}, {50, -1}, {-1, -1}};
  for (auto [n, s] : series) EXPECT_EQ(calmath::MapSeriesIndex(n), s) << n;
}

// Each map type has its own completion text. Type 2 with both set drops the final mark and goes to
// the log. Type 49 with both set gives the combined PM2.5+PM10 text. Types 65, 98 and 0 give no
// text.
TEST(MapWriteEnd, CompletionByMapType) {
  struct Case {
    int type;
    bool both;
    const char* text;
    bool toLog;
  };
  const Case cases[] = {
      {2, false, "PM2.5标定设置完成！", false}, {2, true, "PM2.5标定设置完成", true},
      {97, false, "底噪标定设置完成！", false}, {49, true, "PM2.5+PM10标定设置完成！", false},
      {49, false, "PM10标定设置完成！", false}, {33, false, "TVOC标定设置完成！", false},
      {17, false, "甲醛标定设置完成！", false}, {65, false, "", false},
      {98, false, "", false},                  {0, false, "", false},
  };
  for (const Case& c : cases) {
    const calmath::Completion d = calmath::CompletionFor(c.type, c.both);
    EXPECT_EQ(d.text, c.text) << c.type;
    EXPECT_EQ(d.toLog, c.toLog) << c.type;
  }
}

// Each failed device is listed with its index shown one higher (1 as 2, 4 as 5) and its name. The
// flag chooses which of two reason texts follows, and no completion text appears.
TEST(MapWriteEnd, FailureTextNamesEveryDevice) {
  const std::string t = calmath::WriteFailureText({{1, "1A2B", false}, {4, "3C4D", true}});
  EXPECT_NE(t.find("【2】1A2B：无应答"), std::string::npos) << t;
  EXPECT_NE(t.find("【5】3C4D：回应的参数与设置的不一致"), std::string::npos) << t;
  EXPECT_EQ(t.find("完成"), std::string::npos);
}

// Only whole numbers 0..30 are accepted, and surrounding spaces are allowed. The values 31 and -1,
// decimals, empty text and letters all fail.
TEST(DeviceCommands, CycleMinutesAndSensorTypes) {
  const std::pair<const char*, int> cycles[] = {{"0", 0}, {"30", 30}, {" 7 ", 7}, {"31", -1},
                                                {"-1", -1}, {"abc", -1}, {"", -1}, {"2.5", -1}};
  for (auto [text, want] : cycles) {
    int m = -99;
    EXPECT_EQ(calmath::ParseCycleMinutes(text, m), want >= 0) << text;
    if (want >= 0) {
      EXPECT_EQ(m, want) << text;
    }
  }
  // Twelve sensor type rows: rows 5 and 6 map to code 0, and rows outside 0..11 give -1.
  ASSERT_EQ(calmath::SensorTypeItems().size(), 12u);
  const std::pair<int, int> codes[] = {{0, 120},   {1, 133},   {2, 131},   {3, 130},  {4, 132}, {5, 0}, {6, 0},
                                       {7, 2187}, {8, 2189}, {9, 2190}, {10, 2191}, {11, 126}, {12, -1}, {-1, -1}};
  for (auto [row, code] : codes) EXPECT_EQ(calmath::SensorTypeCode(row), code) << row;
  EXPECT_EQ(calmath::SensorTypeItems()[10], "四方光电");
}

}  // namespace
