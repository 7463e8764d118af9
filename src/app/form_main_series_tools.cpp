// The main window's laboratory commands on stored record series: firmware
// filters, the laser curve replayed over stored raw values, fluctuation,
// normalisation, the variance report and the correlation of devices.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>

#include "app/analysis_series.h"
#include "app/analysis_edits.h"
#include "app/form_main.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

using app::Q;
using app::Utf8;
using analysis::EditInt;
using analysis::Guarded;
using analysis::kBlack;
using analysis::kBlue;
using analysis::kGreen;
using analysis::kRed;
using analysis::EditFloat;
using analysis::kGrey;

namespace {

// Appends each value as the next point, with an empty label and one colour; it does not clear the
// series, so the points follow whatever is already there.
void DrawValues(platform::ChartSeries& s, const std::vector<double>& values, platform::Rgb colour) {
  s.Reserve(values.size());
  for (double v : values) s.AddY(v, "", colour);
}

// Joins the lines with "\n" and no trailing line end, so three lines give two line breaks and an
// empty list leaves the memo empty.
void SetMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  memo->setPlainText(Q(text));
}

// Clears Series81, draws the pairs of two mean series there and gives the
// result line.
std::string DrawCorrelation(TFormMain& w, int a, int b, const std::vector<float>& x, const std::vector<float>& y) {
  platform::ChartSeries& s = w.Series[app::kAvgDotsSeries];
  s.Clear();
  // Only the last call's points stay on the series, because each call clears it first; after the
  // 100 pairs of the full scan, the dots show the last pair.
  const analysis::Correlation c = analysis::Correlate(x, y);
  s.Reserve(c.points.size());
  for (const auto& p : c.points) s.AddXY(p.x, p.y, "", kRed);
  return analysis::CorrelationText(a, b, c.r);
}

}  // namespace

// Replays the laser algorithm over the current device's stored raw values and draws the replayed
// PM2.5, PM10 and raw10 next to the stored PM2.5 and PM10, each in its own series and colour.
void TFormMain::PM25LSW1Click() {
  ClearDataSeries();
  const SRecordData* store = LiveStore(m_MonitorDevice->m_CurrentDevice);
  const analysis::LaserReplay r = analysis::ReplayLaserCurve(m_LaserPMDataAD->m_Alg, store);
  DrawValues(Series[app::kReplayPM25Series], r.pm25, kRed);
  DrawValues(Series[app::kReplayPM10Series], r.pm10, kBlue);
  DrawValues(Series[app::kReplayRaw10Series], r.raw10, kGreen);
  DrawValues(Series[app::kStoredPM25Series], r.pm25Stored, kBlack);
  DrawValues(Series[app::kStoredPM10Series], r.pm10Stored, kGrey);
}

// Does nothing when n names no device.
void TFormMain::CopyDeviceMaps(int n) {
  if (const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n)) CopyDeviceMaps(*dev);
}

// A map the device does not have leaves the matching curve as it was, so a device with only one
// map changes only that curve.
void TFormMain::CopyDeviceMaps(const KVTDeviceInfo& dev) {
  if (const CalMap* m = dev.GetMap(2)) m_LaserPMDataAD->m_Alg.m_Curve25 = *m;
  if (const CalMap* m = dev.GetMap(49)) m_LaserPMDataAD->m_Alg.m_Curve10 = *m;
}

// Loads the device's map -1 into the fluctuation data, if the device has one, and then its laser
// curves.
void TFormMain::MapFCH1Click() {
  const int n = m_MonitorDevice->m_CurrentDevice;
  if (const CalMap* map = m_MonitorDevice->GetDeviceMap(n, -1)) m_FCHData->SetMap(*map);
  CopyDeviceMaps(n);
}

// Draws the fluctuation of the current device's records over the filter-size window, keeping the
// current display mode and charts.
void TFormMain::N29Click() {
  Guarded([this] {
    const int window = EditInt(EditFilterSize);
    analysis::FillFluctuation(*m_FCHData, LiveStore(m_MonitorDevice->m_CurrentDevice), m_DisplayMode, window, false);
    m_FCHData->ShowValues(&Series[app::kFluctuationSeries], kBlue);
  });
}

// Unlike N29Click, this loads the map first, clears the data series, passes true to
// FillFluctuation and switches to the live curves in the PM2.5 ratio mode before drawing.
void TFormMain::PM253Click() {
  Guarded([this] {
    const int window = EditInt(EditFilterSize);
    const int n = m_MonitorDevice->m_CurrentDevice;
    if (const CalMap* map = m_MonitorDevice->GetDeviceMap(n, -1)) m_FCHData->SetMap(*map);
    ClearDataSeries();
    analysis::FillFluctuation(*m_FCHData, LiveStore(n), m_DisplayMode, window, true);
    SetViewKind(app::kViewLiveCurves);
    ShowCurves(app::kModeRatioPM25);
    m_FCHData->ShowValues(&Series[app::kFluctuationSeries], kBlue);
  });
}

