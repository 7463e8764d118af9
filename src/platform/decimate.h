// Reduces a long curve to what a chart of a given pixel width can show. The
// curve is cut into pieces of consecutive points, each narrower than about
// two pixel columns and all of one colour; a piece keeps its first, lowest,
// highest and last value, so the drawn line looks the same as the full
// curve (every spike stays) while a chart of 1200 columns handles a few
// thousand pieces instead of millions of points.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/chart_series.h"

namespace platform {

struct CurvePiece {
  double x0 = 0, x1 = 0;                   // x of the first and the last point
  float first = 0, lo = 0, hi = 0, last = 0;  // y of the first point, lowest, highest, y of the last
  Rgb colour = kSeriesColour;              // as given to the points (kSeriesColour: the series')
};

// The pieces of one growing curve for the x range [xmin, xmax] on `columns`
// columns. When the whole curve is in view and x is the point number, pieces
// are cut by point number, a power of two points each, so appending a point
// leaves every finished piece as it was; a live tick then costs a few points
// per curve instead of all of them. Curves of at most two points per column
// are given point by point; an x that goes back and forth is never cut.
class CurveEnvelope {
 public:
  const std::vector<CurvePiece>& Update(const ChartSeries& s, double xmin, double xmax, int columns);
  // The pieces of the last Update.
  const std::vector<CurvePiece>& pieces() const { return out_; }
  // Pieces already finished in the cache (for checks).
  size_t cachedPieces() const { return done_.size(); }

 private:
  std::vector<CurvePiece> done_;  // the finished pieces
  std::vector<CurvePiece> out_;
  size_t doneUpTo_ = 0;           // points covered by done_
  size_t perPiece_ = 0;
  uint64_t clears_ = ~uint64_t{0};
  const ChartSeries* series_ = nullptr;
};

// The points that carry a marker (or a mark) when markers should stand at
// least `spacing` columns apart: every point when they are that sparse,
// otherwise every k-th point for a power of two k (so a growing curve keeps
// its markers where they were). Only points within [xmin, xmax].
std::vector<size_t> MarkedPoints(const ChartSeries& s, double xmin, double xmax, int columns, double spacing);

}  // namespace platform
