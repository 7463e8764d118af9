// A serial line held in memory. A port opened on the line's path reads the
// bytes put into the line and leaves what it writes there, with no terminal
// in between: the whole serial receive path runs at the speed of memory
// where a pseudo-terminal's hand-over would take most of the time (the
// fuzz targets feed the real ports this way). A line is found by its path
// while it lives, and must outlive every port opened on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace platform {

class SerialMemoryLine {
 public:
  explicit SerialMemoryLine(std::string path);
  ~SerialMemoryLine();
  SerialMemoryLine(const SerialMemoryLine&) = delete;
  SerialMemoryLine& operator=(const SerialMemoryLine&) = delete;

  // The line of that path; null when none lives.
  static SerialMemoryLine* Find(const std::string& path);

  const std::string& Path() const { return m_Path; }
  // Bytes arriving at the port.
  void Put(const uint8_t* bytes, size_t count);
  // Bytes waiting for the port.
  int Queued() const { return static_cast<int>(m_In.size() - m_Head); }
  // Everything the port wrote so far.
  const std::vector<uint8_t>& Written() const { return m_Out; }
  bool Held() const { return m_Held; }

 private:
  friend class SerialPort;
  int take(uint8_t* buf, size_t n);
  void purge();

  std::string m_Path;
  std::vector<uint8_t> m_In;
  size_t m_Head = 0;  // bytes of m_In already taken
  std::vector<uint8_t> m_Out;
  SerialSettings m_Settings;
  bool m_Held = false;  // a port has it open
};

}  // namespace platform
