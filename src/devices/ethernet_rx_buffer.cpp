/*
 * Received bytes are appended at m_Count, and GetFrame cuts one frame from the front, either by a
 * fast path for a lone whole frame or by a head-byte search with a tail check.
 */
#include "devices/ethernet_rx_buffer.h"

#include <cstring>

int SNetRxBuffer::Append(const uint8_t* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  if (length > kCapacity) length = kCapacity;
  // When the new bytes would not fit, the waiting bytes are dropped: with 1000 waiting and 30
  // arriving, the 30 land at offset 0.
  if (m_Count + length > kCapacity) m_Count = 0;
  std::memcpy(m_Buf + m_Count, bytes, static_cast<size_t>(length));
  m_Count += length;
  return length;
}

int SNetRxBuffer::GetFrame(uint8_t* frame) {
  const int len = m_FrameLen;
  if (len <= 0 || len > kCapacity) return 0;
  // The common case: exactly one whole frame waits.
  if (m_Count == len && m_Buf[0] == static_cast<uint8_t>(m_Head) && m_Buf[len - 1] == static_cast<uint8_t>(m_Tail)) {
    if (frame) std::memcpy(frame, m_Buf, static_cast<size_t>(len));
    m_Count = 0;
    return len;
  }
  for (;;) {
    if (m_Count < len) return 0;
    if (m_Count > kDiscardAbove) {
      m_Count = 0;
      return -1;
    }
    const void* at = std::memchr(m_Buf, m_Head, static_cast<size_t>(m_Count));
    if (!at) {
      m_Count = 0;
      return 0;
    }
    const int head = static_cast<int>(static_cast<const uint8_t*>(at) - m_Buf);
    // An incomplete frame behind a head keeps its bytes, so the next message can complete it.
    if (m_Count - head < len) return 0;
    if (m_Buf[head + len - 1] != static_cast<uint8_t>(m_Tail)) {
      // Only the bytes up to and including this head are dropped, so a head inside the rejected
      // span is still found.
      const int drop = head + 1;
      std::memmove(m_Buf, m_Buf + drop, static_cast<size_t>(m_Count - drop));
      m_Count -= drop;
      continue;
    }
    if (frame) std::memcpy(frame, m_Buf + head, static_cast<size_t>(len));
    const int drop = head + len;
    std::memmove(m_Buf, m_Buf + drop, static_cast<size_t>(m_Count - drop));
    m_Count -= drop;
    return len;
  }
}