// ---- firmware filters

bool TFormMain::FilterRecords(SPMData* series, PMSmoothCalc* calc, const SRecordData* store, int interval, int n) {
  // False when there is no series or when the filter yields no values.
  return series && analysis::FilterRecords(calc, *series, store, interval, n) > 0;
}

// Like FilterRecords, but runs the device's own filter simulation; false on a missing series or no
// values.
bool TFormMain::SimulateDeviceFilter(SPMData* series, PMSmoothCalc* calc, const SRecordData* store, int interval,
                                     int n) {
  return series && analysis::SimulateDeviceFilter(calc, *series, store, interval, n) > 0;
}

// EditScale holds a percentage: 100 keeps the values, 50 halves them (factor 0.5). The smoothing
// interval is set again before each run, so an earlier run does not carry over.
void TFormMain::N11Click() {
  Guarded([this] {
    const int interval = EditInt(EditShowSecUnit);
    const int n = EditInt(EditFilterSize);
    const double scale = EditFloat(EditScale) * 0.01;
    PMSmoothCalc_SetInterval(m_PMSmoothCalc, 6, 100);
    FilterRecords(m_PMData2.get(), m_PMSmoothCalc, LiveStore(m_MonitorDevice->m_CurrentDevice), interval, n);
    analysis::ScaleArray(*m_PMData2, 0, scale);
    Series[app::kFilterSecondSeries].Clear();
    m_PMData2->ShowInSeries(Series[app::kFilterSeries], 0, kBlue);
  });
}

// Only rescales and redraws what the last filter run left in m_PMData2; nothing is filtered again.
void TFormMain::N8Click() {
  Guarded([this] {
    const double scale = EditFloat(EditScale) * 0.01;
    analysis::ScaleArray(*m_PMData2, 0, scale);
    m_PMData2->ShowInSeries(Series[app::kFilterSeries], 0, kBlue);
  });
}

// Draws channel 2 of the simulated series in blue and channel 3 in black on the two filter series,
// and moves TrackBarStart on by one each run.
void TFormMain::SDPM1Click() {
  Guarded([this] {
    const int interval = EditInt(EditShowSecUnit);
    const int n = EditInt(EditFilterSize);
    const double scale = EditFloat(EditScale) * 0.01;
    PMSmoothCalc_SetInterval(m_PMSmoothCalc, 6, 100);
    SimulateDeviceFilter(m_PMData2.get(), m_PMSmoothCalc, LiveStore(m_MonitorDevice->m_CurrentDevice), interval, n);
    if (TrackBarStart) TrackBarStart->setValue(TrackBarStart->value() + 1);
    analysis::ScaleArray(*m_PMData2, 0, scale);
    Series[app::kFilterSecondSeries].Clear();
    m_PMData2->ShowInSeries(Series[app::kFilterSeries], 2, kBlue);
    m_PMData2->ShowInSeries(Series[app::kFilterSecondSeries], 3, kBlack);
    platform::SleepMs(1000);
  });
}

// ---- normalisation

void TFormMain::NormaliseDevice(int n, double target) {
  // The PM2.5 curves scale the PM2.5 word; every other view the count the
  // ratio curves show.
  const int channel = m_DisplayMode == E_AIR_DATA_PM25 ? E_AIR_DATA_PM25 : E_AIR_DATA_1UM_25UM;
  // The target is passed as a float; for example 10000.0 from NormaliseSelected.
  SRecordData_ScaleChannel(LiveStore(n), 0, static_cast<float>(target), channel);
}

// Starts at the selected device, or at device 0 when none is selected (negative index), and runs
// to the count to process, scaling each to 10000.
void TFormMain::NormaliseSelected() {
  const int end = GetDeviceCountToProcess();
  for (int n = std::max(GetSelectedDevice(), 0); n < end; ++n) NormaliseDevice(n, 10000.0);
}

void TFormMain::MnAvgToClick() {
  NormaliseSelected();
  SetViewKind(app::kViewLiveCurves);
  ShowCurves(app::kModeRatioPM25);
}

// ---- variance report

