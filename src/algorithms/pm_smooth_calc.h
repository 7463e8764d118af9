// Replays raw detector samples the way the sensors do: averages over an
// interval, smooths the averages in a sliding window and converts the
// smoothed value into PM. Also feeds raw/noise-floor pairs through the
// composite PM filter.
#pragma once

#include <cstdint>
#include <vector>

#include "algorithms/pm_filter.h"
#include "algorithms/pm_smooth_window.h"

inline constexpr int32_t kPMSmoothSampleCapacity = 86400;

struct PMSmoothCalc {
  std::vector<int32_t> m_Samples;  // capacity entries once allocated
  std::vector<float> m_Outputs;
  int32_t m_Period;          // 1
  int32_t m_SampleCapacity;  // 86400
  int32_t m_SampleCount;
  int32_t m_Interval;        // samples of period length per output
  int32_t m_MaxOutputs;      // 200
  int32_t m_OutputCapacity;
  int64_t m_Accumulator;     // wide: a sum of up to interval samples
  int32_t m_PerAverage;      // interval / period
  int32_t m_Accumulated;
  SmoothWindow m_Window;
  PMFilter m_Filter;
  int32_t m_N;               // window length, 60
  uint8_t m_Ready;           // an interval average is ready
};

// PM from a smoothed detector value: v = x / 10, (0.001915 v^2 + 0.09522 v)
// x 1000, 0 when not above 0.
float ConvertADToPM(float x);

// One or n initialised records; null when memory is out.
PMSmoothCalc* PMSmoothCalc_New();
PMSmoothCalc* PMSmoothCalc_NewArray(int n);
void PMSmoothCalc_Delete(PMSmoothCalc** p);
void PMSmoothCalc_DeleteArray(PMSmoothCalc** p, int n);

// Defaults: period 1, N 60, a sample buffer of 86400, interval 1 with 200
// outputs. False when the buffer cannot be allocated.
bool PMSmoothCalc_Init(PMSmoothCalc* c);
// A fresh zeroed buffer of n entries (none for n < 1); false when memory
// is out (no buffer, capacity 0).
bool PMSmoothCalc_AllocSamples(PMSmoothCalc* c, int n);
bool PMSmoothCalc_AllocOutputs(PMSmoothCalc* c, int n);
void PMSmoothCalc_FreeSamples(PMSmoothCalc* c);
void PMSmoothCalc_FreeOutputs(PMSmoothCalc* c);
// Interval (samples per output) and maximum outputs; N follows the
// interval: 1 -> 60, 6 -> 31, 60 -> 17, 300 -> 7, others keep N. Both come
// from the operator: an interval or maximum below 1 is refused (false,
// nothing changes).
bool PMSmoothCalc_SetInterval(PMSmoothCalc* c, int interval, int maxOutputs);
// The same with an explicit window length (1..300, else refused); also
// empties the sample buffer.
bool PMSmoothCalc_Configure(PMSmoothCalc* c, int interval, int maxOutputs, int n);
void PMSmoothCalc_Restart(PMSmoothCalc* c);
// 0, or -1 when the buffer is full.
int PMSmoothCalc_AddSample(PMSmoothCalc* c, int32_t v);
// Stores raw and pushes (raw, bottom) through the filter; false (nothing
// done) when the buffer is full.
bool PMSmoothCalc_AddRawPair(PMSmoothCalc* c, uint16_t raw, uint16_t bottom);
bool PMSmoothCalc_Accumulate(PMSmoothCalc* c, int32_t v);
// Smoothed value / its PM; -1 when no average is ready.
float PMSmoothCalc_GetMean(const PMSmoothCalc* c);
float PMSmoothCalc_GetPM(const PMSmoothCalc* c);
// Recomputes the outputs from the stored samples (at most the newest
// maximum-outputs intervals); returns the number of intervals.
int PMSmoothCalc_Recompute(PMSmoothCalc* c);
