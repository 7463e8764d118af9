/*
 * Keeps each live memory line in a map by path, where SerialPort::Open finds it, and queues the
 * bytes put into a line until the port takes them. take copies from m_Head onward; once every
 * queued byte is taken, purge empties the buffer and rewinds m_Head.
 */
#include "platform/serial_memory_line.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace platform {

namespace {

std::map<std::string, SerialMemoryLine*>& Lines() {
  static std::map<std::string, SerialMemoryLine*> lines;
  return lines;
}

}  // namespace

SerialMemoryLine::SerialMemoryLine(std::string path) : m_Path(std::move(path)) { Lines()[m_Path] = this; }

SerialMemoryLine::~SerialMemoryLine() {
  auto it = Lines().find(m_Path);
  // A newer line of the same path may have taken this entry over, and it must stay findable.
  if (it != Lines().end() && it->second == this) Lines().erase(it);
}

SerialMemoryLine* SerialMemoryLine::Find(const std::string& path) {
  if (Lines().empty()) return nullptr;
  auto it = Lines().find(path);
  return it == Lines().end() ? nullptr : it->second;
}

void SerialMemoryLine::Put(const uint8_t* bytes, size_t count) {
  if (bytes == nullptr || count == 0) return;
  m_In.insert(m_In.end(), bytes, bytes + count);
}

int SerialMemoryLine::take(uint8_t* buf, size_t n) {
  const size_t k = std::min(n, m_In.size() - m_Head);
  if (k > 0) std::memcpy(buf, m_In.data() + m_Head, k);
  m_Head += k;
  if (m_Head == m_In.size()) purge();
  return static_cast<int>(k);
}

void SerialMemoryLine::purge() {
  m_In.clear();
  m_Head = 0;
}

}  // namespace platform
