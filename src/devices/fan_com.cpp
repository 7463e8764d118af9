/*
 * Fan and purifier commands go out as an 8-byte serial frame on m_Port, or, after SetNetworkRelay,
 * fan commands go out as three 10-byte relay frames through the IP library. A purifier key press
 * is a down command, a one-second sleep and an up command, so each press blocks the caller.
 * AutoControl runs once per acquisition tick and counts ticks in m_TicksOn and m_TicksOff. It does
 * nothing until SetFanLevels or RestartAuto sets m_StateNo to 0.
 */
#include "devices/fan_com.h"

#include "devices/kvt_decode.h"
#include "devices/kvt_frame.h"
#include "model/value_text.h"
#include "platform/hooks.h"
#include "platform/ip_dev_lib.h"
#include "platform/number_text.h"

SFanCom::SFanCom() { SetPurifierLevels(); }

SFanCom::~SFanCom() = default;

bool SFanCom::OpenFanCom(int port) {
  m_PortNo = port;
  m_Port.OpenCom(port, 1);
  return true;
}

bool SFanCom::SendRelayCmd(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  m_Cmd[0] = 0x55;
  m_Cmd[1] = 0x01;
  m_Cmd[2] = 0x01;
  m_Cmd[3] = a;
  m_Cmd[4] = b;
  m_Cmd[5] = c;
  m_Cmd[6] = d;
  uint8_t sum = 0;
  // The checksum is the 8-bit sum of bytes 0..6; for fan on (a=b=2) it is 0x55+1+1+2+2 = 0x5B.
  for (int i = 0; i < kCmdLen - 1; ++i) sum = static_cast<uint8_t>(sum + m_Cmd[i]);
  m_Cmd[7] = sum;
  // The port may change what it is given, so it gets a copy.
  uint8_t out[kCmdLen];
  for (int i = 0; i < kCmdLen; ++i) out[i] = m_Cmd[i];
  return m_Port.WriteData(out, kCmdLen) == kCmdLen;
}

bool SFanCom::sendNetwork(int firstMode, int secondMode, int thirdMode) {
  uint32_t address = 0;
  if (!m_NetLib || !IpToAddr(m_RelayIp, address)) return false;
  SKVTDecode codec;
  uint8_t frame[kvt::kTxBufferLen];
  bool all = true;
  const int modes[3] = {firstMode, secondMode, thirdMode};
  for (int i = 0; i < 3; ++i) {
    // A mode that fails to build is not sent, and `all` is tested last, so the later modes still
    // go out after a failure.
    all = codec.BuildRelayFrame(frame, modes[i]) && m_NetLib->Send(address, frame, kRelayFrameLen) && all;
    // Only the first frame is followed by a 5 ms pause.
    if (i == 0) platform::SleepMs(5);
  }
  return all;
}

bool SFanCom::FanOn() {
  m_FanState = kOn;
  if (m_NetMode == 1) return sendNetwork(0, 2, 1);
  return SendRelayCmd(kOn, kOn, 0, 0);
}

bool SFanCom::FanOff() {
  m_FanState = kOff;
  if (m_NetMode == 1) return sendNetwork(0, 3, 1);
  return SendRelayCmd(kOff, kOff, 0, 0);
}

bool SFanCom::pressKey(bool lineC) {
  const uint8_t f = static_cast<uint8_t>(m_FanState);
  // Both presses repeat the current fan state in bytes a and b, so a key press leaves the fan as
  // it is; 2 presses the line and 1 releases it.
  const bool down = lineC ? SendRelayCmd(f, f, 2, 0) : SendRelayCmd(f, f, 0, 2);
  platform::SleepMs(kKeyPulseMs);
  const bool up = lineC ? SendRelayCmd(f, f, 1, 0) : SendRelayCmd(f, f, 0, 1);
  return down && up;
}

bool SFanCom::SwitchPurifier() {
  if (m_PurifierState != kOff) {
    // Each switch restarts the tick counter of the state it enters, which AutoControl compares
    // against its limits.
    m_PurifierState = kOff;
    m_TicksOff = 0;
  } else {
    m_PurifierState = kOn;
    m_TicksOn = 0;
  }
  return pressKey(false);
}

bool SFanCom::ClosePurifier() {
  m_PurifierState = kOff;
  return pressKey(true);
}

bool SFanCom::SetFanLevels() {
  m_StateNo = 0;
  return true;
}

bool SFanCom::RestartAuto() {
  m_StateNo = 0;
  return SwitchPurifier();
}

bool SFanCom::SetPurifierLevels() {
  const float levels[kLevels] = {920, 550, 350, 150, 0};
  for (int i = 0; i < kLevels; ++i) m_Levels[i] = levels[i];
  return true;
}

float SFanCom::LevelThreshold(int level) const {
  // Levels at or beyond m_LevelCount, or outside the table, read as threshold 0.
  if (level < 0 || level >= kLevels || level >= m_LevelCount) return 0;
  return m_Levels[level];
}

std::string SFanCom::AutoControl(float v) {
  const std::string value = FloatToText(v, 6, 1);
  // With m_StateNo at -1 the automatic is idle: nothing is switched or counted.
  if (m_StateNo == -1) return "无动作mBDPM25Data=" + value;
  if (m_PurifierState == kOn) {
    // No reference device gives -1, which is below every threshold.
    if (m_TicksOn > kTicksBeforeOff && v < LevelThreshold(m_StateNo)) {
      SwitchPurifier();
      m_Log.push_back("关闭净化：mBDPM25Data=" + value + ";m_StateNo=" + platform::IntToStr(m_StateNo));
    }
    ++m_TicksOn;
    return "净化器已开启=" + platform::IntToStr(m_TicksOn) + ";mBDPM25Data=" + value +
           ";m_StateNo=" + platform::IntToStr(m_StateNo);
  }
  ++m_TicksOff;
  // After a level has been held this long, the purifier starts and the level advances; for
  // example, on the 901st tick off, level 0 (920) moves to level 1 (550).
  if (m_TicksOff > kTicksPerLevel) {
    SwitchPurifier();
    ++m_StateNo;
    m_Log.push_back("开启净化：mBDPM25Data=" + value + ";m_StateNo=" + platform::IntToStr(m_StateNo));
  }
  return "净化器已关闭=" + platform::IntToStr(m_TicksOff) + ";mBDPM25Data=" + value +
         ";m_StateNo=" + platform::IntToStr(m_StateNo);
}

std::string SFanCom::GetStateText() const {
  return std::string("风扇=") + (m_FanState == kOff ? "关;" : "开;") + "净化=" +
         (m_PurifierState == kOff ? "关;" : "开");
}

bool SFanCom::IpToAddr(const std::string& text, uint32_t& address) {
  return platform::IpDevLib::TextToAddress(text, address);
}

// The address is checked before any field changes, so bad text keeps the current mode and relay.
bool SFanCom::SetNetworkRelay(platform::IpDevLib* lib, const std::string& relayIp) {
  if (!lib) {
    m_NetLib = nullptr;
    m_NetMode = 0;
    return true;
  }
  uint32_t address = 0;
  if (!IpToAddr(relayIp, address)) return false;
  m_NetLib = lib;
  m_RelayIp = relayIp;
  m_NetMode = 1;
  return true;
}
