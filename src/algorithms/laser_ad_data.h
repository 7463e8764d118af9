// One raw laser AD recording: its detector samples and what the laboratory
// tools derive from them (clipped group sums and their volatility,
// amplitude histograms, particle pulses, a channel-threshold estimate, and
// PM values replayed through the laser algorithm).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/laser_ad_chann_thre.h"
#include "algorithms/laser_ad_dust_wave.h"
#include "algorithms/laser_ad_fch_data.h"
#include "algorithms/laser_ad_histogram.h"
#include "algorithms/my_laseralg.h"
#include "platform/chart_series.h"

struct SRecordData;

class SLaserPMDataAD {
 public:
  static constexpr uint32_t kGroupSize = 65535;

  SLaserPMDataAD() = default;
  SLaserPMDataAD(const SLaserPMDataAD&) = delete;
  SLaserPMDataAD& operator=(const SLaserPMDataAD&) = delete;

  // Reads a ".bin" recording with bulk reads. A file that cannot be opened
  // changes nothing; a short read keeps the samples read so far (the count
  // is trimmed to them) and leaves the file name empty.
  void LoadFile(const std::string& path);
  // Frees the arrays and allocates n zeroed samples and n / 65535 group
  // sums; false (recording empty) when memory is exhausted.
  bool Allocate(uint32_t n);
  bool FreeBuffers();
  // Three samples of one 4-byte record; -1 (samples 0) when len is below 4,
  // else the number of samples written (3).
  static int32_t DecodeRecord(const uint8_t* bytes, int32_t len, uint16_t* out);

  // Sum over samples [start, end) above low of (min(s, high) - low).
  float ClippedSum(uint32_t start, uint32_t end, int32_t low, int32_t high) const;
  // Group sums, their mean and volatility (percent of the mean); false when
  // there is no whole group or the mean is not positive.
  bool CalcGroupSums(int32_t low, int32_t high);

  bool ShowSamples(uint32_t start, uint32_t end, platform::ChartSeries* series, platform::Rgb colour);
  bool ShowNextSamples(platform::ChartSeries* series);
  bool ShowGroupValues(platform::ChartSeries* series, platform::Rgb colour) const;
  // Volatility and mean group sum for every high clip from low to limit - 1.
  bool ShowGroupSums(int32_t low, int32_t limit, platform::ChartSeries* volatility,
                     platform::ChartSeries* mean, platform::Rgb volatilityColour,
                     platform::Rgb meanColour, std::vector<std::string>* legend);
  bool ShowAmplitudeHistogram(int kind, int half, int32_t base);
  bool ShowNormalizedHistogram(platform::ChartSeries* series, platform::Rgb colour, int mode) const;

  bool AddSamples(uint32_t start, uint32_t end);
  // One result record per group appended to the store (the caller has set
  // the algorithm's mode and thresholds).
  bool RunLaserAlg(SRecordData* store);

  bool BuildWaves(uint32_t threshold, uint32_t clip);
  bool ShowWaveHistogram(platform::ChartSeries* series, int kind, platform::Rgb colour, int half);
  ChannThreResult GetChannelThreshold() const;
  std::string GetInfoString() const;

  const uint16_t* Samples() const { return m_Samples.get(); }
  uint16_t* Samples() { return m_Samples.get(); }
  const float* GroupSums() const { return m_GroupSums.data(); }

  uint32_t m_ShowStart = 0, m_ShowEnd = 0;
  float m_Volatility = 0;
  float m_Mean = 0;
  myLaseralg m_Alg;
  SFCHData m_FCH;
  SDustWaves m_Waves;
  std::string m_FileName;
  LGetChannThre m_ChannThre;
  uint32_t m_SampleCount = 0;
  uint32_t m_GroupSize = kGroupSize;
  uint32_t m_GroupCount = 0;
  float m_Histogram[kLaserLevels] = {};

 private:
  struct FreeDeleter {
    void operator()(uint16_t* p) const { std::free(p); }
  };
  // Allocate, with the samples zeroed or left for the caller to fill.
  bool AllocateSamples(uint32_t n, bool zeroed);
  // Samples per level (levels above 1023 count as 1023).
  void CountLevels(uint32_t* levels) const;
  void SetCount(uint32_t n);

  std::unique_ptr<uint16_t[], FreeDeleter> m_Samples;
  std::vector<float> m_GroupSums;
};
