// Network and file transports under load: loopback UDP receive + frame
// cutting + decoding against the number of LAN devices, a large reference
// export imported as a file device, and a year of cloud history.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devices/air_file.h"
#include "devices/cloud_data.h"
#include "devices/ethernet_com.h"
#include "devices/kvt_decode.h"
#include "platform/cloud_lib_sim.h"
#include "platform/files.h"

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

// Each iteration: every device sends one frame; the transport receives,
// cuts and decodes them all (polling bounded to 100 tries per frame).
void BM_LanReceiveDecode(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  SEthernet net(0);
  if (!net.InitSocket()) {
    state.SkipWithError("socket");
    return;
  }
  const uint16_t port = net.Lib().BoundPort();
  std::vector<std::unique_ptr<LoopbackSender>> senders;
  for (int i = 0; i < devices; ++i) {
    senders.push_back(std::make_unique<LoopbackSender>(i));
    if (senders.back()->fd < 0) {
      state.SkipWithError("loopback address");
      return;
    }
  }
  SKVTDecode codec;
  uint8_t out[19], frame[19];
  int64_t decoded = 0, lost = 0;
  uint16_t value = 0;
  for (auto _ : state) {
    MeasurementFrame(out, ++value);
    for (const auto& s : senders) s->send(port, out, sizeof out);
    int got = 0;
    for (int tries = 0; got < devices && tries < devices * 100; ++tries) {
      int devNo = -1;
      if (net.ReadData(devNo) <= 0) continue;
      KVTDeviceInfo* rec = net.FindDeviceById(devNo);
      SEthernetDevice* dev = rec ? net.GetDevice(rec->m_Slot) : nullptr;
      while (dev && dev->GetFrame(frame) == 19) {
        benchmark::DoNotOptimize(codec.Decode(frame, 19, dev->m_Info));
        ++got;
      }
    }
    decoded += got;
    lost += devices - got;
  }
  state.SetItemsProcessed(decoded);
  state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_LanReceiveDecode)->Arg(1)->Arg(10)->Arg(50)->Arg(100)->Arg(250);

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
