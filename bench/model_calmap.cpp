// Calibration-map interpolation per call (goal: at most 20 ns).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "model/cal_map.h"

// Steps x by 37 in 16-bit arithmetic; since 37 is odd, x takes all 65536 values before any value
// repeats.
static void BM_CalMapInterpolate(benchmark::State& state) {
  CalMap map{};
  CalMap_Init(&map);
  uint16_t x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CalMap_Interpolate(&map, x));
    x = uint16_t(x + 37);  // sweeps every segment and the extrapolation
  }
  // Each item is one interpolation call, so the reported rate is calls per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalMapInterpolate);

static void BM_CalMapInterpolateInRange(benchmark::State& state) {
  CalMap map{};
  CalMap_Init(&map);
  uint16_t x = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CalMap_Interpolate(&map, x));
    // After the first call at 1, x stays within 7..3386, e.g. 3386 % 3380 + 7 = 13.
    x = uint16_t(x % 3380 + 7);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalMapInterpolateInRange);
