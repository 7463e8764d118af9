// Little- and big-endian reads from byte buffers, and the byte search of the
// frame cutters.
#pragma once

#include <cstdint>

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t GetU16BE(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Index of the first `b` in buf[0..len), -1 when none or len < 1.
int FindByte(const uint8_t* buf, int len, uint8_t b);
