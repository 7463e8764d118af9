/*
 * Tests the parts of PMFilter and then the filter as a whole. The parts are a five-sample mean, a
 * ten-value moving average, a slot average that weights each slot by its count, and DynAvg. DynAvg
 * maps samples into slots and changes how many slots stay live by how far its output lies from the
 * newest slots. PMFilter subtracts a noise floor and passes the result through DynAvg and a
 * five-sample mean. Once per full DynAvg slot it feeds a second averager whose slots can be read
 * back. Each test pushes chosen inputs or sets fields, then compares fields with numbers worked by
 * hand.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "algorithms/pm_dyn_avg.h"
#include "algorithms/pm_filter.h"
#include "algorithms/pm_short_means.h"
#include "algorithms/pm_slot_avg.h"

namespace {

TEST(Mean5Test, MeanOfTheNewestFive) {
  Mean5 m;
  Mean5_Init(&m);
  // Mean5 starts from five zeros, so 10 gives 10 / 5 = 2, and the final push of 0 gives (30 + 40 +
  // 50 + 60 + 0) / 5 = 36.
  const struct { uint16_t v, mean; } steps[] = {{10, 2}, {20, 6}, {30, 12}, {40, 20}, {50, 30}, {60, 40}, {0, 36}};
  for (const auto& s : steps) EXPECT_EQ(Mean5_Push(&m, s.v), s.mean) << s.v;
  Mean5_Init(&m);
  for (int i = 0; i < 5; ++i) Mean5_Push(&m, 65535);
  // Six pushes of 65535 still give 65535, so the five-value sum is wider than 16 bits.
  EXPECT_EQ(Mean5_Push(&m, 65535), 65535);
}

TEST(MovingAvg10Test, SumHoldsTenLargeValues) {
  MovingAvg10 m;
  MovingAvg10_Init(&m);
  for (int i = 0; i < 10; ++i) MovingAvg10_Push(&m, 9999);
  EXPECT_EQ(MovingAvg10_Mean(&m), 9999);
  MovingAvg10_Push(&m, 0);
  EXPECT_EQ(MovingAvg10_Mean(&m), 8999);  // 89991 / 10
  // Eleven pushes into ten places bring the write position back to 1.
  EXPECT_EQ(m.m_Position, 1);
}

TEST(SlotAvgTest, CountWeightedMeanOverUsedSlots) {
  SlotAvg a;
  SlotAvg_Init(&a, 2);
  const struct { uint16_t v, out; uint8_t current, used; uint16_t filled; } steps[] = {
      {10, 10, 0, 1, 0}, {20, 15, 0, 1, 1}, {30, 20, 1, 2, 1}, {40, 25, 1, 2, 2}, {70, 34, 2, 3, 2}};
  for (const auto& s : steps) {
    SlotAvg_Push(&a, s.v);
    EXPECT_EQ(a.m_Output, s.out) << s.v;
    EXPECT_EQ(a.m_Current, s.current) << s.v;
    EXPECT_EQ(a.m_Used, s.used) << s.v;
    EXPECT_EQ(a.m_Filled, s.filled) << s.v;
  }
}

TEST(SlotAvgTest, WrapFlagWhenTheLastSlotFills) {
  SlotAvg a;
  SlotAvg_Init(&a, 1);
  // With a slot size of one, each push fills a slot. The twelfth fill sets m_Wrapped, and the
  // thirteenth push starts again at slot 0.
  for (int i = 0; i < 11; ++i) SlotAvg_Push(&a, 5);
  EXPECT_EQ(a.m_Wrapped, 0);
  SlotAvg_Push(&a, 5);
  EXPECT_EQ(a.m_Wrapped, 1);
  EXPECT_EQ(a.m_Current, 11);
  SlotAvg_Push(&a, 5);
  EXPECT_EQ(a.m_Current, 0);
  EXPECT_EQ(a.m_Used, 12);
  EXPECT_EQ(a.m_Filled, 13);
  EXPECT_EQ(a.m_Output, 5);
}

TEST(SlotAvgTest, AgeingAtTheTenthValueOfASlot) {
  SlotAvg a;
  SlotAvg_Init(&a, 11);
  for (int i = 0; i < 11; ++i) SlotAvg_Push(&a, 100);  // slot 0 full, 11 counts
  for (int i = 0; i < 9; ++i) SlotAvg_Push(&a, 100);
  EXPECT_EQ(a.m_Slots[0].count, 11);
  SlotAvg_Push(&a, 100);  // slot 1 reaches 10: slot 0 loses one count
  EXPECT_EQ(a.m_Slots[0].count, 10);
  EXPECT_EQ(a.m_Slots[1].count, 10);
}

TEST(SlotAvgTest, ZeroSlotSizeIsTakenAsOne) {
  SlotAvg a;
  SlotAvg_Init(&a, 0);
  SlotAvg_Push(&a, 8);
  SlotAvg_Push(&a, 4);
  EXPECT_EQ(a.m_Output, 6);
}

DynAvg FreshDyn() {
  DynAvg d;
  DynAvg_Init(&d, 30);
  return d;
}

TEST(DynAvgTest, Defaults) {
  DynAvg d = FreshDyn();
  EXPECT_EQ(d.m_SlotSize, 30);
  EXPECT_EQ(d.m_Used, 1);
  EXPECT_EQ(d.m_Live, 1);
  EXPECT_EQ(d.m_UpperThreshold, 600);
  EXPECT_EQ(d.m_LowerThreshold, 100);
  EXPECT_EQ(d.m_MaxLive, 10);
  EXPECT_EQ(d.m_MinLive, 2);
  EXPECT_EQ(CalMap_Interpolate(&d.m_Map, 1000), 1176);  // factory table
}

TEST(DynAvgTest, SteadySmallInputGrowsOneLiveSlotPerNewSlot) {
  DynAvg d = FreshDyn();
  // 10 -> x 100 -> factory map 85 -> 8 per sample: the output is 80.
  for (int slot = 0; slot < 14; ++slot) {
    for (int i = 0; i < 30; ++i) {
      DynAvg_Push(&d, 10);
      ASSERT_EQ(d.m_Live, std::min(slot + 1, 10)) << slot << " " << i;
      ASSERT_EQ(d.m_Output, 80) << slot << " " << i;
    }
  }
  EXPECT_EQ(d.m_Used, 10);
}

TEST(DynAvgTest, MappedSlotValues) {
  const struct { uint16_t v; uint16_t slotValue; } cases[] = {
      {0, 0}, {10, 8}, {52, 50}, {400, 663}, {2000, 999}};  // 4000 -> 6636; 20000 -> limited to 9999
  for (const auto& c : cases) {
    DynAvg d = FreshDyn();
    DynAvg_Push(&d, c.v);
    EXPECT_EQ(d.m_Slots[0].sum, c.slotValue) << c.v;
    EXPECT_EQ(d.m_Slots[0].count, 1);
    // With a single sample in the slot, the output is ten times the slot value.
    EXPECT_EQ(d.m_Output, c.slotValue * 10) << c.v;
  }
}

TEST(DynAvgTest, RunningSumStopsGrowingAt15000) {
  DynAvg d = FreshDyn();
  DynAvg_Push(&d, 14999);
  DynAvg_Push(&d, 1);
  // 14999 + 1 reaches 15000. After that, later samples still count in the slot but leave the
  // running sum unchanged.
  EXPECT_EQ(d.m_RunSum, 15000);
  DynAvg_Push(&d, 1000);
  EXPECT_EQ(d.m_RunSum, 15000);
  EXPECT_EQ(d.m_Slots[0].count, 3);
  // Below 15000 the 16-bit sum wraps as on the device.
  DynAvg e = FreshDyn();
  DynAvg_Push(&e, 14000);
  DynAvg_Push(&e, 60000);
  // 74000 wraps to 74000 − 65536 = 8464.
  EXPECT_EQ(e.m_RunSum, static_cast<uint16_t>(74000));
}

// Six adaptations with a fixed distance between output and the two newest
// slots: the live slots follow the thresholds 100 and 600.
TEST(DynAvgTest, AdaptationTargetsFromTheDeviation) {
  const struct { int diff; int live; } cases[] = {
      {0, 10}, {99, 10}, {-99, 10}, {100, 10}, {350, 6}, {-350, 6}, {599, 2}, {600, 2}, {601, 2}, {-2000, 2}};
  for (const auto& c : cases) {
    DynAvg d = FreshDyn();
    d.m_Current = 1;
    d.m_Slots[1] = SlotSum{10, 300};  // recent = 300 * 10 / 10 = 300
    d.m_Live = 10;
    d.m_Oldest = 2;
    d.m_Output = static_cast<uint16_t>(300 + c.diff);
    // Five calls leave the live slots alone and the sixth adapts. A gap under 100 keeps ten live
    // slots, 350 gives six, and 599 or more gives the minimum of two. m_Oldest moves forward by
    // the number of slots dropped, modulo ten, and both counters reset.
    for (int i = 0; i < 5; ++i) DynAvg_Adapt(&d);
    EXPECT_EQ(d.m_Live, 10) << c.diff;
    DynAvg_Adapt(&d);
    EXPECT_EQ(d.m_Live, c.live) << c.diff;
    EXPECT_EQ(d.m_Oldest, (2 + 10 - c.live) % 10) << c.diff;
    EXPECT_EQ(d.m_Deviation, 0);
    EXPECT_EQ(d.m_SinceAdapt, 0);
  }
}

TEST(DynAvgTest, StepUpCutsTheLiveSlots) {
  DynAvg d = FreshDyn();
  // 400 samples of 10 are more than ten slots of 30, so all ten are live before the step.
  for (int i = 0; i < 400; ++i) DynAvg_Push(&d, 10);
  ASSERT_EQ(d.m_Live, 10);
  int lowest = 10;
  uint16_t last = d.m_Output;
  for (int i = 0; i < 30; ++i) {
    DynAvg_Push(&d, 400);
    lowest = std::min<int>(lowest, d.m_Live);
    EXPECT_GE(d.m_Output, last);  // follows the step without overshooting back
    last = d.m_Output;
  }
  EXPECT_EQ(lowest, 2);
  EXPECT_GT(d.m_Output, 4000);
}

TEST(DynAvgTest, DropToNewestKeepsOneSlot) {
  DynAvg d = FreshDyn();
  // 153 samples fill five slots and start a sixth, so six slots are live.
  for (int i = 0; i < 30 * 5 + 3; ++i) DynAvg_Push(&d, 10);
  ASSERT_EQ(d.m_Live, 6);
  DynAvg_DropToNewest(&d);
  EXPECT_EQ(d.m_Live, 1);
  EXPECT_EQ(d.m_Oldest, d.m_Current);
}

TEST(DynAvgTest, ZeroSlotSizeIsTakenAsOne) {
  DynAvg d;
  DynAvg_Init(&d, 0);
  for (int i = 0; i < 25; ++i) DynAvg_Push(&d, 10);
  // With a slot size of one, 25 pushes settle at the same output of 80 as with a slot size of 30.
  EXPECT_EQ(d.m_Output, 80);
}

TEST(PMFilterTest, NoiseFloorCompensation) {
  // The pushed value is raw minus a floor of bottom * 10 / (prev / bottom + 10), or 0 when that
  // floor reaches raw. For example, bottom 50 with prev 500 takes 500 / 20 = 25 off 100 to give
  // 75, and bottom 65534 with prev 0 leaves 1. With bottom 0, the raw 65535 goes through as it is.
  const struct { uint16_t raw, bottom, prev, pushed; } cases[] = {
      {100, 150, 0, 0}, {100, 100, 0, 0}, {100, 50, 0, 50},
      {100, 50, 500, 75},   // 500 / (500 / 50 + 10)
      {100, 50, 5000, 96},  // 500 / 110
      {65535, 0, 0, 65535}, {65535, 65534, 0, 1}};
  for (const auto& c : cases) {
    PMFilter f;
    PMFilter_Init(&f);
    f.m_PrevOutput = c.prev;
    PMFilter_Push(&f, c.raw, c.bottom);
    EXPECT_EQ(f.m_Dyn.m_RunSum, c.pushed) << c.raw << " " << c.bottom << " " << c.prev;
  }
}

TEST(PMFilterTest, SteadyInputSettlesThroughTheFiveSampleMean) {
  PMFilter f;
  PMFilter_Init(&f);
  const uint16_t expected[] = {16, 32, 48, 64, 80, 80};
  // Each sample reaches DynAvg as 80 while the five-sample mean starts from zeros, so the output
  // climbs by 80 / 5 = 16 per push.
  for (uint16_t e : expected) EXPECT_EQ(PMFilter_Push(&f, 10, 0), e);
}

TEST(PMFilterTest, SecondFilterFedOncePerFullSlot) {
  PMFilter f;
  PMFilter_Init(&f);
  for (int i = 0; i < 29; ++i) PMFilter_Push(&f, 10, 0);
  EXPECT_EQ(f.m_Second.m_Slots[0].count, 0);
  EXPECT_EQ(f.m_SecondOutput, 0);
  PMFilter_Push(&f, 10, 0);
  // The thirtieth push completes the first DynAvg slot and hands its output, 80, to the second
  // averager.
  EXPECT_EQ(f.m_Second.m_Slots[0].count, 1);
  EXPECT_EQ(f.m_SecondOutput, 80);
  for (int i = 0; i < 30 * 11; ++i) PMFilter_Push(&f, 10, 0);
  // 330 more pushes close eleven more slots, twelve values in all: ten go into slot 0 of the
  // second averager and two into slot 1.
  EXPECT_EQ(f.m_Second.m_Slots[0].count, 10);
  EXPECT_EQ(f.m_Second.m_Slots[1].count, 2);
  EXPECT_EQ(PMFilter_SlotMean(&f, 0), 80);
  // Slot 1 holds two values of 80 and reads back as 16, which is 160 over a fixed ten. Indexes −1
  // and 12 read 0.
  EXPECT_EQ(PMFilter_SlotMean(&f, 1), 16);
  EXPECT_EQ(PMFilter_SlotMean(&f, -1), 0);
  EXPECT_EQ(PMFilter_SlotMean(&f, 12), 0);
}

}  // namespace
