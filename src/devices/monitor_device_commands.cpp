// One wrapper per device command: look the device up, check it is enabled,
// let the codec build the frame, send it. A builder that built nothing
// sends nothing, and a wrapper reports success only when the transport took
// the bytes (> 0).
#include <algorithm>

#include "devices/monitor_device.h"
#include "devices/transport_table.h"
#include "model/hex_text.h"
#include "platform/hooks.h"

// Returns the device only when it exists and is enabled, and null otherwise, so each wrapper needs
// a single test before it builds a frame.
KVTDeviceInfo* SMonitorDevice::enabledDevice(int n) {
  KVTDeviceInfo* dev = GetDevice(n);
  return dev && dev->m_Enabled ? dev : nullptr;
}

// The `&&` short-circuits, so a builder that returned false never reaches `SendCommand`. The whole
// `kTxBufferLen` buffer is offered, and `SendCommand` writes only as much as the device's model
// takes.
bool SMonitorDevice::sendBuilt(int n, bool built) {
  return built && SendCommand(n, m_TxBuf, kTxBufferLen) > 0;
}

bool SMonitorDevice::QueryDeviceInfo(int n) {
  if (!enabledDevice(n)) return false;
  return sendBuilt(n, m_Decode.BuildInfoQuery(m_TxBuf));
}

// The info query is built once, and the same buffer goes to each enabled device that has no id
// yet, or to every enabled device when `forced`. The call returns true even when nothing was built
// or sent. After the loop, the frame also goes to all Ethernet connections as a long frame.
bool SMonitorDevice::QueryAllDevices(bool forced) {
  if (!m_Decode.BuildInfoQuery(m_TxBuf)) return true;
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* dev = enabledDevice(n);
    if (!dev || (!forced && dev->HasDeviceId())) continue;
    SendCommand(n, m_TxBuf, kTxBufferLen);
    platform::SleepMs(2);
  }
  m_Ethernet.WriteAll(m_TxBuf, kvt::kLongFrameLen);
  return true;
}

bool SMonitorDevice::ReadNoiseFloor(int n, uint8_t parameter) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev) return false;
  // Resets the statuses of the map type in force to 0 before the request is built; this happens
  // even when the builder then builds nothing.
  dev->SetMapStatus(m_MapType, 0);
  return sendBuilt(n, m_Decode.BuildBE(m_TxBuf, parameter));
}

bool SMonitorDevice::AskSignalStrength(int n) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev) return false;
  dev->SetMapStatus(m_MapType, 0);
  return sendBuilt(n, m_Decode.BuildSignalQuery(m_TxBuf, *dev));
}

bool SMonitorDevice::QueryVersion(int n) {
  if (!enabledDevice(n)) return false;
  return sendBuilt(n, m_Decode.BuildQueryVersion(m_TxBuf));
}

// Returns `SendCommand`'s own result: 0 for a missing, disabled or USB device or an empty build,
// and negative transport codes as they come. Format 1 selects the long frame length and 2 the
// short one. Any other format is still sent but leaves `m_FrameLen` unchanged.
int SMonitorDevice::SetFrameFormat(int n, int format, int targetFlag) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev || dev->m_Transport == kTransportUsb) return 0;
  if (!m_Decode.BuildFrameFormat(format, m_TxBuf, *dev, targetFlag)) return 0;
  const int r = SendCommand(n, m_TxBuf, kTxBufferLen);
  // The device changes its reports only when it got the command.
  if (r > 0 && (dev = GetDevice(n)) != nullptr) {
    if (format == 1) dev->m_FrameLen = kvt::kLongFrameLen;
    else if (format == 2) dev->m_FrameLen = kvt::kShortFrameLen;
  }
  return r;
}

// Sends the format first with `targetFlag` 1 and then with 0, pausing 5 ms after each. Both
// results are dropped, so it always returns true.
bool SMonitorDevice::SetFrameFormatBoth(int n, int format) {
  SetFrameFormat(n, format, 1);
  platform::SleepMs(5);
  SetFrameFormat(n, format, 0);
  platform::SleepMs(5);
  return true;
}

bool SMonitorDevice::SetFrameFormatAll(int format) {
  for (int n = 0; n < GetDeviceCount(); ++n) SetFrameFormatBoth(n, format);
  return true;
}

bool SMonitorDevice::AskData(int n) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev) return false;
  // Marks the data query for repeating once the scramble mode settles (see `resendOnMode`); the
  // query still goes out now.
  if (modeUndecided(*dev)) dev->m_ResendOnMode |= kResendDataQuery;
  return sendBuilt(n, m_Decode.BuildQueryData(m_TxBuf));
}

