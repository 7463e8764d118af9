// Pieces the fuzz targets share: reading an input byte by byte, and
// operator messages that go nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/hooks.h"

struct ByteReader {
  const uint8_t* p;
  size_t n;
  // The next byte, 0 once the input is used up.
  uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // Up to `want` bytes into `to`; the rest of `to` keeps what it held.
  void fill(void* to, size_t want) {
    const size_t k = want < n ? want : n;
    if (k > 0) std::memcpy(to, p, k);
    p += k;
    n -= k;
  }
};

// Messages to the operator are dropped for the rest of the run.
inline void QuietMessages() {
  static const bool once = [] {
    platform::hooks().message = [](const std::string&, const std::string&, platform::MsgKind) {};
    return true;
  }();
  (void)once;
}
