/*
 * Tests SPMFilter, which groups samples into blocks of eight and closes each block on the ninth
 * sample. It maps each block mean through its calibration map and feeds a ten-value moving average
 * and a slot average. The tests read the filter's fields directly to check block counts, means,
 * the 9999 limit and where each stage takes its input.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "algorithms/pm_block_filter.h"

namespace {

SPMFilter FreshFilter() {
  SPMFilter f;
  f.Init();
  return f;
}

// A map that multiplies by 10 up to 4000.
void TimesTen(CalMap& m) {
  for (uint8_t i = 0; i < 5; ++i) CalMap_SetPoint(&m, i, static_cast<uint16_t>(i * 100), static_cast<uint16_t>(i * 1000));
}

TEST(SPMFilterTest, InitUsesIdentityMapAndAWorkingClamp) {
  SPMFilter f = FreshFilter();
  EXPECT_EQ(f.m_BlockSize, 8);
  EXPECT_EQ(f.m_Clamp, 9999);
  EXPECT_EQ(CalMap_Interpolate(&f.m_Map, 1234), 1234);
  EXPECT_EQ(f.m_Slots.m_SlotSize, 10);
}

TEST(SPMFilterTest, NinthSampleOnlyClosesTheBlock) {
  SPMFilter f = FreshFilter();
  // Value i for i = 1..18: blocks 1..8 and 10..17; 9 and 18 close them.
  const struct { int upTo; uint16_t lastMean; uint8_t blockCount; } steps[] = {
      {8, 0, 8}, {9, 4, 0}, {17, 4, 8}, {18, 13, 0}};
  int next = 1;
  for (const auto& s : steps) {
    for (; next <= s.upTo; ++next) f.AddSample(static_cast<uint16_t>(next));
    // Values 1..8 sum to 36, and 36 / 8 truncates to 4; values 10..17 sum to 108, which gives 13.
    EXPECT_EQ(f.m_LastBlockMean, s.lastMean) << s.upTo;
    EXPECT_EQ(f.m_Block.count, s.blockCount) << s.upTo;
  }
  EXPECT_EQ(f.m_Moving.m_Values[0], 4);
  EXPECT_EQ(f.m_Moving.m_Values[1], 13);
  EXPECT_EQ(f.m_Avg10, 1);  // 17 / 10
}

TEST(SPMFilterTest, MappedValuesAreLimitedTo9999AndAveragedWithoutWrap) {
  SPMFilter f = FreshFilter();
  TimesTen(f.m_Map);
  for (int block = 0; block < 10; ++block)
    for (int i = 0; i < 9; ++i) f.AddSample(2000);  // maps to 20000
  // The times-ten map turns 2000 into 20000, and every mapped value is held to 9999. Ten averages
  // of 9999 still give 9999, although their total of 99990 is past 16 bits.
  EXPECT_EQ(f.m_Mapped, 9999);
  EXPECT_EQ(f.m_Avg10, 9999);
}

TEST(SPMFilterTest, SlotAverageFedWithTheMeanOfThreeAverages) {
  SPMFilter f = FreshFilter();
  TimesTen(f.m_Map);
  // Blocks of 100 map to 1000; the averages taken at blocks 9, 19 and 29
  // are 900, 1000 and 1000.
  for (int i = 0; i < 29 * 9 - 1; ++i) f.AddSample(100);
  // After 29 × 9 − 1 samples the third average is one sample away, so two averages wait in
  // m_AvgSum and the slot average is still empty.
  EXPECT_EQ(f.m_AvgSum.count, 2);
  EXPECT_EQ(f.m_Slots.m_Slots[0].count, 0);
  f.AddSample(100);
  EXPECT_EQ(f.m_AvgSum.count, 0);
  EXPECT_EQ(f.m_Slots.m_Slots[0].count, 1);
  // (900 + 1000 + 1000) / 3 = 966 becomes the slot's first value.
  EXPECT_EQ(f.m_Slots.m_Output, 966);
  EXPECT_EQ(f.SlotMean(0), 960);  // 966 / 10 = 96, mapped times ten
  EXPECT_EQ(f.SlotMean(-1), 0);
  EXPECT_EQ(f.SlotMean(12), 0);
}

TEST(SPMFilterTest, BlockSumSaturates) {
  SPMFilter f = FreshFilter();
  for (int i = 0; i < 9; ++i) f.AddSample(60000);
  // Eight samples of 60000 pass 16 bits, so the block sum stops at 65535 and the mean is 65535 / 8
  // = 8191.
  EXPECT_EQ(f.m_LastBlockMean, 65535 / 8);
}

}  // namespace
