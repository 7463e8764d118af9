/*
 * Fits a polynomial by building polynomials orthogonal over the centred x values, one degree at a
 * time, and adding each one's least-squares share to the coefficients. It then measures the
 * residuals of that fit. Evaluate writes a curve from the first three coefficients.
 */
#include "algorithms/fitting_polynomial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Number of different values among x[0..n-1].
int DistinctCount(const double* x, int n) {
  std::vector<double> v(x, x + n);
  std::sort(v.begin(), v.end());
  return static_cast<int>(std::unique(v.begin(), v.end()) - v.begin());
}

// Polynomial with coefficients c[0..deg] at u, by Horner.
double Horner(const double* c, int deg, double u) {
  double r = c[deg];
  for (int k = deg - 1; k >= 0; --k) r = r * u + c[k];
  return r;
}

}  // namespace

SPolynomialFitting::SPolynomialFitting() {
  std::fill(std::begin(m_Values), std::end(m_Values), 0.0);
}

bool SPolynomialFitting::Fit(const double* x, const double* y, int n, int m) {
  // Clear every coefficient slot so that nothing of an earlier, higher fit
  // survives into the curve.
  double* a = m_Values;
  std::fill(a, a + kMaxCoefficients, 0.0);
  m_Values[kSquaredResiduals] = 0;
  m_Values[kAbsResiduals] = 0;
  m_Values[kMaxAbsResidual] = 0;
  if (n < 1 || x == nullptr || y == nullptr) return false;
  // Example: n = 5 with x = {1, 1, 2, 2, 3} and m = 10 gives three distinct values, so m = 3.
  m = std::min({m, n, kMaxCoefficients, DistinctCount(x, n)});
  m = std::max(m, 1);

  double z = 0;
  for (int i = 0; i < n; ++i) z += x[i];
  z /= n;
  std::vector<double> u(n);
  // Because of this centring, the coefficients and residuals below are in powers of u = x - mean.
  for (int i = 0; i < n; ++i) u[i] = x[i] - z;

  // Coefficients in powers of u of the last three orthogonal polynomials. P0 = 1 starts in b.
  double b[kMaxCoefficients] = {1.0};  // P(j-2)
  double t[kMaxCoefficients] = {};     // P(j-1)
  double s[kMaxCoefficients] = {};     // P(j)
  // d1 is the squared norm of the previous polynomial, n for P0 = 1. p and q are the recurrence's
  // shift and ratio. c is the share of the polynomial just added, first the mean of y.
  double d1 = n, p = 0, c = 0;
  for (int i = 0; i < n; ++i) {
    p += u[i];
    c += y[i];
  }
  p /= n;
  c /= n;
  a[0] = c;

  double q = 0;
  if (m > 1) {
    // P1 = u - p, with p the mean of u.
    t[0] = -p;
    t[1] = 1;
    double d2 = 0, sy = 0, g = 0;
    for (int i = 0; i < n; ++i) {
      const double qi = u[i] - p;
      d2 += qi * qi;
      sy += y[i] * qi;
      g += u[i] * qi * qi;
    }
    // Without spread the fit stays at the mean of y.
    if (!(d2 > 0)) m = 1;  // no spread left to fit
    else {
      c = sy / d2;
      p = g / d2;
      // c = <y,P>/<P,P>. The next shift is p = <uP,P>/<P,P>. q = <P,P>/<Pprev,Pprev> scales the
      // term two degrees back.
      q = d2 / d1;
      d1 = d2;
      a[1] = c * t[1];
      a[0] += c * t[0];
    }
  }

  for (int j = 2; j < m; ++j) {
    s[j] = t[j - 1];
    // Expands P(j) = (u - p) P(j-1) - q P(j-2), coefficient by coefficient.
    s[j - 1] = -p * t[j - 1] + t[j - 2];
    for (int k = j - 2; k >= 1; --k) s[k] = -p * t[k] + t[k - 1] - q * b[k];
    s[0] = -p * t[0] - q * b[0];
    double d2 = 0, sy = 0, g = 0;
    for (int i = 0; i < n; ++i) {
      const double pv = Horner(s, j, u[i]);
      d2 += pv * pv;
      sy += y[i] * pv;
      g += u[i] * pv * pv;
    }
    // The coefficients built so far stand. The higher ones are still 0 from the fill, so
    // evaluating with m - 1 terms stays correct.
    if (!(d2 > 0) || !std::isfinite(d2)) break;  // points exhausted: stop here
    c = sy / d2;
    p = g / d2;
    q = d2 / d1;
    d1 = d2;
    a[j] = c * s[j];
    // Adds c times P(j) to the coefficients in powers of u.
    for (int k = j - 1; k >= 0; --k) a[k] += c * s[k];
    // Shifts the window: b takes P(j-1), and t takes P(j).
    std::copy(t, t + kMaxCoefficients, b);
    std::copy(s, s + kMaxCoefficients, t);
  }

  double sq = 0, sa = 0, mx = 0;
  for (int i = 0; i < n; ++i) {
    const double r = Horner(a, m - 1, u[i]) - y[i];
    sq += r * r;
    sa += std::fabs(r);
    mx = std::max(mx, std::fabs(r));
  }
  m_Values[kSquaredResiduals] = sq;
  m_Values[kAbsResiduals] = sa;
  m_Values[kMaxAbsResidual] = mx;
  return true;
}

int SPolynomialFitting::Evaluate(int n) {
  // For n < 1 the loop does nothing. Example: a0 = 1, a1 = 2, a2 = 0.5 gives entry 2 = 1 + 4 + 2 =
  // 7.
  n = std::min(n, kMaxCurvePoints);
  for (int i = 0; i < n; ++i) {
    const double di = i;
    m_Values[kCurve + i] = m_Values[0] + m_Values[1] * di + m_Values[2] * di * di;
  }
  return 0;
}

bool SPolynomialFitting::ShowInSeries(int n, platform::ChartSeries& series) {
  Evaluate(n);
  series.Clear();
  // The clamp is repeated because the clamp inside Evaluate does not carry back to this n.
  n = std::min(n, kMaxCurvePoints);
  static constexpr platform::Rgb kBlue{0, 0, 255};
  for (int i = 0; i < n; ++i) series.AddXY(i, m_Values[kCurve + i], "", kBlue);
  return true;
}
