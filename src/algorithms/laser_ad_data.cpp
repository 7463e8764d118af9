/*
 * Holds one raw laser recording as 16-bit samples split into groups of m_GroupSize samples, and
 * derives figures from it. LoadFile sizes the arrays from the file's length, then decodes whole
 * records chunk by chunk. The group sums, histograms, waves, channel threshold and laser algorithm
 * all read m_Samples up to m_SampleCount. SetCount keeps m_GroupCount and m_GroupSums in step with
 * that count. FreeBuffers zeroes both counts, so after a failed allocation every reader loops over
 * nothing. ShowSamples records the window it drew, and ShowNextSamples continues from it.
 */
#include "algorithms/laser_ad_data.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "algorithms/laser_ad_record.h"
#include "model/float_stats.h"
#include "model/record_data.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace {

constexpr size_t kReadChunk = 1 << 16;  // bytes per bulk read, whole records
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kFreshArrayBytes = size_t{32} << 20;  // from here on freeing returns it to the system
constexpr platform::Rgb kRed{255, 0, 0};

// Room for n samples, released with free(). calloc: large arrays come zeroed
// from fresh pages, without a fill pass; a load overwrites every sample, so
// it skips even that. An array too big for the allocator to keep between
// loads comes from the system anew each time: in 2 MB pages where the
// system offers them, far fewer page faults than 4 KB ones.
void* SampleArray(size_t n, bool zeroed) {
  // The zeroed path is the one Allocate uses.
  if (zeroed) return std::calloc(n, sizeof(uint16_t));
  const size_t bytes = n * sizeof(uint16_t);
  if (bytes < kFreshArrayBytes) return std::malloc(bytes);
  // aligned_alloc needs a size that is a multiple of the alignment. Example: 33 MB rounds up to 34
  // MB, which is 17 pages of 2 MB.
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  // madvise is only a hint: if it fails, the memory is still usable in ordinary pages.
  if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

}  // namespace

void SLaserPMDataAD::SetCount(uint32_t n) {
  m_SampleCount = n;
  // Only whole groups count. Example: 1000 samples in groups of 300 give 3 groups, and the last
  // 100 samples belong to none.
  m_GroupCount = n / m_GroupSize;
  m_GroupSums.resize(m_GroupCount);
}

bool SLaserPMDataAD::Allocate(uint32_t n) { return AllocateSamples(n, true); }

bool SLaserPMDataAD::AllocateSamples(uint32_t n, bool zeroed) {
  FreeBuffers();
  // Room for at least one sample: malloc(0) may return null, which would read as a failure for an
  // empty file.
  m_Samples.reset(static_cast<uint16_t*>(SampleArray(std::max<uint32_t>(n, 1), zeroed)));
  if (!m_Samples) return false;
  try {
    m_GroupSums.assign(n / m_GroupSize, 0.0f);
  } catch (const std::bad_alloc&) {
    // If the sums cannot be allocated, the samples are released too, so both arrays are left empty
    // with count 0.
    FreeBuffers();
    return false;
  }
  SetCount(n);
  return true;
}

bool SLaserPMDataAD::FreeBuffers() {
  m_Samples.reset();
  std::vector<float>().swap(m_GroupSums);
  m_SampleCount = 0;
  m_GroupCount = 0;
  return true;
}

int32_t SLaserPMDataAD::DecodeRecord(const uint8_t* bytes, int32_t len, uint16_t* out) {
  if (!bytes || len < 4) {
    // A record shorter than 4 bytes yields three zero values and -1.
    out[0] = out[1] = out[2] = 0;
    return -1;
  }
  DecodeLaserRecord(bytes, out);
  return 3;
}

void SLaserPMDataAD::LoadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // The closer shuts the descriptor on every return below.
  const platform::FdCloser closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return;
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  const uint64_t total = LaserSampleCount(length);
  // When the file cannot be opened, or would hold too many samples, the earlier recording stays
  // loaded.
  if (total > std::numeric_limits<uint32_t>::max()) return;  // beyond a 32-bit sample count

  // The name is cleared before loading and set only once the whole file has decoded, so a partial
  // load has no name.
  m_FileName.clear();
  // Not zeroed: each sample is overwritten by the decoding, or the count shrinks to what was
  // decoded.
  if (!AllocateSamples(static_cast<uint32_t>(total), false)) return;

  // Chunks small enough to stay in the cache between the read and the
  // decoding; each holds whole records only.
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kReadChunk]);
  // A trailing partial record is not read. Example: 10 records plus 2 bytes reads exactly the 10
  // records.
  uint64_t remaining = length / kLaserRecordBytes * kLaserRecordBytes;
  uint32_t decoded = 0;
  while (remaining > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, kReadChunk));
    const size_t got = platform::ReadFull(fd, chunk.get(), want);
    // The decoder's result is the number of samples it wrote, which advances the write position.
    decoded += static_cast<uint32_t>(DecodeLaserRecords(chunk.get(), got, m_Samples.get() + decoded));
    if (got < want) {
      // The file is shorter than it said: keep what was read, nothing past it.
      SetCount(decoded);
      return;
    }
    remaining -= got;
  }
  m_FileName = path;
}

