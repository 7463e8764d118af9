// Decoded frames per second: 19-byte data frames, frames of a scrambling
// device (checksum test + descrambling) and map-write echoes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "devices/kvt_decode.h"

namespace {

KVTDeviceInfo NewDevice() {
  KVTDeviceInfo dev;
  dev.Reset();
  const uint8_t id[2] = {0x1A, 0x2B};
  dev.SetDeviceId(id, 2);
  dev.m_ScrambleState = 0;
  return dev;
}

void BM_DataFramePlain(benchmark::State& state) {
  SKVTDecode codec;
  KVTDeviceInfo dev = NewDevice();
  uint8_t f[19] = {0xAA, 0xA5, 0x01, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x00, 0x00, 0x40, 0x00, 0x02, 0, 0, 0, 0, 0xAB};
  for (auto _ : state) {
    f[7] = static_cast<uint8_t>(state.iterations());
    benchmark::DoNotOptimize(codec.Decode(f, 19, dev));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataFramePlain);

// A data frame of a device with scrambling on (taken as it comes).
void BM_DataFrameOfScramblingDevice(benchmark::State& state) {
  SKVTDecode codec;
  KVTDeviceInfo dev = NewDevice();
  dev.m_ScrambleState = 255;
  dev.m_ScrambleKey = 0x3C;
  uint8_t f[19] = {0xAA, 0xA5, 0x01, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x00, 0x00, 0x40, 0x00, 0x02, 0, 0, 0, 0, 0xAB};
  codec.Scramble(f, dev.m_ScrambleKey);
  for (auto _ : state) benchmark::DoNotOptimize(codec.Decode(f, 19, dev));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataFrameOfScramblingDevice);

// A scrambled reply: checksum test, descrambling in place, decoding. The
// frame is restored from its wire copy every time (19-byte copy included).
void BM_ScrambledReply(benchmark::State& state) {
  SKVTDecode codec;
  KVTDeviceInfo dev = NewDevice();
  dev.m_ScrambleState = 255;
  dev.m_ScrambleKey = 0x3C;
  uint8_t wire[19] = {0xAA, 0xC2, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0, 0, 0xAB};
  codec.Scramble(wire, dev.m_ScrambleKey);
  SKVTDecode::SetChecksum(wire);
  uint8_t f[19];
  for (auto _ : state) {
    std::memcpy(f, wire, sizeof f);
    benchmark::DoNotOptimize(codec.Decode(f, 19, dev));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrambledReply);

// Map-write echoes in a calibration; the argument is how many sequence
// numbers the device holds as pending (5 for one map, 1023 when full).
void BM_MapEcho(benchmark::State& state) {
  SKVTDecode codec;
  codec.SetStepReplies({.stepRunning = true, .writingMaps = true});
  KVTDeviceInfo dev = NewDevice();
  uint8_t tx[kvt::kTxBufferLen];
  for (int i = 0; i < state.range(0); ++i) codec.BuildMapWrite(2, i % 5, dev, tx);
  codec.m_DataNo -= 1;
  codec.BuildMapWrite(2, 2, dev, tx);  // the last number sent: found at the end of the list
  for (auto _ : state) benchmark::DoNotOptimize(codec.Decode(tx, 19, dev));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapEcho)->Arg(5)->Arg(1023);

// An echo whose number was never sent, against a full pending list: the
// whole list is looked through before the frame is rejected.
void BM_MapEchoNotPending(benchmark::State& state) {
  SKVTDecode codec;
  codec.SetStepReplies({.stepRunning = true, .writingMaps = true});
  KVTDeviceInfo dev = NewDevice();
  uint8_t tx[kvt::kTxBufferLen];
  for (int i = 0; i < kMaxPending; ++i) codec.BuildMapWrite(2, i % 5, dev, tx);
  codec.BuildMapWrite(2, 2, dev, tx);  // list full: this number is not held
  for (auto _ : state) benchmark::DoNotOptimize(codec.Decode(tx, 19, dev));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapEchoNotPending);

}  // namespace
