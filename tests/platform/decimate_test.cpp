/*
 * Tests CurveEnvelope, which reduces the points of a ChartSeries within an x range to a bounded
 * number of pieces for a given pixel width, and MarkedPoints, which picks the point indexes that
 * get a marker. Each piece holds its x span, its lowest and highest y, and one colour. Ramp builds
 * a repeating 0..6 curve, and Over sums up a set of pieces. The tests check that few points pass
 * through unchanged, that spikes and range ends survive, that pieces never span a colour change,
 * that one neighbour outside the view is kept on each side, that the cache matches a fresh run
 * while the curve grows, and that far-reaching ranges return.
 */
#include "platform/decimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

using namespace platform;

namespace {
// Lowest and highest y, and the x range covered, over a set of pieces.
struct Extent {
  // The start values lie beyond any x or y in these tests, so the first piece replaces each of
  // them.
  float lo = 1e30f, hi = -1e30f;
  double x0 = 1e30, x1 = -1e30;
};
Extent Over(const std::vector<CurvePiece>& pieces) {
  Extent e;
  for (const CurvePiece& p : pieces) {
    e.lo = std::min(e.lo, p.lo);
    e.hi = std::max(e.hi, p.hi);
    e.x0 = std::min(e.x0, p.x0);
    e.x1 = std::max(e.x1, p.x1);
  }
  return e;
}

ChartSeries Ramp(int n) {
  ChartSeries s;
  for (int i = 0; i < n; ++i) s.AddY(i % 7);
  return s;
}
}  // namespace

TEST(CurveEnvelope, FewPointsPassOneByOne) {
  ChartSeries s = Ramp(30);
  CurveEnvelope env;
  // Thirty points fit easily in 100 columns, so each point becomes its own piece, with lo equal to
  // hi and x0 at its index.
  const auto& pieces = env.Update(s, 0, 29, 100);
  ASSERT_EQ(pieces.size(), 30u);
  EXPECT_EQ(pieces[5].x0, 5);
  EXPECT_EQ(pieces[5].first, 5);
  EXPECT_EQ(pieces[5].lo, pieces[5].hi);
  // An empty series gives no pieces, even from an envelope that has just produced some.
  EXPECT_TRUE(env.Update(ChartSeries(), 0, 1, 10).empty());
}

TEST(CurveEnvelope, KeepsEverySpikeAndStaysBounded) {
  ChartSeries s;
  // There is one spike up at 123457 and one down at 765433 among values 0..6, and the extent check
  // below proves neither was lost in the reduction.
  for (int i = 0; i < 1000000; ++i) s.AddY(i == 123457 ? 1e6 : i == 765433 ? -1e6 : i % 7);
  CurveEnvelope env;
  const auto& pieces = env.Update(s, 0, 999999, 800);
  // The piece count is at most one per column plus one, and at least half the number of columns.
  EXPECT_LE(pieces.size(), 800u + 1);
  EXPECT_GE(pieces.size(), 400u);
  // Pieces are strictly ordered and never overlap in x.
  for (size_t i = 1; i < pieces.size(); ++i) EXPECT_LT(pieces[i - 1].x1, pieces[i].x0);
  const Extent e = Over(pieces);
  EXPECT_EQ(e.hi, 1e6f);
  EXPECT_EQ(e.lo, -1e6f);
  EXPECT_EQ(e.x0, 0);
  EXPECT_EQ(e.x1, 999999);
}

TEST(CurveEnvelope, PiecesNeverMixColours) {
  // A centre curve: zeros in red up to 1500, then values in black.
  const Rgb red{255, 0, 0}, black{0, 0, 0};
  ChartSeries s;
  for (int i = 0; i < 5000; ++i) s.AddY(i < 1500 ? 0 : 42, "", i < 1500 ? red : black);
  CurveEnvelope env;
  const auto& pieces = env.Update(s, 0, 4999, 100);
  bool sawRed = false, sawBlack = false;
  for (const CurvePiece& p : pieces) {
    if (p.colour == red) {
      sawRed = true;
      // A red piece must end before index 1500 and hold only zeros, so no piece straddles the
      // colour change even though 5000 points share 100 columns.
      EXPECT_LT(p.x1, 1500);
      EXPECT_EQ(p.hi, 0);
    } else {
      sawBlack = true;
      EXPECT_EQ(p.colour, black);
      EXPECT_GE(p.x0, 1500);
      EXPECT_EQ(p.lo, 42);
    }
  }
  EXPECT_TRUE(sawRed && sawBlack);
}

