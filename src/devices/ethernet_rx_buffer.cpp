#include "devices/ethernet_rx_buffer.h"

#include <cstring>

SNetRxBuffer& SNetRxBuffer::operator=(const SNetRxBuffer& other) {
  if (this == &other) return *this;
  m_Count = other.m_Count;
  m_FrameLen = other.m_FrameLen;
  m_Head = other.m_Head;
  m_Tail = other.m_Tail;
  std::memcpy(m_Near, other.m_Near, sizeof m_Near);
  if (other.m_Far) {
    if (!m_Far) m_Far = std::make_unique<uint8_t[]>(kCapacity);
    std::memcpy(m_Far.get(), other.m_Far.get(), kCapacity);
  } else {
    m_Far.reset();
  }
  return *this;
}

int SNetRxBuffer::appendAny(const uint8_t* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  if (length > kCapacity) length = kCapacity;
  if (m_Count + length > kCapacity) m_Count = 0;
  if (m_Count + length > kNear && !m_Far) {
    m_Far = std::make_unique<uint8_t[]>(kCapacity);
    std::memcpy(m_Far.get(), m_Near, static_cast<size_t>(m_Count));
  }
  std::memcpy(data() + m_Count, bytes, static_cast<size_t>(length));
  m_Count += length;
  return length;
}

int SNetRxBuffer::cut(uint8_t* frame) {
  const int len = m_FrameLen;
  if (len <= 0 || len > kCapacity) return 0;
  const int r = [&] {
    uint8_t* const buf = data();
    for (;;) {
      if (m_Count < len) return 0;
      if (m_Count > kDiscardAbove) {
        m_Count = 0;
        return -1;
      }
      const void* at = std::memchr(buf, m_Head, static_cast<size_t>(m_Count));
      if (!at) {
        m_Count = 0;
        return 0;
      }
      const int head = static_cast<int>(static_cast<const uint8_t*>(at) - buf);
      if (m_Count - head < len) return 0;
      if (buf[head + len - 1] != static_cast<uint8_t>(m_Tail)) {
        const int drop = head + 1;
        std::memmove(buf, buf + drop, static_cast<size_t>(m_Count - drop));
        m_Count -= drop;
        continue;
      }
      if (frame) std::memcpy(frame, buf + head, static_cast<size_t>(len));
      const int drop = head + len;
      std::memmove(buf, buf + drop, static_cast<size_t>(m_Count - drop));
      m_Count -= drop;
      return len;
    }
  }();
  // Emptied: the next bytes go inside the record again.
  if (m_Count == 0) m_Far.reset();
  return r;
}
