// The display-mode table, colour cycle, labels and layout arithmetic, and
// building curves from samples and record stores, without any window.
#include "app/display_modes.h"

#include <gtest/gtest.h>

#include "app/curve_builder.h"
#include "platform/number_text.h"

using namespace app;

namespace {

TEST(CurveColours, CycleOfTenWithNames) {
  struct Case {
    int n;
    platform::Rgb rgb;
    const char* name;
  };
  const Case cases[] = {
      {0, {255, 0, 0}, "红"},      {1, {0, 0, 255}, "蓝"},      {2, {0, 128, 0}, "绿"},
      {13, {0, 0, 0}, "黑"},       {4, {255, 0, 255}, "粉"},    {5, {0, 255, 255}, "青"},
      {26, {196, 120, 20}, "棕"},  {7, {128, 0, 128}, "紫"},    {48, {128, 128, 128}, "深灰"},
      {49, {255, 255, 0}, "黄"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Colours cycle with period ten: 13 gives the fourth entry, black; 26 gives brown; 48 gives
    // dark grey; and 49 gives yellow.
    EXPECT_EQ(CurveColour(c.n), c.rgb);
    EXPECT_EQ(CurveColourName(c.n), c.name);
  }
  // A negative index has no colour name and gives "NoColor".
  EXPECT_EQ(CurveColourName(-1), "NoColor");
}

TEST(ModeCaptionsTable, TitlesAxisLabelMapTypeAndBox) {
  struct Case {
    int mode;
    const char* title;
    const char* axis;  // nullptr: unchanged
    const char* label;
    int mapType;
    bool box;
  };
  const Case cases[] = {
      {7, "PM2.5", "PM2.5 [ug/m^3]", "PM25为ug/m3", 2, true},
      {8, "PM10", "PM10 [ug/m^3]", "PM10为ug/m3", 49, true},
      {9, "PM25 + PM10", "PM2.5 + PM10 [ug/m^3]", "PM25-10为ug/m3", 2, true},
      {10, ">1um的Ratio值", nullptr, "PM25为ug/m3", 2, true},
      {11, ">25um的Ratio值", nullptr, "PM10为ug/m3", 49, true},
      {12, "1um-25um的Ratio值", nullptr, "PM25为ug/m3", 2, true},
      {13, "颗粒数", nullptr, "颗粒数/283mL", 2, true},
      {14, "PM25和PM10的原始值", nullptr, "PM25-10为ug/m3", 2, true},
      {15, "PM25和原始值", nullptr, "PM25为ug/m3,PM25原始值", 2, true},
      {16, "甲醛的AD值", nullptr, "甲醛为ug/m3", 17, false},
      {17, "甲醛值", nullptr, "甲醛为ug/m3", 17, false},
      {18, "TVOC的AD值", nullptr, "TVOC为PPM", 33, false},
      {19, "TVOC", "TVOC [PPM]", "TVOC为PPM", 33, false},
      {21, "温度值", nullptr, "温度为°C", 65, false},
      {22, "湿度值", nullptr, "湿度为", 65, false},
      {24, "通道", nullptr, "通道为", 97, false},
      {25, "波形", nullptr, "波形数据", 98, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The second argument 1 selects the ordinary views, and false says the sensor is not a PM100
    // one. An absent field means that part of the window is left as it is: an absent axis keeps
    // the current axis title, and no mode sets a map title here.
    const ModeCaptions m = CaptionsForMode(c.mode, 1, false);
    EXPECT_EQ(m.title, c.title);
    if (c.axis)
      EXPECT_EQ(m.axis, c.axis);
    else
      EXPECT_FALSE(m.axis.has_value());
    EXPECT_EQ(m.label, c.label);
    EXPECT_EQ(m.mapType, c.mapType);
    // Only the particle modes 7 to 15 show the PM2.5 and PM10 box.
    EXPECT_EQ(m.showPM25AndPM10Box, c.box);
    EXPECT_FALSE(m.mapTitle.has_value());
  }
}

TEST(ModeCaptionsTable, SpecialRows) {
  // PM100 sensors name the PM10 mode after their own quantity.
  const ModeCaptions pm100 = CaptionsForMode(8, 1, true);
  EXPECT_EQ(pm100.title, "PM100");
  EXPECT_EQ(pm100.axis, "PM100 [ug/m^3]");
  EXPECT_EQ(pm100.label, "PM100为ug/m3");

  // The multi-parameter view empties the axis title and keeps the label.
  const ModeCaptions multi = CaptionsForMode(26, 1, false);
  EXPECT_EQ(multi.title, "多参数曲线");
  EXPECT_EQ(multi.axis, "");
  EXPECT_FALSE(multi.label.has_value());
  EXPECT_EQ(multi.mapType, 33);

  // The averaged dot view retitles the mapping chart only.
  const ModeCaptions dots = CaptionsForMode(7, 9, false);
  EXPECT_FALSE(dots.title.has_value());
  EXPECT_FALSE(dots.mapType.has_value());
  EXPECT_FALSE(dots.showPM25AndPM10Box);
  EXPECT_EQ(dots.mapTitle, "PM2.5数据对比图-线性-大气环境-48小时");
  EXPECT_EQ(dots.mapLeftAxis, "VXM420 PM2.5 [ug/m^3]");
  EXPECT_EQ(dots.mapBottomAxis, "TSI PM2.5 [ug/m^3]");

  // These modes, 0, 6, 20, 23, 27 and -1, change nothing at all.
  for (int mode : {0, 6, 20, 23, 27, -1}) {
    SCOPED_TRACE(mode);
    const ModeCaptions none = CaptionsForMode(mode, 1, false);
    EXPECT_FALSE(none.title || none.axis || none.label || none.mapType || none.showPM25AndPM10Box);
  }
}

TEST(ModeTables, AverageChannelAndAveragedModes) {
  const std::pair<int, int> channel[] = {{7, 7},   {10, 7},  {12, 7},  {14, 7},  {8, 8},   {11, 8},
                                         {16, 17}, {17, 17}, {18, 19}, {19, 19}, {21, 21}, {22, 22},
                                         {24, -1}, {13, 13}, {9, 9},   {26, 26}};
  // Ratio modes 10, 12 and 14 average the PM2.5 channel 7, ratio mode 11 the PM10 channel 8, the
  // AD modes 16 and 18 average the value channels 17 and 19, and mode 24 has no channel, giving
  // -1.
  for (auto [mode, ch] : channel) EXPECT_EQ(AvgChannelForMode(mode), ch) << mode;
  for (int mode = 0; mode <= 30; ++mode) {
    const bool averaged = mode == 10 || mode == 11 || mode == 12 || mode == 14 || mode == 16 || mode == 18 ||
                          mode == 23;
    // Across modes 0 to 30, exactly 10, 11, 12, 14, 16, 18 and 23 draw averages.
    EXPECT_EQ(ModeDrawsAverages(mode), averaged) << mode;
  }
  const ModeHandler* h7 = HandlerForMode(7);
  ASSERT_NE(h7, nullptr);
  EXPECT_TRUE(h7->mapCurves && h7->mapStatus && h7->timerOn);
  // Modes 23 and 24 have no handler entry.
  EXPECT_EQ(HandlerForMode(23), nullptr);
  EXPECT_EQ(HandlerForMode(24), nullptr);
}

TEST(TimeLabels, MinutesAndSecondsOfTheUnit) {
  struct Case {
    int index, unit, group;
    const char* label;
  };
  const Case cases[] = {
      {125, 1, 0, "02:05"}, {7320, 60, 0, "02:02"}, {0, 1, 0, "00:00"},  {59, 1, 0, "00:59"},
      {125, 1, 3, "06:15"},  // grouped: t times the step
      {125, -1, 0, "02:05"}, {125, 0, 0, "02:05"},  // unit not chosen yet: seconds
      {6000 * 60, 60, 0, "100:00"},
  };
  // The shown value is the index times the group (when the group is above 0) over the unit,
  // printed as two fields of sixty. 7320 / 60 is 122, giving 02:02; 125 times 3 is 375, giving
  // 06:15; and 360000 / 60 is 6000, giving 100:00, so the first field is not capped at two digits.
  // A unit of 0 or below counts as 1.
  for (const Case& c : cases) EXPECT_EQ(TimeLabel(c.index, c.unit, c.group), c.label) << c.index << "/" << c.unit;
}

TEST(CurveValues, ValueOfEachSingleQuantityMode) {
  SAirData a{};
  a.m_PM25 = 123;
  a.m_PM10 = 456;
  a.m_Dots = 77;
  a.m_JqAD = 500;
  a.m_Jq = 40;
  a.m_TvocAD = 300;
  a.m_Tvoc = 2500;
  a.m_CO2 = 800;
  a.m_TempInt = 25;
  a.m_TempFrac = 50;
  a.m_HumiInt = 40;
  a.m_HumiFrac = 5;
  struct Case {
    int mode, subType;
    double value;
  };
  // Subtype 0 divides the PM words by 10 and subtype 1 shows them raw, but mode 25 still gives
  // 12.3 with subtype 1. The AD words and formaldehyde are divided by 10 (500 gives 50, 40 gives
  // 4), TVOC by 1000 (2500 gives 2.5), and CO2 stays raw. Temperature and humidity add the
  // fraction byte as hundredths: 25 + 0.50 and 40 + 0.05.
  const Case cases[] = {{7, 0, 12.3},  {7, 1, 123},   {25, 1, 12.3}, {8, 0, 45.6}, {8, 1, 456},
                        {13, 0, 77},   {16, 0, 50},   {17, 0, 4},    {18, 0, 30},  {19, 0, 2.5},
                        {20, 0, 800},  {21, 0, 25.5}, {22, 0, 40.05}};
  for (const Case& c : cases) {
    auto v = CurveValue(a, c.mode, c.subType);
    ASSERT_TRUE(v.has_value()) << c.mode;
    EXPECT_NEAR(*v, c.value, 1e-9) << c.mode;
  }
  // Pair, ratio, channel and multi-parameter modes have no single value per record, and neither
  // does mode 0.
  for (int mode : {9, 10, 15, 23, 24, 26, 0}) EXPECT_FALSE(CurveValue(a, mode, 0).has_value()) << mode;
}

TEST(MultiParam, LegendScaleText) {
  EXPECT_EQ(MultiParamLegend(1, 1.0), "PM2.5  ug/m^3");
  // A scale other than 1 prints the factor 1 / scale after the name, so 0.1 gives x10 and 2 gives
  // x0.5. A scale of 1.005 prints no factor, just as 1 does, and parameter 6 has no legend.
  EXPECT_EQ(MultiParamLegend(1, 0.1), "PM2.5 x10 ug/m^3");
  EXPECT_EQ(MultiParamLegend(2, 1.005), "TEMPERATURE  ℃");
  EXPECT_EQ(MultiParamLegend(3, 0.98), "HUMIDITY x" + platform::FloatToStr(1 / 0.98) + " %");
  EXPECT_EQ(MultiParamLegend(4, 2), "TVOC x0.5 PPM");
  EXPECT_EQ(MultiParamLegend(5, 0.01), "CO2 x100 PPM");
  EXPECT_EQ(MultiParamLegend(6, 1), "");
}

TEST(ChartLayoutArithmetic, EnlargedFlags) {
  // Client 1000 x 600, status bar 20, right panel 330: h = 578, halves 287.
  struct Case {
    bool live, map;
    ChartPlace l, m;
  };
  const Case cases[] = {
      {true, false, {0, 576, true}, {287, 287, false}},
      {false, false, {0, 287, true}, {287, 287, true}},
      {false, true, {0, 287, false}, {0, 576, true}},
      {true, true, {0, 576, false}, {0, 576, true}},  // never both hidden
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.live * 2 + c.map);
    // Enlarging the live chart puts it at the top at 576 and hides the map. With neither enlarged,
    // both are 287 tall and the map starts at 287. Enlarging the map hides the live chart, and
    // when both are asked the map wins.
    const ChartLayout l = ComputeChartLayout(1000, 600, 20, 330, c.live, c.map);
    EXPECT_EQ(l.width, 660);
    EXPECT_EQ(l.live.top, c.l.top);
    EXPECT_EQ(l.live.height, c.l.height);
    EXPECT_EQ(l.live.visible, c.l.visible);
    EXPECT_EQ(l.map.top, c.m.top);
    EXPECT_EQ(l.map.height, c.m.height);
    EXPECT_EQ(l.map.visible, c.m.visible);
  }
}

// ---- building curves

struct Curves {
  // The live series are indexed from 1: in single-quantity modes device d draws on series d + 1.
  std::array<platform::ChartSeries, 112> series;
  LiveCurves live{series.data()};
};

// Returns a heap store that the caller must free. Record i holds PM2.5 word 10 i, PM10 word 20 i,
// count word 30 i, channel words 100 c + i, temperature 20 and CO2 400 + i.
SRecordData* StoreOf(int records, uint32_t step = 1) {
  SRecordData* s = SRecordData_New();
  s->m_StepSeconds = step;
  for (int i = 0; i < records; ++i) {
    SAirData a{};
    a.m_PM25 = static_cast<uint16_t>(10 * i);
    a.m_PM10 = static_cast<uint16_t>(20 * i);
    a.m_Count1um = static_cast<uint16_t>(30 * i);
    for (int c = 0; c < 13; ++c) a.m_Param[c] = static_cast<uint16_t>(100 * c + i);
    a.m_TempInt = 20;
    a.m_CO2 = static_cast<uint16_t>(400 + i);
    EXPECT_TRUE(SRecordData_AppendRecord(s, a));
  }
  return s;
}

struct StoreGuard {
  SRecordData* s;
  // The destructor frees the store when the test ends, also when an ASSERT returns early.
  ~StoreGuard() { SRecordData_Delete(&s); }
};

TEST(CurveBuilding, RepeatsEachRecordByTheStoreStep) {
  StoreGuard g{StoreOf(5, 2)};
  for (int repeat : {1, 2, 0}) {
    Curves c;
    CurveContext ctx;
    ctx.device = 3;
    ctx.repeat = repeat;
    AppendRecords(c.live, ctx, *g.s, 0, g.s->m_LastIndex);
    const platform::ChartSeries& s = c.series[4];
    // A repeat of 0 draws each record once, the same as 1.
    const size_t per = repeat < 1 ? 1 : size_t(repeat);
    ASSERT_EQ(s.count(), 4 * per);  // records 0 .. m_LastIndex - 1
    // The last point is record 3, whose PM2.5 word 30 shows as 3.0 in the default context.
    EXPECT_DOUBLE_EQ(s.y(s.count() - 1), 3.0);
    EXPECT_EQ(s.pointColour(0), CurveColour(3));
    for (int k = 1; k <= 50; ++k) {
      if (k != 4) {
        EXPECT_EQ(c.series[size_t(k)].count(), 0u) << k;
      }
    }
  }
}

TEST(CurveBuilding, WholeStoreGivesTheSameValuesAsOneRecordAtATime) {
  SRecordData* s = SRecordData_New();
  StoreGuard g{s};
  for (int i = 0; i < 4; ++i) {
    SAirData a{};
    a.m_PM25 = static_cast<uint16_t>(11 + i);
    a.m_PM10 = static_cast<uint16_t>(22 + i);
    a.m_Dots = static_cast<uint16_t>(33 + i);
    a.m_JqAD = static_cast<uint16_t>(44 + i);
    a.m_Jq = static_cast<uint16_t>(55 + i);
    a.m_TvocAD = static_cast<uint16_t>(66 + i);
    a.m_Tvoc = static_cast<uint16_t>(77 + i);
    a.m_CO2 = static_cast<uint16_t>(88 + i);
    a.m_TempInt = static_cast<uint8_t>(20 + i);
    a.m_TempFrac = 25;
    a.m_HumiInt = 50;
    a.m_HumiFrac = static_cast<uint8_t>(i);
    ASSERT_TRUE(SRecordData_AppendRecord(s, a));
  }
  for (int mode : {7, 8, 13, 16, 17, 18, 19, 20, 21, 22, 25}) {
    for (int subType : {0, 1}) {
      SCOPED_TRACE(mode * 10 + subType);
      Curves whole, single;
      CurveContext ctx;
      ctx.mode = mode;
      ctx.subType = subType;
      // The whole-store path and the one-record path must agree on value and label for every
      // single-quantity mode and both subtypes; device 0 draws on series 1.
      AppendRecords(whole.live, ctx, *s, 0, 4);
      for (int i = 0; i < 4; ++i) AppendRecord(single.live, ctx, s->m_Records[i], i);
      ASSERT_EQ(whole.series[1].count(), 4u);
      ASSERT_EQ(single.series[1].count(), 4u);
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(whole.series[1].y(i), single.series[1].y(i));
        EXPECT_FLOAT_EQ(whole.series[1].y(i), *CurveValue(s->m_Records[i], mode, subType));
        EXPECT_EQ(whole.series[1].label(i), single.series[1].label(i));
      }
    }
  }
}

TEST(CurveBuilding, RangeIsClampedToTheRecordsHeld) {
  StoreGuard g{StoreOf(3)};
  Curves c;
  CurveContext ctx;
  // Start and end are clamped to the records held, so -5 to 1000 draws all three records, the
  // newest included.
  AppendRecords(c.live, ctx, *g.s, -5, 1000);
  EXPECT_EQ(c.series[1].count(), 3u);
  SRecordData empty;
  // A store without records adds no point and leaves the earlier ones in place.
  AppendRecords(c.live, ctx, empty, 0, 10);  // no record array
  EXPECT_EQ(c.series[1].count(), 3u);
}

TEST(CurveBuilding, PairModesDrawOnlyTheCurrentDeviceOnTwoSeries) {
  SAirData a{};
  a.m_PM25 = 100;
  a.m_PM10 = 200;
  a.m_Count1um = 300;
  struct Case {
    int mode;
    double second;
  };
  for (const Case& k : {Case{9, 20.0}, Case{15, 30.0}}) {
    SCOPED_TRACE(k.mode);
    Curves c;
    CurveContext ctx;
    ctx.mode = k.mode;
    ctx.device = 2;
    AppendRecord(c.live, ctx, a, 0);  // not the current device: nothing
    for (int s = 1; s <= 50; ++s) EXPECT_EQ(c.series[size_t(s)].count(), 0u);
    ctx.isCurrent = true;
    // Device 2 draws on series 3 and 4 in fixed red and blue. Mode 9 pairs PM2.5 100 / 10 = 10
    // with PM10 200 / 10 = 20, and mode 15 pairs it with the first count word, 300 / 10 = 30.
    AppendRecord(c.live, ctx, a, 0);
    ASSERT_EQ(c.series[3].count(), 1u);
    ASSERT_EQ(c.series[4].count(), 1u);
    EXPECT_DOUBLE_EQ(c.series[3].y(0), 10.0);
    EXPECT_FLOAT_EQ(c.series[4].y(0), k.second);
    EXPECT_EQ(c.series[3].pointColour(0), (platform::Rgb{255, 0, 0}));
    EXPECT_EQ(c.series[4].pointColour(0), (platform::Rgb{0, 0, 255}));
    // The last device has no next live series: its second curve is dropped.
    ctx.device = 49;
    AppendRecord(c.live, ctx, a, 0);
    EXPECT_EQ(c.series[50].count(), 1u);
    EXPECT_EQ(c.series[51].count(), 0u);
  }
}

TEST(CurveBuilding, ChannelModeDrawsTheSelectedWordOnItsSeries) {
  StoreGuard g{StoreOf(3)};
  Curves c;
  CurveContext ctx;
  ctx.mode = 23;
  ctx.device = 7;  // whatever device: channel c goes to series c + 1
  ctx.channel = 4;
  // Record 2's channel word 4 is 402, which shows as 40.2, and index 125 at the default unit
  // labels the point 02:05.
  AppendRecord(c.live, ctx, g.s->m_Records[2], 125);
  for (int k = 1; k <= 50; ++k) EXPECT_EQ(c.series[size_t(k)].count(), k == 5 ? 1u : 0u) << k;
  EXPECT_FLOAT_EQ(c.series[5].y(0), 40.2);
  EXPECT_EQ(c.series[5].label(0), "02:05");

  Curves all;
  ctx.allChannels = true;
  // With all channels on, the thirteen channel words fill series 1 to 13 and nothing goes beyond
  // them.
  AppendRecord(all.live, ctx, g.s->m_Records[0], 0);
  for (int k = 1; k <= 13; ++k) EXPECT_EQ(all.series[size_t(k)].count(), 1u) << k;
  EXPECT_EQ(all.series[14].count(), 0u);
}

TEST(CurveBuilding, PM10CarriesTheTimeLabelUnlessPM100) {
  SAirData a{};
  a.m_PM10 = 70;
  Curves c;
  CurveContext ctx;
  ctx.mode = 8;
  ctx.timeUnit = 60;
  // The PM10 word 70 shows as 7.0, and index 7320 at a unit of 60 labels it 02:02; the PM100
  // subtype shows 70 raw with an empty label.
  AppendRecord(c.live, ctx, a, 7320);
  EXPECT_EQ(c.series[1].label(0), "02:02");
  EXPECT_DOUBLE_EQ(c.series[1].y(0), 7.0);
  ctx.subType = 1;
  AppendRecord(c.live, ctx, a, 7320);
  EXPECT_EQ(c.series[1].label(1), "");
  EXPECT_DOUBLE_EQ(c.series[1].y(1), 70.0);
}

TEST(CurveBuilding, MultiParamBlocksNeverOverlap) {
  SAirData a{};
  a.m_PM25 = 100;
  a.m_TempInt = 20;
  a.m_CO2 = 500;
  Curves c;
  CurveContext ctx;
  ctx.mode = 26;
  ctx.choices = {true, true, false, false, true};
  ctx.scales = {0.5, 1, 1, 1, 0.1};
  // Each value is scaled: PM2.5 gives 100 / 10 = 10, times 0.5, which is 5; temperature 20 is
  // times 1; CO2 500 is times 0.1, which is 50.
  for (int n = 0; n < 10; ++n) {
    ctx.device = n;
    AppendRecord(c.live, ctx, a, 0);
  }
  // Devices 0..4 each own series n*10+1 .. n*10+5; devices 5..9 have none.
  for (int k = 1; k <= 50; ++k) {
    const int j = (k - 1) % 10 + 1;
    const bool drawn = j == 1 || j == 2 || j == 5;
    EXPECT_EQ(c.series[size_t(k)].count(), drawn ? 1u : 0u) << k;
  }
  EXPECT_DOUBLE_EQ(c.series[1].y(0), 5.0);
  EXPECT_DOUBLE_EQ(c.series[2].y(0), 20.0);
  EXPECT_DOUBLE_EQ(c.series[5].y(0), 50.0);
  // The colour follows the parameter, the fifth one here, not the device: series 5 belongs to
  // device 0 yet shows colour 4.
  EXPECT_EQ(c.series[5].pointColour(0), CurveColour(4));
  EXPECT_EQ(MultiParamSeries(4, 5), 45);
  // Device 4's parameter 5 is series 4 * 10 + 5 = 45, and a device from 5 on gets 0, meaning no
  // series.
  EXPECT_EQ(MultiParamSeries(5, 1), 0);
}

TEST(CurveBuilding, DailyStackAveragesNonZeroWordsPerSlot) {
  SRecordData* s = SRecordData_New();
  StoreGuard g{s};
  // 600 records: slot k gets records k, k + 288 (and k + 576 for k < 24;
  // the newest record, 599, is not counted).
  for (int i = 0; i < 600; ++i) {
    SAirData a{};
    a.m_PM25 = static_cast<uint16_t>(i < 288 ? 10 : (i < 576 ? 30 : 0));
    if (i == 5) a.m_PM25 = 0;
    ASSERT_TRUE(SRecordData_AppendRecord(s, a));
  }
  // Record i falls into slot i mod 288. Slot 0 averages 10 and 30 and skips record 576's zero
  // word, giving 20; slot 287 averages records 287 and 575, also giving 20.
  const std::vector<double> means = DailyStackMeans(*s);
  ASSERT_EQ(means.size(), 288u);
  EXPECT_DOUBLE_EQ(means[0], 20.0);
  EXPECT_DOUBLE_EQ(means[5], 30.0);  // the zero word is not counted
  EXPECT_DOUBLE_EQ(means[287], 20.0);

  SRecordData empty;
  // A store without records gives zero in every slot.
  for (double m : DailyStackMeans(empty)) EXPECT_EQ(m, 0.0);
}

}  // namespace
