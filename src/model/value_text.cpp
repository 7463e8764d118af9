/*
 * Formats numbers as display texts through the platform number formats; several of these functions
 * ignore their width arguments.
 */
#include "model/value_text.h"

#include "platform/number_text.h"

std::string IntToText(int v) { return platform::IntToStr(v); }

std::string IntToText2(int v) {
  std::string s = platform::IntToStr(v);
  // Only 0 to 9 gets a leading zero: -5 stays "-5".
  return (v >= 0 && v <= 9) ? "0" + s : s;
}

std::string FloatToText1(float v, int /*width*/, int /*decimals*/) {
  if (!(v >= 0.01f)) return "0";  // NaN shows as 0 too
  return platform::FormatFixed(v, 1, 2);
}

std::string RatioToText(int value, int /*width*/, int divisor) {
  // The value is converted to double first, so 7 over 2 gives "  3.5".
  double r = divisor == 0 ? 0.0 : double(value) / divisor;
  return platform::FormatFixed(r, 1, 5);
}

std::string FloatToText(float value, int precision, int digits) {
  return platform::FloatToStrFixed(value, precision, digits);
}
