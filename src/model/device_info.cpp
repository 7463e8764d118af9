/*
 * Sets up and updates a device record's identity, model and frame rules, firmware date and
 * protocol state. Reset puts every field at the defaults of a newly added device and rebuilds the
 * maps through factoryMaps. ForgetSensor also calls factoryMaps after wiping the KVTSensorFacts
 * part, so both leave six live maps with no point status. Hardware and device ids arrive as raw
 * bytes and are kept as bytes and as hex text, and GetDeviceIdText turns the name back into the id
 * bytes commands carry. Pending sequence numbers sit in a lazily sized array read by
 * IsPendingSequence, and IntervalElapsed gates sends by m_LastTime and m_MinInterval.
 */
#include "model/device_info.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/hex_text.h"
#include "platform/date_time.h"

KVTDeviceInfo::KVTDeviceInfo() = default;

bool KVTDeviceInfo::Reset() {
  // Maps are released first and built again by factoryMaps at the end, so Reset always leaves all
  // six maps present.
  ClearMaps();

  m_FwYear = m_FwMonth = m_FwDay = 0;
  m_Transport = kTransportNone;
  m_ModelCode = 0;
  m_FrameSeen = 0;
  m_ThirdSum = m_ThirdCount = 0;
  m_WaveCount = m_WaveProgress = 0;
  // 1 is the start state: CheckBlankId only moves 1 to 0 and storeHardwareId only moves 0 to 2, so
  // a fresh record that reports FF FF 00 00 and then gets a hardware id ends at 2.
  m_IdState = 1;
  m_RxBytes = m_RxFrames = 0;
  m_ChcBase = m_ChcRatio = 0;
  std::memset(m_HwId, 0, sizeof m_HwId);
  m_MinInterval = 3;
  m_LastTime = 0;
  m_PendingCount = 0;
  // ForgetSensor restores the same 128; GetLabel marks only 255, with an asterisk.
  m_ScrambleState = 128;
  m_ScrambleKey = 0;
  m_Standard = 0;

  factoryMaps();
  m_Sample = SAirData{};
  m_SignalA = 0;
  return true;
}

void KVTDeviceInfo::factoryMaps() {
  // emplace replaces any existing map with a fresh one before CalMap_Init writes count, spare and
  // the factory table.
  for (auto* m : {&m_MapPM25, &m_MapPM10, &m_MapJQ, &m_MapTVOC, &m_MapTH, &m_MapCHC}) {
    m->emplace();
    CalMap_Init(&**m);
  }
  std::memset(m_MapStatus, 0, sizeof m_MapStatus);
  // The channel-threshold map's x values become 0, 1, 2, 3, 4 while its y values keep the factory
  // table; ComputeChannelBounds and SetChannelMap later overwrite pt[0].x and pt[1].x.
  for (uint16_t i = 0; i < kCalMapPoints; ++i) m_MapCHC->pt[i].x = i;
}

void KVTDeviceInfo::ForgetSensor() {
  // Assigning through a base reference resets only the KVTSensorFacts subobject; fields declared
  // in KVTDeviceInfo itself, such as m_Transport, m_ModelCode and m_FrameLen, keep their values.
  static_cast<KVTSensorFacts&>(*this) = KVTSensorFacts{};
  m_IdState = 1;
  m_ScrambleState = 128;
  factoryMaps();
  // Only models with a name from ModelSensorName get it back; for every other model m_DevName
  // stays as the assignment above left it.
  if (const char* name = ModelSensorName(m_ModelCode)) m_DevName = name;
  // Holders of data about the sensor compare this count with the one they saw to know the record
  // forgot.
  ++m_Reopened;
}

bool KVTDeviceInfo::ClearMaps() {
  for (auto* m : {&m_MapPM25, &m_MapPM10, &m_MapJQ, &m_MapTVOC, &m_MapTH, &m_MapCHC}) m->reset();
  return true;
}

// --- identity

bool KVTDeviceInfo::storeHardwareId(const uint8_t* bytes, int n, int limit) {
  if (!bytes || n < 0 || n > limit) return false;
  // An id whose leading bytes (as many of the first four as there are) are
  // all zero is no id.
  bool allZero = true;
  // For n = 0 the loop runs no step, allZero stays true and the id is refused.
  for (int i = 0; i < n && i < 4; ++i) allZero = allZero && bytes[i] == 0;
  if (allZero) return false;

  std::memcpy(m_HwId, bytes, size_t(n));
  m_HwIdText.clear();
  // Two uppercase digits and a space per byte: {0x1A, 0x02} gives "1A 02 " with the trailing
  // space.
  for (int i = 0; i < n; ++i) m_HwIdText += ByteToHex(bytes[i]) + " ";
  if (m_IdState == 0) m_IdState = 2;
  return true;
}

