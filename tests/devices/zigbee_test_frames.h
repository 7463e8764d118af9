// Frames for the ZigBee tests: a 19-byte device frame with recognisable
// bytes, and a coordinator frame around any device bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace zigbee_test {

using Bytes = std::vector<uint8_t>;

// AA, seed+1 ... seed+17, AB.
inline Bytes DeviceFrame(uint8_t seed) {
  Bytes f(19);
  f[0] = 0xAA;
  for (int i = 1; i < 18; ++i) f[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i);
  f[18] = 0xAB;
  return f;
}

// 7E L addr-lo addr-hi node data... CE
inline Bytes CoordFrame(uint16_t addr, uint8_t node, const Bytes& data) {
  Bytes f{0x7E, static_cast<uint8_t>(data.size() + 4), static_cast<uint8_t>(addr & 0xFF),
          static_cast<uint8_t>(addr >> 8), node};
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0xCE);
  return f;
}

}  // namespace zigbee_test
