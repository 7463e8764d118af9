// The laboratory commands on stored record series, as plain computation:
// the firmware filter over stored records and on a stepped test input, the
// laser curve and smoothing replayed over stored raw values, the fluctuation
// of a series, the variance report against the devices' centre curve and the
// correlation of two devices' moving means.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/chart_series.h"

class myLaseralg;
class SFCHData;
class SPMData;
struct PMSmoothCalc;
struct SRecordData;

namespace analysis {

// Window lengths of the filters and moving means: 1..300 (the track bar's
// range); the firmware smoothing interval: at least 1.
int ClampWindow(int w);
int ClampInterval(int interval);

// Records a command walks over: the store's record count, 0 for an empty or
// missing store (never the unsigned image of m_LastIndex -1).
int StoredRecords(const SRecordData* s);

// The firmware filter over stored records: each record's m_Count1um goes
// into the smoothing; each ready average is appended to array 0 of `out`.
// The arrays of `out` end up holding exactly the averages made (nothing
// unfilled is left to draw); returns their number.
int FilterRecords(PMSmoothCalc* calc, SPMData& out, const SRecordData* store, int interval, int n);

// The stepped test signal: 5 up to record 1000, 100 up to 1999, 300 up to
// 2999, 30 from 3000 on.
int StepTestInput(int i);
// The embedded filter of `calc` fed the stepped signal for every record
// index of `store` (the records themselves are not read); its two outputs
// x 0.1 go to arrays 2 and 3 of `out`. Returns the values made.
int SimulateDeviceFilter(PMSmoothCalc* calc, SPMData& out, const SRecordData* store, int interval, int n);
// Multiplies array `which` of `data` by `factor`.
void ScaleArray(SPMData& data, int which, double factor);

// The laser curve and smoothing replayed over stored raw values: for each
// record t < m_LastIndex, PutRaw(channel 12, channel 11).
struct LaserReplay {
  std::vector<double> pm25;  // PM2.5 output x 0.1
  std::vector<double> pm10;  // PM10 output x 0.1
  std::vector<double> raw10; // channel 11 x 0.1
  std::vector<double> pm25Stored;  // channel 7
  std::vector<double> pm10Stored;  // channel 8
};
LaserReplay ReplayLaserCurve(myLaseralg& alg, const SRecordData* store);

// The fluctuation series of `channel` (values rounded to whole numbers,
// mapped through the series' map when asked) over records 0 .. m_LastIndex-1.
// Returns the values added.
int FillFluctuation(SFCHData& fch, const SRecordData* store, int channel, int window, bool mapped);

// Variance report of devices against their common centre curve.
inline constexpr int kCentreLength = 10240;
struct VarianceDevice {
  std::string name;
  const SRecordData* store = nullptr;
};
struct VarianceReport {
  int start = 0, end = 0;        // the record range used, clamped
  std::vector<int32_t> centre;   // kCentreLength entries, 0 outside the range
  std::vector<std::string> lines;  // header line, then one per device
};
// The range is clamped to 0..kCentreLength with start <= end (an inverted
// pair is swapped).
VarianceReport BuildVarianceReport(const std::vector<VarianceDevice>& devices, int channel, int start, int end);
// Where the report goes, relative to the program's folder.
std::string VarianceFileName(int start, int end);

// Correlation of two devices: moving means over w records of `channel` for
// i = 0 .. n-1 (refusal codes stay in the vector as negative values).
std::vector<float> MovingMeans(const SRecordData* store, int channel, int n, int w);
struct Correlation {
  std::vector<platform::ChartPoint> points;  // pairs with both means above 0
  float r = 0;                                // over the pairs without refusals
  int pairs = 0;
};
// Pairs with a refusal code on either side are left out; fewer than 2 pairs
// give r = 0.
Correlation Correlate(const std::vector<float>& x, const std::vector<float>& y);
// a + ":" + b + ":mR=" + r with 4 decimals.
std::string CorrelationText(int a, int b, float r);

}  // namespace analysis
