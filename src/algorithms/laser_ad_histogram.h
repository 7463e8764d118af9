// Amplitude histograms of a raw laser recording under nine weightings. All
// kinds are computed from the recording's level counts (samples per level),
// so none costs more than a few passes over the 1024 levels.
#pragma once

#include <cstdint>

inline constexpr int kLaserLevels = 1024;

// Fills out[1024] for `kind` 0..8 (any other kind leaves it all 0) relative
// to `base`; `levels` holds the number of samples of each level. A base
// outside 0..1023 touches only the entries that exist.
void FillAmplitudeHistogram(const uint32_t* levels, int kind, int32_t base, float* out);
