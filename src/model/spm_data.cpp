/*
 * Reads a text file into an SPMData. LoadFromFile keeps the lines and sizes the four arrays to
 * their number, ParseAll converts each line into arrays 0 and 1, and ShowInSeries plots one array.
 * m_Count bounds every loop, so lines and arrays may differ in size. A conversion error on any
 * line stops ParseAll with a message.
 */
#include "model/spm_data.h"

#include <algorithm>
#include <new>

#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

bool SPMData::LoadFromFile(const std::string& fileName) {
  std::vector<std::string> lines;
  if (!platform::LoadTextLines(fileName, lines)) return false;
  // The old lines are given up only after the file was read.
  m_Lines.swap(lines);
  // The count is clamped because it is an int.
  return Allocate(static_cast<int>(std::min<size_t>(m_Lines.size(), INT32_MAX)));
}

bool SPMData::Allocate(int n) {
  // The old arrays go first, so a failed allocation leaves none and a count of 0.
  FreeArrays();
  if (n < 0) return false;
  try {
    for (auto& a : m_Arrays) a.assign(static_cast<size_t>(n), 0.0f);
  } catch (const std::bad_alloc&) {
    FreeArrays();
    return false;
  }
  m_Count = n;
  return true;
}

bool SPMData::FreeArrays() {
  for (auto& a : m_Arrays) std::vector<float>().swap(a);
  m_Count = 0;
  return true;
}

bool SPMData::ParseLine(const std::string& line, int i) {
  if (i < 0 || i >= m_Count) return false;
  const size_t first = line.find(',');
  if (first == std::string::npos) return false;
  const size_t second = line.find(',', first + 1);
  if (second == std::string::npos) return false;
  std::string rest = line.substr(second + 1);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
  // Each value is stored as soon as it converts: a bad large-particle field
  // still leaves the small-particle value of its line.
  const int small = platform::StrToInt(line.substr(first + 1, second - first - 1));
  // The integer division comes before the float cast: a field of 1234 stores 12, not 12.34.
  m_Arrays[0][static_cast<size_t>(i)] = static_cast<float>(small / 100);
  const int large = platform::StrToInt(rest);
  m_Arrays[1][static_cast<size_t>(i)] = static_cast<float>(large / 10);
  return true;
}

bool SPMData::ParseAll() {
  // This takes the smaller of the lines and the entries, so an Allocate(n) after loading parses
  // only n lines.
  const size_t n = std::min(m_Lines.size(), static_cast<size_t>(std::max(m_Count, 0)));
  try {
    for (size_t i = 0; i < n; ++i) ParseLine(m_Lines[i], static_cast<int>(i));
  } catch (const platform::ConvertError& e) {
    platform::ShowMessage(e.what(), "", platform::MsgKind::Stop);
    return false;
  }
  return true;
}

bool SPMData::ShowInSeries(platform::ChartSeries& series, int which, platform::Rgb colour) const {
  series.Clear();
  // An unknown array still leaves the series cleared and reports true.
  if (which < 0 || which >= kArrays) return true;
  const std::vector<float>& a = m_Arrays[which];
  const size_t n = std::min(a.size(), static_cast<size_t>(std::max(m_Count, 0)));
  series.Reserve(n);
  for (size_t i = 0; i < n; ++i) series.AddY(a[i], "", colour);
  return true;
}
