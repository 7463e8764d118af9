/*
 * Turns air samples into points on the live chart series, one display mode at a time. AppendRecord
 * dispatches on the mode. PM10 in tenths with time labels, the red and blue pairs of the current
 * device, the parameter words and the multi-parameter block each have their own path. Every other
 * mode adds one CurveValue per record to the device's series. AppendRecords covers a span of a
 * store: for single-value modes it skips that dispatch, reads values straight from the records and
 * passes them to the series in blocks, and otherwise calls AppendRecord per record.
 * DailyStackMeans folds PM2.5 words into 288 slot means.
 */
#include "app/curve_builder.h"

#include <algorithm>
#include <optional>

#include "app/display_modes.h"

namespace app {

namespace {
const platform::Rgb kRed{255, 0, 0};
const platform::Rgb kBlue{0, 0, 255};

// Modes whose value is one word times a factor (as CurveValue gives it).
struct WordScale {
  // Points at the sample's word, so the redraw loop reads r[i].*word with no switch per record.
  uint16_t SAirData::*word;
  double factor;
};
// Must give the same values CurveValue does for these modes, because AppendRecords uses it in
// place of CurveValue. A PM2.5 word of 123 draws 12.3, or 123 when subType is 1, and a TVOC word
// of 1500 draws 1.5. Modes not listed here go through CurveValue.
std::optional<WordScale> PlainWord(int mode, int subType) {
  switch (mode) {
    case kModePM25: return WordScale{&SAirData::m_PM25, subType == 1 ? 1.0 : 0.1};
    case kModeWaveData: return WordScale{&SAirData::m_PM25, 0.1};
    case kModePM10: return WordScale{&SAirData::m_PM10, subType == 1 ? 1.0 : 0.1};
    case kModeParticleCount: return WordScale{&SAirData::m_Dots, 1.0};
    case kModeFormaldehydeAD: return WordScale{&SAirData::m_JqAD, 0.1};
    case kModeFormaldehyde: return WordScale{&SAirData::m_Jq, 0.1};
    case kModeTvocAD: return WordScale{&SAirData::m_TvocAD, 0.1};
    case kModeTvoc: return WordScale{&SAirData::m_Tvoc, 0.001};
    case kModeCO2: return WordScale{&SAirData::m_CO2, 1.0};
    default: return std::nullopt;
  }
}

// Values a redraw gathers before handing them to a curve: small enough to
// stay in cache, large enough that adding them costs about a copy.
constexpr size_t kBlock = 4096;

// A colour index of -1 lets the device's slot number pick the colour.
platform::Rgb DeviceColour(const CurveContext& c) { return CurveColour(c.colour >= 0 ? c.colour : c.device); }

// Two curves of the current device: the first value on its own series in
// red, the second on the next series in blue (modes 9 and 15).
void AddPair(const LiveCurves& curves, const CurveContext& c, double first, double second) {
  // Each series is looked up on its own. When the second index falls outside 1..50, Get returns
  // null and only the red curve is drawn.
  if (platform::ChartSeries* s = curves.Get(LiveSeries(c.device))) s->AddY(first, "", kRed);
  if (platform::ChartSeries* s = curves.Get(LiveSeries(c.device) + 1)) s->AddY(second, "", kBlue);
}

void AddChannels(const LiveCurves& curves, const CurveContext& c, const SAirData& a, const std::string& label) {
  if (c.allChannels) {
    // Word ch goes to the curve of slot ch in colour ch, not to the current device's curve. A
    // channel outside 0..12 with allChannels off draws nothing.
    for (int ch = 0; ch <= 12; ++ch) curves.AddToDevice(ch, a.m_Param[ch] * 0.1, label);
  } else if (c.channel >= 0 && c.channel <= 12) {
    curves.AddToDevice(c.channel, a.m_Param[c.channel] * 0.1, label);
  }
}
}  // namespace

void LiveCurves::AddToDevice(int n, double value, const std::string& label, int colour) const {
  // Slots outside 0..kLiveCurves-1 add nothing.
  if (n < 0 || n >= kLiveCurves) return;
  base_[LiveSeries(n)].AddY(value, label, CurveColour(colour >= 0 ? colour : n));
}

// Device 2, quantity 3 gives series 23. A block that would pass kLiveCurves gives 0, which Get
// turns into null, so nothing is drawn.
int MultiParamSeries(int n, int j) {
  if (n < 0 || j < 1 || j > 5) return 0;
  const int k = n * 10 + j;
  return k <= kLiveCurves ? k : 0;
}

void AppendMultiParam(const LiveCurves& curves, const CurveContext& c, const SAirData& a) {
  if (c.mode != kModeMultiParam) return;
  for (int j = 1; j <= 5; ++j) {
    // Unchosen quantities add nothing. Chosen ones are scaled by their factor and coloured by j -
    // 1.
    if (!c.choices[size_t(j - 1)]) continue;
    platform::ChartSeries* s = curves.Get(MultiParamSeries(c.device, j));
    if (!s) continue;
    s->AddY(MultiParamValue(a, j) * c.scales[size_t(j - 1)], "", CurveColour(j - 1));
  }
}

void AppendRecord(const LiveCurves& curves, const CurveContext& c, const SAirData& a, int index) {
  // A repeat of 0 or less still adds one point per record.
  const int repeat = std::max(1, c.repeat);
  const int n = c.device;
  switch (c.mode) {
    case kModePM10:
      // With subType 1, PM10 falls through to the unlabelled CurveValue path below.
      if (c.subType != 1) {
        const std::string label = TimeLabel(index, c.timeUnit, c.groupStep);
        for (int k = 0; k < repeat; ++k) curves.AddToDevice(n, a.m_PM10 * 0.1, label, c.colour);
        return;
      }
      break;
    case kModePM25AndPM10:
      // Pair modes draw only for the current device; for any other device the record adds nothing.
      if (c.isCurrent)
        for (int k = 0; k < repeat; ++k) AddPair(curves, c, a.m_PM25 * 0.1, a.m_PM10 * 0.1);
      return;
    case kModePM25AndCount1um:
      if (c.isCurrent)
        for (int k = 0; k < repeat; ++k) AddPair(curves, c, a.m_PM25 * 0.1, a.m_Count1um * 0.1);
      return;
    case kModeParamWords: {
      const std::string label = TimeLabel(index, c.timeUnit, c.groupStep);
      for (int k = 0; k < repeat; ++k) AddChannels(curves, c, a, label);
      return;
    }
    case kModeMultiParam:
      for (int k = 0; k < repeat; ++k) AppendMultiParam(curves, c, a);
      return;
    default: break;
  }
  // Modes for which CurveValue gives no value add nothing.
  const std::optional<double> v = CurveValue(a, c.mode, c.subType);
  if (!v || n < 0 || n >= kLiveCurves) return;
  for (int k = 0; k < repeat; ++k) curves.Get(LiveSeries(n))->AddY(*v, "", DeviceColour(c));
}

void AppendRecords(const LiveCurves& curves, const CurveContext& c, const SRecordData& s, int from, int to) {
  if (!s.m_Records) return;
  from = std::max(from, 0);
  // Never past the records the store holds.
  to = std::min<long long>(to, std::min<long long>(s.m_LastIndex + 1LL, s.m_Capacity));
  // With from -5, to 1000, m_LastIndex 99 and capacity 500, the span becomes records 0..99. An
  // empty or inverted span adds nothing.
  if (to <= from) return;
  const int repeat = std::max(1, c.repeat);
  const int n = c.device;
  // A default sample only probes whether the mode has a single value. PM10 outside subType 1 is
  // left out because it carries time labels.
  const bool plain = !(c.mode == kModePM10 && c.subType != 1) && CurveValue(SAirData{}, c.mode, c.subType).has_value();
  platform::ChartSeries* series = curves.Get(LiveSeries(n));
  if (plain && series) {
    // The common redraw: one value per record, no labels, handed to the
    // curve a block of values at a time.
    series->Reserve(size_t(to - from) * size_t(repeat));
    const platform::Rgb pointColour = DeviceColour(c);
    const SAirData* r = s.m_Records;
    std::vector<float> block;
    block.reserve(kBlock);
    // Each value goes in repeat times and a full block is flushed at once. The copies of one
    // record may straddle two blocks, which keeps their order.
    const auto add = [&](double v) {
      for (int k = 0; k < repeat; ++k) block.push_back(static_cast<float>(v));
      if (block.size() < kBlock) return;
      series->AddYs(block.data(), block.size(), "", pointColour);
      block.clear();
    };
    if (const std::optional<WordScale> ws = PlainWord(c.mode, c.subType)) {
      // Most modes scale one word: read it straight from the records.
      for (int i = from; i < to; ++i) add(r[i].*(ws->word) * ws->factor);
    } else {
      for (int i = from; i < to; ++i) add(*CurveValue(r[i], c.mode, c.subType));
    }
    // Flushes the remainder, which can be empty.
    series->AddYs(block.data(), block.size(), "", pointColour);
    return;
  }
  if (plain) return;  // a single-value mode for a device without a curve
  // Modes with labels, pairs or several curves go record by record, passing the record index for
  // the time label.
  for (int i = from; i < to; ++i) AppendRecord(curves, c, s.m_Records[i], i);
}

std::vector<double> DailyStackMeans(const SRecordData& s) {
  // sum doubles as the result: each slot is turned into its mean in place at the end.
  std::vector<double> sum(288, 0.0), count(288, 0.0);
  if (s.m_Records) {
    const long long last = std::min<long long>(s.m_LastIndex, s.m_Capacity);
    // Record 300 lands in slot 12. Only indexes below both m_LastIndex and the capacity are read.
    for (long long i = 0; i < last; ++i) {
      const uint16_t v = s.m_Records[i].m_PM25;
      // Zero words stay out of both the sum and the count.
      if (v == 0) continue;
      sum[size_t(i % 288)] += v;
      count[size_t(i % 288)] += 1;
    }
  }
  for (size_t k = 0; k < 288; ++k) sum[k] = count[k] > 0 ? sum[k] / count[k] : 0.0;
  return sum;
}

}  // namespace app
