// Number <-> text in the class library's formats, independent of the C
// locale (the toolkit changes it at start-up). Output always uses '.', and
// parsing accepts '.' only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// The conversion error of the class library: its message is the text shown
// to the operator, e.g. "'12abc' is not a valid integer value".
struct ConvertError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Decimal text of an integer.
std::string IntToStr(long long v);

// General format with up to `precision` significant digits (15 by default):
// no trailing zeros, scientific notation ("1.5E20", "1E-5") when the decimal
// exponent is above `precision` or below -3.
std::string FloatToStr(double v, int precision = 15);

// Fixed format: the value rounded to `precision` significant digits and
// shown with `digits` decimals; scientific when the integer part needs more
// than `precision` digits.
std::string FloatToStrFixed(double v, int precision, int digits);

// printf "%*.*f" without the locale: width pads with blanks on the left.
std::string FormatFixed(double v, int decimals, int width = 0);

// Strict conversions: surrounding blanks are allowed, nothing else. Integers
// accept an optional sign and decimal digits (or "$"/"0x" hex); floats accept
// an optional sign, digits with '.', and an exponent. "nan", "inf", empty and
// trailing junk are refused.
bool TryStrToInt(const std::string& text, int& out);
bool TryStrToInt64(const std::string& text, long long& out);
bool TryStrToFloat(const std::string& text, double& out);

// The same, throwing ConvertError with the class library's message.
int StrToInt(const std::string& text);
double StrToFloat(const std::string& text);

// The integer or the default when the text is not one.
int StrToIntDef(const std::string& text, int def);

// The message texts themselves.
std::string InvalidIntegerMessage(const std::string& text);
std::string InvalidFloatMessage(const std::string& text);

}  // namespace platform
