// Frames for the ZigBee tests: a 19-byte device frame with recognisable
// bytes, a coordinator frame around any device bytes, and lines joined
// from pieces.
#pragma once

#include <cstdint>
#include <initializer_list>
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
  // Sized once and filled in place: growing a five-byte initialiser list with
  // insert() trips a false out-of-bounds warning in optimised builds.
  Bytes f(data.size() + 6);
  f[0] = 0x7E;
  f[1] = static_cast<uint8_t>(data.size() + 4);
  f[2] = static_cast<uint8_t>(addr & 0xFF);
  f[3] = static_cast<uint8_t>(addr >> 8);
  f[4] = node;
  for (size_t i = 0; i < data.size(); ++i) f[5 + i] = data[i];
  f.back() = 0xCE;
  return f;
}

// The pieces one after another.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace zigbee_test
