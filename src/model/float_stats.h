// Small numeric routines over float arrays, summed in single precision.
#pragma once

// Mean of the first n * m values; 0 when there are none.
float DataMean(const float* values, int n, int m);
// Centred moving average in place over i - half .. i + half (fewer at the
// edges), taken from an unchanged copy. A negative half zeroes every value.
bool SmoothData(float* values, int n, int half);
// Pearson's correlation of a and b; 0 for empty or constant input.
float CorrelationCoefficient(const float* a, const float* b, int n);
