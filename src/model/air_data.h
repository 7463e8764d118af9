// The 58-byte sample record: one decoded measurement of a device. It is
// also the element of the record store and the record of ".str" files, so
// its layout is fixed: 29 little-endian 16-bit words, no padding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Every 16-bit field sits at an even offset, so the natural layout has no
// padding; keeping it unpacked keeps the fields aligned, so references to
// them (std::min, test macros) are safe wherever the record is embedded.
struct SAirData {
  uint16_t m_Count1um;    // particle count, 1 um channel
  uint16_t m_Count25um;   // particle count, 2.5 um channel
  uint16_t m_PM25;        // PM2.5 x10
  uint16_t m_PM10;        // PM10 x10
  uint16_t m_JqAD;        // formaldehyde detector value
  uint16_t m_Jq;          // formaldehyde x10
  uint8_t m_TempInt;      // temperature, whole degrees
  uint8_t m_HumiInt;      // humidity, whole percent
  uint8_t m_NewFlag;      // 1 = new sample not stored yet
  uint8_t m_Reserved15;
  uint16_t m_TvocAD;      // TVOC detector value
  uint16_t m_Tvoc;        // TVOC x10
  uint16_t m_SensorType;  // sensor type of the reporting device
  uint16_t m_Dots;        // dots channel
  uint8_t m_TempFrac;     // temperature, hundredths
  uint8_t m_HumiFrac;     // humidity, hundredths
  uint16_t m_CO2;
  uint16_t m_Param[13];   // parameter words 0..12
  uint16_t m_Reserved54[2];
  bool operator==(const SAirData&) const = default;
};

static_assert(sizeof(SAirData) == 58, "SAirData is a 58-byte wire and file record");
static_assert(std::is_trivially_copyable_v<SAirData>);
static_assert(offsetof(SAirData, m_TempInt) == 12 && offsetof(SAirData, m_TvocAD) == 16 &&
              offsetof(SAirData, m_TempFrac) == 24 && offsetof(SAirData, m_CO2) == 26 &&
              offsetof(SAirData, m_Param) == 28 && offsetof(SAirData, m_Reserved54) == 54);

// File and wire bytes of records (little-endian whatever the host). On a
// little-endian host these are plain copies; on a big-endian one the 16-bit
// fields are swapped and the single-byte fields (bytes 12-15, 24-25) kept.
inline void SAirData_SwapWords(uint8_t* rec) {
  for (int i = 0; i < 29; ++i) {
    if (i == 6 || i == 7 || i == 12) continue;
    uint8_t t = rec[2 * i];
    rec[2 * i] = rec[2 * i + 1];
    rec[2 * i + 1] = t;
  }
}

inline void SAirData_ToLE(const SAirData* src, size_t n, uint8_t* dst) {
  if (n) std::memcpy(dst, src, n * sizeof(SAirData));
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t r = 0; r < n; ++r) SAirData_SwapWords(dst + r * sizeof(SAirData));
  }
}

inline void SAirData_FromLE(const uint8_t* src, size_t n, SAirData* dst) {
  if (n) std::memcpy(dst, src, n * sizeof(SAirData));
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t r = 0; r < n; ++r) SAirData_SwapWords(reinterpret_cast<uint8_t*>(dst + r));
  }
}
