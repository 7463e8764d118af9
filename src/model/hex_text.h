// Hex texts of bytes, for device ids, map file names and the frame log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Two upper-case hex digits.
std::string ByteToHex(uint8_t b);
// '0'..'9' -> 0..9, 'a'..'z' and 'A'..'Z' -> 10..35, anything else 255.
int HexDigitValue(char c);
// Byte i := digit(2i) * 16 + digit(2i + 1), truncated to 8 bits; an odd
// last character is ignored.
std::vector<uint8_t> HexTextToBytes(const std::string& text);

// Frame-log text.
class HEXTrans {
 public:
  // Each byte as two upper-case hex digits followed by a blank ("AA 05 ").
  std::string BytesToHex(const uint8_t* bytes, int n) const;
  std::string ByteToHex(uint8_t b) const;
};
