// A value series with its fluctuation: each new value's fluctuation compares
// the means of the two preceding windows. Values can be mapped through a
// PM2.5 calibration map (the member device record's).
#pragma once

#include <cstdint>
#include <vector>

#include "model/cal_map.h"
#include "model/device_info.h"
#include "platform/chart_series.h"

class SFCHData {
 public:
  SFCHData();

  // Frees both arrays and allocates n zeroed entries each; count 0. A
  // negative n (or one that cannot be allocated) leaves capacity 0 and gives
  // false.
  bool SetSize(int64_t n);
  void FreeArrays();
  // Appends a value (mapped: through the PM2.5 map, input scaled by 10);
  // false, nothing stored, once the capacity is reached.
  bool AddValue(int32_t v, bool mapped);
  // Mean of values start .. start + n - 1; 0 for an empty or out-of-range span.
  float MeanOf(uint32_t start, uint32_t n) const;
  // Clears the series and adds the fluctuation entries 0 .. capacity - 1.
  bool ShowValues(platform::ChartSeries* series, platform::Rgb colour) const;
  // The 22 bytes become the device record's PM2.5 map.
  void SetMap(const CalMap& map);

  std::vector<float> m_Fluct;
  std::vector<float> m_Values;
  uint32_t m_Capacity = 0;
  uint32_t m_Count = 0;
  uint32_t m_Window = 5;
  KVTDeviceInfo m_Device;
};
