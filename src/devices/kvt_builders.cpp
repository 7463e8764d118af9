// Command frame builders. Every byte a builder does not name is 0; the
// checksum is written last.
#include <cmath>
#include <cstring>
#include <vector>

#include "devices/kvt_decode.h"
#include "model/hex_text.h"
#include "platform/hooks.h"

using namespace kvt;

namespace {

void Broadcast(uint8_t* buf) {
  buf[kBroadcastAt] = 0xFF;
  buf[kBroadcastAt + 1] = 0xFF;
}

// A builder that cannot build clears the buffer too, so a frame left over
// from an earlier command can never go out in its place.
bool Refuse(uint8_t* buf) {
  std::memset(buf, 0, kTxBufferLen);
  return false;
}

// Float to a 32-bit integer, truncated toward zero and clamped (NaN -> 0).
int32_t ClampToInt32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void startFrame(uint8_t* buf, uint8_t cmd) {
  std::memset(buf, 0, kTxBufferLen);
  buf[0] = kHead;
  buf[kCmd] = cmd;
  buf[kLongTail] = kTail;
}

bool finishFrame(uint8_t* buf) {
  SKVTDecode::SetChecksum(buf);
  return true;
}

// 0xB4 commands addressed to every device: sub-command, then for the
// set-or-query ones the flag and the value.
bool settingsFrame(uint8_t* buf, uint8_t sub) {
  startFrame(buf, kCmdSettings);
  buf[2] = sub;
  Broadcast(buf);
  return finishFrame(buf);
}

bool setOrQueryFrame(uint8_t* buf, uint8_t sub, bool set, uint8_t value) {
  startFrame(buf, kCmdSettings);
  buf[2] = sub;
  buf[3] = set ? 1 : 0;
  buf[4] = value;
  Broadcast(buf);
  return finishFrame(buf);
}

}  // namespace

bool SKVTDecode::BuildInfoQuery(uint8_t* buf) {
  startFrame(buf, kCmdInfo);
  return finishFrame(buf);
}

bool SKVTDecode::BuildMapWrite(int mapType, int point, KVTDeviceInfo& dev, uint8_t* buf) {
  if (mapType == kMapCHC) return BuildChcFrame(buf, mapType, point, dev);
  // Type 0, 98 and unknown types have no map to write from.
  if (point < 0 || point >= kCalMapPoints || KVTDeviceInfo::MapTypeIndex(mapType) < 0) return Refuse(buf);
  const CalMap* map = dev.GetMap(mapType);
  if (map == nullptr || dev.GetDeviceIdText().empty()) return Refuse(buf);

  startFrame(buf, kCmdMapWrite);
  buf[2] = static_cast<uint8_t>(mapType);
  buf[3] = static_cast<uint8_t>(point);
  if (mapType != kMapTH) {
    PutU16LE(buf + 4, map->pt[point].x);
    PutU16LE(buf + 6, map->pt[point].y);
    buf[8] = static_cast<uint8_t>(m_PointCount);
  } else {
    // The device takes temperature and humidity offsets from the host's
    // bytes; the frame itself carries fixed 100/100 values.
    dev.m_ThDT = static_cast<int8_t>(static_cast<uint8_t>(dev.m_ThDT - map->pt[1].x + map->pt[1].y));
    dev.m_ThDH = static_cast<int8_t>(static_cast<uint8_t>(dev.m_ThDH - map->pt[2].x + map->pt[2].y));
    buf[4] = 0x00;
    buf[5] = 0x64;
    buf[6] = 0x00;
    buf[7] = 0x64;
    buf[8] = 1;
  }
  buf[9] = 1;
  PutIdBytes(buf + kIdAt, dev);
  PutSequence(buf + kSeqAt, dev);
  return finishFrame(buf);
}

bool SKVTDecode::BuildMapRead(int mapType, int point, uint8_t* buf, KVTDeviceInfo& dev) {
  if (point < 0 || point >= kCalMapPoints) return Refuse(buf);
  if (mapType == kMapCHC) return BuildChcFrame(buf, mapType, point, dev);
  if (mapType == kMapRaw || mapType < 0 || mapType > 255) return Refuse(buf);
  if (dev.GetDeviceIdText().empty()) return Refuse(buf);

  startFrame(buf, kCmdMapRead);
  buf[2] = static_cast<uint8_t>(mapType);
  buf[3] = static_cast<uint8_t>(point);
  buf[9] = point == 0 ? 1 : 0;
  PutIdBytes(buf + kIdAt, dev);
  PutSequence(buf + kSeqAt, dev);
  return finishFrame(buf);
}

bool SKVTDecode::BuildBE(uint8_t* buf, uint8_t param) {
  startFrame(buf, kCmdBaseNoise);
  buf[2] = param;
  return finishFrame(buf);
}