TEST(CurveEnvelope, ZoomedAndExplicitXKeepOneNeighbourEachSide) {
  ChartSeries s = Ramp(100);
  CurveEnvelope env;
  // The view 10.5..20.5 holds indexes 11..20, and the pieces reach one index further each way, to
  // 10 and 21.
  auto pieces = env.Update(s, 10.5, 20.5, 100);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().x0, 10);
  EXPECT_EQ(pieces.back().x1, 21);

  ChartSeries xy;
  for (int i = 0; i < 100; ++i) xy.AddXY(2.0 * i, i);
  // With x = 2i, the view 21..41 holds x 22..40, and the neighbours kept are x 20 and 42.
  pieces = env.Update(xy, 21, 41, 100);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().x0, 20);
  EXPECT_EQ(pieces.back().x1, 42);
  // Many sorted points on few columns: cut by x.
  ChartSeries dense;
  for (int i = 0; i < 100000; ++i) dense.AddXY(0.5 * i, i % 13);
  // Here 100000 points fall on 200 columns, so the pieces must stay within 401, and the top value
  // 12 of i % 13 must still show.
  pieces = env.Update(dense, 0, 49999.5, 200);
  EXPECT_LE(pieces.size(), 401u);
  EXPECT_EQ(Over(pieces).hi, 12);
}

TEST(CurveEnvelope, CacheMatchesAFreshRunWhileTheCurveGrows) {
  ChartSeries grown;
  CurveEnvelope cache;
  for (int i = 0; i < 5000; ++i) {
    // Values are scattered below 1000, and the colour switches every 500 points, so pieces must
    // break at colour runs as the curve grows.
    grown.AddY((i * 7919) % 1000, "", i % 1000 < 500 ? Rgb{0, 0, 255} : kSeriesColour);
    // The cached envelope is updated after every single point and compared field by field with a
    // fresh one.
    const auto& cached = cache.Update(grown, 0, i, 100);
    CurveEnvelope once;
    const auto& expect = once.Update(grown, 0, i, 100);
    ASSERT_EQ(cached.size(), expect.size()) << i;
    for (size_t k = 0; k < cached.size(); ++k) {
      ASSERT_EQ(cached[k].x0, expect[k].x0);
      ASSERT_EQ(cached[k].x1, expect[k].x1);
      ASSERT_EQ(cached[k].lo, expect[k].lo);
      ASSERT_EQ(cached[k].hi, expect[k].hi);
      ASSERT_EQ(cached[k].last, expect[k].last);
      ASSERT_EQ(cached[k].colour, expect[k].colour);
    }
  }
  // Pieces were held between calls, so the comparisons above went through the cache.
  EXPECT_GT(cache.cachedPieces(), 0u);
  EXPECT_EQ(Over(cache.Update(grown, 0, 4999, 100)).hi, 999);
  // A cleared and refilled curve is not served from the old cache.
  grown.Clear();
  for (int i = 0; i < 1000; ++i) grown.AddY(-i);
  // After Clear and a refill with 0..-999, the lowest value must come from the new points.
  EXPECT_EQ(Over(cache.Update(grown, 0, 999, 100)).lo, -999);
}

TEST(MarkedPoints, EveryPointWhenSparseEveryKthWhenDense) {
  ChartSeries s = Ramp(50);
  // 50 points on 1000 pixels with a spacing of 10 pixels: every point is marked.
  EXPECT_EQ(MarkedPoints(s, 0, 49, 1000, 10).size(), 50u);
  ChartSeries dense = Ramp(186400);
  // 186400 points on 1200 pixels with one marker per 12 pixels: there must be at most 101 markers
  // and at least 50, evenly strided.
  const auto marked = MarkedPoints(dense, 0, 186399, 1200, 12);
  ASSERT_FALSE(marked.empty());
  EXPECT_LE(marked.size(), 1200u / 12 + 1);
  EXPECT_GE(marked.size(), 1200u / 24);
  const size_t stride = marked[1] - marked[0];
  for (size_t i = 1; i < marked.size(); ++i) EXPECT_EQ(marked[i] - marked[i - 1], stride);
  // One more point keeps the markers where they were.
  dense.AddY(0);
  EXPECT_EQ(MarkedPoints(dense, 0, 186400, 1200, 12).front(), marked.front());
  EXPECT_EQ(MarkedPoints(dense, 0, 186400, 1200, 12)[1], marked[1]);
  EXPECT_TRUE(MarkedPoints(ChartSeries(), 0, 10, 100, 10).empty());
}

// An axis stretched far beyond a curve (by another curve's stray value, or
// to no end at all): the points in view are given, and the call returns.
TEST(CurveEnvelope, FarReachingRangesGiveThePointsInView) {
  const double inf = std::numeric_limits<double>::infinity();
  const ChartSeries s = Ramp(100);
  struct Case {
    double xmin, xmax;
    size_t pieces;
    std::vector<size_t> marked;  // all points fall on the first column: one marker
  };
  // The first four ranges contain all 100 points, so each point stays its own piece. The last two
  // lie wholly beyond the data and give nothing.
  const Case cases[] = {
      {0, 1e30, 100, {0}},
      {-1e30, 1e30, 100, {0}},
      {0, inf, 100, {0}},
      {-inf, inf, 100, {0}},
      {1e30, 2e30, 0, {}},
      {-2e30, -1e30, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xmin) + ".." + std::to_string(c.xmax));
    CurveEnvelope env;
    EXPECT_EQ(env.Update(s, c.xmin, c.xmax, 1000).size(), c.pieces);
    EXPECT_EQ(MarkedPoints(s, c.xmin, c.xmax, 1000, 12), c.marked);
  }
}
