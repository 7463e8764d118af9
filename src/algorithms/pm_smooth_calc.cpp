/*
 * Allocates, configures and replays PMSmoothCalc records. AddSample stores each value, groups
 * m_PerAverage values into an interval average, and pushes each ready average into the boxcar
 * window that GetMean and GetPM read. Recompute replays the stored buffer into m_Outputs in the
 * same way. SetInterval and Configure reset the accumulator and window, so the averaging starts
 * over.
 */
#include "algorithms/pm_smooth_calc.h"

#include <algorithm>
#include <new>

float ConvertADToPM(float x) {
  // For example, x 100 gives v 10 and (0.1915+0.9522)*1000 = 1143.7.
  const float v = 0.1f * x;
  const float y = (0.001915f * v * v + 0.09522f * v) * 1000.0f;
  return y > 0 ? y : 0.0f;
}

PMSmoothCalc* PMSmoothCalc_New() { return PMSmoothCalc_NewArray(1); }

PMSmoothCalc* PMSmoothCalc_NewArray(int n) {
  if (n < 1) return nullptr;
  // nothrow new returns null on failure, and a failing Init frees the whole array.
  auto* p = new (std::nothrow) PMSmoothCalc[static_cast<size_t>(n)];
  if (p == nullptr) return nullptr;
  for (int i = 0; i < n; ++i) {
    if (!PMSmoothCalc_Init(&p[i])) {
      delete[] p;
      return nullptr;
    }
  }
  return p;
}

void PMSmoothCalc_Delete(PMSmoothCalc** p) { PMSmoothCalc_DeleteArray(p, 1); }

void PMSmoothCalc_DeleteArray(PMSmoothCalc** p, int) {
  if (p == nullptr) return;
  delete[] *p;
  *p = nullptr;
}

