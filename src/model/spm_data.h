// One comparison series: text lines plus four parallel float arrays. Either
// a reference instrument's log (each line "time stamp, small, large")
// parsed into arrays 0 and 1, or values copied from a record store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/chart_series.h"

class SPMData {
 public:
  static constexpr int kArrays = 4;

  SPMData() = default;

  // Replaces the lines with the file's lines (LF or CRLF) and allocates the
  // arrays for their number. False, with the series unchanged, when the
  // file cannot be read.
  bool LoadFromFile(const std::string& fileName);
  // Four zeroed arrays of n floats; count n. False (nothing allocated,
  // count 0) for a negative n or when memory is out.
  bool Allocate(int n);
  // Releases the arrays; count 0.
  bool FreeArrays();
  // Parses line i into entry i for every line that has an entry. Lines
  // without two "," keep their entries. A value that is not an integer
  // stops the parse: its message is shown with a stop icon and the result
  // is false.
  bool ParseAll();
  // Line "stamp,small,large": a0[i] = small / 100, a1[i] = large / 10
  // (integer divisions). False when a "," is missing or i has no entry;
  // throws platform::ConvertError for a value that is not an integer.
  bool ParseLine(const std::string& line, int i);
  // Clears the series and adds the count values of array `which` (0..3);
  // any other `which` adds nothing.
  bool ShowInSeries(platform::ChartSeries& series, int which, platform::Rgb colour) const;

  std::vector<std::string> m_Lines;
  std::vector<float> m_Arrays[kArrays];  // a0..a3, empty = absent
  int32_t m_Count = 0;
};
