// Payload scrambling of long frames: each of the 15 data bytes is rotated
// and XORed with a per-position key plus the device's key byte.
#pragma once

#include <cstdint>

namespace kvt {

inline constexpr int kScrambleLen = 15;

// The program's constant tables, position 0 first.
inline constexpr uint8_t kRotationTable[kScrambleLen] = {0x05, 0x02, 0x07, 0x01, 0x06, 0x03, 0x00, 0x04,
                                                         0x02, 0x05, 0x07, 0x01, 0x03, 0x06, 0x04};
inline constexpr uint8_t kKeyTable[kScrambleLen] = {0x3A, 0x91, 0xC4, 0x07, 0x5E, 0xB2, 0xD8, 0x16,
                                                    0x6F, 0xA0, 0xE3, 0x4B, 0x29, 0xC5, 0x7D};

// The byte rotated right by n bits (n taken modulo 8, so 0 and 8 keep it).
inline constexpr uint8_t RotateRight(uint8_t b, int n) {
  const unsigned s = static_cast<unsigned>(n) & 7u;
  return s == 0 ? b : static_cast<uint8_t>((b >> s) | (b << (8 - s)));
}

// Rewrites the 15 bytes at `data` in place.
void ScrambleBytes(uint8_t* data, uint8_t key, const uint8_t rot[kScrambleLen], const uint8_t keys[kScrambleLen]);
void DescrambleBytes(uint8_t* data, uint8_t key, const uint8_t rot[kScrambleLen], const uint8_t keys[kScrambleLen]);

}  // namespace kvt
