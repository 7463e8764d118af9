// Number texts of the displays, built on the locale-free number formats.
#pragma once

#include <string>

std::string IntToText(int v);
// A leading "0" for 0..9: 8 -> "08", 10 -> "10".
std::string IntToText2(int v);
// "0" for values below 0.01 (negatives too), else one decimal in a field of
// two ("%2.1f"). Width and decimals are not used.
std::string FloatToText1(float v, int width = 0, int decimals = 0);
// value / divisor with one decimal in a field of five ("%5.1f"): 500, 10 ->
// " 50.0". A divisor of 0 shows 0.0. Width is not used.
std::string RatioToText(int value, int width, int divisor);
// Fixed format: `digits` decimals, rounded to `precision` significant
// digits, scientific when the integer part needs more.
std::string FloatToText(float value, int precision, int digits);
