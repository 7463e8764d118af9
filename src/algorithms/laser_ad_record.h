// Raw laser AD recordings (".bin"): no header, 4-byte records of three
// 10-bit detector samples. Byte 0 holds bits 9-8 of samples 0, 1, 2 in its
// bits 7-6, 5-4, 3-2 (bits 1-0 unused); bytes 1-3 hold their low bytes.
// Recordings concatenate byte for byte, so any trailing 1-3 bytes are
// ignored.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kLaserRecordBytes = 4;
inline constexpr size_t kLaserRecordSamples = 3;

// Samples held by a file of `bytes` bytes.
inline constexpr uint64_t LaserSampleCount(uint64_t bytes) {
  return bytes / kLaserRecordBytes * kLaserRecordSamples;
}

// One record into three samples.
inline void DecodeLaserRecord(const uint8_t* b, uint16_t* out) {
  out[0] = static_cast<uint16_t>(((b[0] & 0xC0u) << 2) | b[1]);
  out[1] = static_cast<uint16_t>(((b[0] & 0x30u) << 4) | b[2]);
  out[2] = static_cast<uint16_t>(((b[0] & 0x0Cu) << 6) | b[3]);
}

// Decodes every whole record of `size` bytes into `out` (room for
// LaserSampleCount(size) samples); returns the number of samples written.
size_t DecodeLaserRecords(const uint8_t* bytes, size_t size, uint16_t* out);
