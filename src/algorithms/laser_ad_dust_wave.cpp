/*
 * Finds particle pulses in a sample array and summarises them. Build scans for runs of samples at
 * or above the threshold and hands each run to Measure, which advances the shared position past
 * it. The resulting list feeds ShowProperty, which charts one property per pulse, and Histogram,
 * which counts pulses per property value.
 */
#include "algorithms/laser_ad_dust_wave.h"

#include <algorithm>

bool SDustWave::Measure(const uint16_t* samples, uint32_t& pos, uint32_t count, uint32_t threshold,
                        uint32_t clip) {
  while (pos < count && samples[pos] >= threshold) {
    const uint32_t s = samples[pos];
    ++m_Width;
    m_Peak = std::max(m_Peak, s);
    // Clipping caps each sample's share of the area. With clip 300, samples 250 and 900 add 550.
    m_Area += std::min(s, clip);
    ++pos;
  }
  // The skipped sample is below the threshold, so no pulse start is lost. If the run reached
  // count, pos becomes count + 1 and the caller's loop still ends.
  ++pos;  // past the sample that ended the pulse
  return true;
}

uint32_t SDustWave::GetProperty(int index) const {
  switch (index) {
    case 0: return m_Width;
    case 1: return m_Peak;
    case 2: return m_Area;
    case 3: return m_Peak;
    default: return 0;
  }
}

bool SDustWaves::Build(const uint16_t* samples, uint32_t count, uint32_t threshold, uint32_t clip) {
  m_Waves.clear();
  m_Threshold = threshold;
  // A null array gives an empty list, still true.
  if (!samples) return true;
  uint32_t pos = 0;
  while (pos < count) {
    if (samples[pos] >= threshold) {
      m_Waves.emplace_back();
      m_Waves.back().Measure(samples, pos, count, threshold, clip);
    } else {
      ++pos;
    }
  }
  return true;
}

void SDustWaves::ShowProperty(platform::ChartSeries* series, int property,
                              platform::Rgb colour) const {
  if (!series) return;
  series->Clear();
  series->Reserve(m_Waves.size());
  for (const SDustWave& w : m_Waves) series->AddY(w.GetProperty(property), "", colour);
}

void SDustWaves::Histogram(int property, float* out, int bins) const {
  std::fill(out, out + kBins, 0.0f);
  bins = std::clamp(bins, 1, kBins);  // every bin index stays inside out[]
  for (const SDustWave& w : m_Waves) {
    int64_t v = w.GetProperty(property);
    // Areas and peaks are binned in steps of 5. An area of 2600 lands in bin 520.
    if (property == 2 || property == 3) v /= 5;
    if (v >= bins) v = bins - 1;
    // The weight compares the bin index, not the raw peak, with the threshold. A peak of 600 gives
    // bin 120; with threshold 100 it adds 21, and bins below 99 add 0.
    if (property == 3)
      out[v] += static_cast<float>(std::max<int64_t>(v - int64_t{m_Threshold} + 1, 0));
    else
      out[v] += 1.0f;
  }
}