bool KVTDeviceInfo::SetHardwareId(const uint8_t* bytes, int n) { return storeHardwareId(bytes, n, 6); }
bool KVTDeviceInfo::SetHardwareId7(const uint8_t* bytes, int n) { return storeHardwareId(bytes, n, 7); }

bool KVTDeviceInfo::SetDeviceId(const uint8_t* bytes, int n) {
  if (!bytes || n < 1) return false;
  // For bytes 12 34 56 78: n = 1 gives "12", n = 2 "1234", n = 3 "1234-56", n = 4 or more
  // "1234-5678"; bytes past the fourth are ignored.
  std::string name = ByteToHex(bytes[0]);
  if (n > 1) name += ByteToHex(bytes[1]);
  if (n > 2) name += "-" + ByteToHex(bytes[2]);
  if (n >= 4) name += ByteToHex(bytes[3]);
  m_DevName = name;
  // The name starts with 'E' exactly when the first byte is 0xE0 to 0xEF.
  m_Standard = (!m_DevName.empty() && m_DevName[0] == 'E') ? 1 : 0;
  m_IdKnown = 1;
  return true;
}

std::vector<uint8_t> KVTDeviceInfo::GetDeviceIdText() const {
  const std::string& s = m_DevName;
  if (s.empty()) return {0xFF, 0xFF};
  auto pair = [&](size_t i) { return uint8_t(HexDigitValue(s[i]) * 16 + HexDigitValue(s[i + 1])); };
  // "1A2B" gives {0x1A, 0x2B}.
  if (s.size() == 4) return {pair(0), pair(2)};
  // Longer ids carry the "xxxx-xxxx" form; other names (other makers'
  // sensors, file devices) have no id positions.
  if (s.size() >= 9 && s[4] == '-') return {pair(0), pair(2), pair(5), pair(7)};
  // A 3-byte id's name such as "1234-56" has 7 characters and so gives an empty vector too.
  return {};
}

bool KVTDeviceInfo::CheckIdSet() {
  // A record whose device id was never set is marked done; the result is true whenever m_Done is
  // set, here or earlier.
  if (!m_IdKnown) m_Done = 1;
  return m_Done != 0;
}

// rfind from position 0 tests only the prefix.
bool KVTDeviceInfo::IsCnName() const { return m_DevName.rfind("CN", 0) == 0; }

// Exactly these six codes have a name; every other code gives null.
const char* ModelSensorName(uint16_t code) {
  switch (code) {
    case 2181: return "夏普1代";
    case 2182: return "夏普2代";
    case 2187: return "攀藤一代";
    case 2189: return "攀藤三代";
    case 2190: return "益杉科技";
    case 2191: return "四方光电";
    default: return nullptr;
  }
}

bool KVTDeviceInfo::SetModelCode(uint16_t code) {
  m_ModelCode = code;
  // Defaults first, so any code not in the switch gets 19-byte frames and family 0.
  m_FrameLen = 19;
  m_Family = 0;
  switch (code) {
    // m_SubType is written only for 126 and 160; for every other code it keeps its earlier value.
    case 126: m_SubType = 1; break;
    case 160: m_FrameLen = 10; m_SubType = 1; break;
    case 120:
    case 140: m_FrameLen = 10; break;
    // Family 256 marks the 21xx codes; GetLabel leaves out the channel text for them.
    case 2181: m_FrameLen = 4; m_Family = 256; break;
    case 2182: m_FrameLen = 7; m_Family = 256; break;
    case 2184:
    case 2185:
    case 2186: m_FrameLen = -1; m_Family = 256; break;
    case 2187:
    case 2189: m_FrameLen = 24; m_Family = 256; break;
    case 2190: m_FrameLen = 32; m_Family = 256; break;
    case 2191: m_FrameLen = 19; m_Family = 256; break;
    default: break;
  }
  // Models without a fixed name keep the current m_DevName.
  if (const char* name = ModelSensorName(code)) m_DevName = name;
  return true;
}

int KVTDeviceInfo::GetCommandLength() const {
  // 0 for 2181 and 2182, 5 for 2191, 19 for every other code.
  if (m_ModelCode == 2181 || m_ModelCode == 2182) return 0;
  if (m_ModelCode == 2191) return 5;
  return 19;
}

