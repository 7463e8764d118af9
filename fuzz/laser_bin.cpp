// Raw laser recordings of any bytes: the loader must take exactly the whole
// records, decode them to 10-bit samples and keep every analysis in bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algorithms/laser_ad_data.h"
#include "algorithms/laser_ad_record.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_laser_bin_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  SLaserPMDataAD r;
  r.LoadFile(path);
  std::remove(path.c_str());  // leave nothing behind however the run ends
  if (r.m_SampleCount != LaserSampleCount(size) || r.m_FileName != path) std::abort();
  if (r.m_GroupCount != r.m_SampleCount / SLaserPMDataAD::kGroupSize) std::abort();
  for (uint32_t i = 0; i < r.m_SampleCount; i += 3) {
    uint16_t want[3];
    SLaserPMDataAD::DecodeRecord(data + i / 3 * 4, 4, want);
    for (int k = 0; k < 3; ++k)
      if (r.Samples()[i + k] != want[k] || want[k] > 1023) std::abort();
  }

  // Analysis parameters from the first bytes, hostile values included.
  int32_t base = 0, half = 0;
  if (size >= 8) {
    std::memcpy(&base, data, 4);
    std::memcpy(&half, data + 4, 4);
    base %= 5000;
    half %= 40;
  }
  const int kind = size ? data[size - 1] % 10 : 0;
  r.ShowAmplitudeHistogram(kind, half, base);
  r.BuildWaves(static_cast<uint32_t>(size ? data[0] : 0), 600);
  r.ShowWaveHistogram(nullptr, 3 + kind % 4, platform::Rgb{}, half);
  r.GetChannelThreshold();
  r.CalcGroupSums(base % 1024, 1023);
  r.GetInfoString();
  return 0;
}
