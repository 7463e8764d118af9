#include "platform/chart_series.h"

#include <algorithm>

namespace platform {

void ChartSeries::noteExtra(size_t index, const std::string& label, Rgb colour) {
  if (label.empty() && colour == kSeriesColour) return;
  if (!label.empty()) ++labelled_;
  extras_.push_back({index, label, colour});
}

void ChartSeries::AddY(double y, const std::string& label, Rgb colour) {
  AddXY(static_cast<double>(points_.size()), y, label, colour);
}

void ChartSeries::AddXY(double x, double y, const std::string& label, Rgb colour) {
  noteExtra(points_.size(), label, colour);
  points_.push_back({x, y});
  ++version_;
}

void ChartSeries::AddBar(double start, double end, double height, const std::string& label, Rgb colour) {
  noteExtra(bars_.size(), label, colour);
  bars_.push_back({start, end, height});
  ++version_;
}

void ChartSeries::Clear() {
  points_.clear();
  bars_.clear();
  extras_.clear();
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

const ChartSeries::Extra* ChartSeries::findExtra(size_t index) const {
  // Extras are appended in index order, so a long labelled curve is
  // searched by halves (the axis asks for labels all along it).
  auto it = std::upper_bound(extras_.begin(), extras_.end(), index,
                             [](size_t i, const Extra& e) { return i < e.index; });
  if (it == extras_.begin()) return nullptr;
  --it;
  return it->index == index ? &*it : nullptr;
}

std::string ChartSeries::label(size_t i) const {
  const Extra* e = findExtra(i);
  return e ? e->label : "";
}

Rgb ChartSeries::pointColour(size_t i) const {
  const Extra* e = findExtra(i);
  return e && !(e->colour == kSeriesColour) ? e->colour : colour_;
}

}  // namespace platform
