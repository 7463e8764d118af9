/*
 * Tests ChartSeries, a growing list of chart points in which each point may carry its own label
 * and colour, and x may be implied by the point's index. Points go in one at a time through AddY
 * or AddXY, or in bulk through AddYs, and come back by index through x, y, label and pointColour.
 * The tests check that labels and colours stay per point across runs of repeated values, that an
 * explicit x is only kept once a point's x leaves its index, and that a bulk add matches adding
 * one by one.
 */
#include "platform/chart_series.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(ChartSeries, LabelsAndColoursArePerPointWhateverTheirRuns) {
  const Rgb red{255, 0, 0}, black{0, 0, 0};
  ChartSeries s;
  s.SetColour({0, 0, 255});
  // A device name on every point, then time labels that repeat, then none.
  for (int i = 0; i < 100; ++i) s.AddY(i, "1A2B", red);
  // Indexes 100..159 get "00:01" and 160..219 get "00:02", and the cases below check both ends of
  // each run.
  for (int i = 0; i < 120; ++i) s.AddY(i, i < 60 ? "00:01" : "00:02", black);
  // These ten points, 220..229, get no label and no colour, so they read back an empty label and
  // the series' own colour.
  for (int i = 0; i < 10; ++i) s.AddY(i);
  ASSERT_EQ(s.count(), 230u);
  const struct {
    size_t i;
    const char* label;
    Rgb colour;
  } cases[] = {{0, "1A2B", red},      {99, "1A2B", red},      {100, "00:01", black},
               {159, "00:01", black}, {160, "00:02", black}, {219, "00:02", black},
               {220, "", {0, 0, 255}}, {229, "", {0, 0, 255}}};
  for (const auto& c : cases) {
    EXPECT_EQ(s.label(c.i), c.label) << c.i;
    EXPECT_EQ(s.pointColour(c.i), c.colour) << c.i;
  }
  EXPECT_TRUE(s.hasLabels());
  // Colours are kept once per run, not per point.
  EXPECT_EQ(s.colourRuns().size(), 3u);
  // The series' own colour follows SetColour for points given none.
  s.SetColour({1, 1, 1});
  EXPECT_EQ(s.pointColour(225), (Rgb{1, 1, 1}));
  s.Clear();
  EXPECT_EQ(s.count(), 0u);
  EXPECT_FALSE(s.hasLabels());
  EXPECT_TRUE(s.colourRuns().empty());
  // Clear also drops the labels, so a point added afterwards reads an empty label and not a stale
  // one.
  s.AddY(5);
  EXPECT_EQ(s.label(0), "");
}

TEST(ChartSeries, XIsKeptOnceAPointLeavesItsNumber) {
  struct Case {
    std::vector<std::pair<double, double>> points;
    bool xIsIndex, sorted;
  };
  const Case cases[] = {
      {{{0, 1}, {1, 2}, {2, 3}}, true, true},
      {{{10.1, 0.1}}, false, true},  // the very first point off its number
      {{{0, 1}, {1, 2}, {5, 3}, {6, 4}}, false, true},
      {{{0, 1}, {3, 2}, {2, 3}}, false, false},
  };
  for (const Case& c : cases) {
    ChartSeries s(SeriesKind::Point);
    for (const auto& [x, y] : c.points) s.AddXY(x, y);
    ASSERT_EQ(s.count(), c.points.size());
    // The second case shows that one point at 10.1 already turns off xIsIndex. The third shows
    // that a gap from 1 to 5 does too while xSorted stays true. The fourth steps back from 3 to 2,
    // so it is unsorted.
    EXPECT_EQ(s.xIsIndex(), c.xIsIndex);
    EXPECT_EQ(s.xSorted(), c.sorted);
    for (size_t i = 0; i < c.points.size(); ++i) {
      // These are compared at float precision, so 10.1 and 0.1 only need to come back within float
      // rounding.
      EXPECT_FLOAT_EQ(s.x(i), c.points[i].first) << i;
      EXPECT_FLOAT_EQ(s.y(i), c.points[i].second) << i;
    }
  }
}

TEST(ChartSeries, AddingManyAtOnceEqualsAddingOneByOne) {
  const std::vector<float> ys = {1, 2, 3, 4, 5};
  for (bool explicitX : {false, true}) {
    ChartSeries bulk, single;
    // With explicitX set, both series start with a point at x 0.5, so the bulk add must carry on
    // from a series that already holds explicit x.
    if (explicitX) bulk.AddXY(0.5, 9), single.AddXY(0.5, 9);
    bulk.AddYs(ys.data(), ys.size(), "A", {0, 128, 0});
    for (float y : ys) single.AddY(y, "A", {0, 128, 0});
    // Adding zero values must leave the series as it was, so the counts still match.
    bulk.AddYs(ys.data(), 0);
    ASSERT_EQ(bulk.count(), single.count());
    for (size_t i = 0; i < bulk.count(); ++i) {
      EXPECT_EQ(bulk.x(i), single.x(i));
      EXPECT_EQ(bulk.y(i), single.y(i));
      EXPECT_EQ(bulk.label(i), single.label(i));
      EXPECT_EQ(bulk.pointColour(i), single.pointColour(i));
    }
  }
}
