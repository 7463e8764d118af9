/*
 * Checks myLaseralg, which turns a stream of samples into two results kept in its 25 and 10
 * fields. In modes below 9, AddSampleBins counts each sample in a threshold class; from mode 9 up,
 * AddSampleHistogram counts it at its level 0..1023. On the 65534th sample the window closes:
 * counts times weights, over m_Div25 or m_Div10, give raw values capped at 65535. CurveLookup then
 * maps these through a five-point curve, and Smooth averages them. SetMode fills the weights and
 * divisors from the mode and the low and high clips, SetThresholdBase moves the class edges, and
 * Reset clears the running state before a run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "algorithms/my_laseralg.h"

namespace {

// Feeds n copies of a sample through the add function of the mode.
void Feed(myLaseralg& alg, uint16_t sample, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // Chooses the add function the same way the mode does, so a whole window can be fed in any
    // mode.
    if (alg.m_Mode < 9)
      alg.AddSampleBins(sample);
    else
      alg.AddSampleHistogram(sample);
  }
}

// Index of the count slot that one sample lands in, -1 for none of 0..1023.
int SlotOf(myLaseralg& alg, uint16_t sample) {
  // Reset first so that only this one sample is counted; the slot holding a count of 1 is its
  // class.
  alg.Reset();
  alg.AddSampleBins(sample);
  for (int k = 0; k < myLaseralg::kLevels; ++k)
    if (alg.m_Counts[k] == 1) return k;
  return -1;
}

TEST(LaserAlgClasses, SamplesLandInTheirThresholdClass) {
  struct Case {
    uint32_t base;
    uint16_t sample;
    int cls;  // -1: below t0, in no class
  };
  // At base 0 the class edges read from these cases are 4, 8, 13, 21, 31, 81, 101, 201, 301 and
  // 401. A sample from one edge up to just below the next falls in that class, from 401 up in
  // class 9, and below 4 in none. Base 100 moves every edge up by 100.
  const Case cases[] = {
      {0, 0, -1},    {0, 3, -1},    {0, 4, 0},     {0, 7, 0},      {0, 8, 1},
      {0, 12, 1},    {0, 13, 2},    {0, 20, 2},    {0, 21, 3},     {0, 31, 4},
      {0, 81, 5},    {0, 101, 6},   {0, 201, 7},   {0, 300, 7},    {0, 301, 8},
      {0, 400, 8},   {0, 401, 9},   {0, 1023, 9},  {0, 4000, 9},   {0, 65535, 9},
      {100, 103, -1}, {100, 104, 0}, {100, 108, 1}, {100, 501, 9},
      // A base so high the thresholds wrap at 16 bits: t0 = 65534, t1 = 1.
      {65530, 1, -1}, {65530, 2, 1}, {65530, 65534, 9},
  };
  myLaseralg alg;
  for (const Case& c : cases) {
    alg.SetThresholdBase(c.base);
    EXPECT_EQ(SlotOf(alg, c.sample), c.cls) << "base " << c.base << " sample " << c.sample;
  }
}

TEST(LaserAlgWindow, FirstWindowClosesAtThe65534thSample) {
  myLaseralg alg;
  // SetMode switches to divisors 8 and 16, unlike the constructor's 16 and 32.
  alg.SetMode(0, -1, -1);
  alg.SetThresholdBase(0);
  alg.Reset();
  // One sample short of the 65534-sample window.
  Feed(alg, 500, 65533);
  EXPECT_EQ(alg.m_Ready, 0);
  EXPECT_EQ(alg.m_Out25, 0);
  EXPECT_EQ(alg.m_Counter, 65533u);
  // This sample closes the window: the counter returns to 0, the results are computed and m_Ready
  // is set.
  alg.AddSampleBins(500);
  EXPECT_EQ(alg.m_Ready, 1);
  EXPECT_EQ(alg.m_Counter, 0u);
  EXPECT_GT(alg.m_Out25, 0);
  // Counting starts again and clears the ready flag.
  alg.AddSampleBins(500);
  EXPECT_EQ(alg.m_Ready, 0);
  // 500 is at least 401, so it lands in class 9.
  EXPECT_EQ(alg.m_Counts[9], 1u);
}

TEST(LaserAlgWindow, ConstructorDefaultsGiveTheWorkedValue) {
  myLaseralg alg;  // mode 0 weights, divisors 16 and 32
  alg.Reset();
  Feed(alg, 500, 1600);
  // Zeros fall below the first edge and land in no class, so only the 1600 samples of 500 are
  // weighted.
  Feed(alg, 0, 65534 - 1600);
  ASSERT_EQ(alg.m_Ready, 1);
  EXPECT_EQ(alg.m_Raw25, 9000u);   // 1600 * 90 / 16
  EXPECT_EQ(alg.m_Out25, 1706);    // 1000 + 2825 * 2000 / 8000
  EXPECT_EQ(alg.m_Raw10, 10000u);  // 1600 * 200 / 32
  // 1000 + (10000 - 6175) * 2000 / 8000 = 1000 + 956.
  EXPECT_EQ(alg.m_Out10, 1956);
  // Closing the window clears every class count.
  for (int k = 0; k < myLaseralg::kClasses; ++k) EXPECT_EQ(alg.m_Counts[k], 0u);
}

TEST(LaserAlgWindow, SetModeSwitchesToTheSmallerDivisors) {
  myLaseralg alg;
  alg.SetMode(0, -1, -1);
  alg.SetThresholdBase(0);
  alg.Reset();
  Feed(alg, 500, 800);
  Feed(alg, 0, 65534 - 800);
  EXPECT_EQ(alg.m_Raw25, 9000u);  // 800 * 90 / 8
}

TEST(LaserAlgWindow, RawValuesCapAt65535) {
  myLaseralg alg;
  alg.SetMode(0, -1, -1);
  alg.SetThresholdBase(0);
  alg.Reset();
  Feed(alg, 1000, 65534);  // 65534 * 90 / 8 = 737257
  EXPECT_EQ(alg.m_Raw25, 65535u);
  EXPECT_EQ(alg.m_Out25, 15840);  // the curve extrapolated to 65535
}

TEST(LaserAlgCurve, DefaultCurvePoints) {
  myLaseralg alg;
  const struct {
    uint16_t x, y;
  } cases[] = {{0, 0}, {3000, 485}, {6175, 1000}, {9000, 1706}, {14175, 3000},
               {42135, 9990}, {50000, 11956}, {65535, 15840}};
  for (const auto& c : cases) {
    // The 25 and 10 curves start out identical.
    EXPECT_EQ(myLaseralg::CurveLookup(alg.m_Curve25, c.x), c.y) << c.x;
    EXPECT_EQ(myLaseralg::CurveLookup(alg.m_Curve10, c.x), c.y) << c.x;
  }
}

TEST(LaserAlgCurve, EqualXValuesDoNotDivideByZero) {
  CalMap curve{};
  // SetCurve takes five x, y pairs; the last two here share x = 300.
  myLaseralg::SetCurve(curve, 0, 0, 100, 100, 200, 200, 300, 300, 300, 400);
  EXPECT_EQ(myLaseralg::CurveLookup(curve, 50), 50);
  EXPECT_EQ(myLaseralg::CurveLookup(curve, 250), 250);
  EXPECT_EQ(myLaseralg::CurveLookup(curve, 500), 0);  // last segment has no width
  // An all-zero curve maps every input to 0.
  myLaseralg::SetCurve(curve, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(myLaseralg::CurveLookup(curve, 1), 0);
}

TEST(LaserAlgSmoothing, FirstTenCallsFollowTheInput) {
  myLaseralg alg;
  // The first ten calls pass the input straight through, unaveraged.
  const uint16_t in[] = {5, 500, 7, 3000, 12, 0, 65535, 1, 2, 3};
  for (uint16_t v : in) {
    alg.Smooth(v, static_cast<uint16_t>(v / 2));
    EXPECT_EQ(alg.m_Mean25, v);
    EXPECT_EQ(alg.m_Mean10, v / 2);
  }
}

TEST(LaserAlgSmoothing, ConstantInputGivesConstantOutput) {
  myLaseralg alg;
  for (int i = 0; i < 100; ++i) {
    // A constant input must give that same constant, with no rounding drift.
    alg.Smooth(1234, 4321);
    ASSERT_EQ(alg.m_Mean25, 1234) << i;
    ASSERT_EQ(alg.m_Mean10, 4321) << i;
  }
}

TEST(LaserAlgSmoothing, RunningMeanThenJump) {
  myLaseralg alg;
  for (int i = 0; i < 10; ++i) alg.Smooth(100, 100);
  alg.Smooth(110, 110);  // 11th call: mean of the last value and the new one
  EXPECT_EQ(alg.m_Mean25, 105);
  // Sixty more values fill the 30-value window twice over and push the 110 out.
  for (int i = 0; i < 60; ++i) alg.Smooth(100, 100);
  EXPECT_EQ(alg.m_Mean25, 100);  // the 110 has left the 30-value window
  // A = (1000 + 4 * 100) / 5 = 280, B = 100: 180 > 380 / 20 + 150 = 169.
  alg.Smooth(1000, 1000);
  // The jump restarts the mean from 1000 and the two values before it: (1000 + 100 + 100) / 3 =
  // 400.
  EXPECT_EQ(alg.m_Mean25, 400);
  EXPECT_EQ(alg.m_Mean10, 400);
  EXPECT_EQ(alg.m_AvgCount, 3);
}

TEST(LaserAlgSmoothing, SmallStepIsNoJump) {
  myLaseralg alg;
  for (int i = 0; i < 40; ++i) alg.Smooth(100, 100);
  // A = (300 + 400) / 5 = 140, B = 100: 40 <= 12 + 150.
  alg.Smooth(300, 300);
  // Without a jump the result is the plain mean of the last 30 values.
  EXPECT_EQ(alg.m_Mean25, (29 * 100 + 300) / 30);
}

TEST(LaserAlgSmoothing, RingSumsAreSixteenBits) {
  // Five ring values of 13100 sum to 65500; one of 13200 makes 65600, which
  // wraps to 64 in the firmware's 16-bit sum: A = 12 against B = 13100, so
  // the step counts as a jump and the output restarts from three values.
  myLaseralg alg;
  // The 10 side is fed zeros so that only the 25 ring is tested.
  for (int i = 0; i < 40; ++i) alg.Smooth(13100, 0);
  alg.Smooth(13200, 0);
  EXPECT_EQ(alg.m_Mean25, (13200 + 13100 + 13100) / 3);
  EXPECT_EQ(alg.m_AvgCount, 3);
}

TEST(LaserAlgPutRaw, CurveAndSmoothingOnly) {
  myLaseralg alg;
  alg.m_Counts[3] = 7;
  // PutRaw skips the counts and the window and sends the raw values straight through the curve and
  // smoothing, clearing the class counts. 6175 and 14175 are the curve points for 1000 and 3000.
  alg.PutRaw(6175, 14175);
  EXPECT_EQ(alg.m_Out25, 1000);
  EXPECT_EQ(alg.m_Out10, 3000);
  EXPECT_EQ(alg.m_Counts[3], 0u);
  // Still within the first ten calls, so the outputs follow the input unaveraged.
  alg.PutRaw(9000, 0);
  EXPECT_EQ(alg.m_Out25, 1706);
  EXPECT_EQ(alg.m_Out10, 0);
}

TEST(LaserAlgModes, ClassWeightsAndDivisors) {
  // In mode m the weights at index 8 - m and above all take mode 0's weight at index 8 - m; mode 8
  // is all 1.
  const uint32_t expected[9][9] = {
      {1, 2, 3, 6, 8, 15, 25, 60, 90}, {1, 2, 3, 6, 8, 15, 25, 60, 60},
      {1, 2, 3, 6, 8, 15, 25, 25, 25}, {1, 2, 3, 6, 8, 15, 15, 15, 15},
      {1, 2, 3, 6, 8, 8, 8, 8, 8},     {1, 2, 3, 4, 4, 4, 4, 4, 4},
      {1, 2, 3, 3, 3, 3, 3, 3, 3},     {1, 2, 2, 2, 2, 2, 2, 2, 2},
      {1, 1, 1, 1, 1, 1, 1, 1, 1},
  };
  // The 10 weights are the same in every class mode.
  const uint32_t pm10[9] = {1, 2, 6, 15, 27, 50, 90, 150, 200};
  for (uint16_t mode = 0; mode <= 8; ++mode) {
    myLaseralg alg;
    alg.SetMode(mode, -1, -1);
    // Modes 0 to 8 all use divisors 8 and 16.
    EXPECT_EQ(alg.m_Div25, 8u);
    EXPECT_EQ(alg.m_Div10, 16u);
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(alg.m_Weight25[k], expected[mode][k]) << "mode " << mode << " class " << k + 1;
      EXPECT_EQ(alg.m_Weight10[k], pm10[k]) << "mode " << mode;
    }
  }
}

TEST(LaserAlgModes, LevelWeightsAtTheBoundaries) {
  struct Case {
    uint16_t mode;
    int32_t low, high;
    int level;
    uint32_t w25, w10;
  };
  // Mode 9 clamps the 25 weight to low..high and raises the 10 weight to at least low. Above high,
  // modes 10 and 12 set the 25 weight to low and to 0, and mode 11 leaves levels below low
  // unclipped. Modes 13 to 15 square. Mode 15 steps the root down by 3 per level above high (101
  // gives 100², 102 gives 97²) to a floor of 3². Modes 16 and 17 work in cubes. Mode 18 weights
  // level minus low, with the 25 weight capped at high minus low.
  const Case cases[] = {
      // -1 keeps the constructor's clips: low 10, high 100.
      {9, -1, -1, 5, 10, 10},      {9, -1, -1, 10, 10, 10},     {9, -1, -1, 100, 100, 100},
      {9, -1, -1, 101, 100, 101},  {9, -1, -1, 1023, 100, 1023},
      {10, 10, 100, 5, 10, 10},    {10, 10, 100, 100, 100, 100}, {10, 10, 100, 101, 10, 101},
      {11, 10, 100, 5, 5, 5},      {11, 10, 100, 101, 100, 101},
      {12, 10, 100, 100, 100, 100}, {12, 10, 100, 101, 0, 101},
      {13, 10, 100, 100, 10000, 10000}, {13, 10, 100, 101, 10000, 10201},
      {13, 10, 100, 1023, 10000, 1046529},
      {14, 10, 100, 100, 10000, 10000}, {14, 10, 100, 101, 0, 10201},
      {15, 10, 100, 100, 10000, 10000}, {15, 10, 100, 101, 10000, 10201},
      {15, 10, 100, 102, 9409, 10404}, {15, 10, 100, 103, 8836, 10609},
      {15, 10, 100, 133, 16, 17689},   {15, 10, 100, 134, 9, 17956},  {15, 10, 100, 1023, 9, 1046529},
      {15, 10, 1, 2, 9, 4},  // a high below 3 still steps from 3²
      {16, 10, 100, 100, 1000, 1000},  {16, 10, 100, 101, 729, 1000}, {16, 10, 100, 102, 729, 1000},
      {16, 10, 100, 128, 64, 1331},    {16, 10, 100, 200, 1, 2744},  {16, 10, 100, 1023, 1, 29791},
      {16, 10, 1, 2, 1, 1},  // would read below level 0
      {17, 10, 100, 100, 1000, 1000},  {17, 10, 100, 101, 729, 1000}, {17, 10, 100, 1023, 729, 29791},
      {17, 10, 0, 1, 0, 1},  // would read weight[-1]
      {18, 5, 50, 4, 0, 0},  {18, 5, 50, 5, 0, 0},  {18, 5, 50, 6, 1, 1},
      {18, 5, 50, 50, 45, 45}, {18, 5, 50, 51, 45, 46}, {18, 5, 50, 1023, 45, 1018},
      // Inverted clips give no negative weights.
      {18, 50, 5, 40, 0, 0}, {18, 50, 5, 60, 0, 10},
  };
  for (const Case& c : cases) {
    myLaseralg alg;
    alg.SetMode(c.mode, c.low, c.high);
    EXPECT_EQ(alg.m_Weight25[c.level], c.w25) << "mode " << c.mode << " level " << c.level;
    EXPECT_EQ(alg.m_Weight10[c.level], c.w10) << "mode " << c.mode << " level " << c.level;
  }
}

TEST(LaserAlgModes, LevelDivisorsAndThresholds) {
  const struct {
    uint16_t mode;
    uint32_t d25, d10;
  } cases[] = {{9, 3000, 6000},     {10, 80, 160},       {11, 80, 160},       {12, 80, 160},
               {13, 80000, 160000}, {14, 80000, 160000}, {15, 80000, 160000}, {16, 200000, 400000},
               {17, 80000, 160000}, {18, 20, 50},        {19, 8, 16},         {200, 8, 16}};
  // Each level mode has its own divisors, and modes 19 and above fall back to 8 and 16. Every mode
  // here sets m_Thre[k] to k.
  for (const auto& c : cases) {
    myLaseralg alg;
    alg.SetMode(c.mode, -1, -1);
    EXPECT_EQ(alg.m_Div25, c.d25) << c.mode;
    EXPECT_EQ(alg.m_Div10, c.d10) << c.mode;
    for (int k = 0; k < myLaseralg::kClasses; ++k) EXPECT_EQ(alg.m_Thre[k], k) << c.mode;
  }
}

TEST(LaserAlgModes, ClipsKeptOrReplaced) {
  myLaseralg alg;
  alg.SetMode(9, -1, -1);
  EXPECT_EQ(alg.m_Low, 10);
  EXPECT_EQ(alg.m_High, 100);
  // A negative clip keeps the current value and a non-negative one replaces it, even in a class
  // mode.
  alg.SetMode(9, 20, -5);
  EXPECT_EQ(alg.m_Low, 20);
  EXPECT_EQ(alg.m_High, 100);
  alg.SetMode(2, -1, 300);
  EXPECT_EQ(alg.m_Low, 20);
  EXPECT_EQ(alg.m_High, 300);
}

TEST(LaserAlgModes, ModesAbove18KeepTheTables) {
  myLaseralg alg;
  alg.SetMode(13, 10, 100);
  // Mode 19 changes only the divisors; the weight tables set by mode 13 stay in place.
  alg.SetMode(19, -1, -1);
  EXPECT_EQ(alg.m_Weight25[1023], 10000u);
  EXPECT_EQ(alg.m_Weight10[1023], 1046529u);
}

TEST(LaserAlgHistogram, OutOfRangeSampleCountsAsTopLevel) {
  myLaseralg alg;
  alg.SetMode(11, -1, -1);
  alg.Reset();
  // A level beyond 1023 is counted at 1023 rather than outside the table.
  alg.AddSampleHistogram(4000);
  alg.AddSampleHistogram(1023);
  EXPECT_EQ(alg.m_Counts[1023], 2u);
}

TEST(LaserAlgHistogram, WindowResults) {
  struct Case {
    uint16_t mode;
    int32_t low, high;
    uint16_t level;
    uint32_t n;  // samples of `level`, the rest of the window level 0
    uint32_t raw25, raw10;
  };
  const Case cases[] = {
      // Weighted sums beyond 32 bits: 4300 * 1023² = 4500074700.
      {13, 0, 1023, 1023, 4300, 56250, 28125},
      {14, 0, 1023, 1023, 4300, 56250, 28125},
      {13, 0, 1023, 1023, 65534, 65535, 65535},
      // Every window of mode 9 holds at least (window - 1) * low; a window
      // at the floor gives 0.
      {9, 10, 100, 0, 65534, 0, 0},
      // (3000 * 100 + 62534 * 10 - 655340) / 3000, (3000 * 110 + 62534 * 10 - 655340) / 6000
      {9, 10, 100, 110, 3000, 90, 50},
      // Unclipped tables can fall below the floor: 0, not a wrapped 65535.
      {11, 10, 100, 0, 65534, 0, 0},
      {13, 10, 100, 5, 1000, 0, 0},
      // Mode 18 subtracts nothing.
      {18, 5, 50, 25, 1000, 1000, 400},
  };
  // Each case fills exactly one window, n samples at the level and the rest at level 0. The result
  // therefore rests on that level's weight and any floor the mode subtracts. For mode 18, 1000 *
  // 20 / 20 = 1000 and 1000 * 20 / 50 = 400.
  for (const Case& c : cases) {
    myLaseralg alg;
    alg.SetMode(c.mode, c.low, c.high);
    alg.SetThresholdBase(0);
    alg.Reset();
    Feed(alg, c.level, c.n);
    if (c.n < 65534) Feed(alg, 0, 65534 - c.n);
    ASSERT_EQ(alg.m_Ready, 1) << c.mode;
    EXPECT_EQ(alg.m_Raw25, c.raw25) << "mode " << c.mode << " level " << c.level;
    EXPECT_EQ(alg.m_Raw10, c.raw10) << "mode " << c.mode << " level " << c.level;
    // Closing the window clears every level count.
    for (int L = 0; L < myLaseralg::kLevels; ++L) ASSERT_EQ(alg.m_Counts[L], 0u);
  }
}

TEST(LaserAlgReset, ClearsRunButKeepsParameters) {
  myLaseralg alg;
  alg.SetMode(16, 10, 200);
  alg.SetThresholdBase(0);
  // 70000 samples close one window at 65534 and leave 6466 counted in the next, so there is
  // running state to clear.
  Feed(alg, 300, 70000);
  alg.Reset();
  EXPECT_EQ(alg.m_Ready, 0);
  EXPECT_EQ(alg.m_Raw25, 0u);
  EXPECT_EQ(alg.m_Out25, 0);
  EXPECT_EQ(alg.m_Out10, 0);
  EXPECT_EQ(alg.m_Counter, 0u);
  EXPECT_EQ(alg.m_Counts[300], 0u);
  EXPECT_EQ(alg.m_Calls, 0);
  // The mode, divisors and clips survive Reset.
  EXPECT_EQ(alg.m_Mode, 16u);
  EXPECT_EQ(alg.m_Div25, 200000u);
  EXPECT_EQ(alg.m_High, 200);
}

}  // namespace