float SLaserPMDataAD::ClippedSum(uint32_t start, uint32_t end, int32_t low, int32_t high) const {
  // A start at or beyond the clamped end sums nothing.
  end = std::min(end, m_SampleCount);
  int64_t sum = 0;
  const uint16_t* s = m_Samples.get();
  for (uint32_t i = start; i < end; ++i)
    // In 64 bits: a low clip typed as a large negative number must not overflow.
    if (s[i] > low) sum += int64_t{std::min<int32_t>(s[i], high)} - low;
  return static_cast<float>(sum);
}

bool SLaserPMDataAD::CalcGroupSums(int32_t low, int32_t high) {
  if (m_GroupCount == 0) {
    // No whole group: nothing to average.
    m_Mean = 0;
    m_Volatility = 0;
    return false;
  }
  double mean = 0, volatility = 0;
  for (uint32_t g = 0; g < m_GroupCount; ++g) {
    // The start is computed in 64 bits so that group index times size cannot wrap.
    const uint64_t start = uint64_t{g} * m_GroupSize;
    m_GroupSums[g] = ClippedSum(static_cast<uint32_t>(start), static_cast<uint32_t>(start + m_GroupSize), low, high);
    mean += m_GroupSums[g];
    if (g > 0) volatility += std::fabs(m_GroupSums[g] - m_GroupSums[g - 1]);
  }
  mean /= m_GroupCount;
  // A single group has no neighbour to differ from.
  volatility = m_GroupCount > 1 ? volatility / (m_GroupCount - 1) : 0;
  m_Mean = static_cast<float>(mean);
  if (mean <= 0) {
    m_Volatility = 0;
    return false;
  }
  // Volatility is the mean step between neighbouring groups, as a percentage of the mean. Example:
  // sums 100, 120, 110 give mean 110 and steps (20 + 10) / 2 = 15, so about 13.6.
  m_Volatility = static_cast<float>(volatility * 100 / mean);
  return true;
}

bool SLaserPMDataAD::ShowSamples(uint32_t start, uint32_t end, platform::ChartSeries* series,
                                 platform::Rgb colour) {
  if (!series) return false;
  // Samples are appended to the series without clearing it first.
  start = std::min(start, m_SampleCount);
  end = std::min(end, m_SampleCount);
  if (end > start) series->Reserve(end - start);
  for (uint32_t i = start; i < end; ++i) series->AddY(m_Samples[i], "", colour);
  // The drawn window, after clamping, is what ShowNextSamples continues from.
  m_ShowStart = start;
  m_ShowEnd = end;
  return true;
}

bool SLaserPMDataAD::ShowNextSamples(platform::ChartSeries* series) {
  // The next window has the same width, starts at the last end and stops at the count. Example:
  // 100..300 is followed by 300..500. A window of width 0 appends nothing.
  const uint64_t width = m_ShowEnd > m_ShowStart ? m_ShowEnd - m_ShowStart : 0;
  const uint64_t end = std::min<uint64_t>(uint64_t{m_ShowEnd} + width, m_SampleCount);
  ShowSamples(m_ShowEnd, static_cast<uint32_t>(end), series, kRed);
  return true;
}

bool SLaserPMDataAD::ShowGroupValues(platform::ChartSeries* series, platform::Rgb colour) const {
  if (!series) return true;
  series->Clear();
  for (uint32_t g = 0; g < m_GroupCount; ++g) series->AddY(m_GroupSums[g], "", colour);
  return true;
}

bool SLaserPMDataAD::ShowGroupSums(int32_t low, int32_t limit, platform::ChartSeries* volatility,
                                   platform::ChartSeries* mean, platform::Rgb volatilityColour,
                                   platform::Rgb meanColour, std::vector<std::string>* legend) {
  if (legend) *legend = {"clBlue：波动性", "clGreen：数据原始值"};
  if (volatility) volatility->Clear();
  if (mean) mean->Clear();
  // One point per high clip from low to limit - 1, each one recomputing every group sum. Example:
  // low 10, limit 13 draws highs 10, 11 and 12. At high == low every clipped sum is 0, so that
  // point shows mean 0 and volatility 0.
  for (int64_t high = low; high < limit; ++high) {
    CalcGroupSums(low, static_cast<int32_t>(high));
    if (volatility) volatility->AddY(m_Volatility, "", volatilityColour);
    if (mean) mean->AddY(m_Mean * (1.0 / 17000), "", meanColour);
  }
  return true;
}

