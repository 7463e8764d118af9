// Arbitrary reply frames through the device manager's dispatch, in every
// batch step and during a map write, on a device whose sends go nowhere.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/monitor_device.h"
#include "platform/hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  platform::hooks().sleepMs = [](unsigned) {};
  platform::hooks().now = [] { return 46000.5; };
  SMonitorDevice mon(UsbApi{});
  mon.m_AirFile.AddComputedDevice(1);
  mon.m_AirFile.AddComputedDevice(2);
  KVTDeviceInfo* dev = mon.GetDevice(0);
  dev->m_ScrambleState = data[0] & 1 ? 255 : 128;
  dev->m_ScrambleKey = data[1];
  dev->m_ModelCode = data[2] & 1;
  const int types[] = {2, 17, 33, 49, 65, 97, 98};
  mon.SetMapType(types[data[3] % 7]);
  mon.SetStep(data[0] >> 1 & 7);
  mon.m_LogDevice = 0;
  if (mon.GetStep() == 2) mon.WriteMap(0);
  data += 4;
  size -= 4;
  while (size > 0) {
    // One length byte, then a frame of 19 or 10 bytes (or the rest).
    const size_t len = data[0] & 1 ? 19 : 10;
    ++data;
    --size;
    const size_t take = len < size ? len : size;
    std::vector<uint8_t> frame(data, data + take);
    mon.OnDeviceData(0, frame.data(), int(frame.size()));
    mon.StepDevice(1);
    mon.GetStepResult();
    data += take;
    size -= take;
  }
  platform::resetHooks();
  return 0;
}