bool TFormMain::VarianceReport(int start, int end) {
  // One entry per device from the selected one on; a missing device still gets an entry, with an
  // empty name, so the list stays in device order.
  std::vector<analysis::VarianceDevice> devices;
  const int last = GetDeviceCountToProcess();
  for (int n = std::max(GetSelectedDevice(), 0); n < last; ++n) {
    const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
    devices.push_back({dev ? dev->m_DevName : std::string(), LiveStore(n)});
  }
  // The report may adjust start and end; the file name and the centre curve use its values, not
  // the ones asked for.
  const analysis::VarianceReport rep = analysis::BuildVarianceReport(devices, m_DisplayMode, start, end);
  SetMemoLines(MemoCommMonitor, rep.lines);
  const std::string path = platform::ProgramPath(analysis::VarianceFileName(rep.start, rep.end));
  const bool saved = platform::EnsureParentDir(path) && platform::SaveTextLines(path, rep.lines);
  // The centre curve is drawn whether or not the file was saved.
  ShowCentreCurve(rep.centre, rep.start, rep.end);
  // False when the folder could not be made or the lines could not be written; the memo already
  // shows the report either way.
  if (!saved) {
    platform::ShowMessage("Cannot create file \"" + path + "\"", "", platform::MsgKind::Error);
    return false;
  }
  platform::ShowMessage("已保存：" + path);
  return true;
}

// Pads the positions before start with zero points so that each value sits at its own time index.
// Example: start 3, end 10, 8 centre values gives three red zeros, then centre[3] to centre[7] in
// black.
void TFormMain::ShowCentreCurve(const std::vector<int32_t>& centre, int start, int end) {
  platform::ChartSeries& s = Series[app::kCentreCurveSeries];
  s.Clear();
  end = std::min(end, static_cast<int>(centre.size()));
  for (int t = 0; t < start; ++t) s.AddY(0, "", kRed);
  for (int t = start; t < end; ++t) s.AddY(centre[size_t(t)], "", kBlack);
}

// The two index edits give the report's time range.
void TFormMain::MnGetFCHClick() {
  Guarded([this] { VarianceReport(EditInt(EditDevicesStartIndex), EditInt(EditDevicesEndIndex)); });
}

// ---- correlation

std::string TFormMain::ScanCorrelation(int a, int b) {
  // Stays empty when the guarded body stops early, for example on a bad edit value.
  std::string text;
  Guarded([&] {
    // The window size goes through ClampWindow before the means are taken.
    const int w = analysis::ClampWindow(EditInt(EditFilterSize));
    const int n = m_MinDataCount;
    text = DrawCorrelation(*this, a, b, analysis::MovingMeans(LiveStore(a), m_DisplayMode, n, w),
                           analysis::MovingMeans(LiveStore(b), m_DisplayMode, n, w));
    ShowCurves(app::kModeCurrent);
    UpdateChartCaptions();
  });
  return text;
}

// Correlates devices 0 to 9 with devices 10 to 19: 100 pairs, one list line each.
void TFormMain::ButtonScanLineRClick() {
  Guarded([this] {
    const int w = analysis::ClampWindow(EditInt(EditFilterSize));
    const int n = m_MinDataCount;
    // Each device's moving means once; the pairs then only correlate.
    std::vector<std::vector<float>> means(20);
    // The progress bar runs to 120: the 20 means take steps 1 to 20, and each row of ten pairs
    // adds 10, so the last row reaches 20 + 10 × 10 = 120.
    for (int d = 0; d < 20; ++d) {
      means[size_t(d)] = analysis::MovingMeans(LiveStore(d), m_DisplayMode, n, w);
      AnalysisProgress(d + 1, 120);
    }
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 10; ++j)
        ListBoxLineR->addItem(Q(DrawCorrelation(*this, i, j + 10, means[size_t(i)], means[size_t(j + 10)])));
      AnalysisProgress(20 + (i + 1) * 10, 120);
    }
    ShowCurves(app::kModeCurrent);
    UpdateChartCaptions();
  });
}

// The rows of the two lists are used directly as device numbers.
void TFormMain::ListBoxDotLineXClick() {
  const int a = ListBoxDotLineX->currentRow();
  const int b = ListBoxDotLineY->currentRow();
  // Nothing chosen in either list: no pair to correlate.
  if (a < 0 || b < 0) return;
  ScanCorrelation(a, b);
}

// ---- lists and track bars

void TFormMain::ButtonWaveInfoClick() {
  // The colour list's texts go to ListDevices as names, in list order.
  std::vector<std::string> names, lines;
  for (int k = 0; k < ListBoxColor->count(); ++k) names.push_back(Utf8(ListBoxColor->item(k)->text()));
  m_MonitorDevice->ListDevices(lines, names);
  SetMemoLines(MemoCommMonitor, lines);
}

// Mirrors the track bar into the edit that the filter commands read.
void TFormMain::TrackBarFilterSizeChange() {
  EditFilterSize->setText(Q(platform::IntToStr(TrackBarFilterSize->value())));
}

// Mirrors the track bar into the interval edit that the filter commands read.
void TFormMain::TrackBarShowSecUnitChange() {
  EditShowSecUnit->setText(Q(platform::IntToStr(TrackBarShowSecUnit->value())));
}
