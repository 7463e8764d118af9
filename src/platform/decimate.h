// Reduces a long curve to what a chart of a given pixel width can show: per
// horizontal bucket the first, lowest, highest and last point, in x order.
// The drawn line then looks the same as the full curve (every spike stays)
// while the chart handles a few thousand points instead of millions.
#pragma once

#include <vector>

#include "platform/chart_series.h"

namespace platform {

// Points of `in` (sorted by x) inside [xmin, xmax], decimated to `buckets`
// buckets. When they are few (<= 4 per bucket) they are returned as they
// are. One point just outside each end is kept so the line reaches the edge.
std::vector<ChartPoint> DecimateMinMax(const std::vector<ChartPoint>& in, double xmin, double xmax,
                                       int buckets);

// Decimation of one growing curve that redoes only the newest bucket. When
// the whole curve is in view, buckets are taken by point index, a power of
// two points each, so appending a point leaves every finished bucket as it
// was; a live tick then costs a few points per curve instead of all of them.
// Zoomed views fall back to DecimateMinMax.
class DecimationCache {
 public:
  const std::vector<ChartPoint>& Update(const ChartSeries& s, double xmin, double xmax, int buckets);

 private:
  std::vector<ChartPoint> done_;  // output of the finished buckets
  std::vector<ChartPoint> out_;
  size_t doneUpTo_ = 0;           // points covered by done_
  size_t perBucket_ = 0;
  uint64_t clears_ = ~uint64_t{0};
  const ChartSeries* series_ = nullptr;
};

}  // namespace platform
