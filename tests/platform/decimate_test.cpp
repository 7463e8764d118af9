#include "platform/decimate.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
std::vector<ChartPoint> Ramp(int n) {
  std::vector<ChartPoint> v;
  for (int i = 0; i < n; ++i) v.push_back({double(i), double(i % 7)});
  return v;
}
}  // namespace

TEST(Decimate, FewPointsPassUnchanged) {
  auto in = Ramp(30);
  auto out = DecimateMinMax(in, 0, 29, 100);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[5].y, in[5].y);
}

TEST(Decimate, KeepsEverySpikeAndStaysBounded) {
  auto in = Ramp(1000000);
  in[123457].y = 1e6;
  in[765433].y = -1e6;
  auto out = DecimateMinMax(in, 0, 999999, 800);
  EXPECT_LE(out.size(), 800u * 4 + 8);
  double mx = -1e9, mn = 1e9;
  for (size_t i = 0; i < out.size(); ++i) {
    mx = std::max(mx, out[i].y);
    mn = std::min(mn, out[i].y);
    if (i > 0) {
      EXPECT_LE(out[i - 1].x, out[i].x);
    }
  }
  EXPECT_EQ(mx, 1e6);
  EXPECT_EQ(mn, -1e6);
  EXPECT_EQ(out.front().x, 0);
  EXPECT_EQ(out.back().x, 999999);
}

TEST(Decimate, WindowKeepsOneNeighbourEachSide) {
  auto in = Ramp(100);
  auto out = DecimateMinMax(in, 10.5, 20.5, 100);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front().x, 10);
  EXPECT_EQ(out.back().x, 21);
  EXPECT_TRUE(DecimateMinMax({}, 0, 1, 10).empty());
  EXPECT_FALSE(DecimateMinMax(in, 5, 5, 0).empty());
}

TEST(Decimate, CacheMatchesAFreshRunWhileTheCurveGrows) {
  ChartSeries grown, fresh;
  DecimationCache cache;
  for (int i = 0; i < 5000; ++i) {
    double y = (i * 7919) % 1000;
    grown.AddY(y);
    const auto& cached = cache.Update(grown, 0, i, 100);
    DecimationCache once;
    const auto& expect = once.Update(grown, 0, i, 100);
    ASSERT_EQ(cached.size(), expect.size()) << i;
    for (size_t k = 0; k < cached.size(); ++k) {
      ASSERT_EQ(cached[k].x, expect[k].x);
      ASSERT_EQ(cached[k].y, expect[k].y);
    }
  }
  // Every spike of the whole curve is still shown.
  double mx = 0;
  for (const auto& p : cache.Update(grown, 0, 4999, 100)) mx = std::max(mx, p.y);
  EXPECT_EQ(mx, 999);
  // A cleared and refilled curve is not served from the old cache.
  grown.Clear();
  for (int i = 0; i < 1000; ++i) grown.AddY(-i);
  double mn = 0;
  for (const auto& p : cache.Update(grown, 0, 999, 100)) mn = std::min(mn, p.y);
  EXPECT_EQ(mn, -999);
  // Zoomed in: falls back to the range-based decimation.
  EXPECT_EQ(cache.Update(grown, 10.5, 20.5, 100).front().x, 10);
}
