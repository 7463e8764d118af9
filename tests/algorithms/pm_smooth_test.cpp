/*
 * Tests SmoothWindow and PMSmoothCalc. SmoothWindow is a running mean over the newest N values
 * that can instead weight them by a raised-cosine table. PMSmoothCalc stores samples in a buffer
 * of fixed capacity, averages each interval of samples, feeds those averages to its window and
 * converts the window mean with ConvertADToPM. Configure and SetInterval change settings only when
 * every value is in range, and Recompute rebuilds the outputs from the stored samples. Raw pairs
 * are stored as given and also pushed through an internal PMFilter. Objects come from
 * PMSmoothCalc_New and are freed by PMSmoothCalc_Delete through a unique_ptr deleter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "algorithms/pm_smooth_calc.h"
#include "algorithms/pm_smooth_window.h"

namespace {

struct CalcDeleter {
  // PMSmoothCalc_Delete takes the address of a pointer, so the deleter passes the address of its
  // own copy.
  void operator()(PMSmoothCalc* p) const { PMSmoothCalc_Delete(&p); }
};
using CalcPtr = std::unique_ptr<PMSmoothCalc, CalcDeleter>;

CalcPtr NewCalc() {
  CalcPtr c(PMSmoothCalc_New());
  EXPECT_NE(c, nullptr);
  return c;
}

TEST(SmoothWindowTest, RaisedCosineWeights) {
  auto w = std::make_unique<SmoothWindow>();
  SmoothWindow_Init(w.get(), 60);
  // For N = 60 the weights fall from 200 at the first place, through 100 at place 30, to 0 at the
  // last. m_WeightSum must equal their total.
  EXPECT_EQ(w->m_Weights[0], 200);
  EXPECT_EQ(w->m_Weights[30], 100);
  EXPECT_EQ(w->m_Weights[59], 0);
  int sum = 0;
  for (int i = 0; i < 60; ++i) sum += w->m_Weights[i];
  EXPECT_EQ(w->m_WeightSum, sum);
  EXPECT_EQ(w->m_Mode, 0);
}

TEST(SmoothWindowTest, LengthOutsideArraysIsLimited) {
  auto w = std::make_unique<SmoothWindow>();
  const struct { int asked, used; } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {300, 300}, {301, 300}, {100000, 300}};
  for (const auto& c : cases) {
    SmoothWindow_Init(w.get(), c.asked);
    EXPECT_EQ(w->m_N, c.used) << c.asked;
    // Pushing more than the arrays hold stays inside them in both modes.
    for (int i = 0; i < 700; ++i) SmoothWindow_PushBoxcar(w.get(), 7);
    EXPECT_FLOAT_EQ(SmoothWindow_Mean(w.get()), 7.0f);
    for (int i = 0; i < 700; ++i) SmoothWindow_PushWeighted(w.get(), 7);
  }
}

TEST(SmoothWindowTest, RunningMeanOverTheNewestN) {
  auto w = std::make_unique<SmoothWindow>();
  SmoothWindow_Init(w.get(), 3);
  EXPECT_FLOAT_EQ(SmoothWindow_Mean(w.get()), 0.0f);
  const struct { int v; float mean, meanAll; } steps[] = {
      {3, 3, 1}, {6, 4, 3}, {9, 6, 6}, {12, 9, 9}, {0, 7, 7}};
  for (const auto& s : steps) {
    EXPECT_EQ(SmoothWindow_Push(w.get(), s.v), 0);
    EXPECT_FLOAT_EQ(SmoothWindow_Mean(w.get()), s.mean) << s.v;
    EXPECT_FLOAT_EQ(SmoothWindow_MeanAll(w.get()), s.meanAll) << s.v;
  }
  EXPECT_EQ(w->m_Filled, 3);
}

TEST(SmoothWindowTest, WeightedModeAndUnknownMode) {
  auto w = std::make_unique<SmoothWindow>();
  SmoothWindow_Init(w.get(), 2);  // weights 200 and 100
  ASSERT_EQ(w->m_WeightSum, 300);
  w->m_Mode = 1;
  EXPECT_EQ(SmoothWindow_Push(w.get(), 30), 0);
  EXPECT_FLOAT_EQ(w->m_Weighted, 20.0f);  // 200*30 / 300
  SmoothWindow_Push(w.get(), 60);
  EXPECT_FLOAT_EQ(w->m_Weighted, 50.0f);  // (200*60 + 100*30) / 300
  w->m_Mode = 2;
  // Mode 2 is neither of the two known modes, and Push reports it with −1.
  EXPECT_EQ(SmoothWindow_Push(w.get(), 1), -1);
}

TEST(ConvertADToPMTest, Table) {
  // Negative AD readings convert to 0.
  const struct { float ad, pm; } cases[] = {{0, 0}, {1000, 28672}, {-100, 0}, {100, 1143.7f}, {-20, 0}};
  for (const auto& c : cases) EXPECT_NEAR(ConvertADToPM(c.ad), c.pm, 0.05) << c.ad;
}

TEST(PMSmoothCalcTest, Defaults) {
  auto c = NewCalc();
  EXPECT_EQ(c->m_Period, 1);
  EXPECT_EQ(c->m_SampleCapacity, kPMSmoothSampleCapacity);
  EXPECT_EQ(c->m_Samples.size(), static_cast<size_t>(kPMSmoothSampleCapacity));
  EXPECT_EQ(c->m_Interval, 1);
  EXPECT_EQ(c->m_MaxOutputs, 200);
  EXPECT_EQ(c->m_N, 60);
  EXPECT_EQ(c->m_SampleCount, 0);
  // Until the window has a value, both the mean and the PM read −1.
  EXPECT_EQ(PMSmoothCalc_GetMean(c.get()), -1.0f);
  EXPECT_EQ(PMSmoothCalc_GetPM(c.get()), -1.0f);
}

TEST(PMSmoothCalcTest, WindowLengthFollowsInterval) {
  auto c = NewCalc();
  const struct { int interval, n; } cases[] = {{300, 7}, {5, 7}, {6, 31}, {60, 17}, {7, 17}, {1, 60}};
  for (const auto& k : cases) {
    // The window length comes from the interval as this table pins it; 5 and 300 both give 7.
    // m_PerAverage takes the interval itself.
    ASSERT_TRUE(PMSmoothCalc_SetInterval(c.get(), k.interval, 50));
    EXPECT_EQ(c->m_N, k.n) << k.interval;
    EXPECT_EQ(c->m_Window.m_N, k.n) << k.interval;
    EXPECT_EQ(c->m_PerAverage, k.interval);
  }
}

TEST(PMSmoothCalcTest, OperatorValuesOutOfRangeAreRefused) {
  auto c = NewCalc();
  ASSERT_TRUE(PMSmoothCalc_Configure(c.get(), 6, 40, 25));
  for (int i = 0; i < 5; ++i) PMSmoothCalc_AddSample(c.get(), 10);
  const struct { int interval, maxOut, n; } bad[] = {{0, 40, 25}, {-3, 40, 25}, {6, 0, 25},
                                                     {6, 40, 0}, {6, 40, 301}, {6, 40, -1}};
  for (const auto& b : bad) {
    // An interval of 0 or less, a maximum of 0, or an N outside 1..300 is refused. A refused call
    // leaves the interval, maximum, window length and stored samples as they were.
    EXPECT_FALSE(PMSmoothCalc_Configure(c.get(), b.interval, b.maxOut, b.n));
    EXPECT_EQ(c->m_Interval, 6);
    EXPECT_EQ(c->m_MaxOutputs, 40);
    EXPECT_EQ(c->m_N, 25);
    EXPECT_EQ(c->m_SampleCount, 5);
  }
  EXPECT_FALSE(PMSmoothCalc_SetInterval(c.get(), 0, 40));
  EXPECT_EQ(c->m_Interval, 6);
  EXPECT_TRUE(PMSmoothCalc_Configure(c.get(), 6, 40, 300));
  // An accepted Configure empties the sample buffer.
  EXPECT_EQ(c->m_SampleCount, 0);
}

TEST(PMSmoothCalcTest, IntervalAveragesFeedTheWindow) {
  auto c = NewCalc();
  ASSERT_TRUE(PMSmoothCalc_Configure(c.get(), 3, 10, 2));
  const struct { int v; float mean; } steps[] = {
      {3, -1}, {6, -1}, {9, 6}, {10, -1}, {20, -1}, {30, 13}, {1, -1}, {1, -1}, {4, 11}};
  // Every third sample closes an interval, whose averages are 6, 20 and 2. The window of two then
  // gives 6, (6 + 20) / 2 = 13 and (20 + 2) / 2 = 11. GetMean reads −1 on each sample that closes
  // no interval.
  for (const auto& s : steps) {
    ASSERT_EQ(PMSmoothCalc_AddSample(c.get(), s.v), 0);
    EXPECT_FLOAT_EQ(PMSmoothCalc_GetMean(c.get()), s.mean) << s.v;
  }
  EXPECT_FLOAT_EQ(PMSmoothCalc_GetPM(c.get()), ConvertADToPM(11));
}

TEST(PMSmoothCalcTest, FullBufferRefusesSamples) {
  auto c = NewCalc();
  // AddSample and AddRawPair fill one shared buffer of three, and once it is full both refuse.
  // After the buffer is freed, the capacity is 0 and every sample is refused.
  ASSERT_TRUE(PMSmoothCalc_AllocSamples(c.get(), 3));
  EXPECT_EQ(PMSmoothCalc_AddSample(c.get(), 1), 0);
  EXPECT_TRUE(PMSmoothCalc_AddRawPair(c.get(), 100, 0));
  EXPECT_EQ(PMSmoothCalc_AddSample(c.get(), 1), 0);
  EXPECT_EQ(PMSmoothCalc_AddSample(c.get(), 1), -1);
  EXPECT_FALSE(PMSmoothCalc_AddRawPair(c.get(), 100, 0));
  EXPECT_EQ(c->m_SampleCount, 3);
  PMSmoothCalc_FreeSamples(c.get());
  EXPECT_EQ(PMSmoothCalc_AddSample(c.get(), 1), -1);
  EXPECT_EQ(c->m_SampleCapacity, 0);
}

TEST(PMSmoothCalcTest, DefaultBufferTakesItsWholeCapacity) {
  auto c = NewCalc();
  for (int i = 0; i < kPMSmoothSampleCapacity; ++i) ASSERT_EQ(PMSmoothCalc_AddSample(c.get(), i & 1023), 0);
  EXPECT_EQ(PMSmoothCalc_AddSample(c.get(), 0), -1);
}

TEST(PMSmoothCalcTest, RecomputeKeepsTheNewestIntervals) {
  auto c = NewCalc();
  ASSERT_TRUE(PMSmoothCalc_Configure(c.get(), 2, 2, 5));
  for (int i = 0; i < 10; ++i) PMSmoothCalc_AddSample(c.get(), i * 10);
  // Five intervals, two kept: (60+70)/2 = 65, then (80+90)/2 = 85.
  EXPECT_EQ(PMSmoothCalc_Recompute(c.get()), 2);
  ASSERT_EQ(c->m_OutputCapacity, 2);
  EXPECT_FLOAT_EQ(c->m_Outputs[0], ConvertADToPM(65));
  // Recompute feeds only the kept interval averages into an empty window, so the second output is
  // the window mean (65 + 85) / 2 = 75.
  EXPECT_FLOAT_EQ(c->m_Outputs[1], ConvertADToPM(75));
}

TEST(PMSmoothCalcTest, RecomputeStartsWithAnEmptyAccumulator) {
  auto c = NewCalc();
  ASSERT_TRUE(PMSmoothCalc_Configure(c.get(), 3, 5, 4));
  // Seven samples leave one sample in the running accumulator.
  const int samples[] = {30, 30, 30, 60, 60, 60, 999};
  for (int s : samples) PMSmoothCalc_AddSample(c.get(), s);
  // The intervals average 30 and 60, and the trailing 999 closes no interval. The outputs are
  // window means: 30, then (30 + 60) / 2 = 45.
  EXPECT_EQ(PMSmoothCalc_Recompute(c.get()), 2);
  EXPECT_FLOAT_EQ(c->m_Outputs[0], ConvertADToPM(30));
  EXPECT_FLOAT_EQ(c->m_Outputs[1], ConvertADToPM(45));
  // Recomputing again gives the same outputs.
  EXPECT_EQ(PMSmoothCalc_Recompute(c.get()), 2);
  EXPECT_FLOAT_EQ(c->m_Outputs[1], ConvertADToPM(45));
}

TEST(PMSmoothCalcTest, RecomputeEveryIntervalAndMaxima) {
  // Property: the outputs never exceed their buffer and the result is
  // min(stored / interval, maximum).
  for (int interval : {1, 2, 3, 7}) {
    for (int maxOut : {1, 4, 50}) {
      for (int stored : {0, 1, 6, 23, 100}) {
        auto c = NewCalc();
        ASSERT_TRUE(PMSmoothCalc_Configure(c.get(), interval, maxOut, 3));
        for (int i = 0; i < stored; ++i) PMSmoothCalc_AddSample(c.get(), 100 + i);
        EXPECT_EQ(PMSmoothCalc_Recompute(c.get()), std::min(stored / interval, maxOut))
            << interval << " " << maxOut << " " << stored;
        // m_OutputCapacity follows the configured maximum even when fewer outputs are produced.
        EXPECT_EQ(c->m_OutputCapacity, maxOut);
      }
    }
  }
}

TEST(PMSmoothCalcTest, RawPairsGoThroughTheFilter) {
  auto c = NewCalc();
  PMFilter reference;
  PMFilter_Init(&reference);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(PMSmoothCalc_AddRawPair(c.get(), static_cast<uint16_t>(50 + i % 7), 20));
    PMFilter_Push(&reference, static_cast<uint16_t>(50 + i % 7), 20);
  }
  EXPECT_EQ(c->m_SampleCount, 100);
  // Each raw value is stored as given, so sample 3 is 50 + 3 = 53. The internal filter ends in the
  // same state as a reference PMFilter fed the same pairs.
  EXPECT_EQ(c->m_Samples[3], 53);
  EXPECT_EQ(c->m_Filter.m_PrevOutput, reference.m_PrevOutput);
}

TEST(PMSmoothCalcTest, RestartForgetsTheWindow) {
  auto c = NewCalc();
  PMSmoothCalc_AddSample(c.get(), 500);
  EXPECT_FLOAT_EQ(PMSmoothCalc_GetMean(c.get()), 500.0f);
  PMSmoothCalc_Restart(c.get());
  // Restart clears the window, so the mean reads −1 until the next sample gives a value of its
  // own.
  EXPECT_EQ(PMSmoothCalc_GetMean(c.get()), -1.0f);
  PMSmoothCalc_AddSample(c.get(), 100);
  EXPECT_FLOAT_EQ(PMSmoothCalc_GetMean(c.get()), 100.0f);
}

TEST(PMSmoothCalcTest, ArraysAreInitialised) {
  PMSmoothCalc* a = PMSmoothCalc_NewArray(3);
  ASSERT_NE(a, nullptr);
  // Each element of the array gets the default capacity. DeleteArray sets the caller's pointer to
  // null, and a count of 0 yields no array.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i].m_SampleCapacity, kPMSmoothSampleCapacity);
  PMSmoothCalc_DeleteArray(&a, 3);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(PMSmoothCalc_NewArray(0), nullptr);
}

}  // namespace
