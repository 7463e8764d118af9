// Raw laser recordings of any bytes: the loader must take exactly the whole
// records, decode them to 10-bit samples and keep every analysis in bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algorithms/laser_ad_data.h"
#include "algorithms/laser_ad_record.h"
#include "memory_file.h"

namespace {

// Every byte counts, so any mutation moves an input in or out.
uint32_t Hash(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h ^ (h >> 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  const std::string& path = file.Holding(data, size);

  // One recording for the run (building one fills the laser algorithm's
  // tables): every load replaces its samples, and every analysis below
  // overwrites what it reads.
  static SLaserPMDataAD r;
  r.LoadFile(path);
  if (r.m_SampleCount != LaserSampleCount(size) || r.m_FileName != path) std::abort();
  if (r.m_GroupCount != r.m_SampleCount / SLaserPMDataAD::kGroupSize) std::abort();
  for (uint32_t i = 0; i < r.m_SampleCount; i += 3) {
    uint16_t want[3];
    DecodeLaserRecord(data + i / 3 * 4, want);
    for (int k = 0; k < 3; ++k)
      if (r.Samples()[i + k] != want[k] || want[k] > 1023) std::abort();
  }

  // Analysis parameters from the first bytes, hostile values included.
  int32_t base = 0, half = 0;
  if (size >= 8) {
    std::memcpy(&base, data, 4);
    std::memcpy(&half, data + 4, 4);
    base %= 5000;
    half %= 8;  // the smoothing walks 2 half + 1 levels for each of 1024
  }
  const int kind = size ? data[size - 1] % 10 : 0;
  r.BuildWaves(static_cast<uint32_t>(size ? data[0] : 0), 600);
  // The histograms walk all 1024 levels many times whatever the input, far
  // more work than the load: one input in eight draws them, picked by a
  // hash that mutations scatter, so the loader keeps most of the time.
  if (Hash(data, size) % 8 == 0) {
    r.ShowAmplitudeHistogram(kind, half, base);
    r.ShowWaveHistogram(nullptr, 3 + kind % 4, platform::Rgb{}, half);
  }
  r.GetChannelThreshold();
  r.CalcGroupSums(base % 1024, 1023);
  r.GetInfoString();
  return 0;
}
