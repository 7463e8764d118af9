// One sensor on the local network: its device record, a count of failed
// sends and the buffer its messages pile up in.
#pragma once

#include <cstdint>

#include "devices/ethernet_rx_buffer.h"
#include "model/device_info.h"

struct SEthernetDevice {
  // Appends received bytes (see SNetRxBuffer::Append) and counts them in
  // m_RxBytes; the bytes kept.
  int AppendRx(const uint8_t* bytes, int length);
  // One 19-byte frame (see SNetRxBuffer::GetFrame); counts it in m_RxFrames.
  int GetFrame(uint8_t* frame);

  KVTDeviceInfo m_Info;
  int32_t m_WriteErrors = 0;
  SNetRxBuffer m_Rx;
};
