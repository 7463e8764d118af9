/*
 * Locates a byte with memchr and turns the hit pointer into an index, or -1.
 */
#include "model/byte_read.h"

#include <cstring>

int FindByte(const uint8_t* buf, int len, uint8_t b) {
  if (!buf || len < 1) return -1;
  const void* hit = std::memchr(buf, b, size_t(len));
  return hit ? int(static_cast<const uint8_t*>(hit) - buf) : -1;
}
