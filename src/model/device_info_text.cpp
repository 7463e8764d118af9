/*
 * Builds the display texts of a device record: its firmware date, the IP of an Ethernet device,
 * the list label and the state line. Every function only reads fields.
 */
#include "model/device_info.h"
#include "model/value_text.h"

namespace {

// Modes 0 to 2 have a letter suffix; any other mode adds nothing.
const char* ModeLetters(uint8_t mode) {
  switch (mode) {
    case 0: return "_S";
    case 1: return "_T";
    case 2: return "_W";
    default: return "";
  }
}

}  // namespace

std::string KVTDeviceInfo::GetFirmwareDateText() const {
  // Year, month and day joined in that order without separators.
  return IntToText2(m_FwYear) + IntToText2(m_FwMonth) + IntToText2(m_FwDay);
}

std::string KVTDeviceInfo::GetIpText(int n) const {
  if (n > 4) n = 4;
  std::string s;
  for (int i = 4 - n; i < 4; ++i) {
    if (!s.empty()) s += ".";
    s += IntToText(int((m_TransportKey >> (8 * i)) & 0xFF));
  }
  return s;
}

std::string KVTDeviceInfo::GetLabel() const {
  std::string s;
  if (m_Done) s += "-----";
  if (m_IdState == 0) s += "N_";
  if (m_Standard) s += "@";
  if (m_ScrambleState == 255) s += "*";
  s += m_DevName + "_";
  if (m_Family != 0) s += IntToText(m_Family);
  switch (m_Transport) {
    case kTransportUsb: s += "U"; break;
    case kTransportSerial: s += "C" + std::to_string(m_TransportKey); break;
    case kTransportZigbee: s += "Z" + IntToText(m_ZigbeeNode); break;
    case kTransportEthernet: s += "N" + GetIpText(1); break;
    case kTransportCloud: s += "D"; break;
    case kTransportFile: s += "F"; break;
    default: break;
  }
  s += "_" + IntToText(m_ModelCode);
  // The channel text appears only for families below 256.
  if (m_Family < 256)
    s += "_A" + FloatToText1(m_ChcBase) + ModeLetters(m_ChcMode) + FloatToText1(m_ChcRatio);
  s += "_" + GetFirmwareDateText();
  return s;
}

std::string KVTDeviceInfo::GetStateText() const {
  // A zero divisor shows as 0 rather than an undefined ratio.
  float wa = m_SignalB ? float(double(m_SignalA) / m_SignalB) : 0.0f;
  // The percentage of B over C.
  float ws = m_SignalC ? float(double(m_SignalB) * 100.0 / m_SignalC) : 0.0f;
  return m_DevName + "_A" + FloatToText1(m_ChcBase) + ModeLetters(m_ChcMode) + FloatToText1(m_ChcRatio) +
         "_WA" + FloatToText1(wa) + "_WS" + FloatToText1(ws) + "_" + GetFirmwareDateText();
}