bool SKVTDecode::BuildPower(uint8_t* buf, uint8_t first, uint8_t second) {
  startFrame(buf, kCmdPower);
  buf[2] = 1;
  buf[3] = first;
  buf[4] = second;
  return finishFrame(buf);
}

bool SKVTDecode::BuildScrambleMode(uint8_t* buf, uint8_t first, uint8_t second) {
  startFrame(buf, kCmdScramble);
  buf[2] = first;
  buf[3] = second;
  buf[4] = 0;
  buf[5] = 1;
  // Modulo 255 keeps 0xFF out of the filler bytes.
  for (int i = 6; i <= 16; ++i) buf[i] = static_cast<uint8_t>(random_() % 255u);
  return finishFrame(buf);
}

bool SKVTDecode::BuildSignalQuery(uint8_t* buf, const KVTDeviceInfo& dev) {
  startFrame(buf, kCmdSignal);
  buf[2] = 1;
  buf[3] = static_cast<uint8_t>(static_cast<uint32_t>(ClampToInt32(dev.m_ChcRatio * 10)));
  return finishFrame(buf);
}

bool SKVTDecode::BuildFrameFormat(int format, uint8_t* buf, const KVTDeviceInfo& dev, int targetFlag) {
  const size_t idLen = dev.GetDeviceIdText().size();
  if (idLen < 2 || idLen > 4) {
    // Raised while a batch step runs inside the acquisition tick: queued.
    platform::QueueMessage("mStartIndex<0 || mStartIndex>2");
    return Refuse(buf);
  }
  startFrame(buf, kCmdSettings);
  buf[2] = static_cast<uint8_t>(format);
  buf[3] = static_cast<uint8_t>(targetFlag);
  if (targetFlag == 1) Broadcast(buf);
  return finishFrame(buf);
}

bool SKVTDecode::BuildQueryData(uint8_t* buf) {
  return settingsFrame(buf, kSubQueryData);
}

bool SKVTDecode::BuildReportMode(uint8_t* buf, bool set, uint8_t mode) {
  return setOrQueryFrame(buf, kSubReportMode, set, mode);
}

bool SKVTDecode::BuildSetId(uint8_t* buf, const std::string& idText) {
  // Exactly four hex digits; anything else would put garbage id bytes on
  // the wire.
  if (idText.size() != 4) return Refuse(buf);
  for (char c : idText)
    if (HexDigitValue(c) > 15) return Refuse(buf);
  const std::vector<uint8_t> id = HexTextToBytes(idText);
  startFrame(buf, kCmdSettings);
  buf[2] = kSubSetId;
  buf[13] = id[0];
  buf[14] = id[1];
  Broadcast(buf);
  return finishFrame(buf);
}

bool SKVTDecode::BuildWorkState(uint8_t* buf, bool set, uint8_t state) {
  return setOrQueryFrame(buf, kSubWorkState, set, state);
}

bool SKVTDecode::BuildQueryVersion(uint8_t* buf) {
  return settingsFrame(buf, kSubVersion);
}

bool SKVTDecode::BuildCycle(uint8_t* buf, bool set, uint8_t minutes) {
  return setOrQueryFrame(buf, kSubCycle, set, minutes);
}

bool SKVTDecode::BuildSensor2191Poll(uint8_t* buf) {
  static constexpr uint8_t kPoll[5] = {0x11, 0x02, 0x0B, 0x01, 0xE1};
  std::memcpy(buf, kPoll, sizeof kPoll);
  return true;
}

bool SKVTDecode::BuildRelayFrame(uint8_t* buf, int mode) {
  static constexpr uint8_t kPairs[4][2] = {{1, 0}, {2, 0}, {5, 3}, {5, 1}};
  if (mode < 0 || mode > 3) return Refuse(buf);
  std::memset(buf, 0, kTxBufferLen);
  buf[0] = kRelayHead;
  buf[1] = 0x02;
  buf[2] = kPairs[mode][0];
  buf[3] = kPairs[mode][1];
  buf[8] = Sum8(buf, 2, 7);
  buf[9] = kRelayTail;
  return true;
}

// No layout defined for these commands yet: no frame.
bool SKVTDecode::BuildHistoryRequest(uint8_t* buf, int, int) { return Refuse(buf); }
bool SKVTDecode::BuildChcFrame(uint8_t* buf, int, int, KVTDeviceInfo&) { return Refuse(buf); }
bool SKVTDecode::BuildFollowUp(uint8_t* buf, KVTDeviceInfo&) { return Refuse(buf); }
bool SKVTDecode::BuildResetHalf(uint8_t* buf) { return Refuse(buf); }
bool SKVTDecode::BuildCommInterval(uint8_t* buf, int) { return Refuse(buf); }
bool SKVTDecode::BuildSensor2191Raw(uint8_t* buf) { return Refuse(buf); }
