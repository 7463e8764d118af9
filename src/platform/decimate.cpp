#include "platform/decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// The indexes [a, b) of the points in view, with one neighbour outside each
// end so the line reaches the edge.
void VisibleRange(const ChartSeries& s, double xmin, double xmax, size_t& a, size_t& b) {
  const size_t n = s.count();
  a = 0;
  b = n;
  if (n == 0 || !(xmax >= xmin)) return;
  if (s.xIsIndex()) {
    // Compared as doubles first: an axis end past every point number would
    // not fit a size.
    const auto point = [n](double v) { return v <= 0 ? 0 : v >= static_cast<double>(n) ? n : static_cast<size_t>(v); };
    a = point(std::floor(xmin));
    b = point(std::ceil(xmax) + 1);
  } else if (s.xSorted()) {
    const auto& xs = s.xs();
    a = static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), xmin) - xs.begin());
    b = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), xmax) - xs.begin());
    if (a > 0) --a;
    if (b < n) ++b;
  }
  if (a > b) a = b;
}

// Appends the pieces of points [i, j), split where the colour changes.
// `run` is the colour run holding point i (or -1 before the first run) and
// moves along.
void EmitPieces(const ChartSeries& s, size_t i, size_t j, long& run, std::vector<CurvePiece>& out) {
  const auto& runs = s.colourRuns();
  const float* y = s.ys().data();
  while (i < j) {
    while (run + 1 < static_cast<long>(runs.size()) && runs[size_t(run + 1)].start <= i) ++run;
    size_t end = j;
    if (run + 1 < static_cast<long>(runs.size())) end = std::min(end, runs[size_t(run + 1)].start);
    float lo = y[i], hi = y[i];
    for (size_t k = i + 1; k < end; ++k) {
      lo = std::min(lo, y[k]);
      hi = std::max(hi, y[k]);
    }
    CurvePiece p;
    p.x0 = s.x(i);
    p.x1 = s.x(end - 1);
    p.first = y[i];
    p.lo = lo;
    p.hi = hi;
    p.last = y[end - 1];
    p.colour = run >= 0 ? runs[size_t(run)].colour : kSeriesColour;
    out.push_back(p);
    i = end;
  }
}

// The colour run that holds point i (-1 before the first).
long RunOf(const ChartSeries& s, size_t i) {
  const auto& runs = s.colourRuns();
  auto it = std::upper_bound(runs.begin(), runs.end(), i,
                             [](size_t v, const ChartSeries::ColourRun& r) { return v < r.start; });
  return static_cast<long>(it - runs.begin()) - 1;
}

// At most the largest power of two a size holds: a range far wider than any
// curve gives a step past every point rather than an endless doubling.
size_t PowerOfTwoAtLeast(double v) {
  size_t p = 1;
  while (static_cast<double>(p) < v && p <= std::numeric_limits<size_t>::max() / 2) p *= 2;
  return p;
}

}  // namespace

const std::vector<CurvePiece>& CurveEnvelope::Update(const ChartSeries& s, double xmin, double xmax, int columns) {
  if (columns < 1) columns = 1;
  out_.clear();
  size_t a, b;
  VisibleRange(s, xmin, xmax, a, b);
  const size_t n = s.count();
  const size_t m = b - a;
  const bool fine = m <= static_cast<size_t>(columns) * 2 || (!s.xIsIndex() && !s.xSorted());
  if (fine || !s.xIsIndex()) series_ = nullptr;  // nothing cached for the next call
  if (m == 0) return out_;
  if (fine) {
    long run = RunOf(s, a);
    for (size_t i = a; i < b; ++i) EmitPieces(s, i, i + 1, run, out_);
    return out_;
  }
  if (!s.xIsIndex()) {
    // Sorted x: one piece per half column of x.
    const double width = (xmax - xmin) / (2.0 * columns);
    long run = RunOf(s, a);
    size_t i = a;
    while (i < b) {
      const double cell = std::floor((s.x(i) - xmin) / width);
      const double edge = xmin + (cell + 1) * width;
      size_t j = i + 1;
      while (j < b && s.x(j) < edge) ++j;
      EmitPieces(s, i, j, run, out_);
      i = j;
    }
    return out_;
  }
  const size_t per = PowerOfTwoAtLeast(static_cast<double>(m) / columns);
  if (a != 0 || b != n) {
    // Zoomed in: cut the range in view, nothing kept.
    series_ = nullptr;
    long run = RunOf(s, a);
    for (size_t i = a; i < b; i += per) EmitPieces(s, i, std::min(b, i + per), run, out_);
    return out_;
  }
  if (series_ != &s || clears_ != s.clears() || per != perPiece_ || doneUpTo_ > n) {
    series_ = &s;
    clears_ = s.clears();
    perPiece_ = per;
    done_.clear();
    doneUpTo_ = 0;
  }
  const size_t finished = n / per * per;
  if (doneUpTo_ < finished) {
    long run = RunOf(s, doneUpTo_);
    for (; doneUpTo_ < finished; doneUpTo_ += per) EmitPieces(s, doneUpTo_, doneUpTo_ + per, run, done_);
  }
  out_ = done_;
  if (finished < n) {
    long run = RunOf(s, finished);
    EmitPieces(s, finished, n, run, out_);
  }
  return out_;
}

std::vector<size_t> MarkedPoints(const ChartSeries& s, double xmin, double xmax, int columns, double spacing) {
  std::vector<size_t> out;
  size_t a, b;
  VisibleRange(s, xmin, xmax, a, b);
  if (a >= b || columns < 1) return out;
  const double span = xmax - xmin;
  auto inView = [&](size_t i) {
    const double x = s.x(i);
    return x >= xmin && x <= xmax;
  };
  size_t stride = 1;
  if (span > 0 && s.xIsIndex()) {
    // Points per column times the spacing wanted.
    stride = PowerOfTwoAtLeast(spacing * (span / columns));
  } else if (span > 0) {
    stride = PowerOfTwoAtLeast(spacing * static_cast<double>(b - a) / columns);
  }
  for (size_t i = (a + stride - 1) / stride * stride; i < b; i += stride)
    if (inView(i)) out.push_back(i);
  return out;
}

}  // namespace platform
