#include "algorithms/laser_ad_histogram.h"

#include <algorithm>
#include <cmath>

namespace {

// Kind 4: entry i = sum over levels j > base of (min(i, j) - base) * c[j],
// for i from base up; split at i into the levels up to i and those above.
void FillClippedMass(const uint32_t* levels, int64_t b, double* h) {
  if (b >= kLaserLevels) return;
  const int64_t first = std::max<int64_t>(b + 1, 0);  // lowest level that counts
  double above = 0;                                    // samples above level i
  for (int64_t j = first; j < kLaserLevels; ++j) above += levels[j];
  double below = 0;  // sum of (j - b) * c[j] for counted levels j <= i
  for (int64_t i = std::max<int64_t>(b, 0); i < kLaserLevels; ++i) {
    if (i >= first) {
      below += static_cast<double>(i - b) * levels[i];
      above -= levels[i];
    }
    h[i] += below + static_cast<double>(i - b) * above;
  }
}

}  // namespace

void FillAmplitudeHistogram(const uint32_t* levels, int kind, int32_t base, float* out) {
  double h[kLaserLevels] = {};
  const int64_t b = base;
  switch (kind) {
    case 0:
      for (int64_t s = std::max<int64_t>(b + 1, 0); s < kLaserLevels; ++s) h[s] = 100.0 * levels[s];
      break;
    case 1:
    case 2:
      for (int64_t s = std::max<int64_t>(b + 1, 0); s < kLaserLevels; ++s)
        h[s] = static_cast<double>(s - b) * levels[s];
      if (kind == 2)
        for (int i = 1; i < kLaserLevels; ++i) h[i] += h[i - 1];
      break;
    case 3: {
      // Every sample above the base adds (v - b) to each entry v = b+1 .. s:
      // entry v collects (v - b) once per sample at level v or above.
      double atOrAbove = 0;
      for (int64_t v = kLaserLevels - 1; v >= std::max<int64_t>(b + 1, 0); --v) {
        atOrAbove += levels[v];
        h[v] = static_cast<double>(v - b) * atOrAbove;
      }
      break;
    }
    case 4:
    case 5:
      FillClippedMass(levels, b, h);
      if (kind == 5)
        for (int64_t i = std::max<int64_t>(b + 1, 0); i < kLaserLevels; ++i)
          h[i] /= static_cast<double>(i - b) * 10 + 10;
      break;
    case 6:
      for (int64_t s = std::max<int64_t>(b + 1, 0); s < kLaserLevels; ++s) {
        const double r = std::sqrt(static_cast<double>(s - b));
        h[s] = levels[s] * (r * r * r * 0.1);
      }
      break;
    case 7:
      for (int64_t s = 0; s < kLaserLevels; ++s) {
        const double d = static_cast<double>(s - b);
        h[s] = levels[s] * (d * d * d * 0.00001);
      }
      break;
    case 8:
      for (int64_t s = 0; s < kLaserLevels; ++s) {
        const double d = static_cast<double>(s - b);
        h[s] = levels[s] * (d * d * 0.01);
      }
      break;
    default:
      break;
  }
  for (int i = 0; i < kLaserLevels; ++i) out[i] = static_cast<float>(h[i]);
}
