// Arbitrary message sequences into a network device's receive buffer, and
// arbitrary reference-export lines into the value parser.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "devices/air_file.h"
#include "devices/ethernet_rx_buffer.h"
#include "platform/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SNetRxBuffer buf;
  uint8_t frame[19];
  size_t at = 0;
  while (at < size) {
    // First byte of each chunk: its length (x8, so overflows happen).
    const size_t len = size_t{data[at]} * 8;
    ++at;
    const size_t n = std::min(len, size - at);
    buf.Append(data + at, static_cast<int>(n));
    at += n;
    while (buf.GetFrame(frame) == 19) {
      if (frame[0] != 0xAA || frame[18] != 0xAB) __builtin_trap();
    }
    if (buf.m_Count < 0 || buf.m_Count > SNetRxBuffer::kCapacity) __builtin_trap();
  }

  SAirFile files;
  SAirData s{};
  try {
    files.ParseTsiLine(std::string(reinterpret_cast<const char*>(data), size), 1, s);
  } catch (const platform::ConvertError&) {
  }
  return 0;
}
