/*
 * Looks up the six calibration maps by type code and keeps, for each map with a status row, five
 * point statuses telling what the record knows from the sensor. Code 98 reaches the
 * channel-threshold map through GetMap but has no row, so every status function treats it like an
 * unknown code. Statuses are written by SetMapPointStatus, often through SetPointStatusIf after a
 * write echo, and read by IsMapComplete, IsMapRead, GetMapStatusCount and ForgetUnvouchedPoints.
 * The rest saves the maps under the record's id, loads one back, and derives the channel map's
 * bounds and outputs from the sensor's signal and base values.
 */
#include "model/device_info.h"
#include "model/map_file.h"
#include "model/value_text.h"
#include "model/hex_text.h"

#include <cmath>

namespace {

// Float results stored into 16-bit fields: truncated toward zero, clamped
// to 0..65535 (NaN gives 0).
uint16_t ClampToU16(double v) {
  // The negated test also catches zero, negatives and NaN.
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  // Truncation, so 12.9 gives 12; callers add 0.5 first to round.
  return uint16_t(v);
}

// Upper bound on m_ChcHigh in both channel routines.
constexpr uint16_t kMaxChannel = 1024;

}  // namespace

CalMap* KVTDeviceInfo::GetMap(int code) {
  // Casting the result back is sound because a non-const this means the map itself is non-const.
  return const_cast<CalMap*>(static_cast<const KVTDeviceInfo*>(this)->GetMap(code));
}

const CalMap* KVTDeviceInfo::GetMap(int code) const {
  const std::optional<CalMap>* m = nullptr;
  switch (code) {
    case kMapPM25: m = &m_MapPM25; break;
    case kMapPM10: m = &m_MapPM10; break;
    case kMapJQ: m = &m_MapJQ; break;
    case kMapTVOC: m = &m_MapTVOC; break;
    case kMapTH: m = &m_MapTH; break;
    case kMapCHC:
    case kMapRaw: m = &m_MapCHC; break;
    default: return nullptr;
  }
  // Null while the optional is empty, after ClearMaps or before Reset.
  return *m ? &**m : nullptr;
}

// Row order differs from SaveMaps' file order: PM10 is row 3 here but second in the files.
int KVTDeviceInfo::MapTypeIndex(int code) {
  switch (code) {
    case kMapPM25: return 0;
    case kMapJQ: return 1;
    case kMapTVOC: return 2;
    case kMapPM10: return 3;
    case kMapTH: return 4;
    case kMapCHC: return 5;
    default: return -1;
  }
}

bool KVTDeviceInfo::SetMapStatus(int code, uint8_t value) {
  int row = MapTypeIndex(code);
  if (row < 0) return false;
  for (auto& s : m_MapStatus[row]) s = value;
  return true;
}

bool KVTDeviceInfo::SetMapPointStatus(int code, int point, uint8_t value) {
  int row = MapTypeIndex(code);
  if (row < 0 || point < 0 || point >= kCalMapPoints) return false;
  // On firmware before 15/1/23 the channel map's point statuses are never stored.
  if (code == kMapCHC && !FirmwareAtLeast(15, 1, 23)) return false;
  m_MapStatus[row][point] = value;
  return true;
}

uint8_t KVTDeviceInfo::EchoedStatus(int code, bool sameValues) {
  // Confirmed values per code: 2 gives 2, 17 gives 3, 33 gives 4, 49 gives 5, 65 gives 6, 97 gives
  // 8; 9 matches none of them.
  return sameValues ? uint8_t((code >> 4) + 2) : uint8_t(9);
}

bool KVTDeviceInfo::SetPointStatusIf(int code, int point, uint32_t sent, uint32_t echoed) {
  // The sent and echoed values are compared whole, as 32-bit words.
  return SetMapPointStatus(code, point, EchoedStatus(code, sent == echoed));
}

int KVTDeviceInfo::GetMapStatusCount(int code) const {
  int row = MapTypeIndex(code);
  if (row < 0) return 0;
  int n = 0;
  while (n < kCalMapPoints && m_MapStatus[row][n] != 0) ++n;
  return n;
}

bool KVTDeviceInfo::IsMapComplete(int code) const {
  // Maps whose statuses cannot be stored, and every record named "CN...", count as complete.
  if (code == kMapCHC && !FirmwareAtLeast(15, 1, 23)) return true;
  if (IsCnName()) return true;
  int row = MapTypeIndex(code);
  if (row < 0) return false;
  for (uint8_t s : m_MapStatus[row])
    if (s == 0) return false;
  return true;
}

namespace {

// A point status that says the record holds what the sensor holds.
bool Vouched(int code, uint8_t s) {
  // The channel map also accepts statuses 6 and 7.
  return s == kMapStatusRead || s == KVTDeviceInfo::EchoedStatus(code, true) ||
         (code == kMapCHC && (s == 6 || s == 7));
}

}  // namespace

bool KVTDeviceInfo::IsMapRead(int code) const {
  const int row = MapTypeIndex(code);
  if (row < 0) return false;
  for (uint8_t s : m_MapStatus[row])
    if (!Vouched(code, s)) return false;
  return true;
}

