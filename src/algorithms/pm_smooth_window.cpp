/*
 * Keeps a window of up to kSmoothWindowMaxTaps integer samples and serves two smoothers over it.
 * The first is a running sum with a circular write position (boxcar mean). The second is a
 * newest-first shift register weighted by a raised cosine. Init must run first because it zeroes
 * the state and sets the length and weights; Push then dispatches on m_Mode.
 */
#include "algorithms/pm_smooth_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void SmoothWindow_Init(SmoothWindow* w, int n) {
  std::memset(w, 0, sizeof *w);
  // The length comes from an operator's edit: keep it inside the arrays.
  n = std::clamp(n, 1, kSmoothWindowMaxTaps);
  w->m_N = n;
  w->m_Mode = 0;
  for (int i = 0; i < n; ++i) {
    // Weight i is 100·(1 + cos(πi/n)) + 0.5, truncated. For n = 4 that gives 200, 171, 100 and 29,
    // with m_WeightSum = 500.
    w->m_Weights[i] = static_cast<int32_t>(std::cos(i * 3.1415926 / n) * 100 + 100 + 0.5);
    w->m_WeightSum += w->m_Weights[i];
  }
}

int SmoothWindow_Push(SmoothWindow* w, int32_t v) {
  switch (w->m_Mode) {
    case 0: return SmoothWindow_PushBoxcar(w, v);
    case 1: return SmoothWindow_PushWeighted(w, v);
    default: return -1;
  }
}

int SmoothWindow_PushBoxcar(SmoothWindow* w, int32_t v) {
  // Removes the value being overwritten before adding the new one. On the first pass the memset in
  // Init makes this 0.
  w->m_Sum -= w->m_Taps[w->m_Position];
  w->m_Taps[w->m_Position] = v;
  w->m_Sum += v;
  // Stops at N, so Mean divides by the number of taps actually written.
  if (w->m_Filled < w->m_N) ++w->m_Filled;
  if (++w->m_Position >= w->m_N) w->m_Position = 0;
  return 0;
}

int SmoothWindow_PushWeighted(SmoothWindow* w, int32_t v) {
  const int n = w->m_N;
  // Moves every tap one place older, so the value in tap n-1 falls out and tap 0 is free for the
  // newest value.
  for (int j = n - 2; j >= 0; --j) w->m_Taps[j + 1] = w->m_Taps[j];
  w->m_Taps[0] = v;
  int64_t sum = 0;
  for (int j = 0; j < n; ++j) sum += static_cast<int64_t>(w->m_Weights[j]) * w->m_Taps[j];
  // The 64-bit division truncates toward zero before the float conversion, so the result is always
  // a whole number.
  w->m_Weighted = w->m_WeightSum > 0 ? static_cast<float>(sum / w->m_WeightSum) : 0.0f;
  return 0;
}

float SmoothWindow_Mean(const SmoothWindow* w) {
  if (w->m_Filled <= 0) return 0.0f;
  // The division is integer division, truncated before conversion: a sum of 7 over 2 filled taps
  // gives 3.
  return static_cast<float>(w->m_Sum / w->m_Filled);
}

float SmoothWindow_MeanAll(const SmoothWindow* w) {
  if (w->m_N <= 0) return 0.0f;
  int64_t sum = 0;
  for (int j = 0; j < w->m_N; ++j) sum += w->m_Taps[j];
  // Divides by N even while taps are unfilled, so zeroed taps pull the mean down.
  return static_cast<float>(sum / w->m_N);
}
