// Firmware filters per sample. Goal: PMFilter_Push at most 100 ns.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "algorithms/pm_block_filter.h"
#include "algorithms/pm_filter.h"

namespace {

// Each sample is the current level plus noise of 0 to 39; about once in 5000 samples the level
// jumps to a new value from 50 to 3049, so every value fits in uint16_t.
std::vector<uint16_t> Trace(size_t n) {
  std::mt19937 rng(3);
  std::vector<uint16_t> v(n);
  uint32_t level = 200;
  for (auto& x : v) {
    if (rng() % 5000 == 0) level = 50 + rng() % 3000;  // steps now and then
    x = static_cast<uint16_t>(level + rng() % 40);
  }
  return v;
}

void BM_PMFilterPush(benchmark::State& state) {
  const auto trace = Trace(1 << 16);
  PMFilter f;
  PMFilter_Init(&f);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PMFilter_Push(&f, trace[i], 30));
    // The mask wraps the index only because the trace length is a power of two: with 1 << 16
    // samples, i runs 0 to 65535 and back to 0.
    i = (i + 1) & (trace.size() - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PMFilterPush);

void BM_SPMFilterAddSample(benchmark::State& state) {
  const auto trace = Trace(1 << 16);
  SPMFilter f;
  f.Init();
  size_t i = 0;
  for (auto _ : state) {
    f.AddSample(trace[i]);
    // Reading m_Avg10 keeps the filter's update from being optimized away, since AddSample returns
    // nothing to keep.
    benchmark::DoNotOptimize(f.m_Avg10);
    i = (i + 1) & (trace.size() - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SPMFilterAddSample);

}  // namespace
