// Network and file transports under load: loopback UDP receive + frame
// cutting + decoding through the device manager against a bare recvfrom
// loop, the acquisition tick over LAN devices at its real pace, a large
// reference export imported as a file device, and a year of cloud history.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devices/air_file.h"
#include "devices/cloud_data.h"
#include "devices/ethernet_com.h"
#include "devices/kvt_decode.h"
#include "devices/monitor_device.h"
#include "platform/ip_dev_lib.h"
#include "platform/cloud_lib_sim.h"
#include "platform/files.h"
#include "platform/hooks.h"

namespace {

// A LAN sensor on its own 127.0.x.y address.
struct LoopbackSender {
  int fd = -1;
  explicit LoopbackSender(int n) {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000000u | (2u + static_cast<unsigned>(n)));
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~LoopbackSender() {
    if (fd >= 0) ::close(fd);
  }
  bool send(uint16_t port, const uint8_t* b, size_t n) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::sendto(fd, b, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(n);
  }
};

void MeasurementFrame(uint8_t* f, uint16_t pm25) {
  for (int i = 0; i < 19; ++i) f[i] = 0;
  f[0] = 0xAA;
  f[1] = 0xA5;
  f[2] = 1;  // data type 1
  f[7] = static_cast<uint8_t>(pm25);
  f[8] = static_cast<uint8_t>(pm25 >> 8);
  SKVTDecode::SetChecksum(f);
  f[18] = 0xAB;
}

// A socket set up as the LAN transport's (UDP, non-blocking, broadcast
// allowed, the same receive buffer asked), bound to a free port.
struct BareSocket {
  int fd = -1;
  uint16_t port = 0;
  BareSocket() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1, size = platform::IpDevLib::kReceiveBufferBytes;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof a;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (fd >= 0) ::close(fd);
      fd = -1;
      return;
    }
    port = ntohs(a.sin_port);
  }
  ~BareSocket() {
    if (fd >= 0) ::close(fd);
  }
  // Receives until nothing waits; the datagrams received.
  int Drain() const {
    uint8_t buf[1024];
    int got = 0;
    for (;;) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) return got;
      benchmark::DoNotOptimize(buf);
      ++got;
    }
  }
};

// Room for a thousand senders' sockets.
bool EnoughDescriptors(int needed) {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return false;
  if (r.rlim_cur >= rlim_t(needed)) return true;
  r.rlim_cur = std::min<rlim_t>(r.rlim_max, rlim_t(needed));
  return ::setrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur >= rlim_t(needed);
}

// The device manager's LAN socket and a bare one, with `devices` senders
// on their own loopback addresses, every sender already heard once (so a
// device, numbered in sending order) and its first frame read.
struct LanBench {
  SMonitorDevice mon{RealUsbApi(), 0};
  BareSocket bare;
  std::vector<std::unique_ptr<LoopbackSender>> senders;
  uint16_t port = 0;
  uint8_t out[19] = {};
  uint16_t value = 0;

  // False (and the benchmark skipped with the reason) when it cannot run.
  bool Setup(benchmark::State& state, int devices) {
    if (!EnoughDescriptors(devices + 64)) return skip(state, "file descriptors");
    mon.m_UseUsb = 0;
    mon.m_UseSerial = 0;
    mon.m_UseEthernet = 1;
    if (!mon.m_Ethernet.InitSocket() || bare.fd < 0) return skip(state, "socket");
    port = mon.m_Ethernet.Lib().BoundPort();
    for (int i = 0; i < devices; ++i) {
      senders.push_back(std::make_unique<LoopbackSender>(i));
      if (senders.back()->fd < 0) return skip(state, "loopback address");
    }
    Burst(port);
    int devNo = -1;
    while (mon.m_Ethernet.ReadData(devNo) > 0) {
    }
    for (int n = 0; n < mon.GetDeviceCount(); ++n) mon.ReadAndProcess(n, nullptr);
    if (mon.GetDeviceCount() != devices) return skip(state, "not every sender was heard: receive buffer too small");
    return true;
  }
  // Every sender sends one new measurement frame to `to`.
  void Burst(uint16_t to) {
    MeasurementFrame(out, ++value);
    for (const auto& s : senders) s->send(to, out, sizeof out);
  }

