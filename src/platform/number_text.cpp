/*
 * Formats numbers as text and parses them back without the C locale, using std::to_chars and
 * std::from_chars. FloatToStr and FloatToStrFixed both round through Decompose, which yields the
 * significant digits and decimal exponent, then choose between Scientific and a plain or fixed
 * layout. The Try parsers trim blanks and tabs and refuse anything left over. The throwing and
 * defaulting wrappers are built on them.
 */
#include "platform/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Mantissa digits (without dot) and decimal exponent of v rounded to `digits`
// significant digits: v ~ d.ddd x 10^exp.
void Decompose(double v, int digits, std::string& mant, int& exp) {
  char buf[64];
  // Scientific format with digits-1 decimals gives exactly `digits` significant digits. For 1234.5
  // with digits 3 it writes "1.23e+03", so mant becomes "123" and exp 3.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, digits - 1);
  std::string s(buf, r.ptr);
  size_t e = s.find('e');
  exp = std::atoi(s.c_str() + e + 1);
  mant.clear();
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') mant += s[i];
}

std::string Scientific(bool neg, std::string mant, int exp) {
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  std::string out = neg ? "-" : "";
  out += mant[0];
  if (mant.size() > 1) out += "." + mant.substr(1);
  out += "E" + std::to_string(exp);
  return out;
}

}  // namespace

std::string IntToStr(long long v) { return std::to_string(v); }

std::string FloatToStr(double v, int precision) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  std::string mant;
  int exp;
  Decompose(v, precision, mant, exp);
  bool neg = v < 0;
  // With precision 15, 1.5e20 has exp 20 > 15 and gives "1.5E20". 0.0001 has exp -4 < -3 and gives
  // "1E-4".
  if (exp > precision || exp < -3) return Scientific(neg, mant, exp);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  std::string out = neg ? "-" : "";
  if (exp < 0) {
    // For 0.015, exp is -2 and mant "15", giving "0." plus one zero plus "15" = "0.015".
    out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + mant;
  } else {
    // exp 2 means three integer digits: mant "1" pads to "100", while mant "12345" splits into
    // "123.45".
    size_t intLen = static_cast<size_t>(exp) + 1;
    if (mant.size() <= intLen) {
      out += mant + std::string(intLen - mant.size(), '0');
    } else {
      out += mant.substr(0, intLen) + "." + mant.substr(intLen);
    }
  }
  return out;
}

std::string FloatToStrFixed(double v, int precision, int digits) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  if (digits < 0) digits = 0;
  if (digits > 18) digits = 18;
  // Zero skips Decompose and is formatted directly, e.g. digits 2 gives "0.00".
  if (v == 0) return FormatFixed(0.0, digits);
  std::string mant;
  int exp;
  Decompose(v, precision, mant, exp);
  // The integer part needs more digits than precision allows, e.g. 123456 with precision 5 has exp
  // 5.
  if (exp >= precision) return Scientific(v < 0, mant, exp);
  // Round to `precision` significant digits first, then show `digits` decimals.
  double rounded = std::strtod((std::string(v < 0 ? "-" : "") + mant.substr(0, 1) + "." + mant.substr(1) +
                                "e" + std::to_string(exp))
                                   .c_str(),
                               nullptr);
  // The value is rebuilt from the kept digits, so FormatFixed only sets the decimals: 3.14159 with
  // precision 3 becomes 3.14, and digits 4 shows "3.1400".
  return FormatFixed(rounded, digits);
}

std::string FormatFixed(double v, int decimals, int width) {
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  std::string s;
  if (std::isnan(v)) {
    s = "nan";
  } else if (std::isinf(v)) {
    s = v > 0 ? "inf" : "-inf";
  } else {
    // 400 bytes holds the largest finite double in fixed form (309 integer digits) plus a sign, a
    // point and at most 30 decimals.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    s.assign(buf, r.ptr);
  }
  // Padding goes on the left only; a longer text is never cut.
  if (width > 0 && s.size() < static_cast<size_t>(width)) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

bool TryStrToInt64(const std::string& text, long long& out) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') {
    neg = s[i] == '-';
    ++i;
  }
  int base = 10;
  // Hex is marked by "$" or "0x"/"0X" after the sign, e.g. "-$FF" gives -255.
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it, such as "-" or "0x", is refused.
  if (i >= s.size()) return false;
  unsigned long long mag = 0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  // Parsing into an unsigned magnitude refuses a second sign. The r.ptr check refuses trailing
  // junk and inner blanks.
  auto r = std::from_chars(first, last, mag, base);
  if (r.ec != std::errc() || r.ptr != last) return false;
  if (neg) {
    // Only a negative value may reach LLONG_MAX + 1. That case is assigned LLONG_MIN directly,
    // because negating it as long long would overflow.
    if (mag > static_cast<unsigned long long>(LLONG_MAX) + 1ULL) return false;
    out = mag == static_cast<unsigned long long>(LLONG_MAX) + 1ULL ? LLONG_MIN : -static_cast<long long>(mag);
  } else {
    if (mag > static_cast<unsigned long long>(LLONG_MAX)) return false;
    out = static_cast<long long>(mag);
  }
  return true;
}

bool TryStrToInt(const std::string& text, int& out) {
  long long v;
  // Values outside int range fail rather than being truncated.
  if (!TryStrToInt64(text, v) || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

bool TryStrToFloat(const std::string& text, double& out) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  // This filter refuses "nan", "inf" and a ',' separator before from_chars sees them.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) return false;
  size_t i = 0;
  bool neg = false;
  // The sign is taken here because from_chars does not accept a leading '+'. A second sign
  // straight after it is refused.
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size() || s[i] == '+' || s[i] == '-') return false;
  double v = 0;
  const char* last = s.data() + s.size();
  auto r = std::from_chars(s.data() + i, last, v, std::chars_format::general);
  // Out-of-range text such as "1e400" fails here, as does anything after the number.
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
  out = neg ? -v : v;
  return true;
}

std::string InvalidIntegerMessage(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

std::string InvalidFloatMessage(const std::string& text) {
  return "'" + text + "' is not a valid floating point value";
}

int StrToInt(const std::string& text) {
  int v;
  // The message quotes the text as given, blanks included.
  if (!TryStrToInt(text, v)) throw ConvertError(InvalidIntegerMessage(text));
  return v;
}

double StrToFloat(const std::string& text) {
  double v;
  if (!TryStrToFloat(text, v)) throw ConvertError(InvalidFloatMessage(text));
  return v;
}

int StrToIntDef(const std::string& text, int def) {
  int v;
  return TryStrToInt(text, v) ? v : def;
}

}  // namespace platform
