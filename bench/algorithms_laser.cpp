// Laser recordings: loading ".bin" files (goal >= 0.5 of a plain read() of
// the same file), the laser algorithm per sample through both add functions (goal
// >= 100 M samples/s), a whole 10 M-sample replay, and the amplitude
// histograms of kinds 3-5 over 1 M samples (goal < 20 ms each).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "algorithms/laser_ad_data.h"
#include "file_anchor.h"
#include "algorithms/my_laseralg.h"
#include "model/record_data.h"

namespace {

// Pulse-like detector levels: mostly low noise, a few tall pulses.
std::vector<uint16_t> MakeSamples(size_t n) {
  std::mt19937 rng(42);
  std::exponential_distribution<> level(0.03);
  std::vector<uint16_t> s(n);
  for (auto& v : s) v = static_cast<uint16_t>(std::min(level(rng), 1023.0));
  return s;
}

class BinFile {
 public:
  explicit BinFile(size_t bytes) {
    char name[] = "/tmp/bench_laser_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path_ = name;
    std::vector<uint8_t> data(bytes);
    std::mt19937 rng(1);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    if (write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
    close(fd);
  }
  ~BinFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Goal: a ".bin" recording loads at >= 0.5 of the throughput of a plain
// read() of the same file (counter "ratio", same run).
void BM_LaserBinLoad(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  BinFile file(bytes);
  benchanchor::LoadAgainstPlainRead(state, file.path(), [&] {
    SLaserPMDataAD r;
    r.LoadFile(file.path());
    if (r.m_SampleCount != bytes / 4 * 3) std::abort();
    benchmark::DoNotOptimize(r.Samples());
  });
}
BENCHMARK(BM_LaserBinLoad)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LaserAlgAddSampleBins(benchmark::State& state) {
  const std::vector<uint16_t> s = MakeSamples(1 << 20);
  myLaseralg alg;
  alg.SetMode(0, -1, -1);
  alg.SetThresholdBase(0);
  alg.Reset();
  for (auto _ : state) {
    for (uint16_t v : s) alg.AddSampleBins(v);
    benchmark::DoNotOptimize(alg.m_Out25);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_LaserAlgAddSampleBins);

void BM_LaserAlgAddSampleHistogram(benchmark::State& state) {
  const std::vector<uint16_t> s = MakeSamples(1 << 20);
  myLaseralg alg;
  alg.SetMode(13, 10, 100);
  alg.SetThresholdBase(0);
  alg.Reset();
  for (auto _ : state) {
    for (uint16_t v : s) alg.AddSampleHistogram(v);
    benchmark::DoNotOptimize(alg.m_Out25);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_LaserAlgAddSampleHistogram);

void BM_RunLaserAlg10M(benchmark::State& state) {
  const std::vector<uint16_t> s = MakeSamples(10'000'000);
  SLaserPMDataAD r;
  r.Allocate(static_cast<uint32_t>(s.size()));
  std::copy(s.begin(), s.end(), r.Samples());
  r.m_Alg.SetMode(static_cast<uint16_t>(state.range(0)), -1, -1);
  r.m_Alg.SetThresholdBase(0);
  SRecordData store;
  for (auto _ : state) {
    SRecordData_Clear(&store);
    r.RunLaserAlg(&store);
    benchmark::DoNotOptimize(store.m_LastIndex);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_RunLaserAlg10M)->Arg(0)->Arg(13)->Unit(benchmark::kMillisecond);

void BM_AmplitudeHistogram1M(benchmark::State& state) {
  const std::vector<uint16_t> s = MakeSamples(1'000'000);
  SLaserPMDataAD r;
  r.Allocate(static_cast<uint32_t>(s.size()));
  std::copy(s.begin(), s.end(), r.Samples());
  for (auto _ : state) {
    r.ShowAmplitudeHistogram(static_cast<int>(state.range(0)), 2, 10);
    benchmark::DoNotOptimize(r.m_Histogram[100]);
  }
}
BENCHMARK(BM_AmplitudeHistogram1M)->DenseRange(3, 5)->Unit(benchmark::kMillisecond);

}  // namespace