 private:
  static bool skip(benchmark::State& state, const char* why) {
    state.SkipWithError(why);
    return false;
  }
};

// LAN frames received, cut and decoded as the acquisition tick reads them
// (for every device: receive one message and file it under its sender,
// cut the device's frame, decode it; then the socket once more), against
// a bare recvfrom loop on a socket set up the same way, in the same run.
// Each iteration: every sender sends one frame to the workbench's socket,
// which is drained and timed, then one to the bare socket, drained and
// timed, then one more through the whole device manager (decode and
// dispatch into the device record), timed for `dispatch_ratio`.
// Goal: frames/s received, cut and decoded at least 0.9 x the bare loop's
// (`ratio`), with nothing lost.
void BM_LanReceiveVsRecvfrom(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int devices = static_cast<int>(state.range(0));
  LanBench b;
  if (!b.Setup(state, devices)) return;
  SMonitorDevice& mon = b.mon;
  const BareSocket& bare = b.bare;
  const uint16_t port = b.port;
  SEthernet& net = mon.m_Ethernet;
  int devNo = -1;
  auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  double netSec = 0, bareSec = 0, monSec = 0;
  int64_t decoded = 0, received = 0, dispatched = 0;
  uint8_t frame[19];
  for (auto _ : state) {
    b.Burst(port);
    const auto t0 = Clock::now();
    for (int n = 0; n < devices; ++n) {
      if (net.ReadDeviceFrame(n, frame) != 19) continue;
      decoded += mon.m_Decode.Decode(frame, 19, net.GetDevice(n)->m_Info) == kvt::kReplyData;
    }
    net.ReadData(devNo);
    const auto t1 = Clock::now();
    b.Burst(bare.port);
    const auto t2 = Clock::now();
    received += bare.Drain();
    const auto t3 = Clock::now();
    b.Burst(port);
    const auto t4 = Clock::now();
    for (int n = 0; n < devices; ++n) dispatched += mon.ReadAndProcess(n, nullptr) == kvt::kReplyData;
    net.ReadData(devNo);
    const auto t5 = Clock::now();
    netSec += seconds(t0, t1);
    bareSec += seconds(t2, t3);
    monSec += seconds(t4, t5);
    state.SetIterationTime(seconds(t0, t1));
  }
  const int64_t sent = int64_t(devices) * state.iterations();
  const double bareRate = double(received) / bareSec;
  state.SetItemsProcessed(decoded);
  state.counters["frames_per_s"] = double(decoded) / netSec;
  state.counters["bare_frames_per_s"] = bareRate;
  state.counters["ratio"] = double(decoded) / netSec / bareRate;
  state.counters["dispatch_ratio"] = double(dispatched) / monSec / bareRate;
  state.counters["lost"] = double(3 * sent - decoded - received - dispatched);
}
BENCHMARK(BM_LanReceiveVsRecvfrom)->Arg(1)->Arg(100)->Arg(1000)->UseManualTime();

