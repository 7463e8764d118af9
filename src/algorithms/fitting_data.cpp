/*
 * Releases the arrays and draws one of them into a chart series. Swapping with an empty vector
 * frees each array's storage, where clear() would keep its capacity.
 */
#include "algorithms/fitting_data.h"

#include <algorithm>

void SDataFitting::FreeArrays() {
  for (auto& a : m_Arrays) std::vector<float>().swap(a);
  m_Count = 0;
}

bool SDataFitting::ShowInSeries(platform::ChartSeries& series, int which,
                                platform::Rgb colour) const {
  series.Clear();
  if (which < 0 || which >= kArrays) return true;
  const std::vector<float>& a = m_Arrays[which];
  const float scale = which >= 2 ? 0.1f : 1.0f;
  // A negative count draws nothing, and a count above the array's length stops at the array's end.
  const size_t n = std::min(a.size(), static_cast<size_t>(std::max(m_Count, 0)));
  series.Reserve(n);
  for (size_t i = 0; i < n; ++i) series.AddY(which >= 2 ? a[i] * scale : a[i], "", colour);
  return true;
}
