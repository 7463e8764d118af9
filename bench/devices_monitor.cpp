// One acquisition tick of the main window over 50 USB devices: every device
// is read and its frame decoded and dispatched, with the 1 ms pause between
// devices stubbed, then the ZigBee and cloud polls. Goal: at most 2 ms of
// CPU time per tick.
#include <benchmark/benchmark.h>

#include "../tests/devices/monitor_fake_usb.h"
#include "devices/monitor_device.h"
#include "platform/hooks.h"

namespace {

constexpr int kDevices = 50;

monitortest::Bytes DataReport(int i) {
  monitortest::Bytes r(20, 0);
  r[0] = 2;  // report number
  uint8_t* f = r.data() + 1;
  f[0] = 0xAA;
  f[1] = 0xA5;
  f[2] = 1;  // data type: counts, PM2.5, PM10
  f[7] = uint8_t(100 + i);
  f[9] = uint8_t(200 + i);
  SKVTDecode::SetChecksum(f);
  f[18] = 0xAB;
  return r;
}

void BM_AcquisitionTick50Devices(benchmark::State& state) {
  platform::hooks().sleepMs = [](unsigned) {};
  monitortest::FakeUsbBench usb(kDevices);
  usb.keep = true;  // every read finds a fresh report
  for (int i = 0; i < kDevices; ++i) usb.in[size_t(i)].push_back(DataReport(i));
  SMonitorDevice mon(usb.api());
  mon.m_UseUsb = 1;
  if (mon.OpenUsbDevices() != kDevices) {
    state.SkipWithError("devices not opened");
    return;
  }
  SAirData sample{};
  int codes = 0;
  for (auto _ : state) {
    for (int n = 0; n < kDevices; ++n) {
      codes += mon.ReadAndProcess(n, &sample) == kvt::kReplyData;
      platform::SleepMs(1);
    }
    int idx = -1;
    mon.PollZigbee(idx);
    mon.PollCloud(idx);
    benchmark::DoNotOptimize(sample);
  }
  if (codes != kDevices * int(state.iterations())) state.SkipWithError("a frame was not decoded");
  state.SetLabel("per tick of 50 devices");
  platform::resetHooks();
}
BENCHMARK(BM_AcquisitionTick50Devices)->Unit(benchmark::kMicrosecond);

}  // namespace