void SLaserPMDataAD::CountLevels(uint32_t* levels) const {
  std::fill(levels, levels + kLaserLevels, 0u);
  const uint16_t* s = m_Samples.get();
  // Samples at or above the top level all count in the last bin.
  for (uint32_t i = 0; i < m_SampleCount; ++i) levels[std::min<uint16_t>(s[i], kLaserLevels - 1)]++;
}

bool SLaserPMDataAD::ShowAmplitudeHistogram(int kind, int half, int32_t base) {
  uint32_t levels[kLaserLevels];
  CountLevels(levels);
  FillAmplitudeHistogram(levels, kind, base, m_Histogram);
  SmoothData(m_Histogram, kLaserLevels, half);
  return true;
}

bool SLaserPMDataAD::ShowNormalizedHistogram(platform::ChartSeries* series, platform::Rgb colour,
                                             int mode) const {
  if (!series) return true;
  series->Clear();
  // Mode 0 gives each bin as a percentage of all samples. Example: 50000 samples and a bin of 250
  // give 0.5. Mode 1 gives per mille of the histogram's total.
  double norm = m_SampleCount * 0.01;
  if (mode == 1) {
    double sum = 0;
    for (float v : m_Histogram) sum += v;
    norm = sum * 0.001;
  }
  // An empty recording or histogram draws zeros, never NaN.
  const bool usable = norm != 0 && std::isfinite(norm);
  series->Reserve(kLaserLevels);
  for (float v : m_Histogram) series->AddY(usable ? v / norm : 0.0, "", colour);
  return true;
}

bool SLaserPMDataAD::AddSamples(uint32_t start, uint32_t end) {
  end = std::min(end, m_SampleCount);
  const uint16_t* s = m_Samples.get();
  // Below mode 9 each sample goes to the algorithm's bins; otherwise it goes to its histogram.
  if (m_Alg.m_Mode < 9) {
    for (uint32_t i = start; i < end; ++i) m_Alg.AddSampleBins(s[i]);
  } else {
    for (uint32_t i = start; i < end; ++i) m_Alg.AddSampleHistogram(s[i]);
  }
  return true;
}

bool SLaserPMDataAD::RunLaserAlg(SRecordData* store) {
  if (!store) return false;
  m_Alg.Reset();
  store->m_SensorType = 6;
  // One record per whole group. The algorithm is reset only once, so its state carries from one
  // group to the next.
  for (uint32_t g = 0; g < m_GroupCount; ++g) {
    const uint64_t start = uint64_t{g} * m_GroupSize;
    AddSamples(static_cast<uint32_t>(start), static_cast<uint32_t>(start + m_GroupSize));
    SAirData r{};
    r.m_Count1um = static_cast<uint16_t>(m_Alg.m_Raw25);
    r.m_Count25um = static_cast<uint16_t>(m_Alg.m_Raw10);
    r.m_PM25 = m_Alg.m_Out25;
    r.m_PM10 = m_Alg.m_Out10;
    if (!SRecordData_AppendRecord(store, r)) break;  // the store is full
  }
  return true;
}

bool SLaserPMDataAD::BuildWaves(uint32_t threshold, uint32_t clip) {
  return m_Waves.Build(m_Samples.get(), m_SampleCount, threshold, clip);
}

bool SLaserPMDataAD::ShowWaveHistogram(platform::ChartSeries* series, int kind, platform::Rgb colour,
                                       int half) {
  // Kinds 0..2 draw a wave property. Kind 3 and above draws the histogram of property kind - 3.
  if (kind < 3) {
    m_Waves.ShowProperty(series, kind, colour);
    return true;
  }
  m_Waves.Histogram(kind - 3, m_Histogram, kLaserLevels);
  SmoothData(m_Histogram, kLaserLevels, half);
  // Without a series the histogram is still built and smoothed; only the drawing is skipped.
  if (!series) return false;
  series->Clear();
  series->Reserve(kLaserLevels);
  const uint32_t pulses = m_Waves.size();
  // Each bin is drawn per ten thousand pulses. Example: 200 pulses and a bin of 3 give 150. With
  // no pulses every bin draws 0.
  for (float v : m_Histogram) series->AddY(pulses ? v * 10000.0 / pulses : 0.0, "", colour);
  return true;
}

ChannThreResult SLaserPMDataAD::GetChannelThreshold() const {
  return m_ChannThre.GetChannThre(m_Samples.get(), m_SampleCount);
}

std::string SLaserPMDataAD::GetInfoString() const {
  // 64 bits keep w * 100000 from overflowing.
  const uint64_t n = m_SampleCount, w = m_Waves.size();
  if (n == 0) return ":-1";
  if (w == 0) return ":0/" + platform::IntToStr(static_cast<long long>(n));
  // CC is waves per 100000 samples. Example: 25 waves in 500000 samples give ":CC=5:25/500000".
  return ":CC=" + platform::IntToStr(static_cast<long long>(w * 100000 / n)) + ":" +
         platform::IntToStr(static_cast<long long>(w)) + "/" +
         platform::IntToStr(static_cast<long long>(n));
}
