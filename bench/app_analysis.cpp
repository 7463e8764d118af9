// Analysis tools: the laser algorithm over a 10 M-sample recording (goal
// >= 50 M samples/s), the high-clip scan over a 1 M-sample recording, and
// the correlation scan of 100 device pairs over 186 400 records with a
// 5-record window (goal < 5 s for the whole scan).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "algorithms/laser_ad_list.h"
#include "app/analysis_laser.h"
#include "app/analysis_series.h"
#include "model/air_channels.h"
#include "model/record_data.h"

namespace {

// A ".bin" recording of n samples of pulse-like levels, removed at the end.
class Recording {
 public:
  // Samples are written three to a 4-byte group: the first byte holds the high two bits of the
  // three samples in bits 7-6, 5-4 and 3-2, then come their three low bytes. For {300, 5, 1023}
  // that gives 0x4C, 0x2C, 0x05, 0xFF. The 1023 cap keeps each high part within two bits. Only
  // whole groups are written, so 10 000 000 samples make 3 333 333 groups.
  explicit Recording(size_t n) {
    char name[] = "/tmp/bench_analysis_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path_ = name;
    std::mt19937 rng(7);
    std::exponential_distribution<> level(0.03);
    std::vector<uint8_t> bytes;
    bytes.reserve(n / 3 * 4 + 4);
    for (size_t i = 0; i + 2 < n; i += 3) {
      uint16_t s[3];
      for (auto& v : s) v = static_cast<uint16_t>(std::min(level(rng), 1023.0));
      bytes.push_back(static_cast<uint8_t>(((s[0] >> 8) << 6) | ((s[1] >> 8) << 4) | ((s[2] >> 8) << 2)));
      for (auto v : s) bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
    // Loading and selecting here lets samples() and list() use element 0 of the list.
    list_.LoadFiles({path_}, 1);
    list_.Select(0);
  }
  ~Recording() { std::remove(path_.c_str()); }
  SLaserPMDataADs& list() { return list_; }
  uint32_t samples() const { return list_.GetAt(0)->m_SampleCount; }

 private:
  std::string path_;
  SLaserPMDataADs list_;
};

void RunPlan(benchmark::State& state, Recording& rec, analysis::LaserCommand command, analysis::LaserParams p) {
  // Every result index the plan can use gets its own store, made once, so the timed loop allocates
  // none.
  std::vector<std::unique_ptr<SRecordData>> stores(analysis::kMaxResults);
  for (auto& s : stores) s = std::make_unique<SRecordData>();
  // The plan is built once, outside the timed loop, so each iteration times only its execution.
  const analysis::LaserPlan plan = analysis::PlanLaserRuns(command, p, 1, 0, 1, 0, true);
  analysis::LaserRunHooks hooks;
  hooks.storeFor = [&stores](int k) { return stores[size_t(k)].get(); };
  for (auto _ : state) {
    const auto out = analysis::ExecuteLaserPlan(plan, rec.list(), hooks);
    benchmark::DoNotOptimize(out.runs);
  }
  // Items are counted as iterations times runs in the plan times samples, so a scan with many runs
  // reports per-sample throughput over all of them.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * int64_t(plan.runs.size()) * rec.samples());
}

void BM_RunLaserAlg10M(benchmark::State& state) {
  // Static, so the recording is written and loaded once and shared by both arguments; its file is
  // removed at program exit.
  static Recording rec(10'000'000);
  analysis::LaserParams p;
  p.mode = static_cast<int>(state.range(0));
  RunPlan(state, rec, analysis::LaserCommand::kEachRecording, p);
}
BENCHMARK(BM_RunLaserAlg10M)->Arg(0)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_HighClipScan1M(benchmark::State& state) {
  static Recording rec(1'000'000);
  analysis::LaserParams p;
  p.top = 100;
  p.step = 10;
  p.count = 10;
  p.mode = 12;
  RunPlan(state, rec, analysis::LaserCommand::kHighScan, p);
}
BENCHMARK(BM_HighClipScan1M)->Unit(benchmark::kMillisecond);

void BM_CorrelationScan(benchmark::State& state) {
  constexpr int kRecords = 186400;
  // Two distinct traces shared by the twenty devices (memory stays small).
  std::unique_ptr<SRecordData> traces[2];
  std::mt19937 rng(3);
  for (auto& t : traces) {
    t = std::make_unique<SRecordData>();
    for (int i = 0; i < kRecords; ++i) {
      SAirData r{};
      r.m_Count1um = static_cast<uint16_t>(500 + (rng() % 400));
      SRecordData_AppendRecord(t.get(), r);
    }
  }
  for (auto _ : state) {
    // The moving means are rebuilt every iteration, so their cost is timed together with the
    // correlations.
    std::vector<std::vector<float>> means(20);
    for (int d = 0; d < 20; ++d)
      means[size_t(d)] = analysis::MovingMeans(traces[d % 2].get(), E_AIR_DATA_1UM, kRecords, 5);
    float sum = 0;
    // The first ten devices are paired with the last ten, giving 100 pairs; summing r keeps every
    // result alive.
    for (int i = 0; i < 10; ++i)
      for (int j = 10; j < 20; ++j) sum += analysis::Correlate(means[size_t(i)], means[size_t(j)]).r;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_CorrelationScan)->Unit(benchmark::kMillisecond);

}  // namespace
