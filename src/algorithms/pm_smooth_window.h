// N-tap sliding window of the sensors' firmware: a running mean, or a
// raised-cosine weighted mean of the newest N values.
#pragma once

#include <cstdint>

inline constexpr int kSmoothWindowMaxTaps = 300;

struct SmoothWindow {
  int32_t m_Filled;    // taps holding a value (0..N)
  int32_t m_Position;  // next tap written by the running mean
  int64_t m_Sum;       // running sum of the taps (wide: taps are any int)
  int32_t m_Taps[kSmoothWindowMaxTaps];
  int32_t m_Weights[kSmoothWindowMaxTaps];
  int32_t m_N;          // window length, 1..300
  int32_t m_WeightSum;
  float m_Weighted;     // output of the weighted mode
  int32_t m_Mode;       // 0 running mean, 1 weighted
};

// Resets the window to length n (limited to 1..300), mode 0, and computes
// the raised-cosine weights (weight[0] = 200, falling towards 0).
void SmoothWindow_Init(SmoothWindow* w, int n);
// Push by mode; -1 for an unknown mode.
int SmoothWindow_Push(SmoothWindow* w, int32_t v);
int SmoothWindow_PushBoxcar(SmoothWindow* w, int32_t v);
int SmoothWindow_PushWeighted(SmoothWindow* w, int32_t v);
// Running sum / filled taps; 0 when empty.
float SmoothWindow_Mean(const SmoothWindow* w);
// Sum of all N taps / N.
float SmoothWindow_MeanAll(const SmoothWindow* w);
