/*
 * Exercises SLaserPMDataAD over small hand-built sample lists. Covered are clipped sums,
 * statistics of whole groups of 65535 samples, sample windows shown and advanced, and amplitude
 * histograms compared with a sample-by-sample reference. Also covered are pulse detection and
 * pulse histograms, the channel threshold estimate, the info line and the algorithm run that
 * writes records. SFCHData, a list of values of fixed capacity with their fluctuation, is tested
 * last. Fill must allocate before it copies samples in, and Ys reads a series back as plain
 * numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "algorithms/laser_ad_data.h"
#include "model/record_data.h"

namespace {

using platform::ChartSeries;
using platform::Rgb;

constexpr Rgb kBlue{0, 0, 255};

void Fill(SLaserPMDataAD& r, const std::vector<uint16_t>& samples) {
  ASSERT_TRUE(r.Allocate(static_cast<uint32_t>(samples.size())));
  std::copy(samples.begin(), samples.end(), r.Samples());
}

std::vector<double> Ys(const ChartSeries& s) {
  std::vector<double> out;
  for (size_t i = 0; i < s.count(); ++i) out.push_back(s.y(i));
  return out;
}

TEST(LaserAdGroups, ClippedSum) {
  SLaserPMDataAD r;
  Fill(r, {5, 10, 11, 50, 200});
  // Each sample adds its value clipped to high, minus low, or nothing when that is negative. With
  // low 10 and high 100, {5, 10, 11, 50, 200} adds 0, 0, 1, 40 and 90, so 131. A start past the
  // end adds nothing.
  const struct {
    uint32_t start, end;
    int32_t low, high;
    float sum;
  } cases[] = {{0, 5, 10, 100, 131}, {0, 3, 10, 100, 1}, {3, 5, 10, 100, 130},
               {0, 99, 10, 100, 131},  // the end stops at the last sample
               {4, 2, 10, 100, 0},     {0, 5, -1, 1000, 281}, {0, 5, 0, 20, 66},
               // a low clip typed as the most negative integer does not overflow
               {0, 5, INT32_MIN, 1000, static_cast<float>(276.0 + 5 * 2147483648.0)}};
  for (const auto& c : cases)
    EXPECT_EQ(r.ClippedSum(c.start, c.end, c.low, c.high), c.sum) << c.start << ".." << c.end;
}

TEST(LaserAdGroups, NoWholeGroupGivesFalseAndNoNaN) {
  SLaserPMDataAD r;
  Fill(r, std::vector<uint16_t>(65534, 50));
  // 65534 samples are one short of a group.
  EXPECT_FALSE(r.CalcGroupSums(10, 100));
  EXPECT_EQ(r.m_Mean, 0.0f);
  EXPECT_EQ(r.m_Volatility, 0.0f);
}

TEST(LaserAdGroups, MeanAndVolatility) {
  struct Case {
    std::vector<uint16_t> groupLevels;  // one level per group
    int32_t low, high;
    bool ok;
    float mean, volatility;
  };
  // A group of 65535 samples at 50, clipped to 10 and 100, sums to 65535 * 40 = 2621400; a group
  // at 150 sums to 65535 * 90 = 5898150. The mean is the mean group sum. The volatility is the
  // mean difference between neighbouring sums, 3276750, times 100 over the mean. With three
  // groups, both differences are 3276750.
  const Case cases[] = {
      {{50}, 10, 100, true, 65535.0f * 40, 0},  // one group: no neighbour
      {{50, 150}, 10, 100, true, 4259775, 3276750.0f * 100 / 4259775},
      {{50, 150, 50}, 10, 100, true, (2621400.0f * 2 + 5898150) / 3, 3276750.0f * 100 / ((2621400.0f * 2 + 5898150) / 3)},
      {{5, 9}, 10, 100, false, 0, 0},  // nothing above low
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> s;
    for (uint16_t level : c.groupLevels) s.insert(s.end(), 65535, level);
    s.push_back(1000);  // a partial group does not count
    SLaserPMDataAD r;
    Fill(r, s);
    EXPECT_EQ(r.CalcGroupSums(c.low, c.high), c.ok);
    EXPECT_FLOAT_EQ(r.m_Mean, c.mean);
    EXPECT_FLOAT_EQ(r.m_Volatility, c.volatility);
  }
}

TEST(LaserAdGroups, HighClipScan) {
  std::vector<uint16_t> s(65535, 50);
  s.insert(s.end(), 65535, 150);
  SLaserPMDataAD r;
  Fill(r, s);
  ChartSeries vol, mean;
  std::vector<std::string> legend;
  // Highs 10 to 100 give 91 points, and the mean is drawn divided by 17000. At high 12 each sample
  // adds 2, so each group sums to 131070.
  EXPECT_TRUE(r.ShowGroupSums(10, 101, &vol, &mean, kBlue, Rgb{0, 128, 0}, &legend));
  EXPECT_EQ(legend, (std::vector<std::string>{"clBlue：波动性", "clGreen：数据原始值"}));
  ASSERT_EQ(vol.count(), 91u);
  ASSERT_EQ(mean.count(), 91u);
  EXPECT_EQ(vol.y(0), 0);  // high = low: every clipped sample adds 0
  EXPECT_NEAR(vol.y(90), 3276750.0 * 100 / 4259775, 1e-3);
  EXPECT_NEAR(mean.y(90), 4259775.0 / 17000, 1e-3);
  EXPECT_NEAR(mean.y(2), 131070.0 / 17000, 1e-6);  // high 12: 2 per sample
  EXPECT_EQ(vol.pointColour(0), kBlue);
  // The group sums of the last clip stay for ShowGroupValues.
  ChartSeries groups;
  r.ShowGroupValues(&groups, kBlue);
  EXPECT_EQ(Ys(groups), (std::vector<double>{2621400, 5898150}));
}

TEST(LaserAdSamples, ShowSamplesAndNext) {
  SLaserPMDataAD r;
  Fill(r, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  ChartSeries s;
  // Without a series nothing is shown. The end is not shown, so 2 to 5 draws 2, 3 and 4.
  EXPECT_FALSE(r.ShowSamples(0, 3, nullptr, kBlue));
  EXPECT_TRUE(r.ShowSamples(2, 5, &s, kBlue));
  EXPECT_EQ(Ys(s), (std::vector<double>{2, 3, 4}));
  EXPECT_EQ(s.pointColour(0), kBlue);
  EXPECT_TRUE(r.ShowNextSamples(&s));  // 5..8, red, appended
  EXPECT_EQ(Ys(s), (std::vector<double>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.pointColour(3), (Rgb{255, 0, 0}));
  r.ShowNextSamples(&s);  // 8..11 stops at the last sample
  r.ShowNextSamples(&s);  // nothing left
  EXPECT_EQ(s.count(), 8u);
  // Both bounds stop at the sample count once the samples run out.
  EXPECT_EQ(r.m_ShowStart, 10u);
  EXPECT_EQ(r.m_ShowEnd, 10u);
  ChartSeries t;
  r.ShowSamples(50, 60, &t, kBlue);
  EXPECT_EQ(t.count(), 0u);
}

// The histograms as first written: one sample at a time, every entry of
// kinds 3-5 touched per sample or level, with only the bounds checks added.
std::vector<double> ReferenceHistogram(const std::vector<uint16_t>& samples, int kind, int b) {
  std::vector<double> h(1024, 0.0);
  auto in = [](int64_t i) { return i >= 0 && i < 1024; };
  // Kind 0 adds 100 per sample above the base. Kind 1 adds the sample's height over the base, and
  // kind 2 is the running total of kind 1. Kind 3 adds the heights of every level up to the
  // sample. Kinds 6 to 8 add scaled powers of the difference from the base, with 7 and 8 applying
  // below it too. Unknown kinds stay 0.
  for (uint16_t s : samples) {
    const int d = s - b;
    switch (kind) {
      case 0: if (s > b) h[s] += 100; break;
      case 1: case 2: h[s] += std::max(d, 0); break;
      case 3:
        if (s > b)
          for (int64_t v = b + 1; v <= s; ++v)
            if (in(v)) h[v] += static_cast<double>(v - b);
        break;
      case 6: if (d > 0) h[s] += std::pow(std::sqrt(d), 3) * 0.1; break;
      case 7: h[s] += static_cast<double>(d) * d * d * 0.00001; break;
      case 8: h[s] += static_cast<double>(d) * d * 0.01; break;
    }
  }
  if (kind == 2)
    for (int i = 1; i < 1024; ++i) h[i] += h[i - 1];
  // For each level i from the base, kinds 4 and 5 add every sample above the base, weighted by the
  // smaller of i and its level minus the base. Kind 5 then divides entry i by 10(i - b) + 10.
  if ((kind == 4 || kind == 5) && b < 1024) {
    std::vector<double> c(1024, 0.0);
    for (uint16_t s : samples)
      if (s > b) c[s] += 1;
    for (int64_t i = b; i < 1024; ++i)
      for (int64_t j = b; j < 1024; ++j)
        if (in(i) && in(j)) h[i] += static_cast<double>(std::min(i, j) - b) * c[j];
    if (kind == 5)
      for (int64_t i = b + 1; i < 1024; ++i)
        if (in(i)) h[i] /= static_cast<double>(i - b) * 10 + 10;
  }
  return h;
}

TEST(LaserAdHistogram, EveryKindMatchesTheSampleBySampleDefinition) {
  std::mt19937 rng(7);
  std::vector<uint16_t> samples(20000);
  // Exponential levels with mean 50 are capped at 1023. 1023 and 0 are added so that both ends of
  // the table are hit.
  for (auto& s : samples) s = static_cast<uint16_t>(std::min<double>(std::exponential_distribution<>(0.02)(rng), 1023));
  samples.push_back(1023);
  samples.push_back(0);
  SLaserPMDataAD r;
  Fill(r, samples);
  for (int kind = 0; kind <= 8; ++kind) {
    // Bases below 0, at the top entry and past the table all go through the reference's bounds
    // checks.
    for (int base : {-5, 0, 10, 500, 1022, 1023, 1024, 3000}) {
      ASSERT_TRUE(r.ShowAmplitudeHistogram(kind, 0, base));
      const std::vector<double> want = ReferenceHistogram(samples, kind, base);
      for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR(r.m_Histogram[i], want[i], std::fabs(want[i]) * 1e-6 + 1e-6)
            << "kind " << kind << " base " << base << " entry " << i;
    }
  }
}

TEST(LaserAdHistogram, UnknownKindIsEmptyAndSmoothingApplies) {
  SLaserPMDataAD r;
  Fill(r, {1, 1, 3});
  r.ShowAmplitudeHistogram(9, 0, 0);
  EXPECT_TRUE(std::all_of(std::begin(r.m_Histogram), std::end(r.m_Histogram), [](float v) { return v == 0; }));
  r.ShowAmplitudeHistogram(0, 1, -1);  // entries 1 and 3: 200 and 100
  // Smoothing 1 averages each entry with its neighbours, and with just one neighbour at the edge.
  // Entry 0 is (0 + 200) / 2, entry 1 is (0 + 200 + 0) / 3 and entry 2 is (200 + 0 + 100) / 3.
  EXPECT_FLOAT_EQ(r.m_Histogram[0], 100);
  EXPECT_FLOAT_EQ(r.m_Histogram[1], 200.0f / 3);
  EXPECT_FLOAT_EQ(r.m_Histogram[2], 100);
  EXPECT_FLOAT_EQ(r.m_Histogram[3], 100.0f / 3);
}

TEST(LaserAdHistogram, NormalizedNeverDrawsNaN) {
  SLaserPMDataAD empty;
  ChartSeries s;
  for (int mode : {0, 1}) {
    empty.ShowNormalizedHistogram(&s, kBlue, mode);
    ASSERT_EQ(s.count(), 1024u);
    for (double y : Ys(s)) ASSERT_EQ(y, 0.0);
  }
  SLaserPMDataAD r;
  Fill(r, std::vector<uint16_t>(200, 7));
  r.ShowAmplitudeHistogram(0, 0, 0);  // entry 7 = 20000
  r.ShowNormalizedHistogram(&s, kBlue, 0);
  // Mode 0 halves entry 7. Mode 1 turns it, the whole sum, into 1000.
  EXPECT_DOUBLE_EQ(Ys(s)[7], 20000 / 2.0);
  r.ShowNormalizedHistogram(&s, kBlue, 1);
  EXPECT_DOUBLE_EQ(Ys(s)[7], 1000.0);
  r.ShowAmplitudeHistogram(0, 0, 50);  // nothing above the base: sum 0
  r.ShowNormalizedHistogram(&s, kBlue, 1);
  for (double y : Ys(s)) ASSERT_EQ(y, 0.0);
}

TEST(LaserAdWaves, PulsesOfTheWorkedExample) {
  SLaserPMDataAD r;
  Fill(r, {0, 5, 6, 2, 7, 7, 7});
  // Threshold 5 cuts two pulses, samples 1 to 2 and samples 4 to 6. Properties 0 to 2 read width,
  // peak and area: widths 2 and 3, peaks 6 and 7.
  r.BuildWaves(5, 6);
  ASSERT_EQ(r.m_Waves.size(), 2u);
  const uint32_t want[2][4] = {{2, 6, 11, 6}, {3, 7, 18, 7}};
  for (uint32_t w = 0; w < 2; ++w) {
    for (int p = 0; p < 4; ++p) EXPECT_EQ(r.m_Waves.at(w).GetProperty(p), want[w][p]);
    EXPECT_EQ(r.m_Waves.at(w).GetProperty(4), 0u);
    EXPECT_EQ(r.m_Waves.at(w).GetProperty(-1), 0u);
  }
  EXPECT_EQ(r.m_Waves.m_Threshold, 5u);
  // Threshold 0 takes in every sample, giving one pulse of width 7 whose area 34 is the sum of all
  // samples.
  r.BuildWaves(0, 1000);  // every sample is in one pulse
  ASSERT_EQ(r.m_Waves.size(), 1u);
  EXPECT_EQ(r.m_Waves.at(0).m_Width, 7u);
  EXPECT_EQ(r.m_Waves.at(0).m_Area, 34u);
  r.BuildWaves(8, 8);
  EXPECT_EQ(r.m_Waves.size(), 0u);
}

TEST(LaserAdWaves, PulseHistogram) {
  SDustWaves waves;
  // Peaks 50 and 100 (bins 10 and 20 for property 3), widths 1 and 2.
  const std::vector<uint16_t> s = {0, 50, 0, 100, 100, 0};
  waves.Build(s.data(), static_cast<uint32_t>(s.size()), 5, 1000);
  float out[1024];
  struct Case {
    int property, bins;
    std::vector<std::pair<int, float>> nonzero;
  };
  // Property 2 bins areas in fives, so 50 and 200 go to bins 10 and 40. Property 3 weights bin 10
  // by 10 - 5 + 1 = 6. With 15 bins, the value for bin 20 lands in bin 14 with weight 10. Asking
  // for 99999 bins gives what 1024 give here.
  const Case cases[] = {
      {0, 1024, {{1, 1}, {2, 1}}},
      {1, 1024, {{50, 1}, {100, 1}}},
      {2, 1024, {{10, 1}, {40, 1}}},      // areas 50 and 200, in fives
      {3, 1024, {{10, 6}, {20, 16}}},     // weighted by bin - threshold + 1
      {3, 15, {{10, 6}, {14, 10}}},       // the top bin takes what lies beyond
      {1, 0, {{0, 2}}},                   // fewer than one bin: all in bin 0
      {1, 99999, {{50, 1}, {100, 1}}},
      {7, 1024, {{0, 2}}},                // unknown property reads 0
  };
  for (const Case& c : cases) {
    waves.Histogram(c.property, out, c.bins);
    std::vector<std::pair<int, float>> got;
    for (int i = 0; i < 1024; ++i)
      if (out[i] != 0) got.emplace_back(i, out[i]);
    EXPECT_EQ(got, c.nonzero) << "property " << c.property << " bins " << c.bins;
  }
}

TEST(LaserAdWaves, ShowWaveHistogram) {
  SLaserPMDataAD r;
  Fill(r, {0, 5, 6, 2, 7, 7, 7});
  r.BuildWaves(5, 6);
  ChartSeries s;
  EXPECT_TRUE(r.ShowWaveHistogram(&s, 0, kBlue, 0));
  // Properties 0 and 2 draw each pulse's value: widths 2 and 3, then areas 11 and 18. Property 4
  // draws 1024 bins.
  EXPECT_EQ(Ys(s), (std::vector<double>{2, 3}));
  EXPECT_TRUE(r.ShowWaveHistogram(&s, 2, kBlue, 0));
  EXPECT_EQ(Ys(s), (std::vector<double>{11, 18}));
  EXPECT_TRUE(r.ShowWaveHistogram(&s, 4, kBlue, 0));  // peaks: bins 6 and 7
  ASSERT_EQ(s.count(), 1024u);
  EXPECT_DOUBLE_EQ(Ys(s)[6], 5000);
  EXPECT_DOUBLE_EQ(Ys(s)[7], 5000);
  EXPECT_FALSE(r.ShowWaveHistogram(nullptr, 4, kBlue, 0));
  EXPECT_TRUE(r.ShowWaveHistogram(nullptr, 1, kBlue, 0));
  r.BuildWaves(100, 100);  // no pulses: zeros, no division by 0
  EXPECT_TRUE(r.ShowWaveHistogram(&s, 3, kBlue, 2));
  for (double y : Ys(s)) ASSERT_EQ(y, 0.0);
}

TEST(LaserAdChannel, ThresholdEstimate) {
  struct Case {
    std::vector<std::pair<uint16_t, uint32_t>> levels;  // level, samples
    int channel;
  };
  // 10 of 1000 samples at level 2 make exactly 10 per mille and give channel 1; 9 do not. In the
  // mixed case, levels 15 and 12 hold 10 samples together and give 11.
  const Case cases[] = {
      {{{20, 1000}}, 19},
      {{{0, 1000}}, 0},
      {{{1, 1000}}, 0},                   // level 1 is never added
      {{{21, 1000}}, 0},                  // above 20: only in the total
      {{{0, 990}, {2, 10}}, 1},           // exactly 10 per mille
      {{{0, 991}, {2, 9}}, 0},
      {{{0, 980}, {15, 5}, {12, 5}, {3, 10}}, 11},
      {{}, 0},                            // no samples: no division by 0
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> s;
    for (auto [level, n] : c.levels) s.insert(s.end(), n, level);
    SLaserPMDataAD r;
    Fill(r, s);
    const ChannThreResult got = r.GetChannelThreshold();
    EXPECT_EQ(got.channel, c.channel);
    // The total counts every sample, including the levels that are never added.
    EXPECT_EQ(got.total, s.size());
  }
}

TEST(LaserAdInfo, InfoLine) {
  SLaserPMDataAD r;
  EXPECT_EQ(r.GetInfoString(), ":-1");
  std::vector<uint16_t> s(200000, 0);
  Fill(r, s);
  // With no pulses, the line has no CC field. Otherwise CC matches pulses * 100000 / samples: 50 *
  // 100000 / 200000 = 25 and 100000 / 3 = 33333.
  r.BuildWaves(50, 1023);
  EXPECT_EQ(r.GetInfoString(), ":0/200000");
  // Fifty single samples of 100, 4000 apart, each make one pulse over threshold 50.
  for (size_t i = 0; i < 50; ++i) s[i * 4000 + 1] = 100;
  Fill(r, s);
  r.BuildWaves(50, 1023);
  EXPECT_EQ(r.GetInfoString(), ":CC=25:50/200000");
  Fill(r, std::vector<uint16_t>(3, 100));
  r.BuildWaves(50, 1023);
  EXPECT_EQ(r.GetInfoString(), ":CC=33333:1/3");
}

TEST(LaserAdRun, OneRecordPerGroupWithWindowsSpanningGroups) {
  // Two whole groups plus 100 leftover samples give two records, index 0 and index 1.
  std::vector<uint16_t> s(2 * 65535 + 100, 0);
  std::fill(s.begin(), s.begin() + 800, 500);
  // The second window starts at the last sample of group 0 and takes these.
  std::fill(s.begin() + 65534, s.begin() + 65542, 500);
  SLaserPMDataAD r;
  Fill(r, s);
  r.m_Alg.SetMode(0, -1, -1);
  r.m_Alg.SetThresholdBase(0);
  SRecordData store;
  ASSERT_TRUE(r.RunLaserAlg(&store));
  EXPECT_EQ(store.m_SensorType, 6);
  ASSERT_EQ(store.m_LastIndex, 1);
  const SAirData& a = store.m_Records[0];
  EXPECT_EQ(a.m_Count1um, 9000);  // 800 * 90 / 8
  EXPECT_EQ(a.m_Count25um, 10000);
  EXPECT_EQ(a.m_PM25, 1706);
  EXPECT_EQ(a.m_PM10, 1956);
  const SAirData& b = store.m_Records[1];
  EXPECT_EQ(b.m_Count1um, 90);  // 8 * 90 / 8
  EXPECT_EQ(b.m_Count25um, 100);
  EXPECT_EQ(b.m_PM25, 14);
  EXPECT_EQ(b.m_PM10, 16);
  // The store's sensor type is 6, while record b's type and dots read 0.
  EXPECT_EQ(b.m_SensorType, 0);
  EXPECT_EQ(b.m_Dots, 0);
}

TEST(LaserAdRun, LevelModesAndNoWindowYet) {
  std::vector<uint16_t> s(65535, 0);
  std::fill(s.begin(), s.begin() + 1000, 4000 % 1024);  // level 928
  SLaserPMDataAD r;
  Fill(r, s);
  r.m_Alg.SetMode(11, 0, 1023);
  SRecordData store;
  r.RunLaserAlg(&store);
  ASSERT_EQ(store.m_LastIndex, 0);
  EXPECT_EQ(store.m_Records[0].m_Count1um, 1000 * 928 / 80);
  // Fewer samples than a group: no record at all.
  SLaserPMDataAD small;
  Fill(small, std::vector<uint16_t>(1000, 500));
  SRecordData empty;
  small.RunLaserAlg(&empty);
  EXPECT_EQ(empty.m_LastIndex, -1);
  EXPECT_FALSE(small.RunLaserAlg(nullptr));
}

TEST(LaserAdFch, CapacityIsEnforced) {
  SFCHData f;
  // A negative size is refused and leaves capacity 0, where every add fails.
  EXPECT_FALSE(f.SetSize(-1));
  EXPECT_EQ(f.m_Capacity, 0u);
  EXPECT_FALSE(f.AddValue(1, false));
  EXPECT_TRUE(f.SetSize(3));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.AddValue(i, false));
  EXPECT_FALSE(f.AddValue(3, false));
  EXPECT_EQ(f.m_Count, 3u);
  // A size of 0 is accepted but holds nothing.
  EXPECT_TRUE(f.SetSize(0));
  EXPECT_FALSE(f.AddValue(1, false));
}

TEST(LaserAdFch, FluctuationComparesTheTwoPreviousWindows) {
  SFCHData f;
  f.SetSize(12);
  const int values[12] = {10, 10, 10, 10, 10, 30, 30, 30, 30, 30, 50, 0};
  for (int v : values) f.AddValue(v, false);
  // A fluctuation needs two full windows of five before it. Entry 10 compares the means of entries
  // 0 to 4 and 5 to 9; entry 11 compares those of 1 to 5 and 6 to 10.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.m_Fluct[i], 0.0f) << i;
  EXPECT_FLOAT_EQ(f.m_Fluct[10], 2.0f);  // |10 - 30| * 0.1, the 50 in neither
  EXPECT_FLOAT_EQ(f.m_Fluct[11], 2.0f);  // |14 - 34| * 0.1
  EXPECT_FLOAT_EQ(f.MeanOf(5, 5), 30);
  EXPECT_EQ(f.MeanOf(5, 0), 0);
  EXPECT_EQ(f.MeanOf(10, 5), 0);  // past the capacity
  ChartSeries s;
  // ShowValues draws the fluctuations, one point per value added.
  f.ShowValues(&s, kBlue);
  EXPECT_EQ(s.count(), 12u);
  EXPECT_DOUBLE_EQ(Ys(s)[10], f.m_Fluct[10]);
}

TEST(LaserAdFch, MappedValues) {
  SFCHData f;
  f.SetSize(10);
  const struct {
    bool identity;
    int32_t v;
    float stored;
  } cases[] = {
      {false, 2, 7},        // factory map: 20 -> 7
      {false, 100, 1176},   // 1000 -> 1176
      {true, 50, 500},
      {true, 7000, 65535},  // the 16-bit input saturates instead of wrapping
      {true, -3, 0},
      {false, 9, 9},        // unmapped
  };
  for (const auto& c : cases) {
    CalMap map{};
    CalMap_SetDefaults(&map, c.identity ? kCalMapIdentity : kCalMapFactory);
    f.SetMap(map);
    // Only 9 is added raw, and every other value goes through the map. The cases' numbers match
    // the value taken ten times before the lookup (2 -> 20, 50 -> 500), saturated to 16 bits and
    // floored at 0.
    const bool mapped = !(c.v == 9);
    f.AddValue(c.v, mapped);
    EXPECT_EQ(f.m_Values[f.m_Count - 1], c.stored) << c.v;
  }
}

}  // namespace
