#include "app/chart_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using app::ChartRaster;

namespace {
// Rows of column c that hold ink, as [first, last]; {-1, -1} when none.
std::pair<int, int> Inked(const ChartRaster& r, int c) {
  int first = -1, last = -1;
  for (int y = 0; y < r.height(); ++y)
    if (r.At(c, y)) {
      if (first < 0) first = y;
      last = y;
    }
  return {first, last};
}
}  // namespace

TEST(ChartRaster, LinesAreUnbrokenFromEndToEnd) {
  struct Case {
    double x0, y0, x1, y1;
  };
  const Case cases[] = {
      {2.5, 2.5, 90.5, 40.5},  // shallow
      {10.5, 1.5, 14.5, 95.5},  // steep
      {50.2, 80.7, 50.9, 3.1},  // vertical within one column
      {90.5, 10.5, 5.5, 10.5},  // right to left, flat
  };
  for (const Case& c : cases) {
    ChartRaster r;
    r.Reset(100, 100);
    const uint16_t ink = r.Ink({0, 0, 255});
    r.Line(c.x0, c.y0, c.x1, c.y1, ink);
    const int c0 = int(std::min(c.x0, c.x1)), c1 = int(std::max(c.x0, c.x1));
    EXPECT_EQ(r.At(int(c.x0), int(c.y0)), ink) << c.x0;
    EXPECT_EQ(r.At(int(c.x1), int(c.y1)), ink) << c.x0;
    int prevFirst = -1, prevLast = -1;
    for (int col = c0; col <= c1; ++col) {
      const auto [first, last] = Inked(r, col);
      ASSERT_GE(first, 0) << "column " << col << " of the line from " << c.x0;
      if (prevFirst >= 0) {
        // Neighbouring columns touch: no gap a pixel high.
        EXPECT_LE(first, prevLast + 1) << col;
        EXPECT_GE(last, prevFirst - 1) << col;
      }
      prevFirst = first;
      prevLast = last;
    }
    EXPECT_EQ(Inked(r, c0 - 1).first, -1);
    EXPECT_EQ(Inked(r, c1 + 1).first, -1);
  }
}

TEST(ChartRaster, FarOffAndBrokenCoordinatesAreClippedOrSkipped) {
  ChartRaster r;
  r.Reset(50, 40);
  const uint16_t ink = r.Ink({255, 0, 0});
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  r.Line(-1e12, 20, 1e12, 20, ink);  // across the whole width, quickly
  for (int c = 0; c < 50; ++c) EXPECT_EQ(r.At(c, 20), ink) << c;
  r.Line(10, -1e15, 10, 1e15, ink);
  EXPECT_EQ(Inked(r, 10), std::make_pair(0, 39));
  ChartRaster clean;
  clean.Reset(50, 40);
  for (double bad : {inf, -inf, nan}) {
    clean.Line(bad, 5, 20, 5, ink);
    clean.Line(5, bad, 20, 5, ink);
    clean.Block(bad, 3, 0, 10, ink);
    clean.Stamp({3, std::vector<bool>(9, true)}, bad, 5, ink);
  }
  clean.Block(-20, -5, 0, 10, ink);
  clean.Block(60, 70, 0, 10, ink);
  clean.Block(3, 4, 100, 200, ink);
  // Ends beyond what a pixel number holds: the neighbour of a view far away.
  clean.Block(1e12, 2e12, 0, 10, ink);
  clean.Block(-2e12, -1e12, 0, 10, ink);
  for (int c = 0; c < 50; ++c) EXPECT_EQ(Inked(clean, c).first, -1) << c;
  EXPECT_EQ(clean.At(-1, 0), 0);
  EXPECT_EQ(clean.At(0, 40), 0);
}

TEST(ChartRaster, StampsBlocksAndTheArgbCopy) {
  ChartRaster r;
  r.Reset(20, 10);
  const uint16_t red = r.Ink({255, 0, 0}), green = r.Ink({0, 128, 0});
  EXPECT_EQ(r.Ink({255, 0, 0}), red);
  EXPECT_NE(red, green);
  // A plus sign cut by the left edge.
  app::MarkMask plus{3, {false, true, false, true, true, true, false, true, false}};
  r.Stamp(plus, 0.5, 4.5, green);
  EXPECT_EQ(r.At(0, 3), green);
  EXPECT_EQ(r.At(0, 4), green);
  EXPECT_EQ(r.At(1, 4), green);
  EXPECT_EQ(r.At(1, 3), 0);
  r.Block(5.2, 7.9, 2.5, 6.5, red);
  for (int c = 5; c <= 7; ++c) EXPECT_EQ(Inked(r, c), std::make_pair(2, 6)) << c;

  std::vector<uint32_t> argb(20 * 10, 0x12345678u);
  r.CopyArgb(argb.data(), 20);
  EXPECT_EQ(argb[4 * 20 + 0], 0xFF008000u);
  EXPECT_EQ(argb[2 * 20 + 6], 0xFFFF0000u);
  EXPECT_EQ(argb[0], 0u);  // no ink: transparent
  // Reset empties it and forgets the palette.
  r.Reset(20, 10);
  EXPECT_EQ(r.At(6, 3), 0);
  EXPECT_EQ(r.Ink({0, 128, 0}), 1);
}