int KVTDeviceInfo::ForgetUnvouchedPoints(int code) {
  const int row = MapTypeIndex(code);
  int forgotten = 0;
  // With no row the loop never runs and 0 is returned.
  for (int p = 0; row >= 0 && p < kCalMapPoints; ++p) {
    if (Vouched(code, m_MapStatus[row][p])) continue;
    m_MapStatus[row][p] = 0;
    ++forgotten;
  }
  return forgotten;
}

std::string KVTDeviceInfo::GetMapText(int code, int point) const {
  const CalMap* map = GetMap(code);
  if (!map || point < 0 || point >= kCalMapPoints) return "NULL";
  // Point 0 of the TH map is shown from the TH threshold fields, not from the map point.
  if (code == kMapTH && point == 0)
    return ".DT=" + IntToText(m_ThDT) + ";ST=" + IntToText(m_ThST) + "DH=" + IntToText(m_ThDH) +
           ";SH=" + IntToText(m_ThSH);
  const CalMapPoint& p = map->pt[point];
  if (code == kMapCHC) return ".MapX=" + IntToText(p.x) + ";Y=" + IntToText(p.y);
  return ".MapX=" + RatioToText(p.x, 5, 10) + ";Y=" + RatioToText(p.y, 5, 10);
}

bool KVTDeviceInfo::SaveMaps(const std::string& path) {
  // Without an id every such device would write the same six files.
  if (m_HwIdText.empty()) return false;
  // The first save fixes the file id, so later changes to m_HwIdText keep writing the same file
  // names.
  if (m_MapFileId.empty()) m_MapFileId = m_HwIdText;
  static constexpr int kOrder[] = {kMapPM25, kMapPM10, kMapJQ, kMapTVOC, kMapTH, kMapCHC};
  bool ok = true;
  for (int code : kOrder) {
    const CalMap* map = GetMap(code);
    // ok is on the right of the && so every map is still written after a failure.
    ok = (map && SaveMapFile(path + m_MapFileId + MapFileExtension(code), map)) && ok;
  }
  return ok;
}

bool KVTDeviceInfo::LoadMap(const std::string& fileName, int code) {
  // true here means there was nothing to read, not that a file was read.
  if (code == kMapRaw || MapTypeIndex(code) < 0) return true;  // nothing of its own to read
  return LoadMapFile(fileName, GetMap(code));
}

bool KVTDeviceInfo::ComputeChannelBounds(int /*ignored*/, float gainLow, float gainHigh) {
  CalMap* map = GetMap(kMapCHC);
  // pt[0].x is zeroed before the early return, so a reply with no signal leaves the lower bound at
  // 0.
  if (map) map->pt[0].x = 0;
  // No signal, or no divisor: nothing to derive the bounds from.
  if (m_SignalA == 0 || m_SignalB == 0) return true;

  // Each bound is ratio + gain * (q - ratio), rounded: ratio 10, q 20, gainLow 0.5 gives 15,
  // gainHigh 2 gives 30.
  float q = float(m_SignalA) / float(m_SignalB);
  m_ChcLow = ClampToU16(double((q - m_ChcRatio) * gainLow + m_ChcRatio) + 0.5);
  m_ChcHigh = ClampToU16(double((q - m_ChcRatio) * gainHigh + m_ChcRatio) + 0.5);
  if (m_ChcHigh > kMaxChannel) m_ChcHigh = kMaxChannel;

  // Floors at base + 5 and base + 9: with base 12 the low 15 rises to 17 while a high of 30 stays.
  if (m_ChcBase + 5.0 > m_ChcLow) m_ChcLow = ClampToU16(m_ChcBase + 5.0);
  if (map) map->pt[0].x = m_ChcLow;
  if (m_ChcBase + 9.0 > m_ChcHigh) m_ChcHigh = ClampToU16(m_ChcBase + 9.0);
  if (map) map->pt[1].x = m_ChcHigh;
  return true;
}

bool KVTDeviceInfo::SetChannelMap(int width, int lowOffset, int highOffset) {
  CalMap* map = GetMap(kMapCHC);
  uint16_t v;
  if (m_ChcMode == 1 || m_ChcMode == 2) {
    if (m_ModelCode == 121) lowOffset *= 2;
    v = ClampToU16(m_ChcRatio + 0.5 + width);
    // The sums wrap modulo 65536 as uint16_t, also for negative offsets.
    m_ChcLow = uint16_t(v + lowOffset);
    m_ChcHigh = uint16_t(v + highOffset);
    if (m_ChcHigh > kMaxChannel) m_ChcHigh = kMaxChannel;
    if (map) {
      map->pt[0].x = m_ChcLow;
      map->pt[1].x = m_ChcHigh;
    }
    m_SignalA = 100;
  } else {
    // width / 2 is integer division: width 5 adds 2.
    v = ClampToU16(double(m_ChcBase + m_ChcRatio) + 0.5 + width / 2);
  }
  if (map) {
    static constexpr uint16_t kSteps[kCalMapPoints] = {0, 1, 5, 12, 21};
    // Outputs rise from v by fixed steps: v = 40 gives 40, 41, 45, 52, 61.
    for (int i = 0; i < kCalMapPoints; ++i) map->pt[i].y = uint16_t(v + kSteps[i]);
  }
  return true;
}
