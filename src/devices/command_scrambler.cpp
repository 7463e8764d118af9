/*
 * Scrambles a 12-byte command in place. ScrambleFrame12 draws a key from rand() and hands it to
 * ScrambleFrame12WithKey.
 */
#include "devices/command_scrambler.h"

#include <cstdlib>

void ScrambleFrame12WithKey(uint8_t* frame, uint8_t key) {
  for (int i = 0; i < 8; ++i) frame[2 + i] = uint8_t(frame[2 + i] + key + kCommandPositionAdd[i]);
  frame[10] = key;
  unsigned sum = kCommandSumSeed;
  for (int i = 2; i <= 10; ++i) sum += frame[i];
  frame[11] = uint8_t(sum);
}

void ScrambleFrame12(uint8_t* frame) {
  // Keys run from 31 to 230.
  ScrambleFrame12WithKey(frame, uint8_t(std::rand() % kCommandKeyRange + kCommandKeyOffset));
}
