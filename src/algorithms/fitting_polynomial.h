// Least-squares polynomial fit through (x, y) pairs by a three-term
// recurrence of orthogonal polynomials, which stays stable at higher degrees
// without solving normal equations. The result lives in one array of 700
// doubles: the coefficients, three residual figures and an evaluated curve.
#pragma once

#include "platform/chart_series.h"

class SPolynomialFitting {
 public:
  static constexpr int kValues = 700;
  static constexpr int kMaxCoefficients = 20;  // entries 0..19
  static constexpr int kSquaredResiduals = 100;
  static constexpr int kAbsResiduals = 101;
  static constexpr int kMaxAbsResidual = 102;
  static constexpr int kCurve = 200;  // entries 200..699
  static constexpr int kMaxCurvePoints = kValues - kCurve;

  SPolynomialFitting();

  // Fits m coefficients (degree m - 1) in powers of (x - mean of x). m is
  // limited to 20, to n and to the number of distinct x values (more would
  // leave the fit undetermined). False, with every coefficient and residual
  // figure 0, when there is no point.
  bool Fit(const double* x, const double* y, int n, int m);
  // Curve entry i := a0 + a1 i + a2 i^2 for i = 0 .. n-1, at most 500
  // entries; nothing for n < 1. Returns 0.
  int Evaluate(int n);
  // Evaluate(n), then the points (i, curve[i]) in blue.
  bool ShowInSeries(int n, platform::ChartSeries& series);

  double Coefficient(int k) const { return k >= 0 && k < kMaxCoefficients ? m_Values[k] : 0.0; }
  double SquaredResiduals() const { return m_Values[kSquaredResiduals]; }
  double AbsResiduals() const { return m_Values[kAbsResiduals]; }
  double MaxAbsResidual() const { return m_Values[kMaxAbsResidual]; }
  double CurvePoint(int i) const { return i >= 0 && i < kMaxCurvePoints ? m_Values[kCurve + i] : 0.0; }

  double m_Values[kValues];
};
