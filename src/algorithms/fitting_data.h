// A holder of four float series with a factor, drawn on a chart. Arrays 2
// and 3 hold tenths and are drawn scaled by 0.1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/chart_series.h"

// Line fit of x against y; it holds nothing yet.
struct SLineFittingXY {};

class SDataFitting {
 public:
  static constexpr int kArrays = 4;

  SDataFitting() = default;

  // Releases every array that is present; count 0.
  void FreeArrays();
  // Clears the series and adds the count entries of array `which` (0..3);
  // any other `which`, or an absent array, adds nothing.
  bool ShowInSeries(platform::ChartSeries& series, int which, platform::Rgb colour) const;

  float m_Factor = 0.6f;
  std::vector<float> m_Arrays[kArrays];  // empty = absent
  int32_t m_Count = 0;
  SLineFittingXY m_LineFit;
};
