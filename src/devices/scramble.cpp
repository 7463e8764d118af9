/*
 * Scrambles and descrambles a 15-byte payload in place, one position at a time. Descrambling
 * undoes the XOR first and the rotation second, the reverse of scrambling's order.
 */
#include "devices/scramble.h"

#include <cstring>

namespace kvt {

void ScrambleBytes(uint8_t* data, uint8_t key, const uint8_t rot[kScrambleLen], const uint8_t keys[kScrambleLen]) {
  uint8_t out[kScrambleLen];
  for (int i = 0; i < kScrambleLen; ++i) {
    // The sum wraps modulo 256: for example, a table key of 0xF0 plus a key byte of 0x20 gives
    // 0x10.
    const uint8_t k = static_cast<uint8_t>(keys[i] + key);
    out[i] = static_cast<uint8_t>(RotateRight(data[i], rot[i]) ^ k);
  }
  std::memcpy(data, out, kScrambleLen);
}

void DescrambleBytes(uint8_t* data, uint8_t key, const uint8_t rot[kScrambleLen], const uint8_t keys[kScrambleLen]) {
  uint8_t out[kScrambleLen];
  for (int i = 0; i < kScrambleLen; ++i) {
    // A rotation of 0 becomes 8 - 0 = 8, which RotateRight treats as no turn.
    const uint8_t k = static_cast<uint8_t>(keys[i] + key);
    // A left rotation by r is a right rotation by 8 - r.
    out[i] = RotateRight(static_cast<uint8_t>(data[i] ^ k), 8 - (rot[i] & 7));
  }
  std::memcpy(data, out, kScrambleLen);
}

}  // namespace kvt