// The acquisition tick over `n` LAN devices at its real pace: for every
// device a read through the device manager (receive one message, cut the
// device's frame, decode and dispatch it) and the 1 ms pause, then the
// socket once more and its drop count, as the main window's tick runs them.
// Each iteration every sender first sends one frame, so that every device
// has its frame waiting. The anchor, timed in the same iteration, is the
// plainest loop at that pace: n times one recvfrom on a bare socket that
// holds a frame from every sender, and the same pause.
// Reported: `ms_per_device` of the tick, `devices_per_200ms` (how many
// devices one 200 ms tick carries), `ratio` (anchor time / tick time) and
// `anchor_devices_per_200ms`.
void BM_LanTickWithPauses(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  platform::resetHooks();  // the real 1 ms pause
  const int devices = static_cast<int>(state.range(0));
  LanBench b;
  if (!b.Setup(state, devices)) return;
  SMonitorDevice& mon = b.mon;
  const BareSocket& bare = b.bare;
  SEthernet& net = mon.m_Ethernet;
  auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  double tickSec = 0, anchorSec = 0;
  int64_t decoded = 0, received = 0;
  SAirData sample{};
  uint8_t buf[1024];
  for (auto _ : state) {
    b.Burst(b.port);
    const auto t0 = Clock::now();
    for (int n = 0; n < devices; ++n) {
      decoded += mon.ReadAndProcess(n, &sample) == kvt::kReplyData;
      platform::SleepMs(1);
    }
    mon.DrainTransports([](int, int) {});
    benchmark::DoNotOptimize(net.ReadDropped());
    const auto t1 = Clock::now();
    b.Burst(bare.port);
    const auto t2 = Clock::now();
    for (int n = 0; n < devices; ++n) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      received += ::recvfrom(bare.fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len) > 0;
      benchmark::DoNotOptimize(buf);
      platform::SleepMs(1);
    }
    const auto t3 = Clock::now();
    bare.Drain();
    tickSec += seconds(t0, t1);
    anchorSec += seconds(t2, t3);
    state.SetIterationTime(seconds(t0, t1));
  }
  const double reads = double(devices) * double(state.iterations());
  if (decoded != int64_t(reads) || received != int64_t(reads)) state.SkipWithError("a frame was not read");
  state.counters["ms_per_device"] = tickSec / reads * 1e3;
  state.counters["devices_per_200ms"] = 0.2 / (tickSec / reads);
  state.counters["anchor_devices_per_200ms"] = 0.2 / (anchorSec / reads);
  state.counters["ratio"] = anchorSec / tickSec;
}
BENCHMARK(BM_LanTickWithPauses)
    ->Arg(50)
    ->Arg(175)
    ->Arg(250)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One LAN sensor behind a flood of `flood` datagrams of the third
