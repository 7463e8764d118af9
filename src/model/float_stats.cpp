/*
 * Plain loops over float arrays: a mean, a centred moving average, and Pearson's correlation built
 * on the mean.
 */
#include "model/float_stats.h"

#include <cmath>
#include <vector>

float DataMean(const float* values, int n, int m) {
  // The product is taken in 64 bits so a large n * m does not overflow int.
  long long total = (long long)n * m;
  if (!values || n <= 0 || m <= 0) return 0.0f;
  float sum = 0.0f;
  for (long long i = 0; i < total; ++i) sum += values[i];
  return sum / float(total);
}

bool SmoothData(float* values, int n, int half) {
  if (!values || n <= 0) return true;
  if (half < 0) {
    for (int i = 0; i < n; ++i) values[i] = 0.0f;
    return true;
  }
  // Averages read the copy, so each uses unsmoothed neighbours.
  std::vector<float> copy(values, values + n);
  for (int i = 0; i < n; ++i) {
    // With n = 5 and half 1, i = 0 averages values 0 and 1 only.
    long long lo = (long long)i - half, hi = (long long)i + half;
    if (lo < 0) lo = 0;
    if (hi > n - 1) hi = n - 1;
    float sum = 0.0f;
    for (long long j = lo; j <= hi; ++j) sum += copy[size_t(j)];
    values[i] = sum / float(hi - lo + 1);
  }
  return true;
}

float CorrelationCoefficient(const float* a, const float* b, int n) {
  if (!a || !b || n <= 0) return 0.0f;
  float ma = DataMean(a, n, 1), mb = DataMean(b, n, 1);
  float sxy = 0.0f, sxx = 0.0f, syy = 0.0f;
  for (int i = 0; i < n; ++i) {
    float da = a[i] - ma, db = b[i] - mb;
    sxy += da * db;
    sxx += da * da;
    syy += db * db;
  }
  // A constant series gives 0 / 0, a NaN that the test below turns into 0.
  float r = sxy / (std::sqrt(syy) * std::sqrt(sxx));
  // A constant series has no correlation to speak of.
  return std::isfinite(r) ? r : 0.0f;
}
