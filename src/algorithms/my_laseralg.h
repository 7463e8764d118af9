// The particle-to-PM algorithm of the laser sensors, replayed on the
// workbench: raw detector samples (pulse heights, levels 0..1023) are counted
// per window into classes or levels, weighted, divided, mapped through a
// five-point curve and smoothed. The arithmetic is the firmware's own (16-bit
// values, integer division, 16-bit ring sums in the jump test) so replayed
// results match what a sensor would have reported.
#pragma once

#include <cstdint>

#include "model/cal_map.h"

class myLaseralg {
 public:
  static constexpr int kLevels = 1024;
  static constexpr int kClasses = 10;
  static constexpr int kHistory = 30;
  static constexpr int kJumpRing = 10;

  myLaseralg();

  // Weighting mode 0..18 with its clips, weight tables and divisors. A
  // negative low or high keeps the current clip. Always true.
  bool SetMode(uint16_t mode, int32_t low, int32_t high);
  // t0..t9 = base + 4, 7, 12, 20, 30, 80, 100, 200, 300, 400 (16 bits).
  bool SetThresholdBase(uint32_t base);

  // One sample; modes 0..8 use the class counts, 9 and above the levels.
  bool AddSampleBins(uint16_t s) {
    if (m_Counter < m_WindowLen) {
      ++m_Counter;
      m_Ready = 0;
      m_Counts[s < kLevels ? m_ClassOf[s] : ClassOfSlow(s)]++;
    }
    if (m_Counter == m_WindowLen - 1) CloseBinsWindow();
    return true;
  }
  bool AddSampleHistogram(uint16_t s) {
    if (s >= kLevels) s = kLevels - 1;
    if (m_Counter < m_WindowLen) {
      ++m_Counter;
      m_Counts[s]++;
    }
    if (m_Counter == m_WindowLen - 1) CloseHistogramWindow();
    return true;
  }

  // Curve and smoothing only (simulating a device from its raw values).
  bool PutRaw(uint16_t raw25, uint16_t raw10);
  // Starts a new run: counter, counts, raw values, outputs and smoothing.
  bool Reset();

  static uint16_t CurveLookup(const CalMap& curve, uint16_t x);
  static void SetCurve(CalMap& curve, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                       uint16_t x2, uint16_t y2, uint16_t x3, uint16_t y3, uint16_t x4,
                       uint16_t y4);
  // One smoothing step; updates m_Mean25 / m_Mean10.
  void Smooth(uint16_t a, uint16_t b);
  void ResetSmoothing();

  // Fields in the order of the firmware's record.
  uint32_t m_WindowLen = 65535;  // a window closes after m_WindowLen - 1 samples
  uint16_t m_Thre[kClasses] = {};
  uint32_t m_Counts[kLevels + 1] = {};  // the extra slot takes samples below t0
  uint32_t m_Weight25[kLevels] = {};
  uint32_t m_Weight10[kLevels] = {};
  uint32_t m_Counter = 0;
  uint32_t m_Mode = 0;
  int32_t m_High = 100;
  int32_t m_Low = 10;
  uint32_t m_Raw25 = 0;
  uint32_t m_Raw10 = 0;
  uint32_t m_Div25 = 16;
  uint32_t m_Div10 = 32;
  uint16_t m_Out25 = 0;
  uint16_t m_Out10 = 0;
  uint8_t m_Ready = 0;
  CalMap m_Curve25{};
  CalMap m_Curve10{};

  // Smoothing state.
  uint8_t m_HistIndex = 0;
  uint8_t m_Calls = 0;
  uint32_t m_Sum25 = 0;
  uint32_t m_Sum10 = 0;
  uint8_t m_AvgCount = 1;
  uint16_t m_Mean25 = 0;
  uint16_t m_Mean10 = 0;
  uint16_t m_Hist25[kHistory] = {};
  uint16_t m_Hist10[kHistory] = {};
  uint16_t m_Ring[kJumpRing] = {};
  uint8_t m_RingIndex = 0;

 private:
  // Count slot of a sample: its class, or kNoClass below t0.
  uint16_t ClassOfSlow(uint16_t s) const;
  void RebuildClassTable();
  void CloseBinsWindow();
  void CloseHistogramWindow();
  // Divide, cap, curve, smooth and publish the outputs.
  void Publish(uint64_t sum25, uint64_t sum10);

  static constexpr uint16_t kNoClass = kLevels;  // the spare count slot
  uint16_t m_ClassOf[kLevels] = {};  // count slot of levels 0..1023
};
