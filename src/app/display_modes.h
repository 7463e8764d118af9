// What each display mode of the live chart means, as plain data: the
// captions it writes, the map type it puts in force, which channel the
// averages use, what a menu handler does after the redraw, the colour cycle
// of the curves, the time labels and the layout arithmetic of the two chart
// panels. No widgets here, so all of it can be checked directly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/air_data.h"
#include "platform/chart_series.h"

namespace app {

// ---- display modes: what the live curves show. The values are the channel
// codes of the quantity shown, so a mode also names the channel averaged.
enum DisplayMode : int {
  kModeCurrent = -1,            // ShowCurves: the mode in force
  kModeNone = 0,                // set with a view kind; shows nothing
  kModePM25 = 7,
  kModePM10 = 8,                // PM100 for the PM100 sensor
  kModePM25AndPM10 = 9,         // the current device's two curves
  kModeRatio1um = 10,           // ratio above 1 um (averages)
  kModeRatioPM10 = 11,          // averages
  kModeRatioPM25 = 12,          // averages
  kModeParticleCount = 13,
  kModeRawPM25AndPM10 = 14,     // raw values (averages)
  kModePM25AndCount1um = 15,    // the current device's two curves
  kModeFormaldehydeAD = 16,     // detector value (averages)
  kModeFormaldehyde = 17,
  kModeTvocAD = 18,             // detector value (averages)
  kModeTvoc = 19,
  kModeCO2 = 20,
  kModeTemperature = 21,
  kModeHumidity = 22,
  kModeParamWords = 23,         // the parameter words, one curve each
  kModeChannelThresholds = 24,
  kModeWaveData = 25,
  kModeMultiParam = 26,
};

// ---- view kinds: what the live chart shows besides a display mode
enum ViewKind : int {
  kViewLiveCurves = 1,       // the devices' curves
  kViewLaserRecordings = 7,  // the loaded laser AD recordings
  kViewWavePackets = 8,      // the wave-packet statistics title (nothing sets it)
  kViewAvgDots = 9,          // the averaged dot view
};

// ---- colour cycle: series n takes colour n mod 10
platform::Rgb CurveColour(int n);
// The colour's name in lists; "NoColor" for a negative n.
std::string CurveColourName(int n);
// The marker of curve n (0..49), by tens: square, circle, triangle,
// downward triangle, star; and its name in lists ("方" ... "*").
platform::MarkerShape CurveMarker(int n);
std::string CurveMarkerName(int n);
// What the device list names curve n by: colour and marker ("绿 圆").
std::string CurveLookName(int n);

// ---- captions of a display mode
// An unset field leaves that caption as it is.
struct ModeCaptions {
  std::optional<std::string> title;      // line 0 of the live chart's title
  std::optional<std::string> axis;       // the live chart's left-axis title
  std::optional<std::string> label;      // LabelMapY
  std::optional<int> mapType;            // the map type put in force
  bool showPM25AndPM10Box = false;       // CheckBoxPM25AndPM10 shown again
  // The averaged dot view in mode 7 retitles the mapping chart instead.
  std::optional<std::string> mapTitle, mapLeftAxis, mapBottomAxis;
};
// `pm100`: the chosen model is 160 or the current device reports PM100.
ModeCaptions CaptionsForMode(int mode, int viewKind, bool pm100);

// Channel averaged for a mode by the automatic stop and the dot view; -1 none.
int AvgChannelForMode(int mode);
// Modes whose redraw shows window averages instead of every record.
bool ModeDrawsAverages(int mode);
// Modes whose curves are not one per device (9, 14, 15, 23): with every
// device chosen, their range ends at the current device.
bool ModeDrawsCurrentDevice(int mode);

// ---- the display-mode menu handlers: what runs after the redraw
struct ModeHandler {
  int mode;
  const char* name;     // handler name
  const char* caption;  // its menu caption
  bool mapCurves;       // redraw the map curves
  bool mapStatus;       // refresh the map status lines
  bool timerOn;         // switch the acquisition timer on
};
// The handler of a mode, or nullptr for a mode without a menu handler.
const ModeHandler* HandlerForMode(int mode);

// ---- values and labels of one record
// "mm:ss" of t = index / unit (times groupStep when grouping); unit and
// groupStep below 1 count as 1.
std::string TimeLabel(int index, int unit, int groupStep);
// The unit a time-axis title names: 1 for minutes:seconds, 60 for
// hours:minutes (also the title before any unit was chosen).
int TimeUnitOfTitle(const std::string& title);
// Texts for a time axis whose x counts seconds (times groupStep when
// grouping) over [xmin, xmax]: at most about `most` of them, at round times
// (10 s, 1 min, 30 min, 2 h ...) in the form of TimeLabel for the unit.
std::vector<platform::AxisLabel> TimeAxisLabels(double xmin, double xmax, int unit, int groupStep, int most);
// The value a single-quantity mode draws for a sample; nullopt for a mode
// that draws no single value (9, 15, 23, 26 and modes without a curve).
// `subType` is the device's m_SubType (1 = PM100 sensor).
std::optional<double> CurveValue(const SAirData& a, int mode, int subType);

// ---- the multi-parameter view (quantities j = 1..5)
// Value of quantity j before scaling.
double MultiParamValue(const SAirData& a, int j);
// Legend title: name, scale text, unit ("PM2.5 x10 ug/m^3", "PM2.5  ug/m^3").
std::string MultiParamLegend(int j, double scale);

// ---- layout of the two chart panels
struct ChartPlace {
  int top = 0, height = 0;
  bool visible = true;
};
struct ChartLayout {
  int width = 0;
  ChartPlace live, map;
};
ChartLayout ComputeChartLayout(int clientWidth, int clientHeight, int statusHeight, int panelWidth,
                               bool liveEnlarged, bool mapEnlarged);

}  // namespace app
