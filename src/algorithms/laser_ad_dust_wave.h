// Particle pulses of a raw laser recording: runs of samples at or above a
// threshold, with their width, peak level and clipped area.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/chart_series.h"

struct SDustWave {
  uint32_t m_Width = 0;  // samples in the pulse
  uint32_t m_Peak = 0;   // highest level
  uint32_t m_Area = 0;   // sum of the samples, each clipped to the clip level

  // Measures the pulse starting at `pos` and leaves `pos` one past the sample
  // that ended it. Always true.
  bool Measure(const uint16_t* samples, uint32_t& pos, uint32_t count, uint32_t threshold,
               uint32_t clip);
  // 0 width, 1 peak, 2 area, 3 peak again; 0 for any other index.
  uint32_t GetProperty(int index) const;
};

class SDustWaves {
 public:
  static constexpr int kBins = 1024;

  // Finds every pulse of the samples (the list is rebuilt).
  bool Build(const uint16_t* samples, uint32_t count, uint32_t threshold, uint32_t clip);
  void Clear() { m_Waves.clear(); }
  // Clears the series and adds the property of every pulse in order.
  void ShowProperty(platform::ChartSeries* series, int property, platform::Rgb colour) const;
  // Histogram of a property into out[1024] over `bins` bins (1..1024);
  // properties 2 and 3 are counted in steps of 5, and property 3 weighs each
  // pulse by how far its bin lies above the threshold.
  void Histogram(int property, float* out, int bins) const;

  uint32_t size() const { return static_cast<uint32_t>(m_Waves.size()); }
  const SDustWave& at(uint32_t i) const { return m_Waves[i]; }

  uint32_t m_Threshold = 0;  // threshold of the last build
  std::vector<SDustWave> m_Waves;
};