// argument's size (7 bytes, or empty ones) from an address that is no
// device (a part of the receive buffer, so that the system drops none):
// the tick's rounds (a read of the device, then the socket once more, no
// pauses) until the sensor's frame is decoded, timed; in the same
// iteration the same with no flood, and a bare recvfrom loop draining the
// same flood (the anchor). The second argument is how many datagrams one
// read may throw away (1: a stranger's datagram uses up the read, as a
// read that files whatever comes first would).
// Reported: `rounds` until the frame (`quiet_rounds` without the flood),
// `ns_per_thrown` (the flood's extra time per datagram) and `ratio` (the
// bare loop's time per datagram / ns_per_thrown).
void BM_LanSensorUnderFlood(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int flood = static_cast<int>(state.range(0));
  LanBench b;
  if (!b.Setup(state, 1)) return;
  b.mon.m_Ethernet.m_DropsPerRead = static_cast<int>(state.range(1));
  const LoopbackSender stranger(60000);
  if (stranger.fd < 0) {
    state.SkipWithError("loopback address");
    return;
  }
  SMonitorDevice& mon = b.mon;
  const uint8_t junk[7] = {};
  const size_t junkSize = static_cast<size_t>(state.range(2));
  auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  // Rounds of the tick until the sensor's frame is decoded.
  auto roundsToFrame = [&] {
    int rounds = 0, code = 0;
    do {
      ++rounds;
      code = mon.ReadAndProcess(0, nullptr);
      mon.DrainTransports([](int, int) {});
    } while (code != kvt::kReplyData && rounds <= flood + 2);
    return rounds;
  };
  double floodSec = 0, quietSec = 0, bareSec = 0;
  int64_t floodRounds = 0, quietRounds = 0;
  for (auto _ : state) {
    b.Burst(b.port);
    const auto t0 = Clock::now();
    quietRounds += roundsToFrame();
    const auto t1 = Clock::now();
    for (int k = 0; k < flood; ++k) stranger.send(b.port, junk, junkSize);
    b.Burst(b.port);
    const auto t2 = Clock::now();
    floodRounds += roundsToFrame();
    const auto t3 = Clock::now();
    for (int k = 0; k < flood; ++k) stranger.send(b.bare.port, junk, junkSize);
    b.Burst(b.bare.port);
    const auto t4 = Clock::now();
    b.bare.Drain();
    const auto t5 = Clock::now();
    quietSec += seconds(t0, t1);
    floodSec += seconds(t2, t3);
    bareSec += seconds(t4, t5);
    state.SetIterationTime(seconds(t2, t3));
  }
  const double n = double(state.iterations());
  const double perThrown = (floodSec - quietSec) / (n * flood) * 1e9;
  state.counters["rounds"] = double(floodRounds) / n;
  state.counters["quiet_rounds"] = double(quietRounds) / n;
  state.counters["ns_per_thrown"] = perThrown;
  state.counters["ratio"] = bareSec / (n * (flood + 1)) * 1e9 / perThrown;
  if (mon.m_Ethernet.ReadDropped() != 0) state.SkipWithError("the system dropped datagrams");
}
BENCHMARK(BM_LanSensorUnderFlood)
    ->Args({2000, SEthernet::kDropsPerRead, 7})
    ->Args({2000, 1, 7})
    ->Args({2000, SEthernet::kDropsPerRead, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Goal: under 300 ms for 100 000 data lines.
void BM_TsiImport100k(benchmark::State& state) {
  char dir[] = "/tmp/bench_tsi_XXXXXX";
  if (!::mkdtemp(dir)) {
    state.SkipWithError("temp dir");
    return;
  }
  const std::string path = std::string(dir) + "/big.csv";
  std::vector<std::string> lines;
  lines.reserve(100020);
  for (int i = 0; i < 20; ++i) lines.push_back("header line " + std::to_string(i));
  for (int i = 0; i < 100000; ++i)
    lines.push_back("2015/1/10 15:50:" + std::to_string(i % 60) + ",0.0" + std::to_string(100 + i % 800) + ",mg/m3");
  platform::SaveTextLines(path, lines);
  for (auto _ : state) {
    std::unique_ptr<SRecordData> store(SRecordData_New());
    SAirFile files;
    benchmark::DoNotOptimize(files.AddTsiFile(path, store.get()));
    if (store->m_LastIndex != 99999) state.SkipWithError("records");
  }
  std::remove(path.c_str());
  ::rmdir(dir);
}
BENCHMARK(BM_TsiImport100k)->Unit(benchmark::kMillisecond);

// A year of 300-second slots (105 120 records) from two full series.
void BM_CloudHistoryYear(benchmark::State& state) {
  platform::CloudSim sim;
  sim.AddAccount("u", "p");
  sim.SetGroup("g", {"DEV01"});
  const double start = 42000.0, end = start + 365.0;
  for (int i = 0; i < platform::kCloudMaxSamples; ++i) {
    const double t = start + 365.0 * i / platform::kCloudMaxSamples;
    sim.AddSample("DEV01", 2, t, 12.5f + static_cast<float>(i % 100));
    sim.AddSample("DEV01", 3, t, 800.0f + static_cast<float>(i % 50));
  }
  SCloudData cloud(sim.Library());
  cloud.Login("u", "p");
  cloud.GetDeviceList("g");
  for (auto _ : state) {
    std::unique_ptr<SRecordData> store(SRecordData_New());
    benchmark::DoNotOptimize(cloud.DownloadHistory(0, start, end, store.get()));
    if (store->m_LastIndex != 105119) state.SkipWithError("slots");
  }
}
BENCHMARK(BM_CloudHistoryYear)->Unit(benchmark::kMillisecond);

}  // namespace
