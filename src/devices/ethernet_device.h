// A sensor reached over a network (LAN or cloud): its device record and the
// buffer its messages pile up in; a LAN device also counts failed sends.
#pragma once

#include <cstdint>

#include "devices/ethernet_rx_buffer.h"
#include "model/device_info.h"

struct SNetDevice {
  // Appends received bytes (see SNetRxBuffer::Append) and counts them in
  // m_RxBytes; the bytes kept.
  int AppendRx(const uint8_t* bytes, int length) {
    const int n = m_Rx.Append(bytes, length);
    m_Info.m_RxBytes += static_cast<uint32_t>(n);
    return n;
  }
  // One 19-byte frame (see SNetRxBuffer::GetFrame); counts it in m_RxFrames.
  int GetFrame(uint8_t* frame) {
    const int r = m_Rx.GetFrame(frame);
    if (r > 0) ++m_Info.m_RxFrames;
    return r;
  }

  KVTDeviceInfo m_Info;
  SNetRxBuffer m_Rx;
};

struct SEthernetDevice : SNetDevice {
  int32_t m_WriteErrors = 0;
};
