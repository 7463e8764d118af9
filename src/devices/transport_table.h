// How the device manager reaches each transport: one entry of plain
// functions per transport kind (1 USB, 2 serial, 3 ZigBee, 4 LAN, 5 cloud,
// 6 file), no virtual calls. Each transport owns its framing (the USB
// report number, the ZigBee coordinator wrapper, the LAN frame cutter); an
// entry only picks the calls. A new transport is one entry here and one
// member of the manager.
#pragma once

#include <array>
#include <cstdint>

class KVTDeviceInfo;
class SMonitorDevice;

struct TransportOps {
  int kind;
  // The manager's flag that switches the transport on; null: always on.
  uint8_t SMonitorDevice::*flag;
  // Whether the acquisition tick reads its devices one by one; otherwise
  // their frames come through the manager's ZigBee and cloud polls (or not
  // at all).
  bool readPerDevice;
  int (*count)(const SMonitorDevice&);
  // The device in a vector slot; null when none.
  KVTDeviceInfo* (*device)(SMonitorDevice&, int slot);
  // Sends a frame to the device: `commandLength` bytes on a direct link,
  // the whole 19-byte frame otherwise. The transport's result (> 0: the
  // bytes sent).
  int (*send)(SMonitorDevice&, const KVTDeviceInfo&, uint8_t* frame, int commandLength);
  // One read of the device into `buf` (room for `capacity` bytes): the
  // length read, 0 when nothing came.
  int (*read)(SMonitorDevice&, const KVTDeviceInfo&, uint8_t* buf, int capacity);
};

inline constexpr int kTransportKinds = 6;

// The entries in kind order (entry i is kind i + 1, the order of the
// manager's count selectors).
const std::array<TransportOps, kTransportKinds>& Transports();
// The entry of a kind; null for any other value.
const TransportOps* TransportOf(int kind);
