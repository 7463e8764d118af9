// The cloud data library: the calls through which the cloud transport
// reaches a cloud data service. A table of calls, so that the service
// behind it can be chosen: NoCloudService() when none is configured (the
// login fails, everything else gives nothing), or the simulated service of
// cloud_lib_sim.h.
//
// Every call returns at once or within the time of one request.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

inline constexpr int kCloudMaxNames = 100;     // names one listing gives at most
inline constexpr int kCloudNameBytes = 20;     // bytes of one name field
inline constexpr int kCloudMaxSamples = 10240; // samples of one history series at most
inline constexpr int kCloudMaxPackets = 900;   // packets one fetch gives at most
inline constexpr int kCloudIdBytes = 9;        // bytes of a packet's device id
inline constexpr int kCloudFrameBytes = 19;    // bytes of a packet's frame

struct CloudLib {
  // Logs in; non-zero on success.
  std::function<int(const char* user, const char* password)> login;
  // The devices of a group: up to `count` names into fields of `size` bytes
  // each (zero-padded; a name that fills its field has no terminator).
  // Returns the number of names written.
  std::function<int(const char* group, char* names, int count, int size)> listDevices;
  // One history series of a device by kind: up to `capacity` values with
  // their times (date-times in days) between start and end. Returns the
  // number of samples.
  std::function<int(const char* name, int kind, float* values, double* times, int capacity, double start,
                    double end)>
      history;
  // Pending real-time packets, oldest first: device ids (kCloudIdBytes each,
  // zero-padded), a value per packet, one further value, and the frames
  // (kCloudFrameBytes each) in a table of `frameBytes` bytes. At most
  // frameBytes / kCloudFrameBytes packets are given; the rest stay pending.
  // Returns the number of packets.
  std::function<int(uint8_t* ids, int32_t* values, int32_t* extra, uint8_t* frames, int frameBytes)> fetchPackets;
  std::function<int()> startTransfer;
  std::function<int()> stopTransfer;
  // Bytes to a device by name; non-zero when sent.
  std::function<int(const char* name, const uint8_t* bytes, int count)> send;
};

// No service configured: every call fails or gives nothing.
CloudLib NoCloudService();

}  // namespace platform
