/*
 * Keeps one node's received bytes and cuts device frames from them with zigbee::CutDeviceFrame,
 * counting bytes and frames in the record.
 */
#include "devices/zigbee_device.h"

#include <cstring>

#include "devices/zigbee_frame.h"

int SZigbeeDevice::AppendBytes(const uint8_t* bytes, int count) {
  if (bytes == nullptr || count <= 0) return 0;
  // Bytes beyond the free room are dropped and left out of m_RxBytes.
  if (count > Room()) count = Room();
  std::memcpy(m_RxBuf + m_RxFill, bytes, static_cast<size_t>(count));
  m_RxFill += count;
  m_Info.m_RxBytes += static_cast<uint32_t>(count);
  return count;
}

int SZigbeeDevice::ExtractFrame(uint8_t* frame) {
  if (frame == nullptr) return 0;
  int fill = m_RxFill;
  int r = zigbee::CutDeviceFrame(m_RxBuf, fill, m_FrameLen, static_cast<uint8_t>(m_Head),
                                 static_cast<uint8_t>(m_Tail), kMaxHeld, frame);
  m_RxFill = fill;
  if (r > 0) ++m_Info.m_RxFrames;
  return r;
}
