// Coordinator frames of the ZigBee radio link and the device frames they
// carry, as pure functions over byte buffers.
//
// Coordinator frame: 0x7E, L, address low, address high, node number,
// device bytes..., 0xCE. L counts the bytes after itself, the end byte
// included, so a frame has L + 2 bytes. A command to a node is 25 bytes
// (L = 23) wrapping one 19-byte device command, node byte 0.
#pragma once

#include <cstdint>
#include <string>

namespace zigbee {

inline constexpr uint8_t kFrameStart = 0x7E;
inline constexpr uint8_t kFrameEnd = 0xCE;
inline constexpr int kMaxLength = 100;                // largest L accepted
inline constexpr int kMaxFrame = kMaxLength + 2;      // largest whole frame
inline constexpr int kHeaderSize = 5;                 // start, L, address, node
inline constexpr int kMinRoutedLength = 4;            // L that holds address and node
inline constexpr int kMaxNodeBytes = kMaxLength - kMinRoutedLength;  // device bytes in one frame
inline constexpr int kCommandSize = 25;
inline constexpr int kDeviceFrameSize = 19;
// The coordinator's port cuts only once this many bytes are held: a short
// frame at the end of a burst waits for the next bytes.
inline constexpr int kMinHeldToCut = 19;

// Removes the first n bytes of buf[0, fill) (all of them when n >= fill).
void DropFront(uint8_t* buf, int& fill, int n);

// Cuts the first complete coordinator frame: copies it to `frame` (room for
// kMaxFrame bytes), removes it and every byte before it, and returns its
// length. Without a complete frame returns 0, keeping only a frame that is
// still arriving. With fewer than `minHeld` bytes held nothing is cut (a
// rejected head is still dropped). `fill` is updated.
int CutCoordinatorFrame(uint8_t* buf, int& fill, uint8_t* frame, int minHeld = 0);

// The parts of a cut frame that a node sent. False for frames too short to
// carry an address and node number (L below 4, status frames).
struct NodeFrame {
  uint16_t address = 0;  // byte 2 low, byte 3 high
  uint8_t node = 0;
  const uint8_t* data = nullptr;  // the device bytes
  int dataLen = 0;
};
bool ParseCoordinatorFrame(const uint8_t* frame, int length, NodeFrame& out);

// Cuts one device frame of `frameLen` bytes between `head` and `tail` out of
// buf[0, fill): returns frameLen with the frame copied to `out` and removed
// with every byte before it; 0 when none is complete (junk without a head is
// dropped); -1 when more than `maxHeld` bytes were held (they are dropped).
int CutDeviceFrame(uint8_t* buf, int& fill, int frameLen, uint8_t head, uint8_t tail, int maxHeld,
                   uint8_t* out);

// The 25-byte wrapper of a 19-byte command for the node at `address`
// (low byte sent first, as the node sent it).
void BuildNodeCommand(uint16_t address, const uint8_t command[kDeviceFrameSize], uint8_t startByte,
                      uint8_t out[kCommandSize]);

// A node address typed by the operator: exactly four hex digits, the first
// two being the byte sent first. False (address untouched) otherwise.
bool ParseNodeAddressText(const std::string& text, uint16_t& address);

}  // namespace zigbee
