/*
 * Keeps a piecewise-linear calibration map: a point count, a spare byte and x/y points, filled
 * from a factory or identity table. Interpolate follows the segment around a value and extends the
 * end segments. ScaleY rescales every y or none. ToBytes and FromBytes give the little-endian byte
 * form: two header bytes, then four bytes per point.
 */
#include "model/cal_map.h"

#include <cmath>
#include <new>

namespace {

constexpr CalMapPoint kFactory[kCalMapPoints] = {{0, 0}, {20, 7}, {520, 500}, {2010, 2600}, {3380, 5379}};
constexpr CalMapPoint kIdentity[kCalMapPoints] = {{0, 0}, {200, 200}, {500, 500}, {1000, 1000}, {3000, 3000}};

// The count byte indexes the points; keep it inside the record.
int PointCount(const CalMap& m) { return m.count > kCalMapPoints ? kCalMapPoints : m.count; }

}  // namespace

std::unique_ptr<CalMap> CalMap_New() {
  // With nothrow allocation a failure yields an empty pointer; CalMap_Init skips null, so nothing
  // is touched.
  std::unique_ptr<CalMap> m(new (std::nothrow) CalMap{});
  CalMap_Init(m.get());
  return m;
}

void CalMap_Delete(std::unique_ptr<CalMap>& map) { map.reset(); }

void CalMap_Init(CalMap* map) {
  if (!map) return;
  map->spare = 0;
  CalMap_SetDefaults(map, kCalMapFactory);
}

void CalMap_SetDefaults(CalMap* map, int mode) {
  if (!map) return;
  // Any other mode leaves the map unchanged.
  const CalMapPoint* table = mode == kCalMapFactory ? kFactory : mode == kCalMapIdentity ? kIdentity : nullptr;
  if (!table) return;
  map->count = kCalMapPoints;
  for (int i = 0; i < kCalMapPoints; ++i) map->pt[i] = table[i];
}

uint16_t CalMap_Interpolate(const CalMap* map, uint16_t x) {
  if (!map || x == 0) return 0;
  const CalMapPoint* p = map->pt;
  // Below the first point the value is scaled from the origin. Both tables start at x 0, so only a
  // first point that has been set reaches this.
  if (x <= p[0].x) return uint16_t(uint32_t(p[0].y) * x / p[0].x);

  int n = PointCount(*map);
  if (n < 2) n = 2;  // a segment needs two points
  int s = n;
  // The segment starts at the last point not above x, and no point above x clamps to the last
  // segment. Factory table, x 1000: s is 2, 500 + 480 x 2100 / 1490 = 1176; x 4000 extends the
  // last segment to 6636.
  for (int i = 1; i < n; ++i) {
    if (p[i].x > x) {
      s = i - 1;
      break;
    }
  }
  if (s > n - 2) s = n - 2;
  if (p[s].x == p[s + 1].x) return 0;

  // Unsigned 32-bit arithmetic as in the devices: differences of falling or
  // unsorted points wrap, and the 16-bit sum wraps too.
  uint32_t dx = uint32_t(int(x) - int(p[s].x));
  uint32_t dy = uint32_t(int(p[s + 1].y) - int(p[s].y));
  uint32_t span = uint32_t(int(p[s + 1].x) - int(p[s].x));
  return uint16_t(p[s].y + dx * dy / span);
}

void CalMap_SetPoint(CalMap* map, uint8_t i, uint16_t x, uint16_t y) {
  if (!map || i >= kCalMapPoints) return;
  map->pt[i] = {x, y};
}

void CalMap_CopyPoint(CalMap* map, uint8_t from, uint8_t to) {
  if (!map || from >= kCalMapPoints || to >= kCalMapPoints) return;
  map->pt[to] = map->pt[from];
}

bool CalMap_ScaleY(CalMap* map, float factor) {
  if (!map || !std::isfinite(factor) || !(factor > 0.0f)) return false;
  int n = PointCount(*map);
  uint16_t scaled[kCalMapPoints];
  // Every value is computed before any is stored, so an overflow leaves all points as they were.
  for (int i = n - 1; i >= 0; --i) {
    double v = double(float(map->pt[i].y) * factor) + 0.5;
    if (!(v < 65536.0)) return false;  // nothing stored yet
    scaled[i] = uint16_t(v);
  }
  for (int i = 0; i < n; ++i) map->pt[i].y = scaled[i];
  // A count of 0 scales nothing and gives false.
  return n > 0;
}

void CalMap_ToBytes(const CalMap& map, uint8_t out[kCalMapBytes]) {
  out[0] = map.count;
  out[1] = map.spare;
  for (int i = 0; i < kCalMapPoints; ++i) {
    out[2 + 4 * i] = uint8_t(map.pt[i].x);
    out[3 + 4 * i] = uint8_t(map.pt[i].x >> 8);
    out[4 + 4 * i] = uint8_t(map.pt[i].y);
    out[5 + 4 * i] = uint8_t(map.pt[i].y >> 8);
  }
}

void CalMap_FromBytes(const uint8_t in[kCalMapBytes], CalMap& map) {
  // The count is stored as read; its uses clamp it through PointCount.
  map.count = in[0];
  map.spare = in[1];
  for (int i = 0; i < kCalMapPoints; ++i) {
    map.pt[i].x = uint16_t(in[2 + 4 * i] | (in[3 + 4 * i] << 8));
    map.pt[i].y = uint16_t(in[4 + 4 * i] | (in[5 + 4 * i] << 8));
  }
}