bool KVTDeviceInfo::SetFirmwareDate(uint8_t y, uint8_t m, uint8_t d) {
  m_FwYear = y;
  m_FwMonth = m;
  m_FwDay = d;
  m_VersionKnown = 1;
  return true;
}

bool KVTDeviceInfo::FirmwareAtLeast(uint8_t y, uint8_t m, uint8_t d) const {
  // Dates are compared as decimal yymmdd numbers: 15/8/1 is 150801, which is at least 15/7/20's
  // 150720.
  return m_FwYear * 10000 + m_FwMonth * 100 + m_FwDay >= y * 10000 + m * 100 + d;
}

bool KVTDeviceInfo::SupportsNewCommands() const {
  // Only models 120 and 160 can support the new commands, each from its own firmware date.
  if (m_ModelCode == 120) return FirmwareAtLeast(15, 7, 20);
  if (m_ModelCode == 160) return FirmwareAtLeast(15, 8, 6);
  return false;
}

// --- protocol state

int KVTDeviceInfo::AddPendingSequence(uint16_t seq) {
  // A negative count is treated as an empty list.
  if (m_PendingCount < 0) m_PendingCount = 0;
  // At most kMaxPending (1023) numbers are held; the next add returns -1 and stores nothing.
  if (m_PendingCount >= kMaxPending) return -1;
  // Zeros behind the count, as a record that never held them.
  if (m_Pending.empty()) m_Pending.resize(kMaxPending + 1);
  m_Pending[m_PendingCount++] = seq;
  // The new count, 1 after the first add.
  return m_PendingCount;
}

bool KVTDeviceInfo::IsPendingSequence(uint16_t seq) const {
  // The bound also takes the array size, so a count set before the array is sized reads nothing.
  const int n = std::clamp(m_PendingCount, 0, std::min(kMaxPending, static_cast<int>(m_Pending.size())));
  // Replies answer the latest sends, so the newest numbers are looked at
  // first; the rest is swept without an early exit, which compilers turn
  // into wide compares (a number never sent costs one short sweep).
  constexpr int kRecent = 16;
  int rest = n;
  // With n = 20 this loop checks indices 19 down to 4, leaving rest = 4 for the sweep over 0..3.
  for (; rest > 0 && n - rest < kRecent; --rest)
    if (m_Pending[rest - 1] == seq) return true;
  uint16_t hits = 0;
  for (int i = 0; i < rest; ++i) hits |= m_Pending[i] == seq ? 0xFFFFu : 0u;
  return hits != 0;
}

bool KVTDeviceInfo::ClearPending() {
  // Only the count is reset; old entries stay beyond it, where IsPendingSequence never reads.
  m_PendingCount = 0;
  return true;
}

bool KVTDeviceInfo::IsReportable() const {
  // Cloud and file devices are never reportable; any other transport is unless m_ReportState is 1.
  if (m_Transport == kTransportCloud || m_Transport == kTransportFile) return false;
  return m_ReportState != 1;
}

bool KVTDeviceInfo::IntervalElapsed(int64_t now) {
  // Unsigned difference: a clock set back counts as elapsed.
  uint64_t elapsed = uint64_t(now - m_LastTime);
  // With m_LastTime 100 and interval 3, now 103 is refused and 104 accepted; a negative interval
  // never refuses.
  if (m_MinInterval >= 0 && elapsed <= uint64_t(m_MinInterval)) return false;
  // Only an accepted call moves the window, so refused calls do not delay the next send.
  m_LastTime = now;
  return true;
}

bool KVTDeviceInfo::SetLastTime(double dateTime) {
  // Far beyond any calendar the seconds would not fit 64 bits.
  m_LastTime = std::fabs(dateTime) < 1e13 ? platform::DateTimeToSeconds(dateTime) : 0;
  return true;
}

bool KVTDeviceInfo::ClearTimes() {
  m_LastTime = 0;
  m_StepDone = 0;
  m_StepRetry = 0;
  return true;
}

bool KVTDeviceInfo::ClearWave() {
  // assign sets the size to kWaveWords zeros whatever the size was before.
  m_Wave.assign(kWaveWords, 0);
  return true;
}

bool KVTDeviceInfo::GetCurrentSample(SAirData* out) const {
  // A null destination is refused and nothing is copied.
  if (!out) return false;
  *out = m_Sample;
  return true;
}
