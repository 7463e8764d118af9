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

}  // namespace platform