bool SMonitorDevice::ReportMode(int n, bool set, uint8_t mode) {
  if (!enabledDevice(n)) return false;
  return sendBuilt(n, m_Decode.BuildReportMode(m_TxBuf, set, mode));
}

bool SMonitorDevice::WorkState(int n, bool set, uint8_t state) {
  if (!enabledDevice(n)) return false;
  return sendBuilt(n, m_Decode.BuildWorkState(m_TxBuf, set, state));
}

bool SMonitorDevice::CycleMinutes(int n, bool set, uint8_t minutes) {
  if (!enabledDevice(n)) return false;
  return sendBuilt(n, m_Decode.BuildCycle(m_TxBuf, set, minutes));
}

// Returns -1 when there is no device and -2 when `idText` is not exactly 4 characters; the length
// is checked before the enabled test. It returns 0 when the device is disabled or nothing was
// built, and otherwise the transport's result.
int SMonitorDevice::SetDeviceId(int n, const std::string& idText) {
  const KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return -1;
  if (idText.size() != 4) return -2;
  if (!dev->m_Enabled || !m_Decode.BuildSetId(m_TxBuf, idText)) return 0;
  return SendCommand(n, m_TxBuf, kTxBufferLen);
}

// Returns 0 when there is no device and 1 for a device that is not on ZigBee, with nothing sent.
// Otherwise the id is the address low byte first: for 0x1234 it is `ByteToHex(0x34)` followed by
// `ByteToHex(0x12)`.
int SMonitorDevice::SyncZigbeeIdToAddress(int n) {
  const KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return 0;
  if (dev->m_Transport != kTransportZigbee) return 1;
  // The address bytes in the order the node sends them.
  const uint16_t a = dev->m_ZigbeeAddr;
  return SetDeviceId(n, ByteToHex(uint8_t(a & 0xFF)) + ByteToHex(uint8_t(a >> 8)));
}

bool SMonitorDevice::SyncAllZigbeeIds() {
  for (int n = 0; n < GetDeviceCount(); ++n) {
    SyncZigbeeIdToAddress(n);
    platform::SleepMs(2);
  }
  return true;
}

// `n == -1` selects every device; any other value selects only device `n`. Only a power-on (1, 1)
// to a device whose mode is undecided is marked for resending. Send results are ignored.
bool SMonitorDevice::SetPowerState(uint8_t a, uint8_t b, int n) {
  for (int i = 0; i < GetDeviceCount(); ++i) {
    if (n != -1 && i != n) continue;
    KVTDeviceInfo* dev = enabledDevice(i);
    if (!dev) continue;
    if (a == 1 && b == 1 && modeUndecided(*dev)) dev->m_ResendOnMode |= kResendPowerOn;
    sendBuilt(i, m_Decode.BuildPower(m_TxBuf, a, b));
    platform::SleepMs(2);
  }
  return true;
}

bool SMonitorDevice::SetScrambleMode(uint8_t b2, uint8_t b3, int n) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev) return false;
  // Already in the asked state (255 for on, 0 for off): counts as success without sending
  // anything. A failed build returns false before the state is touched.
  if ((b3 != 0 && dev->m_ScrambleState == 255) || (b3 == 0 && dev->m_ScrambleState == 0)) return true;
  if (!m_Decode.BuildScrambleMode(m_TxBuf, b2, b3)) return false;
  // Undecided until the device answers; meanwhile nothing else it sends is
  // taken as what it says (the codec's gate), for a while.
  dev->m_ScrambleState = 128;
  const bool sent = SendCommand(n, m_TxBuf, kTxBufferLen) > 0;
  if (sent && (dev = GetDevice(n)) != nullptr) dev->m_ScrambleAskedAt = nowSeconds();
  return sent;
}

// Counts every device for which `SetScrambleMode` returned true, including ones skipped because
// they were already in the asked state.
int SMonitorDevice::SetScrambleModeAll(uint8_t b2, uint8_t b3) {
  int count = 0;
  for (int n = 0; n < GetDeviceCount(); ++n)
    if (SetScrambleMode(b2, b3, n)) ++count;
  return count;
}

// A negative `m_ScrambleChoice` means no choice has been made; from here on it is 0 or 1.
int SMonitorDevice::ChooseScrambleMode(bool on) {
  m_ScrambleChoice = on ? 1 : 0;
  return SetScrambleModeAll(1, uint8_t(m_ScrambleChoice));
}

