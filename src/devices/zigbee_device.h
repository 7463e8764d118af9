// One sensor behind the ZigBee coordinator: its device record and the bytes
// its node has sent so far, from which 19-byte device frames are cut.
#pragma once

#include <cstdint>

#include "model/device_info.h"

class SZigbeeDevice {
 public:
  static constexpr int kBufferSize = 1024;
  // More than this held without a frame means the stream is garbage.
  static constexpr int kMaxHeld = 900;

  SZigbeeDevice() = default;

  // Appends the bytes (as many as fit) and counts them; returns the count
  // appended.
  int AppendBytes(const uint8_t* bytes, int count);
  // One device frame into `frame` (room for m_FrameLen bytes): m_FrameLen
  // when one was cut, 0 when none is complete, -1 when the buffer held more
  // than kMaxHeld bytes and was emptied.
  int ExtractFrame(uint8_t* frame);

  int Fill() const { return m_RxFill; }
  int Room() const { return kBufferSize - m_RxFill; }

  KVTDeviceInfo m_Info;
  uint8_t m_RxBuf[kBufferSize] = {};
  int32_t m_RxFill = 0;
  int32_t m_FrameLen = 19;
  int32_t m_Head = 0xAA;
  int32_t m_Tail = 0xAB;
};
