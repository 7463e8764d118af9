/*
 * Runs the series commands over SRecordData stores. Stored counts or a stepped test signal go
 * through PMSmoothCalc into SPMData arrays. Stored raw channels are replayed through myLaseralg.
 * The file also fills SFCHData fluctuation series, reports each device's variance against the
 * devices' rounded centre curve, and correlates moving means. The shared helpers clamp window and
 * interval inputs and count records, so an empty or missing store gives empty output. Output
 * arrays are trimmed to the values actually made.
 */
#include "app/analysis_series.h"

#include <algorithm>
#include <cmath>

#include "algorithms/laser_ad_fch_data.h"
#include "algorithms/my_laseralg.h"
#include "algorithms/pm_smooth_calc.h"
#include "model/air_channels.h"
#include "model/float_stats.h"
#include "model/record_data.h"
#include "model/spm_data.h"
#include "platform/number_text.h"

namespace analysis {

namespace {

// Rounded half up; negative differences round the same way (a plain
// truncation after adding 0.5 would turn -2 into -1).
int64_t RoundHalfUp(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }

// The algorithm takes raw words; a negative compensated count is no count at
// all (wrapped, it would read as a burst of 65 000 particles).
uint16_t ToWord(double v) { return static_cast<uint16_t>(std::clamp(std::trunc(v), 0.0, 65535.0)); }

void TrimArrays(SPMData& out, int n) {
  // Resizes every array, not only the one written, so all arrays report the same length.
  for (auto& a : out.m_Arrays) a.resize(static_cast<size_t>(n));
  out.m_Count = n;
}

}  // namespace

int ClampWindow(int w) { return std::clamp(w, 1, 300); }
int ClampInterval(int interval) { return std::max(interval, 1); }

int StoredRecords(const SRecordData* s) {
  // m_LastIndex is the index of the last record, so -1 means an empty store.
  if (!s || !s->m_Records || s->m_LastIndex < 0) return 0;
  return s->m_LastIndex + 1;
}

int FilterRecords(PMSmoothCalc* calc, SPMData& out, const SRecordData* store, int interval, int n) {
  interval = ClampInterval(interval);
  const int records = StoredRecords(store);
  // Allocates one slot per interval of records: 1000 records at interval 10 give 100 slots. The
  // made >= m_Count check below keeps extra averages out.
  out.Allocate(records / interval);
  if (!calc || !PMSmoothCalc_Configure(calc, interval, 3000, ClampWindow(n))) {
    TrimArrays(out, 0);
    return 0;
  }
  int made = 0;
  for (int i = 0; i < records; ++i) {
    if (PMSmoothCalc_AddSample(calc, store->m_Records[i].m_Count1um) < 0) break;  // buffer full
    // Samples fed before the calculator reports ready produce no average.
    if (!calc->m_Ready || made >= out.m_Count) continue;
    out.m_Arrays[0][static_cast<size_t>(made++)] = PMSmoothCalc_GetMean(calc);
  }
  TrimArrays(out, made);
  return made;
}

int StepTestInput(int i) {
  if (i <= 1000) return 5;
  if (i <= 1999) return 100;
  if (i <= 2999) return 300;
  // The boundaries are inclusive: 1000 gives 5, 1001 gives 100, 2000 gives 300 and 3000 gives 30.
  return 30;
}

int SimulateDeviceFilter(PMSmoothCalc* calc, SPMData& out, const SRecordData* store, int interval, int n) {
  const int records = StoredRecords(store);
  out.Allocate(records);
  if (!calc || !PMSmoothCalc_Configure(calc, ClampInterval(interval), 3000, ClampWindow(n))) {
    TrimArrays(out, 0);
    return 0;
  }
  // Resets the filter after configuring, so each simulation starts from the filter's initial
  // state.
  PMFilter_Init(&calc->m_Filter);
  int made = 0;
  for (int i = 0; i < records; ++i) {
    if (!PMSmoothCalc_AddRawPair(calc, static_cast<uint16_t>(StepTestInput(i)), 0)) break;
    // Writes at index i. Because made equals i on every pass, trimming to made keeps arrays 2 and
    // 3 aligned with the input index.
    out.m_Arrays[2][static_cast<size_t>(i)] = static_cast<float>(calc->m_Filter.m_PrevOutput * 0.1);
    out.m_Arrays[3][static_cast<size_t>(i)] = static_cast<float>(calc->m_Filter.m_SecondOutput * 0.1);
    ++made;
  }
  TrimArrays(out, made);
  return made;
}

void ScaleArray(SPMData& data, int which, double factor) {
  if (which < 0 || which >= SPMData::kArrays) return;
  // An array index outside 0..kArrays-1 leaves the data untouched.
  for (float& v : data.m_Arrays[which]) v = static_cast<float>(v * factor);
}

LaserReplay ReplayLaserCurve(myLaseralg& alg, const SRecordData* store) {
  LaserReplay out;
  // The loop runs to m_LastIndex - 1, so the last stored record is not replayed.
  const int n = store && store->m_Records ? std::max(store->m_LastIndex, 0) : 0;
  for (int t = 0; t < n; ++t) {
    // Truncates toward zero first, then ToWord clamps the value into 0..65535.
    const double a = std::trunc(SRecordData_GetValue(store, E_AIR_DATA_1UM_25UM, t));
    const double b = std::trunc(SRecordData_GetValue(store, E_AIR_DATA_25UM, t));
    const double c = std::trunc(SRecordData_GetValue(store, E_AIR_DATA_PM25, t));
    const double d = std::trunc(SRecordData_GetValue(store, E_AIR_DATA_PM10, t));
    alg.PutRaw(ToWord(a), ToWord(b));
    // The outputs are read right after each PutRaw, so all five vectors hold one entry per record
    // t.
    out.pm25.push_back(alg.m_Out25 * 0.1);
    out.pm10.push_back(alg.m_Out10 * 0.1);
    out.raw10.push_back(b * 0.1);
    out.pm25Stored.push_back(c);
    out.pm10Stored.push_back(d);
  }
  return out;
}

int FillFluctuation(SFCHData& fch, const SRecordData* store, int channel, int window, bool mapped) {
  const int n = store && store->m_Records ? std::max(store->m_LastIndex, 0) : 0;
  fch.m_Window = static_cast<uint32_t>(ClampWindow(window));
  // If sizing fails, nothing is added and 0 is returned.
  if (!fch.SetSize(n)) return 0;
  for (int t = 0; t < n; ++t) {
    const int64_t v = RoundHalfUp(SRecordData_GetValue(store, channel, t));
    // Rounds half up, then clamps to int32: 2.5 gives 3 and -2.5 gives -2.
    fch.AddValue(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)), mapped);
  }
  return n;
}

