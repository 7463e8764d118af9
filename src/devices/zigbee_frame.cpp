#include "devices/zigbee_frame.h"

#include <cstring>

#include "model/hex_text.h"

namespace zigbee {

void DropFront(uint8_t* buf, int& fill, int n) {
  if (n <= 0) return;
  if (n >= fill) {
    fill = 0;
    return;
  }
  std::memmove(buf, buf + n, static_cast<size_t>(fill - n));
  fill -= n;
}

namespace {

// Where the first complete frame in buf[0, fill) stands. `skip` bytes at the
// front can go (junk, rejected heads, or everything when no start byte is
// held); when `length` > 0 the frame is the `length` bytes after them,
// otherwise the bytes after `skip` are the beginning of a frame still
// arriving. The search stops (no frame) as soon as fewer than `minHeld`
// bytes are left after the skipped ones.
struct FrameSpot {
  int skip = 0;
  int length = 0;
};

FrameSpot FindCoordinatorFrame(const uint8_t* buf, int fill, int minHeld) {
  int from = 0;
  for (;;) {
    if (fill - from < minHeld) return {from, 0};
    int h = from;
    while (h < fill && buf[h] != kFrameStart) ++h;
    if (h >= fill) return {fill, 0};
    if (h + 1 >= fill) return {h, 0};
    int len = buf[h + 1];
    // The bound comes first: a bad length must not hold the buffer while
    // it waits for bytes that would never form a frame.
    if (len > kMaxLength) {
      from = h + 1;
      continue;
    }
    if (h + len + 2 > fill) return {h, 0};
    if (buf[h + len + 1] != kFrameEnd) {
      from = h + 1;
      continue;
    }
    return {h, len + 2};
  }
}

}  // namespace

int CutCoordinatorFrame(uint8_t* buf, int& fill, uint8_t* frame, int minHeld) {
  if (buf == nullptr || fill <= 0) {
    fill = 0;
    return 0;
  }
  FrameSpot spot = FindCoordinatorFrame(buf, fill, minHeld);
  if (spot.length == 0) {
    DropFront(buf, fill, spot.skip);
    return 0;
  }
  std::memcpy(frame, buf + spot.skip, static_cast<size_t>(spot.length));
  DropFront(buf, fill, spot.skip + spot.length);
  return spot.length;
}

bool ParseCoordinatorFrame(const uint8_t* frame, int length, NodeFrame& out) {
  if (frame == nullptr || length < 2) return false;
  int len = frame[1];
  if (len < kMinRoutedLength || len + 2 != length) return false;
  out.address = static_cast<uint16_t>(frame[2] | (frame[3] << 8));
  out.node = frame[4];
  out.data = frame + kHeaderSize;
  out.dataLen = length - kHeaderSize - 1;
  return true;
}

int CutDeviceFrame(uint8_t* buf, int& fill, int frameLen, uint8_t head, uint8_t tail, int maxHeld,
                   uint8_t* out) {
  if (frameLen < 2) return 0;
  for (;;) {
    if (fill < frameLen) return 0;
    if (fill > maxHeld) {
      fill = 0;
      return -1;
    }
    int h = 0;
    while (h < fill && buf[h] != head) ++h;
    if (h >= fill) {
      fill = 0;
      return 0;
    }
    if (fill - h < frameLen) return 0;
    if (buf[h + frameLen - 1] != tail) {
      DropFront(buf, fill, h + 1);
      continue;
    }
    std::memcpy(out, buf + h, static_cast<size_t>(frameLen));
    DropFront(buf, fill, h + frameLen);
    return frameLen;
  }
}

void BuildNodeCommand(uint16_t address, const uint8_t command[kDeviceFrameSize], uint8_t startByte,
                      uint8_t out[kCommandSize]) {
  out[0] = startByte;
  out[1] = kCommandSize - 2;
  out[2] = static_cast<uint8_t>(address & 0xFF);
  out[3] = static_cast<uint8_t>(address >> 8);
  out[4] = 0;
  std::memcpy(out + kHeaderSize, command, kDeviceFrameSize);
  out[kCommandSize - 1] = kFrameEnd;
}

bool ParseNodeAddressText(const std::string& text, uint16_t& address) {
  if (text.size() != 4) return false;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = HexDigitValue(text[static_cast<size_t>(i)]);
    if (v[i] < 0 || v[i] > 15) return false;
  }
  const int first = v[0] * 16 + v[1];
  const int second = v[2] * 16 + v[3];
  address = static_cast<uint16_t>(first | (second << 8));
  return true;
}

}  // namespace zigbee
