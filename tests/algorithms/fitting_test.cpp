/*
 * Checks SPolynomialFitting's least-squares fits against worked cases, with their residual sums.
 * Also checks how a failed fit, or a larger or smaller one, treats the earlier state, and the
 * curve the fit evaluates and draws. Ends with SDataFitting's drawing of its arrays. Coefficients
 * are in powers of x minus the mean of x, so the expected values are worked in u = x - mean x.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "algorithms/fitting_data.h"
#include "algorithms/fitting_polynomial.h"

namespace {

using Fit = SPolynomialFitting;

struct FitCase {
  const char* name;
  std::vector<double> x, y;
  int m;
  std::vector<double> a;  // expected coefficients in powers of (x - mean x)
  double sq, abs, max;
};

TEST(PolynomialFittingTest, WorkedFits) {
  // For "quadratic", mean x is 2, and 3x^2 + 2x + 1 becomes 17 + 14u + 3u^2. For "line through
  // noise", mean x 1.5 and mean y 2 give a slope of 6 / 5 = 1.2; the residuals -0.2, 0.6, -0.6 and
  // 0.2 give 0.8, 1.6 and 0.6. For "two distinct x", the group means 2 and 6 give 4 + 2u, with
  // every residual 1. An m of 0 fits only the mean 5.
  const FitCase cases[] = {
      {"line", {1, 2, 3}, {3, 5, 7}, 2, {5, 2}, 0, 0, 0},
      {"constant", {1, 2, 3}, {3, 5, 7}, 1, {5}, 8, 4, 2},
      {"quadratic", {0, 1, 2, 3, 4}, {1, 6, 17, 34, 57}, 3, {17, 14, 3}, 0, 0, 0},
      {"cubic", {-2, -1, 0, 1, 2}, {-8, -1, 0, 1, 8}, 4, {0, 0, 0, 1}, 0, 0, 0},
      {"m above n", {1, 2, 3}, {3, 5, 7}, 7, {5, 2, 0}, 0, 0, 0},
      {"m above 20", {1, 2, 3}, {3, 5, 7}, 500, {5, 2, 0}, 0, 0, 0},
      {"line through noise", {0, 1, 2, 3}, {0, 2, 2, 4}, 2, {2, 1.2}, 0.8, 1.6, 0.6},
      {"all x equal", {2, 2, 2}, {1, 3, 5}, 3, {3, 0, 0}, 8, 4, 2},
      {"two distinct x", {1, 1, 3, 3}, {1, 3, 5, 7}, 3, {4, 2, 0}, 4, 4, 1},
      {"zero or negative m", {1, 2, 3}, {3, 5, 7}, 0, {5, 0}, 8, 4, 2},
  };
  for (const auto& c : cases) {
    Fit f;
    ASSERT_TRUE(f.Fit(c.x.data(), c.y.data(), static_cast<int>(c.x.size()), c.m)) << c.name;
    for (size_t k = 0; k < c.a.size(); ++k) EXPECT_NEAR(f.Coefficient(static_cast<int>(k)), c.a[k], 1e-9) << c.name << " a" << k;
    // Entries past those worked out must be exactly 0, not just near it.
    for (int k = static_cast<int>(c.a.size()); k < Fit::kMaxCoefficients; ++k) EXPECT_EQ(f.Coefficient(k), 0.0) << c.name << " a" << k;
    EXPECT_NEAR(f.SquaredResiduals(), c.sq, 1e-9) << c.name;
    EXPECT_NEAR(f.AbsResiduals(), c.abs, 1e-9) << c.name;
    EXPECT_NEAR(f.MaxAbsResidual(), c.max, 1e-9) << c.name;
  }
}

TEST(PolynomialFittingTest, NoPointsGivesNoFit) {
  Fit f;
  const double x[] = {1, 2}, y[] = {1, 2};
  ASSERT_TRUE(f.Fit(x, y, 2, 2));
  // A failed fit clears the coefficients and residuals left by the earlier one.
  EXPECT_FALSE(f.Fit(x, y, 0, 3));
  for (int k = 0; k < Fit::kMaxCoefficients; ++k) EXPECT_EQ(f.Coefficient(k), 0.0);
  EXPECT_EQ(f.SquaredResiduals(), 0.0);
  EXPECT_FALSE(f.Fit(x, y, -4, 3));
}

TEST(PolynomialFittingTest, LargeMLeavesTheOtherEntriesAlone) {
  Fit f;
  const double x[] = {1, 2, 3}, y[] = {3, 5, 7};
  ASSERT_TRUE(f.Fit(x, y, 3, 2));
  // The curve holds what Evaluate last wrote, and a refit with a huge m must not touch it.
  f.Evaluate(500);
  const double before = f.CurvePoint(499);
  ASSERT_TRUE(f.Fit(x, y, 3, 699));
  EXPECT_EQ(f.CurvePoint(499), before);
  EXPECT_NEAR(f.SquaredResiduals(), 0.0, 1e-20);
}

TEST(PolynomialFittingTest, LowerFitForgetsHigherCoefficients) {
  Fit f;
  const double x[] = {0, 1, 2, 3, 4}, q[] = {1, 6, 17, 34, 57}, l[] = {1, 3, 5, 7, 9};
  ASSERT_TRUE(f.Fit(x, q, 5, 3));
  ASSERT_NE(f.Coefficient(2), 0.0);
  // A refit with fewer coefficients must zero the a2 left from the quadratic.
  ASSERT_TRUE(f.Fit(x, l, 5, 2));
  EXPECT_EQ(f.Coefficient(2), 0.0);
  f.Evaluate(3);
  EXPECT_NEAR(f.CurvePoint(2), 5 + 2 * 2, 1e-9);  // a0 + a1 i at i = 2
}

// Least squares: a polynomial of degree d is reproduced with d + 1
// coefficients, and more coefficients never fit worse.
TEST(PolynomialFittingTest, PropertiesOverRandomData) {
  // A fixed seed keeps the cases the same on every run: degrees 0 to 4 over 8 to 20 points. Even 7
  // coefficients therefore stay below the point count.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coef(-3, 3), xs(-5, 5), noise(-1, 1);
  for (int trial = 0; trial < 40; ++trial) {
    const int degree = trial % 5;
    const int n = 8 + trial % 13;
    std::vector<double> c(degree + 1);
    for (double& v : c) v = coef(rng);
    std::vector<double> x(n), exact(n), noisy(n);
    for (int i = 0; i < n; ++i) {
      x[i] = xs(rng);
      double y = 0;
      for (int k = degree; k >= 0; --k) y = y * x[i] + c[k];
      exact[i] = y;
      noisy[i] = y + noise(rng);
    }
    Fit f;
    ASSERT_TRUE(f.Fit(x.data(), exact.data(), n, degree + 1));
    EXPECT_LT(f.MaxAbsResidual(), 1e-6) << trial;
    double previous = INFINITY;
    for (int m = 1; m <= 7; ++m) {
      ASSERT_TRUE(f.Fit(x.data(), noisy.data(), n, m));
      EXPECT_LE(f.SquaredResiduals(), previous + 1e-9) << trial << " m " << m;
      EXPECT_TRUE(std::isfinite(f.SquaredResiduals()));
      // The largest residual is one term of the sum of absolute residuals.
      EXPECT_LE(f.MaxAbsResidual(), f.AbsResiduals() + 1e-12);
      previous = f.SquaredResiduals();
    }
  }
}

TEST(PolynomialFittingTest, EvaluateAndShow) {
  Fit f;
  const double x[] = {0, 1, 2, 3, 4}, y[] = {1, 6, 17, 34, 57};
  ASSERT_TRUE(f.Fit(x, y, 5, 3));  // 17 + 14 i + 3 i^2
  // Evaluate with a count of 0 or less writes nothing, so entry 0 stays 0. Evaluate(4) then fills
  // entries 0 to 3 with 17 + 14i + 3i^2.
  f.Evaluate(0);
  f.Evaluate(-1);
  EXPECT_EQ(f.CurvePoint(0), 0.0);
  EXPECT_EQ(f.Evaluate(4), 0);
  const double curve[] = {17, 34, 57, 86};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(f.CurvePoint(i), curve[i], 1e-9);
  EXPECT_EQ(f.CurvePoint(4), 0.0);

  platform::ChartSeries s;
  s.AddY(5);
  // The point added before is dropped. The series holds just the three curve points, blue, at x =
  // i and with no labels.
  EXPECT_TRUE(f.ShowInSeries(3, s));
  ASSERT_EQ(s.count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.x(i), static_cast<double>(i));
    EXPECT_FLOAT_EQ(s.y(i), curve[i]);
    EXPECT_EQ(s.pointColour(i), (platform::Rgb{0, 0, 255}));
    EXPECT_EQ(s.label(i), "");
  }
  // Beyond the 500 curve entries nothing is written or drawn.
  EXPECT_TRUE(f.ShowInSeries(100000, s));
  EXPECT_EQ(s.count(), 500u);
  EXPECT_NEAR(f.CurvePoint(499), 17 + 14 * 499.0 + 3 * 499.0 * 499.0, 1e-6);
}

TEST(DataFittingTest, ShowsArraysScaled) {
  SDataFitting d;
  EXPECT_FLOAT_EQ(d.m_Factor, 0.6f);
  EXPECT_EQ(d.m_Count, 0);
  for (auto& a : d.m_Arrays) a = {10, 20, 30};
  d.m_Count = 3;
  const platform::Rgb green{0, 128, 0};
  // Arrays 0 and 1 are drawn as stored, and arrays 2 and 3 at a tenth. An index outside 0 to 3
  // draws nothing. Every call drops the point the series held.
  const struct { int which; std::vector<double> ys; } cases[] = {
      {0, {10, 20, 30}}, {1, {10, 20, 30}}, {2, {1, 2, 3}}, {3, {1, 2, 3}}, {4, {}}, {-1, {}}};
  for (const auto& c : cases) {
    platform::ChartSeries s;
    s.AddY(99);
    EXPECT_TRUE(d.ShowInSeries(s, c.which, green));
    ASSERT_EQ(s.count(), c.ys.size()) << c.which;
    for (size_t i = 0; i < c.ys.size(); ++i) {
      EXPECT_NEAR(s.y(i), c.ys[i], 1e-5);
      EXPECT_EQ(s.pointColour(i), green);
    }
  }
  d.m_Count = 10;  // more than the arrays hold: only what is there is drawn
  platform::ChartSeries s;
  d.ShowInSeries(s, 0, green);
  EXPECT_EQ(s.count(), 3u);
  d.FreeArrays();
  EXPECT_EQ(d.m_Count, 0);
  d.ShowInSeries(s, 0, green);
  EXPECT_EQ(s.count(), 0u);
}

}  // namespace