bool SMonitorDevice::askAsChosen(int n) {
  return m_ScrambleChoice >= 0 && SetScrambleMode(1, uint8_t(m_ScrambleChoice), n);
}

// Returns the indexes of enabled devices not yet in the chosen state, each asked again, whether or
// not its send succeeded. For example, with choice 1 the settled value is 255, so devices at 0 or
// 128 are listed.
std::vector<int> SMonitorDevice::RepeatScrambleChoice() {
  std::vector<int> asked;
  if (m_ScrambleChoice < 0) return asked;
  const uint8_t settled = m_ScrambleChoice ? 255 : 0;
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* dev = enabledDevice(n);
    if (!dev || dev->m_ScrambleState == settled) continue;
    askAsChosen(n);
    asked.push_back(n);
  }
  return asked;
}

// Slots from `countBefore` up to the transport's current count are the devices added since that
// count was taken; a negative `countBefore` is read as 0. An unknown kind has count 0, so nothing
// is asked.
void SMonitorDevice::askAddedDevices(int kind, int countBefore, bool askId) {
  const TransportOps* t = TransportOf(kind);
  const int count = t ? t->count(*this) : 0;
  for (int slot = std::max(countBefore, 0); slot < count; ++slot) {
    const int n = IndexOf(kind, slot);
    askAsChosen(n);
    if (askId) QueryDeviceInfo(n);
  }
}

bool SMonitorDevice::modeUndecided(const KVTDeviceInfo& dev) const {
  return m_ScrambleChoice >= 0 && dev.m_ScrambleState != (m_ScrambleChoice ? 255 : 0);
}

// The flags are cleared before resending because `AskData` and `SetPowerState` may set them again
// when the mode is still undecided. Clearing afterwards would lose that new mark.
void SMonitorDevice::resendOnMode(int n) {
  KVTDeviceInfo* dev = GetDevice(n);
  if (!dev || dev->m_ResendOnMode == 0) return;
  const uint8_t held = dev->m_ResendOnMode;
  dev->m_ResendOnMode = 0;
  if (held & kResendDataQuery) AskData(n);
  if (held & kResendPowerOn) SetPowerState(1, 1, n);
}

// Only enabled, non-standard devices with model code 2191 are polled; send results are ignored.
bool SMonitorDevice::PollSensor2191() {
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* dev = enabledDevice(n);
    if (!dev || dev->m_ModelCode != 2191 || dev->IsStandard()) continue;
    sendBuilt(n, m_Decode.BuildSensor2191Poll(m_TxBuf));
  }
  return true;
}

bool SMonitorDevice::SendSensor2191Raw() {
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* dev = enabledDevice(n);
    if (!dev || dev->m_ModelCode != 2191 || dev->IsStandard()) continue;
    // Bypassing `SendCommand` also means no scrambling, no log line and no last-time stamp.
    // Non-serial devices, or ones whose slot is out of range, get nothing.
    if (!m_Decode.BuildSensor2191Raw(m_TxBuf)) continue;
    // Six bytes straight to the port, past the frame rules.
    if (dev->m_Transport == kTransportSerial && dev->m_Slot >= 0 && dev->m_Slot < m_Coms.Count())
      m_Coms.Port(dev->m_Slot).WriteData(m_TxBuf, 6);
  }
  return true;
}

bool SMonitorDevice::SendInfoFollowUp(int n) {
  KVTDeviceInfo* dev = enabledDevice(n);
  if (!dev) return false;
  if (!m_Decode.BuildFollowUp(m_TxBuf, *dev)) return false;
  // `m_IdState` is reset once the frame is built, before sending, so a failed send still leaves it
  // at 0.
  dev->m_IdState = 0;
  return SendCommand(n, m_TxBuf, kTxBufferLen) > 0;
}

bool SMonitorDevice::SendResetHalf(int n) {
  for (int i = 0; i < GetDeviceCount(); ++i) {
    if (n != -1 && i != n) continue;
    if (!enabledDevice(i)) continue;
    sendBuilt(i, m_Decode.BuildResetHalf(m_TxBuf));
    platform::SleepMs(2);
  }
  return true;
}

bool SMonitorDevice::SetCommInterval(int n, int interval) {
  if (!enabledDevice(n)) return false;
  return sendBuilt(n, m_Decode.BuildCommInterval(m_TxBuf, interval));
}
