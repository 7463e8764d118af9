#include "platform/decimate.h"

#include <algorithm>

namespace platform {

std::vector<ChartPoint> DecimateMinMax(const std::vector<ChartPoint>& in, double xmin, double xmax,
                                       int buckets) {
  std::vector<ChartPoint> out;
  if (in.empty()) return out;
  if (buckets < 1) buckets = 1;
  auto byX = [](const ChartPoint& p, double x) { return p.x < x; };
  size_t first = static_cast<size_t>(std::lower_bound(in.begin(), in.end(), xmin, byX) - in.begin());
  size_t last = static_cast<size_t>(std::upper_bound(in.begin(), in.end(), xmax,
                                                     [](double x, const ChartPoint& p) { return x < p.x; }) -
                                    in.begin());
  if (first > 0) --first;
  if (last < in.size()) ++last;
  if (first >= last) return out;
  size_t n = last - first;
  if (n <= static_cast<size_t>(buckets) * 4 || !(xmax > xmin)) {
    out.assign(in.begin() + static_cast<long>(first), in.begin() + static_cast<long>(last));
    return out;
  }
  out.reserve(static_cast<size_t>(buckets) * 4 + 2);
  const double width = (xmax - xmin) / buckets;
  size_t i = first;
  while (i < last) {
    double bx = in[i].x;
    long b = static_cast<long>((bx - xmin) / width);
    // Points outside the range form their own buckets at the ends.
    size_t j = i;
    size_t lo = i, hi = i;
    while (j < last && static_cast<long>((in[j].x - xmin) / width) == b) {
      if (in[j].y < in[lo].y) lo = j;
      if (in[j].y > in[hi].y) hi = j;
      ++j;
    }
    size_t idx[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
    for (int k = 0; k < 4; ++k)
      if (k == 0 || idx[k] != idx[k - 1]) out.push_back(in[idx[k]]);
    i = j;
  }
  return out;
}

}  // namespace platform
