/*
 * Converts between calendar parts and date-time values counted in days since 1899-12-30, with the
 * time of day as the fraction, and formats and parses them with letter patterns. Encoding and
 * decoding pass through a day count whose day 0 is the Unix epoch, shifted by kUnixEpochDays.
 * Formatting and parsing walk the pattern in runs of one letter, each resolved by TokenAt against
 * the token before it.
 */
#include "platform/date_time.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

namespace platform {
namespace {

// Days between 1899-12-30 and 1970-01-01.
constexpr int64_t kUnixEpochDays = 25569;

// Counts days from the Unix epoch in 400-year eras of 146097 days, with each year starting in
// March so the leap day falls last; the era division rounds negative years down.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: era, year of era and day of a March-based year, then back to a
// January-based month and year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; ParseDateTime tests the month before calling, so the table is never indexed
  // outside it.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::string Pad(int v, int width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(s.size()) < width) s = std::string(static_cast<size_t>(width) - s.size(), '0') + s;
  return s;
}

// Length of the run of character c (case-insensitive) starting at i.
size_t RunLength(const std::string& p, size_t i) {
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
  size_t n = 0;
  while (i + n < p.size() && std::tolower(static_cast<unsigned char>(p[i + n])) == c) ++n;
  return n;
}

bool IsToken(char c) {
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's' || c == 'z';
}

// The token at i; as in the class library, "m" right after an hour token
// means minutes ("H:mm:ss").
char TokenAt(const std::string& p, size_t i, char previousToken) {
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
  if (c == 'm' && previousToken == 'h') return 'n';
  return c;
}

}  // namespace

double EncodeDateTime(const DateTimeParts& p) {
  // Example: the Unix epoch at 12:00 gives 0 + 25569 days plus 43200000 / 86400000, that is
  // 25569.5.
  int64_t days = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) + kUnixEpochDays;
  double frac = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.msec) / 86400000.0;
  return static_cast<double>(days) + frac;
}

DateTimeParts DecodeDateTime(double dt) {
  DateTimeParts p;
  if (!std::isfinite(dt)) return p;
  // floor keeps the fraction non-negative, so -0.25 decodes as 18:00 on the day before day 0.
  double dayF = std::floor(dt);
  int64_t ms = std::llround((dt - dayF) * 86400000.0);
  int64_t days = static_cast<int64_t>(dayF);
  // Rounding to milliseconds can reach a whole day, as with a fraction just under 1; that carries
  // into the next day at 00:00:00.000.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++days;
  }
  CivilFromDays(days - kUnixEpochDays, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  return p;
}

double SystemNow() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // The calendar parts are local time; the milliseconds come from the clock reading separately.
  localtime_r(&t, &tm);
  DateTimeParts p;
  p.year = tm.tm_year + 1900;
  p.month = tm.tm_mon + 1;
  p.day = tm.tm_mday;
  p.hour = tm.tm_hour;
  p.minute = tm.tm_min;
  p.second = tm.tm_sec;
  p.msec = static_cast<int>(ms % 1000);
  return EncodeDateTime(p);
}

int64_t DateTimeToSeconds(double dt) {
  if (!std::isfinite(dt)) return 0;
  // Far beyond any real date: clamp rather than overflow the conversion.
  const double s = dt * 86400.0;
  if (s >= 9.0e18) return INT64_C(9000000000000000000);
  if (s <= -9.0e18) return -INT64_C(9000000000000000000);
  return static_cast<int64_t>(s);
}

std::string FormatDateTime(const std::string& pattern, double dt) {
  DateTimeParts p = DecodeDateTime(dt);
  std::string out;
  char last = 0;
  for (size_t i = 0; i < pattern.size();) {
    if (!IsToken(pattern[i])) {
      out += pattern[i++];
      continue;
    }
    size_t n = RunLength(pattern, i);
    char c = TokenAt(pattern, i, last);
    // last is kept across literal characters, so in "hh:mm" the second run still follows the hour
    // token and means minutes.
    last = c;
    switch (c) {
      case 'y': out += n >= 4 ? Pad(p.year, 4) : Pad(p.year % 100, 2); break;
      case 'm': out += Pad(p.month, n >= 2 ? 2 : 1); break;
      case 'd': out += Pad(p.day, n >= 2 ? 2 : 1); break;
      case 'h': out += Pad(p.hour, n >= 2 ? 2 : 1); break;
      case 'n': out += Pad(p.minute, n >= 2 ? 2 : 1); break;
      case 's': out += Pad(p.second, n >= 2 ? 2 : 1); break;
      case 'z': out += Pad(p.msec, n >= 3 ? 3 : 1); break;
    }
    i += n;
  }
  return out;
}

bool ParseDateTime(const std::string& text, const std::string& pattern, double& out) {
  DateTimeParts p;
  // The time fields start at 0 so a pattern without them gives midnight; the date fields keep the
  // defaults of DateTimeParts.
  p.hour = p.minute = p.second = p.msec = 0;
  size_t t = 0;
  char last = 0;
  for (size_t i = 0; i < pattern.size();) {
    if (!IsToken(pattern[i])) {
      if (t >= text.size() || text[t] != pattern[i]) return false;
      ++t;
      ++i;
      continue;
    }
    size_t n = RunLength(pattern, i);
    char c = TokenAt(pattern, i, last);
    last = c;
    size_t maxDigits = c == 'y' ? (n >= 4 ? 4 : 2) : c == 'z' ? 3 : 2;
    // A short year needs exactly two digits and a long one four, while every other field takes
    // from one digit up to its maximum.
    size_t minDigits = c == 'y' ? maxDigits : 1;
    size_t k = 0;
    int v = 0;
    // Digits are read greedily up to the maximum, so "hhnn" on "0730" reads 07 and 30, but "hn" on
    // "730" reads 73 as the hour and fails the range check.
    while (k < maxDigits && t + k < text.size() && text[t + k] >= '0' && text[t + k] <= '9') {
      v = v * 10 + (text[t + k] - '0');
      ++k;
    }
    if (k < minDigits) return false;
    t += k;
    switch (c) {
      // Short years are placed in 2000..2099.
      case 'y': p.year = n >= 4 ? v : 2000 + v; break;
      case 'm': p.month = v; break;
      case 'd': p.day = v; break;
      case 'h': p.hour = v; break;
      case 'n': p.minute = v; break;
      case 's': p.second = v; break;
      case 'z': p.msec = v; break;
    }
    i += n;
  }
  if (t != text.size()) return false;
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.year, p.month)) return false;
  if (p.hour > 23 || p.minute > 59 || p.second > 59) return false;
  out = EncodeDateTime(p);
  return true;
}

}  // namespace platform
