// The receive buffer of a network device (LAN or cloud) and its frame
// cutter: bytes pile up behind each other as messages arrive; frames of a
// fixed length between a head and a tail byte are cut from the front.
#pragma once

#include <cstdint>

struct SNetRxBuffer {
  static constexpr int kCapacity = 1024;
  static constexpr int kDiscardAbove = 900;  // more waiting than this is garbage

  // Copies the bytes behind those waiting and returns how many. Bytes that
  // would not fit empty the buffer first (the old bytes are lost, never the
  // memory behind the buffer); more than the capacity keeps the first
  // kCapacity bytes.
  int Append(const uint8_t* bytes, int length);
  // One frame into `frame` (m_FrameLen bytes): m_FrameLen when one was cut
  // (with every byte before it), 0 when none is complete, -1 when more than
  // kDiscardAbove bytes waited and were dropped. A buffer without a head
  // byte is emptied; a head whose tail is wrong is dropped and the search
  // goes on behind it.
  int GetFrame(uint8_t* frame);

  // The count and the frame rule lie before the bytes: a frame that comes
  // whole is filed and cut within one cache line.
  int32_t m_Count = 0;
  int32_t m_FrameLen = 19;
  int32_t m_Head = 0xAA;
  int32_t m_Tail = 0xAB;
  uint8_t m_Buf[kCapacity] = {};
};