VarianceReport BuildVarianceReport(const std::vector<VarianceDevice>& devices, int channel, int start, int end) {
  VarianceReport rep;
  start = std::clamp(start, 0, kCentreLength);
  end = std::clamp(end, 0, kCentreLength);
  // For example, start 500 and end -3 clamp to 500 and 0, then swap to the range 0..500.
  if (start > end) std::swap(start, end);
  rep.start = start;
  rep.end = end;
  rep.centre.assign(kCentreLength, 0);

  // Values that count: above 1 once rounded.
  auto value = [channel](const SRecordData* s, int t, int64_t& rounded) {
    const double v = SRecordData_GetValue(s, channel, t);
    rounded = RoundHalfUp(v);
    return v;
  };
  for (int t = start; t < end; ++t) {
    int64_t sum = 0, counted = 0, r = 0;
    for (const auto& d : devices) {
      value(d.store, t, r);
      // Rounded values of 1 or below count as absent. The values 2.4, 5.6 and 0.8 round to 2, 6
      // and 1, so the centre is 8 / 2 = 4.
      if (r > 1) {
        sum += r;
        ++counted;
      }
    }
    // A record with no counted value gets a centre of 0.
    rep.centre[static_cast<size_t>(t)] = counted ? static_cast<int32_t>(sum / counted) : 0;
  }

  rep.lines.push_back("设备SN,偏离中心曲线方差【越小越好】,统计数据时长【*5分钟】");
  for (const auto& d : devices) {
    double sum = 0;
    int k = 0;
    for (int t = start; t < end; ++t) {
      int64_t r = 0;
      const double v = value(d.store, t, r);
      if (r <= 1) continue;
      // The difference is rounded before squaring. A centre of 4 against v = 5.6 gives -1.6, which
      // rounds to -2 and squares to 4.
      const double diff = static_cast<double>(RoundHalfUp(rep.centre[static_cast<size_t>(t)] - v));
      sum += diff * diff;
      ++k;
    }
    // k counts only the records that counted for this device, and it is the third column written.
    const double variance = k > 0 ? sum / k : 0.0;
    rep.lines.push_back(d.name + "," + platform::FloatToStrFixed(variance, 15, 3) + "," + platform::IntToStr(k));
  }
  return rep;
}

std::string VarianceFileName(int start, int end) {
  // For example, 10 and 200 give "PCUsbData/mFCH10-200.csv".
  return "PCUsbData/mFCH" + platform::IntToStr(start) + "-" + platform::IntToStr(end) + ".csv";
}

std::vector<float> MovingMeans(const SRecordData* store, int channel, int n, int w) {
  std::vector<float> out(static_cast<size_t>(std::max(n, 0)));
  // A negative n gives an empty vector, and the loop does not run.
  for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = SRecordData_GetAvg(store, channel, i, i + w);
  return out;
}

Correlation Correlate(const std::vector<float>& x, const std::vector<float>& y) {
  Correlation c;
  const size_t n = std::min(x.size(), y.size());
  std::vector<float> xs, ys;
  xs.reserve(n);
  ys.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (x[i] > 0 && y[i] > 0) c.points.push_back({x[i], y[i]});
    // A pair with a zero mean counts toward r but is not plotted, because points needs both values
    // above 0.
    if (x[i] < 0 || y[i] < 0) continue;  // refusal codes of the window mean
    xs.push_back(x[i]);
    ys.push_back(y[i]);
  }
  c.pairs = static_cast<int>(xs.size());
  c.r = c.pairs < 2 ? 0.0f : CorrelationCoefficient(xs.data(), ys.data(), c.pairs);
  // A non-finite coefficient is reported as 0.
  if (!std::isfinite(c.r)) c.r = 0;
  return c;
}

std::string CorrelationText(int a, int b, float r) {
  return platform::IntToStr(a) + ":" + platform::IntToStr(b) + ":mR=" + platform::FloatToStrFixed(r, 15, 4);
}

}  // namespace analysis
