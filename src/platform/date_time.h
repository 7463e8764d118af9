// Date-time values as the class library keeps them: days since 1899-12-30
// as a double, the fraction being the time of day (local time).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

double EncodeDateTime(const DateTimeParts& p);
DateTimeParts DecodeDateTime(double dt);

// The local wall-clock time now (what the default Now hook returns).
double SystemNow();

// Whole seconds of a date-time, in 64 bits so dates after 2036 do not wrap.
int64_t DateTimeToSeconds(double dt);

// Formats with the class library's tokens: yyyy yy m mm d dd h hh n nn s ss
// zzz; any other character is copied. "yymmdd_hhnnss" gives e.g. 150720_134501.
std::string FormatDateTime(const std::string& pattern, double dt);

// Parses text by the same tokens (single-letter tokens take 1-2 digits, yyyy
// takes 4). False when the text does not match or the date is invalid.
bool ParseDateTime(const std::string& text, const std::string& pattern, double& out);

}  // namespace platform
