/*
 * Converts between bytes and uppercase hex text; HEXTrans offers the same conversions as members.
 */
#include "model/hex_text.h"

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

std::string ByteToHex(uint8_t b) { return std::string{kDigits[b >> 4], kDigits[b & 15]}; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Any letter counts from 'a' or 'A' plus 10, so 'F' gives 15 and 'G' 16; every other character
  // gives 255.
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 255;
}

std::vector<uint8_t> HexTextToBytes(const std::string& text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  // An odd last character is dropped: "ABC" gives {0xAB}.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(uint8_t(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1])));
  return out;
}

std::string HEXTrans::BytesToHex(const uint8_t* bytes, int n) const {
  std::string s;
  if (!bytes || n <= 0) return s;
  // Three characters per byte, the space included.
  s.reserve(size_t(n) * 3);
  for (int i = 0; i < n; ++i) {
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 15];
    s += ' ';
  }
  return s;
}

std::string HEXTrans::ByteToHex(uint8_t b) const { return ::ByteToHex(b); }
