#include "platform/chart_series.h"

namespace platform {

void ChartSeries::noteExtra(size_t index, const std::string& label, Rgb colour) {
  if (label.empty() && colour == kSeriesColour) return;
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

std::string ChartSeries::label(size_t i) const {
  // Extras are appended in index order: search from the back.
  for (auto it = extras_.rbegin(); it != extras_.rend(); ++it) {
    if (it->index == i) return it->label;
    if (it->index < i) break;
  }
  return "";
}

Rgb ChartSeries::pointColour(size_t i) const {
  for (auto it = extras_.rbegin(); it != extras_.rend(); ++it) {
    if (it->index == i) return it->colour == kSeriesColour ? colour_ : it->colour;
    if (it->index < i) break;
  }
  return colour_;
}

}  // namespace platform
