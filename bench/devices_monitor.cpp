// The acquisition tick against the size of the bench: every device is read
// and its frame decoded and dispatched (stub USB transport), then the
// transports with streams of their own take their share (none is on).
//
// Goal: the per-device cost of a tick at 1000 devices at most 1.5 x the
// per-device cost at 10. BM_TickPerDevice1000Vs10 measures both side by
// side in the same run (its anchor is the 10-device tick) and reports the
// ratio; BM_TickPerDevice gives the curve over 10 .. 1000 devices. The 1 ms
// pause between devices is stubbed in both.
//
// BM_TickWithPauses keeps the real 1 ms pause and reports how many devices
// one 200 ms tick carries at that pace.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "../tests/devices/monitor_fake_usb.h"
#include "devices/monitor_device.h"
#include "platform/hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// A manager over `n` USB devices, each always holding a fresh data report.
struct Bench {
  explicit Bench(int n) : usb(n) {
    usb.keep = true;
    for (int i = 0; i < n; ++i) usb.in[size_t(i)].push_back(DataReport(i));
    mon = std::make_unique<SMonitorDevice>(usb.api());
    mon->m_UseUsb = 1;
    opened = mon->OpenUsbDevices() == n;
  }
  // One tick as the main window runs it; the number of measurements decoded.
  int Tick() {
    int codes = 0;
    for (int n = 0; n < mon->GetDeviceCount(); ++n) {
      codes += mon->ReadAndProcess(n, &sample) == kvt::kReplyData;
      platform::SleepMs(1);
    }
    mon->DrainTransports([&](int, int code) { codes += code == kvt::kReplyData; });
    benchmark::DoNotOptimize(sample);
    return codes;
  }

  monitortest::FakeUsbBench usb;
  std::unique_ptr<SMonitorDevice> mon;
  SAirData sample{};
  bool opened = false;
};

void NoPause() {
  platform::hooks().sleepMs = [](unsigned) {};
}

void BM_TickPerDevice(benchmark::State& state) {
  NoPause();
  const int devices = static_cast<int>(state.range(0));
  Bench b(devices);
  if (!b.opened) {
    state.SkipWithError("devices not opened");
    return;
  }
  int64_t codes = 0;
  for (auto _ : state) codes += b.Tick();
  if (codes != int64_t(devices) * state.iterations()) state.SkipWithError("a frame was not decoded");
  state.counters["per_device"] =
      benchmark::Counter(double(devices), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  platform::resetHooks();
}
BENCHMARK(BM_TickPerDevice)->Arg(10)->Arg(50)->Arg(100)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Both benches tick in turn, so drift hits both alike; the reported time
// is the 1000-device tick.
void BM_TickPerDevice1000Vs10(benchmark::State& state) {
  NoPause();
  Bench small(10), large(1000);
  if (!small.opened || !large.opened) {
    state.SkipWithError("devices not opened");
    return;
  }
  constexpr int kSmallTicks = 100;  // 1000 device reads, as many as one large tick
  double smallSec = 0, largeSec = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int k = 0; k < kSmallTicks; ++k) small.Tick();
    const auto t1 = Clock::now();
    large.Tick();
    const auto t2 = Clock::now();
    smallSec += std::chrono::duration<double>(t1 - t0).count();
    largeSec += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double it = double(state.iterations());
  const double perSmall = smallSec / (it * kSmallTicks * 10) * 1e9;
  const double perLarge = largeSec / (it * 1000) * 1e9;
  state.counters["ns_per_device_10"] = perSmall;
  state.counters["ns_per_device_1000"] = perLarge;
  state.counters["ratio"] = perLarge / perSmall;
  platform::resetHooks();
}
BENCHMARK(BM_TickPerDevice1000Vs10)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The real pause: wall time of a tick over `n` devices, and the devices one
// 200 ms tick carries at that pace.
void BM_TickWithPauses(benchmark::State& state) {
  platform::resetHooks();
  const int devices = static_cast<int>(state.range(0));
  Bench b(devices);
  if (!b.opened) {
    state.SkipWithError("devices not opened");
    return;
  }
  double sec = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    b.Tick();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    sec += s;
    state.SetIterationTime(s);
  }
  const double perDevice = sec / (double(state.iterations()) * devices);
  state.counters["ms_per_device"] = perDevice * 1e3;
  state.counters["devices_per_200ms"] = 0.2 / perDevice;
}
BENCHMARK(BM_TickWithPauses)->Arg(50)->Arg(190)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
