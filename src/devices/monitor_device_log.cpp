/*
 * Numbers and stores frame and text lines, dropping the oldest once the cap is reached.
 */
#include "devices/monitor_device_log.h"

#include "platform/number_text.h"

void SFrameLog::AddFrame(const std::string& direction, const std::string& hex) {
  push(platform::IntToStr(static_cast<long long>(m_Counter)) + direction + hex);
  ++m_Counter;
}

void SFrameLog::AddText(const std::string& text) {
  push(text);
  ++m_Counter;
}

void SFrameLog::Clear() {
  m_Lines.clear();
  m_Counter = 0;
}

void SFrameLog::push(std::string line) {
  while (m_Lines.size() >= m_MaxLines) m_Lines.pop_front();
  m_Lines.push_back(std::move(line));
}
