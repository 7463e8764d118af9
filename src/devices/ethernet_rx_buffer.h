// The receive buffer of a network device (LAN or cloud) and its frame
// cutter: bytes pile up behind each other as messages arrive; frames of a
// fixed length between a head and a tail byte are cut from the front.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

struct SNetRxBuffer {
  static constexpr int kCapacity = 1024;
  static constexpr int kDiscardAbove = 900;  // more waiting than this is garbage
  // Bytes held inside the device record: two whole frames and some. More
  // waiting move to a buffer of kCapacity bytes apart, until it empties.
  static constexpr int kNear = 48;

  SNetRxBuffer() = default;
  SNetRxBuffer(const SNetRxBuffer& other) { *this = other; }
  SNetRxBuffer(SNetRxBuffer&&) noexcept = default;
  SNetRxBuffer& operator=(const SNetRxBuffer& other);
  SNetRxBuffer& operator=(SNetRxBuffer&&) noexcept = default;

  // Copies the bytes behind those waiting and returns how many. Bytes that
  // would not fit empty the buffer first (the old bytes are lost, never the
  // memory behind the buffer); more than the capacity keeps the first
  // kCapacity bytes.
  int Append(const uint8_t* bytes, int length) {
    // Nearly every message is one whole frame: copied without a library call.
    if (bytes && length == kWholeFrame && m_Count <= kNear - kWholeFrame && !m_Far) {
      std::memcpy(m_Near + m_Count, bytes, kWholeFrame);
      m_Count += kWholeFrame;
      return kWholeFrame;
    }
    return appendAny(bytes, length);
  }
  // One frame into `frame` (m_FrameLen bytes): m_FrameLen when one was cut
  // (with every byte before it), 0 when none is complete, -1 when more than
  // kDiscardAbove bytes waited and were dropped. A buffer without a head
  // byte is emptied; a head whose tail is wrong is dropped and the search
  // goes on behind it.
  int GetFrame(uint8_t* frame) {
    // The common case: exactly one whole frame waits.
    if (m_FrameLen == kWholeFrame && m_Count == kWholeFrame && !m_Far &&
        m_Near[0] == static_cast<uint8_t>(m_Head) && m_Near[kWholeFrame - 1] == static_cast<uint8_t>(m_Tail)) {
      if (frame) std::memcpy(frame, m_Near, kWholeFrame);
      m_Count = 0;
      return kWholeFrame;
    }
    return cut(frame);
  }
  // The m_Count bytes waiting.
  const uint8_t* Data() const { return m_Far ? m_Far.get() : m_Near; }

  // The count and the frame rule lie before the bytes: a frame that comes
  // whole is filed and cut within one cache line.
  int32_t m_Count = 0;
  int32_t m_FrameLen = 19;
  int32_t m_Head = 0xAA;
  int32_t m_Tail = 0xAB;

 private:
  static constexpr int kWholeFrame = 19;
  uint8_t* data() { return m_Far ? m_Far.get() : m_Near; }
  int appendAny(const uint8_t* bytes, int length);
  int cut(uint8_t* frame);

  uint8_t m_Near[kNear] = {};
  std::unique_ptr<uint8_t[]> m_Far;  // kCapacity bytes, while more than kNear wait
};
