// Record store costs. Goals: append <= 50 ns per sample, compaction of a
// full store <= 5 ms, ".str" save of a full store <= 50 ms (reported with
// its ratio to a plain write() and fsync() of the same bytes), ".str" load at
// >= 0.8 of a plain read() of the same file; the full-store average is
// reported for reference.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "file_anchor.h"
#include "model/record_data.h"

namespace {

struct StoreDeleter {
  void operator()(SRecordData* s) const { SRecordData_Delete(&s); }
};
using Store = std::unique_ptr<SRecordData, StoreDeleter>;

SAirData Sample(uint32_t i) {
  SAirData a{};
  a.m_Count1um = static_cast<uint16_t>(1000 + i % 500);
  a.m_Count25um = static_cast<uint16_t>(i % 97);
  a.m_PM25 = static_cast<uint16_t>(300 + i % 200);
  a.m_PM10 = static_cast<uint16_t>(400 + i % 300);
  a.m_SensorType = 2;
  return a;
}

// A store one sample short of its compaction point.
Store FullStore() {
  Store s(SRecordData_New());
  for (uint32_t i = 0; i < kRecordDataCompactAt; ++i) {
    s->m_Current = Sample(i);
    s->m_Current.m_NewFlag = 1;
    SRecordData_AddCurrentSample(s.get(), -1);
  }
  return s;
}

std::string TempPath() { return "/tmp/bench_record_data_" + std::to_string(::getpid()) + ".str"; }

// Resident memory of the start-up stores: 100 stores, each given a few
// samples and cleared once, must cost far less than 100 x 10.8 MB. It runs
// first: memory the allocator kept from big blocks freed earlier would be
// handed out again already resident.
long ResidentPages() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return resident;
}

void BM_HundredStoresResident(benchmark::State& state) {
  double mb = 0;
  for (auto _ : state) {
    const long before = ResidentPages();
    std::vector<Store> stores;
    for (int i = 0; i < 100; ++i) {
      stores.emplace_back(SRecordData_New());
      for (uint32_t k = 0; k < 10; ++k) {
        stores.back()->m_Current = Sample(k);
        stores.back()->m_Current.m_NewFlag = 1;
        SRecordData_AddCurrentSample(stores.back().get(), -1);
      }
      SRecordData_Clear(stores.back().get());
    }
    mb = double(ResidentPages() - before) * double(::sysconf(_SC_PAGESIZE)) / 1e6;
  }
  state.counters["resident_MB"] = mb;
}
BENCHMARK(BM_HundredStoresResident)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AppendSample(benchmark::State& state) {
  Store s(SRecordData_New());
  uint32_t i = 0;
  for (auto _ : state) {
    if (s->m_LastIndex + 2 >= static_cast<int>(kRecordDataCompactAt)) {
      state.PauseTiming();
      SRecordData_Clear(s.get());
      state.ResumeTiming();
    }
    s->m_Current.m_PM25 = static_cast<uint16_t>(i++);
    s->m_Current.m_NewFlag = 1;
    benchmark::DoNotOptimize(SRecordData_AddCurrentSample(s.get(), -1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendSample);

void BM_CompactFullStore(benchmark::State& state) {
  Store full = FullStore();
  Store s(SRecordData_New());
  SRecordData_Allocate(s.get(), kRecordDataCapacity);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(s->m_Records, full->m_Records, size_t{kRecordDataCompactAt} * sizeof(SAirData));
    s->m_LastIndex = full->m_LastIndex;
    s->m_Count = full->m_Count;
    s->m_Dirty = full->m_Dirty;
    s->m_Current = Sample(1);
    s->m_Current.m_NewFlag = 1;
    state.ResumeTiming();
    // This append finds the store full and halves it first.
    benchmark::DoNotOptimize(SRecordData_AddCurrentSample(s.get(), -1));
  }
}
BENCHMARK(BM_CompactFullStore)->Unit(benchmark::kMillisecond);

// Goal: <= 50 ms; the counter "ratio" sets it against a plain write() and
// fsync() of the same bytes (same run), the floor of any save that puts
// its bytes on the disk.
void BM_SaveFullStore(benchmark::State& state) {
  Store s = FullStore();
  const std::string path = TempPath();
  benchanchor::SaveAgainstPlainWrite(state, path, [&] {
    if (SRecordData_SaveToFile(s.get(), path) < 0) std::abort();
  });
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveFullStore)->Unit(benchmark::kMillisecond)->UseManualTime();

// Goal: a full store loads at >= 0.8 of the throughput of a plain read()
// of the same file (counter "ratio", same run).
void BM_LoadFullStore(benchmark::State& state) {
  const std::string path = TempPath();
  {
    Store s = FullStore();
    SRecordData_SaveToFile(s.get(), path);
  }
  Store s(SRecordData_New());
  benchanchor::LoadAgainstPlainRead(state, path, [&] {
    if (SRecordData_LoadFromFile(s.get(), path) < 0) std::abort();
  });
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadFullStore)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AverageFullStore(benchmark::State& state) {
  Store s = FullStore();
  const int channel = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(SRecordData_GetAvg(s.get(), channel, 0, s->m_LastIndex));
  state.SetItemsProcessed(state.iterations() * s->m_LastIndex);
}
BENCHMARK(BM_AverageFullStore)->Arg(E_AIR_DATA_PM25)->Arg(E_AIR_DATA_1UM_25UM)->Unit(benchmark::kMicrosecond);


}  // namespace
