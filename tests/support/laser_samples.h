// Raw laser recordings as the recorder writes them, for tests that need the
// bytes of a ".bin" file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The recorder's packing: bits 9-8 of three samples in byte 0, then their
// low bytes. A trailing one or two samples are left out.
inline std::string EncodeLaserSamples(const std::vector<uint16_t>& samples) {
  std::string out;
  for (size_t i = 0; i + 2 < samples.size(); i += 3) {
    const uint16_t a = samples[i], b = samples[i + 1], c = samples[i + 2];
    out.push_back(static_cast<char>(((a >> 8) << 6) | ((b >> 8) << 4) | ((c >> 8) << 2)));
    out.push_back(static_cast<char>(a & 0xFF));
    out.push_back(static_cast<char>(b & 0xFF));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}
