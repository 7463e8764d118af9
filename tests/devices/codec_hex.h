// Hex text <-> bytes for the codec tests ("AA A6 00 ..." form).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace codec_test {

// Converts between hex text and bytes for the tests. Bytes skips any character that is not a hex
// digit and emits one byte per two digits, so "AA A6" and "aaa6" both give AA A6, and an odd last
// digit is dropped. Hex prints uppercase pairs joined by single spaces.
inline std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  unsigned v = 0;
  int digits = 0;
  for (char c : hex) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) continue;
    v = v * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      out.push_back(static_cast<uint8_t>(v));
      v = 0;
      digits = 0;
    }
  }
  return out;
}

inline std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    if (i) s += ' ';
    s += b;
  }
  return s;
}

}  // namespace codec_test
