/*
 * Received bytes go into the device's buffer and cut frames come out, each counted in the device
 * record's totals.
 */
#include "devices/ethernet_device.h"

int SNetDevice::AppendRx(const uint8_t* bytes, int length) {
  const int n = m_Rx.Append(bytes, length);
  m_Info.m_RxBytes += static_cast<uint32_t>(n);
  return n;
}

int SNetDevice::GetFrame(uint8_t* frame) {
  const int r = m_Rx.GetFrame(frame);
  if (r > 0) ++m_Info.m_RxFrames;
  return r;
}
