// The cloud transport over a cloud library that answers with arbitrary
// bytes: device names, history series (counts, values and times of any
// kind) and real-time packets, through listing, history download and
// polling.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/cloud_data.h"
#include "fuzz_input.h"
#include "model/record_data.h"
#include "platform/cloud_lib.h"
#include "platform/hooks.h"

namespace {

// A count the library reports: up to `usual`, or negative, or beyond what
// it may give.
int Count(ByteReader& in, int limit, int usual) {
  const uint8_t b = in.byte();
  if (b >= 254) return b == 255 ? -1 : limit + 1;  // hostile ones
  return b % ((limit < usual ? limit : usual) + 1);
}

// A library whose answers are the input's bytes, never more than the
// buffers it is given can hold.
platform::CloudLib LibraryOf(ByteReader& in) {
  platform::CloudLib lib;
  lib.login = [&in](const char*, const char*) { return in.byte() & 1; };
  lib.listDevices = [&in](const char*, char* names, int count, int size) {
    // Too many names would add a hundred whole devices: the same clamp is
    // met by the series and the packets, so here a bad count is negative.
    const int n = std::min(Count(in, count, 4), 4);
    const int written = n < 0 ? 0 : n < count ? n : count;
    in.fill(names, static_cast<size_t>(written) * static_cast<size_t>(size));
    return n;
  };
  lib.history = [&in](const char*, int, float* values, double* times, int capacity, double, double) {
    const int n = Count(in, capacity, 24);
    const int written = n < 0 ? 0 : n < capacity ? n : capacity;
    in.fill(values, sizeof(float) * static_cast<size_t>(written));
    in.fill(times, sizeof(double) * static_cast<size_t>(written));
    return n;
  };
  lib.fetchPackets = [&in](uint8_t* ids, int32_t*, int32_t*, uint8_t* frames, int frameBytes) {
    const int room = frameBytes / platform::kCloudFrameBytes;
    const int n = Count(in, room, 24);
    const int written = n < 0 ? 0 : n < room ? n : room;
    in.fill(ids, static_cast<size_t>(written) * platform::kCloudIdBytes);
    in.fill(frames, static_cast<size_t>(written) * platform::kCloudFrameBytes);
    return n;
  };
  lib.startTransfer = [&in] { return in.byte() & 1; };
  lib.stopTransfer = [&in] { return in.byte() & 1; };
  lib.send = [&in](const char*, const uint8_t*, int) { return in.byte() & 1; };
  return lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  // One store for the run: clearing it costs only what the last input wrote.
  static SRecordData store;
  SRecordData_Clear(&store);

  ByteReader in{data, size};
  SCloudData cloud(LibraryOf(in));
  cloud.Login("user", "");
  const double start = 42000.0;
  // Listings and downloads set up whole devices and series buffers: one or
  // two per input, the polls as many as the bytes give.
  int listings = 0, downloads = 0;
  for (int op = 0; in.n > 0 && op < 32; ++op) {
    switch (in.byte() % 6) {
      case 0:
        if (listings++ < 2) cloud.GetDeviceList("group" + std::to_string(in.byte() % 3));
        break;
      case 1: {
        // Up to two days of history: 576 slots of 300 s.
        const double days = in.byte() / 128.0;
        if (downloads++ < 1) cloud.DownloadHistory(in.byte() % 4, start, start + days, &store);
        break;
      }
      case 2: {
        int devNo = -1;
        uint8_t frame[19];
        const int r = cloud.ReadData(devNo, frame);
        if (r == 19 && (frame[0] != 0xAA || frame[18] != 0xAB)) std::abort();
        break;
      }
      case 3: cloud.FetchPackets(); break;
      case 4: cloud.StartTransfer(); break;
      case 5: {
        const uint8_t cmd[19] = {0xAA};
        cloud.WriteData(in.byte() % 4, cmd, 19);
        break;
      }
    }
    if (cloud.QueueCount() < 0 || cloud.QueueCount() > SCloudData::kQueueSize) std::abort();
    if (int64_t{store.m_Count} != int64_t{store.m_LastIndex} + 1) std::abort();
  }
  cloud.StopTransfer();
  platform::ClearMessages();
  return 0;
}
