// The 12-byte command scrambler of a serial port in tx mode 1: bytes 0-1
// stay, a random key goes to byte 10, bytes 2-9 are shifted by the key and
// a constant of their position, byte 11 is a check sum over bytes 2-10.
#pragma once

#include <cstdint>

inline constexpr int kScrambledCommandLen = 12;
inline constexpr int kCommandKeyRange = 200;  // key = rand() % range + offset
inline constexpr int kCommandKeyOffset = 31;
inline constexpr uint8_t kCommandPositionAdd[8] = {0x17, 0x5B, 0xC2, 0x3E, 0x91, 0x08, 0xE4, 0x6D};
inline constexpr uint8_t kCommandSumSeed = 0xA3;

// Scrambles bytes 0-11 in place with a key from rand().
void ScrambleFrame12(uint8_t* frame);
// The same with a given key (rand() only picks it).
void ScrambleFrame12WithKey(uint8_t* frame, uint8_t key);