namespace {

template <typename T>
bool AllocZeroed(std::vector<T>& buf, int32_t& capacity, int n) {
  // Swapping with an empty vector releases the old storage, and the capacity stays 0 unless the
  // new buffer is allocated.
  std::vector<T>().swap(buf);
  capacity = 0;
  if (n < 1) return true;
  try {
    buf.assign(static_cast<size_t>(n), T{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  capacity = n;
  return true;
}

int WindowForInterval(int interval, int keep) {
  switch (interval) {
    case 1: return 60;
    case 6: return 31;
    case 60: return 17;
    case 300: return 7;
    default: return keep;
  }
}

}  // namespace

bool PMSmoothCalc_Init(PMSmoothCalc* c) {
  c->m_SampleCount = 0;
  // Outputs are allocated only by Recompute.
  PMSmoothCalc_FreeOutputs(c);
  c->m_Period = 1;
  c->m_N = 60;
  c->m_Interval = 1;
  c->m_MaxOutputs = 200;
  c->m_Accumulated = 0;
  // m_Period must be set first because SetAveraging divides by it.
  PMSmoothCalc_SetInterval(c, 1, 200);
  c->m_Accumulator = 0;
  c->m_Ready = 0;
  SmoothWindow_Init(&c->m_Window, c->m_N);
  PMFilter_Init(&c->m_Filter);
  return PMSmoothCalc_AllocSamples(c, kPMSmoothSampleCapacity);
}

bool PMSmoothCalc_AllocSamples(PMSmoothCalc* c, int n) {
  c->m_SampleCount = 0;
  return AllocZeroed(c->m_Samples, c->m_SampleCapacity, n);
}

bool PMSmoothCalc_AllocOutputs(PMSmoothCalc* c, int n) {
  return AllocZeroed(c->m_Outputs, c->m_OutputCapacity, n);
}

void PMSmoothCalc_FreeSamples(PMSmoothCalc* c) {
  AllocZeroed(c->m_Samples, c->m_SampleCapacity, 0);
  c->m_SampleCount = 0;
}

void PMSmoothCalc_FreeOutputs(PMSmoothCalc* c) { AllocZeroed(c->m_Outputs, c->m_OutputCapacity, 0); }

namespace {

bool SetAveraging(PMSmoothCalc* c, int interval, int maxOutputs, int n) {
  if (interval < 1 || maxOutputs < 1 || n < 1 || n > kSmoothWindowMaxTaps) return false;
  c->m_Interval = interval;
  c->m_MaxOutputs = maxOutputs;
  // Interval 60 with period 1 gives 60 samples per average.
  c->m_PerAverage = std::max(1, interval / std::max(1, c->m_Period));
  c->m_Accumulated = 0;
  c->m_Accumulator = 0;
  c->m_N = n;
  SmoothWindow_Init(&c->m_Window, n);
  return true;
}

}  // namespace

bool PMSmoothCalc_SetInterval(PMSmoothCalc* c, int interval, int maxOutputs) {
  return SetAveraging(c, interval, maxOutputs, WindowForInterval(interval, c->m_N));
}

bool PMSmoothCalc_Configure(PMSmoothCalc* c, int interval, int maxOutputs, int n) {
  if (!SetAveraging(c, interval, maxOutputs, n)) return false;
  c->m_SampleCount = 0;
  return true;
}

void PMSmoothCalc_Restart(PMSmoothCalc* c) {
  c->m_Accumulator = 0;
  c->m_Accumulated = 0;
  c->m_Ready = 0;
  SmoothWindow_Init(&c->m_Window, c->m_N);
}

bool PMSmoothCalc_Accumulate(PMSmoothCalc* c, int32_t v) {
  // Each sample is then its own average and is always ready.
  if (c->m_Period == c->m_Interval) {
    c->m_Accumulator = v;
    return true;
  }
  c->m_Accumulator += v;
  if (++c->m_Accumulated < c->m_PerAverage) return false;
  // Integer mean: 10+11+12 with m_PerAverage 3 gives 11.
  c->m_Accumulator /= c->m_PerAverage;
  c->m_Accumulated = 0;
  return true;
}

namespace {

bool HasRoom(const PMSmoothCalc* c) {
  // Checking both bounds means that after a failed allocation every sample is refused.
  return c->m_SampleCount < c->m_SampleCapacity &&
         static_cast<size_t>(c->m_SampleCount) < c->m_Samples.size();
}

// The window holds ints: an average of ints is one.
int32_t TakeAverage(PMSmoothCalc* c) {
  const auto v = static_cast<int32_t>(c->m_Accumulator);
  c->m_Accumulator = 0;
  return v;
}

}  // namespace

int PMSmoothCalc_AddSample(PMSmoothCalc* c, int32_t v) {
  if (!HasRoom(c)) return -1;
  c->m_Samples[static_cast<size_t>(c->m_SampleCount++)] = v;
  // Set per call, so GetMean returns -1 after any sample that does not complete an interval.
  c->m_Ready = PMSmoothCalc_Accumulate(c, v) ? 1 : 0;
  if (c->m_Ready) SmoothWindow_PushBoxcar(&c->m_Window, TakeAverage(c));
  return 0;
}

bool PMSmoothCalc_AddRawPair(PMSmoothCalc* c, uint16_t raw, uint16_t bottom) {
  if (!HasRoom(c)) return false;
  c->m_Samples[static_cast<size_t>(c->m_SampleCount++)] = raw;
  // The value is stored but does not reach the interval accumulator.
  PMFilter_Push(&c->m_Filter, raw, bottom);
  return true;
}

float PMSmoothCalc_GetMean(const PMSmoothCalc* c) {
  return c->m_Ready ? SmoothWindow_Mean(&c->m_Window) : -1.0f;
}

float PMSmoothCalc_GetPM(const PMSmoothCalc* c) {
  return c->m_Ready ? ConvertADToPM(SmoothWindow_Mean(&c->m_Window)) : -1.0f;
}

int PMSmoothCalc_Recompute(PMSmoothCalc* c) {
  const int32_t stored = std::min<int32_t>(c->m_SampleCount, static_cast<int32_t>(c->m_Samples.size()));
  int32_t n = stored / c->m_Interval;
  int32_t start = 0;
  if (n > c->m_MaxOutputs) {
    // Keeps only the newest intervals: 500 samples, interval 2 and maximum 200 give n 250 and
    // start 100.
    start = (n - c->m_MaxOutputs) * c->m_Interval;
    n = c->m_MaxOutputs;
  }
  // If allocation fails, the result is 0 with no outputs written.
  if (!PMSmoothCalc_AllocOutputs(c, c->m_MaxOutputs)) return 0;
  SmoothWindow_Init(&c->m_Window, c->m_N);
  // Start the averages afresh so that they line up with the intervals.
  c->m_Accumulator = 0;
  c->m_Accumulated = 0;
  int32_t written = 0;
  for (int32_t i = start; i < stored; ++i) {
    if (!PMSmoothCalc_Accumulate(c, c->m_Samples[static_cast<size_t>(i)])) continue;
    SmoothWindow_PushBoxcar(&c->m_Window, TakeAverage(c));
    if (written < c->m_OutputCapacity)
      c->m_Outputs[static_cast<size_t>(written++)] = ConvertADToPM(SmoothWindow_Mean(&c->m_Window));
  }
  // Returns the interval count, not the number of outputs written.
  return n;
}
