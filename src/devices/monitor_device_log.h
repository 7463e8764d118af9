// The device manager's frame log: one text line per frame sent to or
// received from the logged device. Lines are numbered by a running counter
// that keeps counting when the oldest lines are dropped, so a long session
// neither grows the log without bound nor repeats a line number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class SFrameLog {
 public:
  static constexpr size_t kDefaultMaxLines = 10000;

  explicit SFrameLog(size_t maxLines = kDefaultMaxLines) : m_MaxLines(maxLines ? maxLines : 1) {}

  // Appends a line made of the number of lines added so far, the direction
  // ("-W:" / "-R:") and the hex text.
  void AddFrame(const std::string& direction, const std::string& hex);
  // Appends a line as it is (notes of the main window); it counts as a line.
  void AddText(const std::string& text);
  void Clear();

  const std::deque<std::string>& Lines() const { return m_Lines; }
  size_t Size() const { return m_Lines.size(); }
  // Lines added so far: the number the next frame line carries.
  uint64_t NextNumber() const { return m_Counter; }

 private:
  void push(std::string line);

  size_t m_MaxLines;
  uint64_t m_Counter = 0;
  std::deque<std::string> m_Lines;
};
