// Arbitrary coordinator byte streams, delivered in pieces of arbitrary size,
// through the coordinator cutter, the frame parser and the node buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "devices/zigbee_device.h"
#include "devices/zigbee_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t rx[1024];
  int fill = 0;
  std::map<uint16_t, SZigbeeDevice> nodes;
  uint8_t frame[zigbee::kMaxFrame];
  uint8_t out[zigbee::kDeviceFrameSize];

  size_t pos = 0;
  while (pos < size) {
    // The first byte of each piece says how many stream bytes follow.
    size_t piece = static_cast<size_t>(data[pos++]) % 64 + 1;
    if (piece > size - pos) piece = size - pos;
    const int room = 1024 - fill;
    const int n = static_cast<int>(piece) < room ? static_cast<int>(piece) : room;
    std::memcpy(rx + fill, data + pos, static_cast<size_t>(n));
    fill += n;
    pos += piece;

    int len;
    while ((len = zigbee::CutCoordinatorFrame(rx, fill, frame)) > 0) {
      if (len > zigbee::kMaxFrame || fill < 0 || fill > 1024) std::abort();
      zigbee::NodeFrame nf;
      if (!zigbee::ParseCoordinatorFrame(frame, len, nf)) continue;
      if (nf.dataLen < 0 || nf.data + nf.dataLen > frame + len) std::abort();
      if (nodes.size() >= 8 && !nodes.count(nf.address)) continue;
      SZigbeeDevice& d = nodes[nf.address];
      d.AppendBytes(nf.data, nf.dataLen);
      int r;
      while ((r = d.ExtractFrame(out)) > 0) {
        if (out[0] != 0xAA || out[18] != 0xAB) std::abort();
      }
      if (d.Fill() > SZigbeeDevice::kMaxHeld) std::abort();
    }
    if (fill < 0 || fill > 1024) std::abort();
    // A full buffer must never be left holding nothing cuttable.
    if (fill == 1024) std::abort();
  }
  return 0;
}
