// Building the live curves from samples and record stores into plain chart
// series: what one record adds for a display mode, a whole store at once
// (the redraw, kept tight because it runs over millions of records), and
// the daily stack of a store. No widgets: the window passes its choices in.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/display_modes.h"
#include "app/series_numbers.h"
#include "model/air_data.h"
#include "model/record_data.h"
#include "platform/chart_series.h"

namespace app {

// The live series 1..50 of a window (index 0 unused).
class LiveCurves {
 public:
  explicit LiveCurves(platform::ChartSeries* seriesZero) : base_(seriesZero) {}
  // Series k for k = 1..50, nullptr otherwise.
  platform::ChartSeries* Get(int k) const {
    return k >= kFirstLiveSeries && k <= kLastLiveSeries ? base_ + k : nullptr;
  }
  // Series n + 1 in colour `colour` mod 10 (-1: n's); device n outside
  // 0..49: nothing.
  void AddToDevice(int n, double value, const std::string& label, int colour = -1) const;

 private:
  platform::ChartSeries* base_;
};

// What the window's controls and the device say about one device's curve.
struct CurveContext {
  int device = 0;       // slot n
  int colour = -1;      // the device's colour index; -1: its slot's
  int mode = kModePM25;  // display mode
  int timeUnit = 1;     // seconds per label unit (1 or 60)
  int groupStep = 0;    // "组显示": labels times this; 0 when off
  int repeat = 1;       // points per record
  bool isCurrent = false;
  int subType = 0;      // the device's m_SubType
  bool allChannels = false;  // mode 23: every parameter word
  int channel = -1;          // mode 23: the selected word otherwise
  // Mode 26: factors and choices of the five quantities.
  std::array<double, 5> scales{1, 1, 1, 1, 1};
  std::array<bool, 5> choices{};
};

// Adds what record `index` (sample `a`) contributes to the curves.
void AppendRecord(const LiveCurves& curves, const CurveContext& c, const SAirData& a, int index);
// Mode 26 alone: quantity j of device n goes to series n x 10 + j. A device
// whose block would lie beyond series 50 is not drawn (it would land on
// another device's curves).
void AppendMultiParam(const LiveCurves& curves, const CurveContext& c, const SAirData& a);
// Records from .. to-1 of a store, as AppendRecord does one by one.
void AppendRecords(const LiveCurves& curves, const CurveContext& c, const SRecordData& s, int from, int to);

// Series of the multi-parameter quantity j (1..5) of device n; 0 when it
// would lie beyond the live curves.
int MultiParamSeries(int n, int j);

// Mean m_PM25 (raw words) of each of the 288 slots of the daily stack:
// record i goes to slot i mod 288; zero words are not counted; an empty
// slot is 0.
std::vector<double> DailyStackMeans(const SRecordData& s);

}  // namespace app
