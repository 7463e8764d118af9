#include "platform/chart_series.h"

#include <algorithm>

namespace platform {

namespace {
// The run that holds index i: the last one starting at or before it.
template <class Run>
const Run* RunAt(const std::vector<Run>& runs, size_t i) {
  auto it = std::upper_bound(runs.begin(), runs.end(), i, [](size_t v, const Run& r) { return v < r.start; });
  return it == runs.begin() ? nullptr : &*(it - 1);
}
}  // namespace

void ChartSeries::noteExtra(size_t index, const std::string& label, Rgb colour) {
  if (colours_.empty() ? !(colour == kSeriesColour) : !(colours_.back().colour == colour))
    colours_.push_back({index, colour});
  const bool same = labels_.empty() ? label.empty()
                                    : labels_.back().length == label.size() &&
                                          labelText_.compare(labels_.back().offset, label.size(), label) == 0;
  if (same) return;
  labels_.push_back({index, static_cast<uint32_t>(labelText_.size()), static_cast<uint32_t>(label.size())});
  labelText_ += label;
  if (!label.empty()) ++labelled_;
}

void ChartSeries::grow() {
  // A gentler growth than doubling: a curve of millions of points may grow
  // by one point a tick and should not hold twice its size for it.
  if (ys_.size() < ys_.capacity()) return;
  const size_t n = ys_.size() + std::max<size_t>(ys_.size() / 8, 64);
  ys_.reserve(n);
  if (!xs_.empty()) xs_.reserve(n);
}

void ChartSeries::Reserve(size_t n) {
  ys_.reserve(ys_.size() + n);
  if (!xs_.empty()) xs_.reserve(xs_.size() + n);
}

void ChartSeries::AddY(double y, const std::string& label, Rgb colour) {
  AddXY(static_cast<double>(ys_.size()), y, label, colour);
}

void ChartSeries::AddXY(double x, double y, const std::string& label, Rgb colour) {
  const size_t i = ys_.size();
  noteExtra(i, label, colour);
  grow();
  if (!xs_.empty() || x != static_cast<double>(i)) {
    if (xs_.size() < i) {
      // The first point off its number: from now on x is kept for every point.
      xs_.reserve(ys_.capacity());
      for (size_t k = 0; k < i; ++k) xs_.push_back(static_cast<float>(k));
    }
    const float fx = static_cast<float>(x);
    if (i > 0 && fx < xs_.back()) sorted_ = false;
    xs_.push_back(fx);
  }
  ys_.push_back(static_cast<float>(y));
  ++version_;
}

void ChartSeries::AddYs(const float* ys, size_t n, const std::string& label, Rgb colour) {
  if (n == 0) return;
  if (!xs_.empty()) {
    for (size_t k = 0; k < n; ++k) AddY(ys[k], label, colour);
    return;
  }
  noteExtra(ys_.size(), label, colour);
  if (ys_.capacity() - ys_.size() < n) ys_.reserve(ys_.size() + std::max(n, ys_.size() / 8));
  ys_.insert(ys_.end(), ys, ys + n);
  ++version_;
}

void ChartSeries::AddBar(double start, double end, double height, const std::string& label, Rgb colour) {
  noteExtra(bars_.size(), label, colour);
  bars_.push_back({start, end, height});
  ++version_;
}

void ChartSeries::Clear() {
  // The room stays: a redraw fills the curve to about the same length again.
  ys_.clear();
  xs_.clear();
  bars_.clear();
  colours_.clear();
  labels_.clear();
  labelText_.clear();
  sorted_ = true;
  labelled_ = 0;
  ++version_;
  ++clears_;
}

void ChartSeries::SetActive(bool on) {
  active_ = on;
  ++version_;
}

void ChartSeries::SetColour(Rgb c) {
  colour_ = c;
  ++version_;
}

void ChartSeries::SetTitle(const std::string& t) {
  title_ = t;
  ++version_;
}

void ChartSeries::SetShowMarks(bool on) {
  marks_ = on;
  ++version_;
}

void ChartSeries::SetMarkerShape(MarkerShape m) {
  shape_ = m;
  ++version_;
}

std::string ChartSeries::label(size_t i) const {
  const LabelRun* r = RunAt(labels_, i);
  return r ? runText(*r) : std::string();
}

Rgb ChartSeries::pointColour(size_t i) const {
  const ColourRun* r = RunAt(colours_, i);
  return r && !(r->colour == kSeriesColour) ? r->colour : colour_;
}

}  // namespace platform
