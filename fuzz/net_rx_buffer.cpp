// Arbitrary message sequences into a network device's receive buffer,
// checked against a plain model of it: each message is kept whole (the
// buffer emptied first when it would not fit, one longer than the buffer
// cut to it), frames come out exactly where the rule finds them, and the
// bytes left waiting are the model's. Then arbitrary reference-export
// lines into the value parser.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/air_file.h"
#include "devices/ethernet_rx_buffer.h"
#include "platform/number_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The buffer's rule over a plain vector.
struct ModelBuffer {
  std::vector<uint8_t> bytes;

  int Append(const uint8_t* p, int n) {
    if (n <= 0) return 0;
    n = std::min(n, SNetRxBuffer::kCapacity);
    if (bytes.size() + size_t(n) > size_t(SNetRxBuffer::kCapacity)) bytes.clear();
    bytes.insert(bytes.end(), p, p + n);
    return n;
  }
  int GetFrame(uint8_t* frame) {
    for (;;) {
      if (bytes.size() < 19) return 0;
      if (bytes.size() > size_t(SNetRxBuffer::kDiscardAbove)) {
        bytes.clear();
        return -1;
      }
      const auto head = std::find(bytes.begin(), bytes.end(), uint8_t{0xAA});
      if (head == bytes.end()) {
        bytes.clear();
        return 0;
      }
      if (bytes.end() - head < 19) return 0;
      if (head[18] != 0xAB) {
        bytes.erase(bytes.begin(), head + 1);
        continue;
      }
      std::copy(head, head + 19, frame);
      bytes.erase(bytes.begin(), head + 19);
      return 19;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SNetRxBuffer buf;
  ModelBuffer model;
  uint8_t frame[19], expected[19];
  size_t at = 0;
  while (at < size) {
    // First byte of each chunk: its length (x8, so overflows happen).
    const size_t len = size_t{data[at]} * 8;
    ++at;
    const size_t n = std::min(len, size - at);
    Check(buf.Append(data + at, static_cast<int>(n)) == model.Append(data + at, static_cast<int>(n)));
    at += n;
    for (;;) {
      const int r = buf.GetFrame(frame);
      Check(r == model.GetFrame(expected));
      if (r != 19) break;
      Check(std::memcmp(frame, expected, 19) == 0);
    }
    Check(buf.m_Count == static_cast<int>(model.bytes.size()));
    Check(buf.m_Count == 0 || std::memcmp(buf.Data(), model.bytes.data(), model.bytes.size()) == 0);
  }

  SAirFile files;
  SAirData s{};
  try {
    files.ParseTsiLine(std::string(reinterpret_cast<const char*>(data), size), 1, s);
  } catch (const platform::ConvertError&) {
  }
  return 0;
}
