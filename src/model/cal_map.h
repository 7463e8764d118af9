// The five-point calibration map a device applies to one raw quantity. The
// 22 bytes of the record are also the exact content of a map file (16-bit
// values little-endian) and devices exchange single points of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

inline constexpr int kCalMapPoints = 5;
inline constexpr int kCalMapBytes = 22;

// Every 16-bit field sits at an even offset, so the natural layout has no
// padding and the fields stay aligned (references to them are safe).
struct CalMapPoint {
  uint16_t x;  // input value
  uint16_t y;  // output value
  bool operator==(const CalMapPoint&) const = default;
};

// Point i is pt[i]: x at byte 2 + 4i, y at byte 4 + 4i.
struct CalMap {
  uint8_t count;  // number of points, always 5
  uint8_t spare;  // 0
  CalMapPoint pt[kCalMapPoints];
  bool operator==(const CalMap&) const = default;
};

static_assert(sizeof(CalMap) == kCalMapBytes, "CalMap is the 22-byte map file");
static_assert(offsetof(CalMap, pt) == 2 && sizeof(CalMapPoint) == 4);
static_assert(std::is_trivially_copyable_v<CalMap>);

// Default tables of CalMap_SetDefaults.
enum CalMapMode : int { kCalMapFactory = 0, kCalMapIdentity = 1 };

// Map type codes (also the device's calibration command codes).
enum CalMapType : int {
  kMapPM25 = 2,
  kMapJQ = 17,
  kMapTVOC = 33,
  kMapPM10 = 49,
  kMapTH = 65,
  kMapCHC = 97,
  kMapRaw = 98,  // shares the channel-threshold map, has no status row
};

// A new map with count 5 and the factory table; null when memory is out.
std::unique_ptr<CalMap> CalMap_New();
// Releases the map and clears the caller's reference.
void CalMap_Delete(std::unique_ptr<CalMap>& map);

// count := 5, spare := 0 and the factory table. Null maps are ignored by
// every function.
void CalMap_Init(CalMap* map);
// count := 5 and the table of mode 0 (factory) or 1 (identity); other modes
// change nothing.
void CalMap_SetDefaults(CalMap* map, int mode);
// The mapped value: piecewise linear through the points, the origin to the
// first point, extrapolated along the last segment; the 16-bit result wraps
// as the devices' own arithmetic does (factory map: 65535 -> 386). 0 for a
// null map.
uint16_t CalMap_Interpolate(const CalMap* map, uint16_t x);
// Point i := (x, y); nothing for i above 4.
void CalMap_SetPoint(CalMap* map, uint8_t i, uint16_t x, uint16_t y);
// Point `to` := point `from`; nothing when either is above 4.
void CalMap_CopyPoint(CalMap* map, uint8_t from, uint8_t to);
// Every y := y * factor rounded half up. All or nothing: false, map
// unchanged, when a result would exceed 65535 or the factor is not a finite
// positive number (or the map is null).
bool CalMap_ScaleY(CalMap* map, float factor);

// The 22 file bytes of a map (little-endian whatever the host) and back.
void CalMap_ToBytes(const CalMap& map, uint8_t out[kCalMapBytes]);
void CalMap_FromBytes(const uint8_t in[kCalMapBytes], CalMap& map);
