// Arbitrary reply frames through the device manager's dispatch, in every
// batch step and during a map write, on a device whose sends go nowhere.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/monitor_device.h"
#include "fuzz_input.h"
#include "platform/hooks.h"

namespace {

constexpr size_t kMaxFrames = 16;  // per input: a whole map write and its echoes

// One device manager for the run (building one costs far more than a
// dispatch); each input starts from the same devices and codec.
struct Bench {
  SMonitorDevice mon{UsbApi{}};
  KVTDeviceInfo first, second;
  SKVTDecode codec;
  Bench() {
    platform::hooks().sleepMs = [](unsigned) {};
    platform::hooks().now = [] { return 46000.5; };
    QuietMessages();
    mon.m_AirFile.AddComputedDevice(1);
    mon.m_AirFile.AddComputedDevice(2);
    first = *mon.GetDevice(0);
    second = *mon.GetDevice(1);
    codec = mon.m_Decode;
  }
  SMonitorDevice& Fresh() {
    *mon.GetDevice(0) = first;
    *mon.GetDevice(1) = second;
    mon.m_Decode = codec;
    mon.Log().Clear();
    return mon;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static Bench bench;
  SMonitorDevice& mon = bench.Fresh();
  KVTDeviceInfo* dev = mon.GetDevice(0);
  dev->m_ScrambleState = data[0] & 1 ? 255 : 128;
  dev->m_ScrambleKey = data[1];
  dev->m_ModelCode = data[2] & 1;
  // Map frames are built only for a device whose id is known.
  if (data[2] & 2) {
    const uint8_t id[4] = {0x1A, 0x2B, data[1], data[3]};
    dev->SetDeviceId(id, 4);
  }
  const int types[] = {2, 17, 33, 49, 65, 97, 98};
  mon.SetMapType(types[data[3] % 7]);
  mon.SetStep(BatchStep(data[0] >> 1 & 7));
  // The frame log turns every frame into text: on for one input in eight.
  mon.m_LogDevice = (data[0] & 0x70) == 0x10 ? 0 : -1;
  if (mon.GetStep() == kStepWriteMaps) mon.WriteMap(0);
  data += 4;
  size -= 4;
  for (size_t frames = 0; size > 0 && frames < kMaxFrames; ++frames) {
    // One control byte (frame of 19 or 10 bytes, or the rest; whether the
    // batch step is driven after it), then the frame.
    const size_t len = data[0] & 1 ? 19 : 10;
    const bool step = data[0] & 2;
    ++data;
    --size;
    const size_t take = len < size ? len : size;
    std::vector<uint8_t> frame(data, data + take);
    mon.OnDeviceData(0, frame.data(), int(frame.size()));
    if (step) {
      mon.StepDevice(1);
      mon.GetStepResult();
    }
    data += take;
    size -= take;
  }
  platform::ClearMessages();
  return 0;
}
