#include "platform/decimate.h"

#include <algorithm>
#include <cmath>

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
    // One division per bucket: the rest of the bucket is found by comparing
    // against its right edge (x is sorted).
    const double b = std::floor((in[i].x - xmin) / width);
    const double edge = xmin + (b + 1) * width;
    size_t j = i;
    size_t lo = i, hi = i;
    do {
      if (in[j].y < in[lo].y) lo = j;
      if (in[j].y > in[hi].y) hi = j;
      ++j;
    } while (j < last && in[j].x < edge);
    size_t idx[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
    for (int k = 0; k < 4; ++k)
      if (k == 0 || idx[k] != idx[k - 1]) out.push_back(in[idx[k]]);
    i = j;
  }
  return out;
}

namespace {

// Appends the first, lowest, highest and last point of in[i, j).
void EmitBucket(const std::vector<ChartPoint>& in, size_t i, size_t j, std::vector<ChartPoint>& out) {
  size_t lo = i, hi = i;
  for (size_t k = i + 1; k < j; ++k) {
    if (in[k].y < in[lo].y) lo = k;
    if (in[k].y > in[hi].y) hi = k;
  }
  size_t idx[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
  for (int k = 0; k < 4; ++k)
    if (k == 0 || idx[k] != idx[k - 1]) out.push_back(in[idx[k]]);
}

}  // namespace

const std::vector<ChartPoint>& DecimationCache::Update(const ChartSeries& s, double xmin, double xmax,
                                                       int buckets) {
  const auto& in = s.points();
  if (buckets < 1) buckets = 1;
  const bool wholeInView = !in.empty() && xmin <= in.front().x && xmax >= in.back().x;
  if (!wholeInView || in.size() <= static_cast<size_t>(buckets) * 4) {
    series_ = nullptr;  // nothing cached for the next call
    out_ = DecimateMinMax(in, xmin, xmax, buckets);
    return out_;
  }
  size_t per = 1;
  while (per * static_cast<size_t>(buckets) < in.size()) per *= 2;
  if (series_ != &s || clears_ != s.clears() || per != perBucket_ || doneUpTo_ > in.size()) {
    series_ = &s;
    clears_ = s.clears();
    perBucket_ = per;
    done_.clear();
    doneUpTo_ = 0;
  }
  const size_t finished = in.size() / per * per;
  for (; doneUpTo_ < finished; doneUpTo_ += per) EmitBucket(in, doneUpTo_, doneUpTo_ + per, done_);
  out_ = done_;
  if (finished < in.size()) EmitBucket(in, finished, in.size(), out_);
  return out_;
}

}  // namespace platform
