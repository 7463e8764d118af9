/*
 * Turns a display-mode number, a curve number or a time value into plain data that the chart code
 * applies: captions and map type, the averaged channel, the menu handler's follow-up flags, sample
 * values, axis labels and panel sizes. Colours, markers, handlers and multi-parameter names come
 * from fixed tables indexed by a number or found by mode. Captions, channels and values come from
 * switches on the mode. No function keeps state between calls, so the same arguments always give
 * the same result.
 */
#include "app/display_modes.h"

#include <cmath>
#include <cstdio>

#include "model/air_channels.h"
#include "model/cal_map.h"
#include "platform/number_text.h"

namespace app {

namespace {

struct Colour {
  platform::Rgb rgb;
  const char* name;
};

// Ten entries. CurveColour and CurveColourName take entry n mod 10, so curves 3, 13 and 23 share a
// colour.
const Colour kColours[10] = {
    {{255, 0, 0}, "红"},     {{0, 0, 255}, "蓝"},   {{0, 128, 0}, "绿"},     {{0, 0, 0}, "黑"},
    {{255, 0, 255}, "粉"},   {{0, 255, 255}, "青"}, {{196, 120, 20}, "棕"},  {{128, 0, 128}, "紫"},
    {{128, 128, 128}, "深灰"}, {{255, 255, 0}, "黄"},
};

struct Marker {
  platform::MarkerShape shape;
  const char* name;
};

const Marker kMarkers[5] = {
    {platform::MarkerShape::Square, "方"},         {platform::MarkerShape::Circle, "圆"},
    {platform::MarkerShape::Triangle, "三角"},     {platform::MarkerShape::DownTriangle, "倒三角"},
    {platform::MarkerShape::Star, "*"},
};

// The marker changes every ten curves and repeats every fifty. For n = 23, (23/10)%5 = 2 gives the
// third entry, and for n = 57, 5%5 = 0 gives the first again. A negative n takes the first marker.
const Marker& MarkerOf(int n) { return kMarkers[(n < 0 ? 0 : n / 10) % 5]; }

// One row for each mode that has a menu handler, found by HandlerForMode. The three flags fill
// mapCurves, mapStatus and timerOn in that order. Modes 23 to 26 have no row.
const ModeHandler kHandlers[] = {
    {kModePM25, "MnPM252Click", "显示PM2.5曲线", true, true, true},
    {kModePM10, "PM102Click", "显示PM10曲线", true, true, false},
    {kModePM25AndPM10, "MnPM25PM101Click", "显示PM2.5+PM10", false, false, true},
    {kModeRatio1um, "N1um1Click", "大于1um比率", true, false, false},
    {kModeRatioPM10, "MnRatioAbove25UMAvgClick", "比率PM10曲线", true, true, false},
    {kModeRatioPM25, "MnRatio1UM_25UMAvgClick", "比率PM25曲线", true, true, false},
    {kModeParticleCount, "MnShowDotsCountClick", "显示粒子数", false, false, true},
    {kModeRawPM25AndPM10, "MnShowPM25ADAndPM10ADClick", "显示PM25和PM10原始值", false, false, false},
    {kModePM25AndCount1um, "PM252Click", "显示PM25和原始值", false, false, false},
    {kModeFormaldehydeAD, "MnShowJQADClick", "显示甲醛AD", true, false, false},
    {kModeFormaldehyde, "MnShowJQ5secClick", "显示甲醛AD5sec曲线", true, false, true},
    {kModeTvocAD, "MnShowTVocADClick", "显示TVocAD", true, true, false},
    {kModeTvoc, "MnShowTVocClick", "显示TVoc", true, true, true},
    {kModeCO2, "MnCO2Click", "显示CO2", false, false, false},
    {kModeTemperature, "MnShowTemperatureClick", "显示温度曲线", false, false, true},
    {kModeHumidity, "MnShowHumitityClick", "显示湿度曲线", false, false, true},
};

struct MultiParam {
  const char* name;
  const char* unit;
};
// Indexed by j - 1 for quantities j = 1..5, in the order of MultiParamValue's cases. Each name
// ends with a space and each unit begins with one, which keeps the scale text apart from both.
const MultiParam kMultiParams[5] = {
    {"PM2.5 ", " ug/m^3"}, {"TEMPERATURE ", " ℃"}, {"HUMIDITY ", " %"}, {"TVOC ", " PPM"}, {"CO2 ", " PPM"},
};

// Always sets title and mapType. A null label leaves the label caption unset. A nullopt axis
// leaves the axis title alone, while an empty string sets it to empty.
ModeCaptions Row(const char* title, std::optional<std::string> axis, const char* label, int mapType, bool box) {
  ModeCaptions c;
  c.title = title;
  c.axis = std::move(axis);
  if (label) c.label = label;
  c.mapType = mapType;
  c.showPM25AndPM10Box = box;
  return c;
}

}  // namespace

// A negative n takes the colour of -n, while CurveColourName names it "NoColor".
platform::Rgb CurveColour(int n) { return kColours[(n < 0 ? -n : n) % 10].rgb; }

std::string CurveColourName(int n) { return n < 0 ? "NoColor" : kColours[n % 10].name; }

platform::MarkerShape CurveMarker(int n) { return MarkerOf(n).shape; }

std::string CurveMarkerName(int n) { return MarkerOf(n).name; }

std::string CurveLookName(int n) { return CurveColourName(n) + " " + CurveMarkerName(n); }

// Only mode 7 in the averaged dot view fills the map captions, and it then leaves every live-chart
// caption unset.
ModeCaptions CaptionsForMode(int mode, int viewKind, bool pm100) {
  const std::nullopt_t none = std::nullopt;
  const std::string q = pm100 ? "PM100" : "PM10";
  switch (mode) {
    case kModePM25:
      if (viewKind == kViewAvgDots) {
        ModeCaptions c;
        c.mapTitle = "PM2.5数据对比图-线性-大气环境-48小时";
        c.mapLeftAxis = "VXM420 PM2.5 [ug/m^3]";
        c.mapBottomAxis = "TSI PM2.5 [ug/m^3]";
        return c;
      }
      return Row("PM2.5", "PM2.5 [ug/m^3]", "PM25为ug/m3", kMapPM25, true);
    case kModePM10: {
      // With pm100 set, the title becomes "PM100", the axis "PM100 [ug/m^3]" and the label
      // "PM100为ug/m3".
      ModeCaptions c = Row("", q + " [ug/m^3]", "", kMapPM10, true);
      c.title = q;
      c.label = q + "为ug/m3";
      return c;
    }
    case kModePM25AndPM10: return Row("PM25 + PM10", "PM2.5 + PM10 [ug/m^3]", "PM25-10为ug/m3", kMapPM25, true);
    case kModeRatio1um: return Row(">1um的Ratio值", none, "PM25为ug/m3", kMapPM25, true);
    case kModeRatioPM10: return Row(">25um的Ratio值", none, "PM10为ug/m3", kMapPM10, true);
    case kModeRatioPM25: return Row("1um-25um的Ratio值", none, "PM25为ug/m3", kMapPM25, true);
    case kModeParticleCount: return Row("颗粒数", none, "颗粒数/283mL", kMapPM25, true);
    case kModeRawPM25AndPM10: return Row("PM25和PM10的原始值", none, "PM25-10为ug/m3", kMapPM25, true);
    case kModePM25AndCount1um: return Row("PM25和原始值", none, "PM25为ug/m3,PM25原始值", kMapPM25, true);
    case kModeFormaldehydeAD: return Row("甲醛的AD值", none, "甲醛为ug/m3", kMapJQ, false);
    case kModeFormaldehyde: return Row("甲醛值", none, "甲醛为ug/m3", kMapJQ, false);
    case kModeTvocAD: return Row("TVOC的AD值", none, "TVOC为PPM", kMapTVOC, false);
    case kModeTvoc: return Row("TVOC", "TVOC [PPM]", "TVOC为PPM", kMapTVOC, false);
    case kModeTemperature: return Row("温度值", none, "温度为°C", kMapTH, false);
    case kModeHumidity: return Row("湿度值", none, "湿度为", kMapTH, false);
    case kModeChannelThresholds: return Row("通道", none, "通道为", kMapCHC, false);
    case kModeWaveData: return Row("波形", none, "波形数据", kMapRaw, false);
    // The axis here is an empty string rather than nullopt, so the left-axis title is emptied,
    // while the null label leaves LabelMapY as it is.
    case kModeMultiParam: return Row("多参数曲线", std::string(), nullptr, kMapTVOC, false);
    default: return {};  // 20, 23 and modes outside 7..26 change nothing
  }
}

// Modes that average another quantity's channel return that channel, and mode 24 returns -1. Every
// other mode returns its own value, so mode 13 averages channel 13.
int AvgChannelForMode(int mode) {
  switch (mode) {
    case kModePM25:
    case kModeRatio1um:
    case kModeRatioPM25:
    case kModeRawPM25AndPM10: return E_AIR_DATA_PM25;
    case kModePM10:
    case kModeRatioPM10: return E_AIR_DATA_PM10;
    case kModeFormaldehydeAD:
    case kModeFormaldehyde: return E_AIR_DATA_JQ5SEC;
    case kModeTvocAD:
    case kModeTvoc: return E_AIR_DATA_TVOC5SEC;
    case kModeChannelThresholds: return -1;
    default: return mode;  // 21 and 22 are their own channels too
  }
}

bool ModeDrawsAverages(int mode) {
  switch (mode) {
    case kModeRatio1um:
    case kModeRatioPM10:
    case kModeRatioPM25:
    case kModeRawPM25AndPM10:
    case kModeFormaldehydeAD:
    case kModeTvocAD:
    case kModeParamWords: return true;
    default: return false;
  }
}

bool ModeDrawsCurrentDevice(int mode) {
  switch (mode) {
    case kModePM25AndPM10:
    case kModeRawPM25AndPM10:
    case kModePM25AndCount1um:
    case kModeParamWords: return true;
    default: return false;
  }
}

// Linear search, first match. Returns nullptr for -1, 0, 23 to 26 and any unknown value.
const ModeHandler* HandlerForMode(int mode) {
  for (const ModeHandler& h : kHandlers)
    if (h.mode == mode) return &h;
  return nullptr;
}

std::string TimeLabel(int index, int unit, int groupStep) {
  // Integer division drops any part below one unit before grouping. Index 150 with unit 1 gives
  // "02:30", and with groupStep 4 it gives t = 600, "10:00".
  long long t = index / (unit < 1 ? 1 : unit);
  if (groupStep > 1) t *= groupStep;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", t / 60, t % 60);
  return buf;
}

// Any title containing "秒" counts as seconds (1). Every other title, the empty one included, gives
// 60.
int TimeUnitOfTitle(const std::string& title) { return title.find("秒") != std::string::npos ? 1 : 60; }

std::vector<platform::AxisLabel> TimeAxisLabels(double xmin, double xmax, int unit, int groupStep, int most) {
  std::vector<platform::AxisLabel> out;
  // Returns no labels for a non-finite or empty range or when most is below 1.
  if (!std::isfinite(xmin) || !std::isfinite(xmax) || !(xmax > xmin) || most < 1) return out;
  const double group = groupStep > 1 ? groupStep : 1;
  const double span = (xmax - xmin) * group;  // seconds
  // Round steps in seconds; minutes at least when the labels show hours.
  static const long long kSteps[] = {1,   2,    5,    10,   15,    30,    60,    120,   300,   600,
                                     900, 1800, 3600, 7200, 10800, 14400, 21600, 43200, 86400};
  long long step = 0;
  // The first, smallest step giving at most `most` labels wins. With unit 60 or more, steps under
  // a minute are skipped because the labels show only hours and minutes.
  for (long long s : kSteps)
    if ((unit < 60 || s >= 60) && span / static_cast<double>(s) <= most) {
      step = s;
      break;
    }
  // If the range is too wide for the table, the step doubles from one day. A span of 100000 s with
  // most = 1 gives about 1.16 labels at 86400, so the step becomes 172800.
  if (step == 0) {
    step = 86400;
    while (span / static_cast<double>(step) > most) step *= 2;
  }
  // Converts back to x units: a 60 s step with groupStep 5 puts a label every 12 x.
  const double xstep = static_cast<double>(step) / group;
  // Starts at the first multiple of xstep at or after xmin, never below 0, and the <= keeps a
  // label at xmax itself. For xmin 0, xmax 600, unit 1 and most 10, the step is 60 and there are
  // eleven labels, 00:00 to 10:00.
  for (double k = std::ceil(std::max(xmin, 0.0) / xstep); k * xstep <= xmax; k += 1) {
    const long long t = static_cast<long long>(k) * step;
    char buf[48];
    // For t = 5400, unit 60 or more writes "01:30" (hours:minutes), and a smaller unit writes
    // "90:00".
    if (unit >= 60)
      std::snprintf(buf, sizeof buf, "%02lld:%02lld", t / 3600, t / 60 % 60);
    else
      std::snprintf(buf, sizeof buf, "%02lld:%02lld", t / 60, t % 60);
    out.push_back({k * xstep, buf});
  }
  return out;
}

std::optional<double> CurveValue(const SAirData& a, int mode, int subType) {
  switch (mode) {
    // PM2.5 and PM10 take the raw value unchanged for subType 1 and a tenth of it otherwise.
    // Temperature and humidity join whole and hundredth parts, so 23 and 45 give 23.45.
    case kModePM25: return subType == 1 ? a.m_PM25 * 1.0 : a.m_PM25 * 0.1;
    case kModeWaveData: return a.m_PM25 * 0.1;
    case kModePM10: return subType == 1 ? a.m_PM10 * 1.0 : a.m_PM10 * 0.1;
    case kModeParticleCount: return a.m_Dots;
    case kModeFormaldehydeAD: return a.m_JqAD * 0.1;
    case kModeFormaldehyde: return a.m_Jq * 0.1;
    case kModeTvocAD: return a.m_TvocAD * 0.1;
    case kModeTvoc: return a.m_Tvoc * 0.001;
    case kModeCO2: return a.m_CO2;
    case kModeTemperature: return a.m_TempInt + a.m_TempFrac * 0.01;
    case kModeHumidity: return a.m_HumiInt + a.m_HumiFrac * 0.01;
    default: return std::nullopt;
  }
}

// Returns 0 for j outside 1..5.
double MultiParamValue(const SAirData& a, int j) {
  switch (j) {
    case 1: return a.m_PM25 * 0.1;
    case 2: return a.m_TempInt + a.m_TempFrac * 0.01;
    case 3: return a.m_HumiInt + a.m_HumiFrac * 0.01;
    case 4: return a.m_Tvoc * 0.001;
    case 5: return a.m_CO2;
    default: return 0;
  }
}

std::string MultiParamLegend(int j, double scale) {
  if (j < 1 || j > 5) return "";
  const MultiParam& p = kMultiParams[j - 1];
  std::string scaleText;
  // A scale between 0.99 and 1.01 adds no text. Otherwise the text is "x" followed by 1/scale, so
  // a scale of 0.1 gives "PM2.5 x10 ug/m^3".
  if (!(scale > 0.99 && scale < 1.01)) scaleText = "x" + platform::FloatToStr(1.0 / scale);
  return p.name + scaleText + p.unit;
}

ChartLayout ComputeChartLayout(int clientWidth, int clientHeight, int statusHeight, int panelWidth,
                               bool liveEnlarged, bool mapEnlarged) {
  ChartLayout l;
  // h is the client height above the status bar, less 2. Each chart that is not enlarged takes (h
  // - 4)/2. Client height 800 and status 22 give h = 776 and half = 386, and the map chart then
  // starts at 386.
  const int h = clientHeight - statusHeight - 2;
  const int half = (h - 4) / 2;
  l.width = clientWidth - panelWidth - 10;
  l.live.top = 0;
  // Enlarging the live chart hides the map chart, unless the map branch below shows it again.
  if (liveEnlarged) {
    l.live.height = h - 2;
    l.map.visible = false;
  } else {
    l.live.height = half;
    l.map.visible = true;
  }
  // This branch runs second, so with both flags set the map chart is shown and the live chart
  // hidden.
  if (mapEnlarged) {
    l.map.top = 0;
    l.map.height = h - 2;
    l.live.visible = false;
    // An enlarged mapping chart is shown, so the window is never left with
    // both charts hidden.
    l.map.visible = true;
  } else {
    l.map.top = half;
    l.map.height = half;
    l.live.visible = true;
  }
  return l;
}

}  // namespace app
