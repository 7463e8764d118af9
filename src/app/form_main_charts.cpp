// The live chart and the mapping chart: their series, the colour cycle,
// adding records to the curves as they arrive, redrawing every curve for a
// display mode (raw records or window averages), the averages over record
// ranges, the display modes with their captions and map types, the
// multi-parameter view, marks and the layout of the two panels.
//
// Curves are plain series (Series[k], numbered as app/series_numbers.h
// names them); the two ChartBindings push them to the chart views
// decimated, once per event-loop turn.
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "algorithms/pm_block_filter.h"
#include "app/calibration_math.h"
#include "app/curve_builder.h"
#include "app/display_modes.h"
#include "app/form_main.h"
#include "app/vcl_list_box.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

using app::EditInt;
using app::Q;
using app::Utf8;

namespace {

// Fixed colours for single-purpose curves: red and blue for the raw AD curves and the second and
// first fitting arrays, green for the average-dots series and Series910.
const platform::Rgb kRed{255, 0, 0};
const platform::Rgb kBlue{0, 0, 255};
const platform::Rgb kGreen{0, 128, 0};

// A message raised inside an acquisition tick waits until the tick is over.
void Tell(const TFormMain& f, const std::string& text, platform::MsgKind kind = platform::MsgKind::Info) {
  // Either timer may be null. Messages queued here are flushed by the menu-action wrapper in
  // ConnectChartWidgets once its handler returns.
  const bool inTick = (f.Timer1 && f.Timer1->InTick()) || (f.TimerRecord && f.TimerRecord->InTick());
  if (inTick)
    platform::QueueMessage(text, "", kind);
  else
    platform::ShowMessage(text, "", kind);
}

// Every conversion failure in this file is shown as a Stop message with the exception's own text.
void TellConvertError(const TFormMain& f, const platform::ConvertError& e) {
  Tell(f, e.what(), platform::MsgKind::Stop);
}

// QListWidget::item returns null for a row out of range, so a device number beyond the list's rows
// counts as not selected.
bool IsListSelected(const QListWidget* list, int n) {
  const QListWidgetItem* it = list->item(n);
  return it && it->isSelected();
}

// Window and step sizes below 1 would stall a loop or divide by zero.
int AtLeastOne(long long v) { return v < 1 ? 1 : static_cast<int>(std::min<long long>(v, 1 << 30)); }

// A store whose step is 0 or negative is treated as one second per record; a 5-second store gives
// 5.
int StepOf(const SRecordData* s) { return AtLeastOne(s->m_StepSeconds); }

// A slot with no device reads as sub-type 0.
int SubTypeOf(const SMonitorDevice& md, int n) {
  const KVTDeviceInfo* d = md.GetDevice(n);
  return d ? d->m_SubType : 0;
}

// Built fresh on each call as a view over the Series array, so it always sees the current curves.
app::LiveCurves LiveOf(TFormMain& f) { return app::LiveCurves(f.Series.data()); }

// Everything one device's curves depend on. Throws ConvertError when the
// group step is needed and its edit holds no integer.
app::CurveContext ContextFor(TFormMain& f, int n, int mode) {
  app::CurveContext c;
  c.device = n;
  // Without device states the slot number itself picks the colour.
  c.colour = f.m_DeviceStates ? f.m_DeviceStates->ColourOf(n) : n;
  c.mode = mode;
  // A unit below 1 is raised to 1 so a time conversion never divides by zero.
  c.timeUnit = f.m_TimeAxisUnit < 1 ? 1 : f.m_TimeAxisUnit;
  const bool labelled = mode == app::kModePM10 || mode == app::kModeParamWords;
  // Only the PM10 and parameter-word modes with grouping checked read EditSteps. This is the one
  // place here where EditInt can throw.
  c.groupStep = labelled && f.CheckBoxGroupShow->isChecked() ? EditInt(f.EditSteps) : 0;
  const SRecordData* s = f.LiveStore(n);
  // With millisecond counting checked, or no store, repeat is 1; otherwise it is the store's step,
  // e.g. 5 for a 5-second store.
  c.repeat = f.CheckBoxTimeMSCount->isChecked() || !s ? 1 : StepOf(s);
  c.isCurrent = n == f.m_MonitorDevice->m_CurrentDevice;
  c.subType = SubTypeOf(*f.m_MonitorDevice, n);
  if (mode == app::kModeParamWords) {
    c.allChannels = f.CheckBoxAllChannel->isChecked();
    c.channel = f.ListBoxChannelName->currentRow();
  }
  if (mode == app::kModeMultiParam) {
    const SAxisBDSet& a = *f.m_AxisBDSet;
    // The order is PM2.5, temperature, humidity, TVOC, CO2. It matches the edits and boxes in
    // Button4Click and the 1-based index j passed to MultiParamSeries.
    c.scales = {a.m_AxisMax_E_AIR_SCALE_PM25, a.m_AxisMax_E_AIR_SCALE_TEMPERATURE,
                a.m_AxisMax_E_AIR_SCALE_HUMIDITY, a.m_AxisMax_E_AIR_SCALE_TVOC5SEC, a.m_AxisMax_E_AIR_SCALE_CO2};
    // A nonzero stored check counts as chosen.
    c.choices = {a.m_AxisMax_E_AIR_Check_PM25 != 0, a.m_AxisMax_E_AIR_Check_TEMPERATURE != 0,
                 a.m_AxisMax_E_AIR_Check_HUMIDITY != 0, a.m_AxisMax_E_AIR_Check_TVOC5SEC != 0,
                 a.m_AxisMax_E_AIR_Check_CO2 != 0};
  }
  return c;
}

// Range of the x and of the y values of the shown series first..last, in
// one pass over their points; false when they have none.
bool DataRange(const TFormMain& f, int first, int last, double& xmn, double& xmx, double& ymn, double& ymx) {
  // Bounds start inverted so the first point sets both ends. When nothing is found they stay
  // inverted and the result is false.
  xmn = ymn = std::numeric_limits<double>::max();
  xmx = ymx = std::numeric_limits<double>::lowest();
  bool any = false;
  for (int k = first; k <= last; ++k) {
    const platform::ChartSeries& s = f.Series[size_t(k)];
    if (!s.active()) continue;
    for (size_t i = 0; i < s.count(); ++i) {
      xmn = std::min(xmn, s.x(i));
      xmx = std::max(xmx, s.x(i));
      ymn = std::min(ymn, s.y(i));
      ymx = std::max(ymx, s.y(i));
      any = true;
    }
  }
  return any;
}

// The live curves' x values are point numbers: the range is the longest curve.
double LongestLiveCurve(const TFormMain& f) {
  size_t n = 0;
  // Only the point counts are read, not the x values: a longest curve of 300 points gives 300.
  for (int k = app::kFirstLiveSeries; k <= app::kLastLiveSeries; ++k) n = std::max(n, f.Series[size_t(k)].count());
  return static_cast<double>(n);
}

// The x range of the shown live series when one of them has x values of its
// own (a scatter plot); false while every x is a point number.
bool OwnXRange(const TFormMain& f, double& mn, double& mx) {
  bool own = false;
  mn = std::numeric_limits<double>::max();
  mx = std::numeric_limits<double>::lowest();
  for (int k = app::kFirstLiveSeries; k <= app::kLastLiveSeries; ++k) {
    const platform::ChartSeries& s = f.Series[size_t(k)];
    if (!s.active() || s.count() == 0) continue;
    // Index-x series add 0..count-1 to the range. The count is known to be nonzero here, so count
    // - 1 cannot wrap.
    if (s.xIsIndex()) {
      mn = std::min(mn, 0.0);
      mx = std::max(mx, static_cast<double>(s.count() - 1));
      continue;
    }
    own = true;
    for (float x : s.xs()) {
      // NaN and infinite x values would poison min and max, so they are skipped.
      if (!std::isfinite(x)) continue;
      mn = std::min(mn, static_cast<double>(x));
      mx = std::max(mx, static_cast<double>(x));
    }
  }
  // A scatter series whose x values are all non-finite leaves mn above mx, and that counts as no
  // own range.
  return own && mn <= mx;
}

// Changes whenever a chart model or any series changed.
uint64_t ChartDigest(const TFormMain& f) {
  // Each series' version is folded in turn with a large multiplier, so the same change in
  // different series shifts the digest differently.
  uint64_t digest = f.DBChartDataModel.version * 31 + f.ChartMappModel.version + f.Series910.version();
  for (const auto& s : f.Series) digest = digest * 1000003u + s.version();
  return digest;
}

// Widens a degenerate range so an axis never collapses to a point.
void Widen(double& mn, double& mx) {
  // A single value of 5 becomes 4..6. An inverted range, mx below mn, is widened the same way.
  if (mx <= mn) {
    mn -= 1;
    mx += 1;
  }
}

// Resizes of the window.
class ChartEvents : public QObject {
 public:
  // Parented to the form, so Qt deletes the filter with it.
  ChartEvents(TFormMain* f) : QObject(f), f_(f) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    // The first Show lays out the panels as well as every resize. Returning false lets the form
    // still handle the event itself.
    if (o == f_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) f_->FormCanResize();
    return false;
  }

 private:
  TFormMain* f_;
};

}  // namespace

// ---- set-up and pushing to the panels

void TFormMain::ConnectChartWidgets() {
  // Live curve n and map slot n take the same cycle colour, so a device looks the same on both
  // charts.
  for (int n = 0; n < app::kLiveCurves; ++n) Series[size_t(app::LiveSeries(n))].SetColour(SeriesColor(n));
  for (int n = 0; n < kSlots; ++n) Series[size_t(calmath::MapSeriesIndex(n))].SetColour(SeriesColor(n));
  Series[app::kAvgDotsSeries].SetColour(kGreen);
  Series910.SetColour(kGreen);

  // Each menu action paired with its handler. Actions absent from the menu are null and skipped
  // below.
  const std::pair<QAction*, void (TFormMain::*)()> actions[] = {
      {MnPM252, &TFormMain::MnPM252Click},
      {PM102, &TFormMain::PM102Click},
      {MnPM25PM101, &TFormMain::MnPM25PM101Click},
      {N1um1, &TFormMain::N1um1Click},
      {MnRatioAbove25UMAvg, &TFormMain::MnRatioAbove25UMAvgClick},
      {MnRatio1UM_25UMAvg, &TFormMain::MnRatio1UM_25UMAvgClick},
      {MnShowDotsCount, &TFormMain::MnShowDotsCountClick},
      {MnShowPM25ADAndPM10AD, &TFormMain::MnShowPM25ADAndPM10ADClick},
      {PM252, &TFormMain::PM252Click},
      {MnShowJQAD, &TFormMain::MnShowJQADClick},
      {MnShowJQ5sec, &TFormMain::MnShowJQ5secClick},
      {MnShowTVocAD, &TFormMain::MnShowTVocADClick},
      {MnShowTVoc, &TFormMain::MnShowTVocClick},
      {MnCO2, &TFormMain::MnCO2Click},
      {MnShowTemperature, &TFormMain::MnShowTemperatureClick},
      {MnShowHumitity, &TFormMain::MnShowHumitityClick},
      {MnWaveData, &TFormMain::MnWaveDataClick},
      {MnAvgXYDots, &TFormMain::MnAvgXYDotsClick},
      {MnRollData, &TFormMain::MnRollDataClick},
      {AD5Sec1, &TFormMain::AD5Sec1Click},
      {DC1100PMKVT6600PM1, &TFormMain::DC1100PMKVT6600PM1Click},
      {Mark1, &TFormMain::Mark1Click},
      {MnLineFit, &TFormMain::MnLineFitClick},
      {N27, &TFormMain::N27Click},
      {MnActiveCurZigbeeDevice, &TFormMain::MnActiveCurZigbeeDeviceClick},
  };
  for (const auto& [action, handler] : actions) {
    if (!action) continue;
    // The member pointer is copied so the lambda owns its own copy rather than a reference into
    // the loop's table.
    const auto h = handler;
    connect(action, &QAction::triggered, this, [this, h] {
      (this->*h)();
      // Shows any messages Tell queued because a timer tick was running during the handler.
      platform::FlushMessages();
    });
  }
  connect(ButtonAxisTop, &QPushButton::clicked, this, [this] { ButtonAxisTopClick(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  app::OnListBoxClick(ListBoxChannelName, [this] { ListBoxChannelNameClick(); });
  // Item 0 is the design-time choice: setting it fires no handler.
  RadioGroupShowMode->SetItemIndex(0);
  RadioGroupShowMode->OnClick = [this] { RadioGroupShowModeClick(); };

  connect(ChartMapp, &app::ChartPanel::doubleClicked, this, [this] { ChartMappDblClick(); });
  connect(DBChartData, &app::ChartPanel::doubleClicked, this, [this] { DBChartDataDblClick(); });
  // Owned by the form through its QObject parent.
  installEventFilter(new ChartEvents(this));
  // The bottom axis of the live chart tells the time in the unit its title names.
  DBChartData->setBottomLabeler([this](double xmin, double xmax, int most) {
    // m_BottomAxisIsTime is set by DrawDevices and cleared by ClearDataSeries, so this returns no
    // labels while the curves are not time-based.
    if (!m_BottomAxisIsTime) return std::vector<app::AxisLabel>{};
    int group = 1;
    if (CheckBoxGroupShow->isChecked()) {
      try {
        // A group size that does not parse, or is below 1, falls back to 1, so drawing labels
        // never throws.
        group = std::max(1, EditInt(EditSteps));
      } catch (const platform::ConvertError&) {
      }
    }
    // The unit is read back from the axis title, which SetTimeAxisUnit sets whenever it changes
    // the unit.
    return app::TimeAxisLabels(xmin, xmax, app::TimeUnitOfTitle(DBChartDataModel.bottom.title), group, most);
  });

  // Other parts draw into the series too: a light watch pushes whatever
  // changed, so no caller has to remember to.
  m_ChartWatch = new QTimer(this);
  // Polls five times a second. The digest is compared with the one ApplyChartModels stored after
  // its last push.
  m_ChartWatch->setInterval(200);
  connect(m_ChartWatch, &QTimer::timeout, this, [this] {
    if (ChartDigest(*this) != m_ChartDigest) RequestChartRefresh();
  });
  m_ChartWatch->start();
}

void TFormMain::RequestChartRefresh() {
  // Coalesces requests: any number of them within one event-loop turn lead to a single
  // ApplyChartModels.
  if (m_ChartRefreshPending) return;
  m_ChartRefreshPending = true;
  // A zero-delay single shot runs on the next turn of the event loop, after the current handler
  // has finished filling the series.
  QTimer::singleShot(0, this, [this] { ApplyChartModels(); });
}

void TFormMain::ApplyChartModels() {
  // Cleared first, so a request made while applying schedules a fresh pass instead of being lost.
  m_ChartRefreshPending = false;
  if (!DBChartData || !ChartMapp) return;
  double xmn, xmx, ymn, ymx;
  // A scatter plot uses its own widened x range; otherwise x runs 0..longest-1, e.g. 0..299 for
  // 300 points. Empty or single-point curves still get 0..1.
  if (OwnXRange(*this, xmn, xmx)) {
    Widen(xmn, xmx);
  } else {
    xmn = 0;
    xmx = std::max(1.0, LongestLiveCurve(*this) - 1);
  }
  DBChartData->apply(DBChartDataModel, xmn, xmx, 0, 1);

  // The mapping chart spans the map series through the point series. With no points at all it
  // shows 0..100 on both axes.
  if (!DataRange(*this, app::kFirstMapSeries, app::kLastPointSeries, xmn, xmx, ymn, ymx))
    xmn = ymn = 0, xmx = ymx = 100;
  Widen(xmn, xmx);
  Widen(ymn, ymx);
  ChartMapp->apply(ChartMappModel, xmn, xmx, ymn, ymx);

  // Stored after the models are applied, so the watch timer stays quiet until something changes
  // again.
  m_ChartDigest = ChartDigest(*this);
  DBChartData->requestSync();
  ChartMapp->requestSync();
}

// ---- series and colours

void TFormMain::ClearDataSeries() {
  // Clearing the live curves also drops the time axis. DrawDevices sets it back after its own
  // clear.
  for (int k = app::kFirstLiveSeries; k <= app::kLastLiveSeries; ++k) Series[size_t(k)].Clear();
  m_BottomAxisIsTime = false;
  RequestChartRefresh();
}

void TFormMain::ClearMapSeries() {
  for (int k = app::kFirstMapSeries; k <= app::kLastMapSeries; ++k) Series[size_t(k)].Clear();
  RequestChartRefresh();
}

// The second argument is ignored. Any k below the first live series gives null.
platform::ChartSeries* TFormMain::GetDeviceSeries(int k, int) {
  if (k >= app::kFirstLiveSeries && k <= app::kLastLiveSeries) return &Series[size_t(k)];
  // Beyond the live curves k wraps onto them: (k mod 49) + 1.
  if (k > app::kLastLiveSeries) return &Series[size_t(app::LiveSeries(k % (app::kLiveCurves - 1)))];
  return nullptr;
}

platform::Rgb TFormMain::SeriesColor(int n) { return app::CurveColour(n); }

std::string TFormMain::SeriesColorName(int n) { return app::CurveColourName(n); }

void TFormMain::AddSeriesPoint(double value, platform::ChartSeries* series, platform::Rgb colour) {
  // A null series is ignored without scheduling a refresh.
  if (!series) return;
  series->AddY(value, "", colour);
  RequestChartRefresh();
}

void TFormMain::AddPointToSeries(int n, double value, int, const std::string& label) {
  // Slots outside the live curves are dropped. The mode argument is ignored.
  if (!IsSlot(n)) return;
  LiveOf(*this).AddToDevice(n, value, label, m_DeviceStates ? m_DeviceStates->ColourOf(n) : n);
  RequestChartRefresh();
}

// ---- adding records

void TFormMain::AddRecordToCurves(int n, int index, int mode) {
  const SRecordData* s = LiveStore(n);
  if (!s || !s->m_Records) return;
  const SAirData* a;
  int i;
  // A negative index means the current, unstored sample, plotted at the last stored index.
  if (index < 0) {
    a = &s->m_Current;
    i = s->m_LastIndex;
  } else {
    // Indexes past the last record or past the store's capacity are ignored rather than read.
    if (index > s->m_LastIndex || static_cast<uint32_t>(index) >= s->m_Capacity) return;
    a = &s->m_Records[index];
    i = index;
  }
  try {
    // The point number is clamped to 0 for when the store's last index is still negative. If
    // ContextFor throws, the error is shown and no refresh is requested.
    app::AppendRecord(LiveOf(*this), ContextFor(*this, n, mode), *a, std::max(i, 0));
  } catch (const platform::ConvertError& e) {
    TellConvertError(*this, e);
    return;
  }
  RequestChartRefresh();
}

void TFormMain::AddRecordsToCurves(int n, int from, int to, int mode) {
  const SRecordData* s = LiveStore(n);
  // An empty or reversed range adds nothing.
  if (!s || to <= from) return;
  try {
    app::AppendRecords(LiveOf(*this), ContextFor(*this, n, mode), *s, from, to);
  } catch (const platform::ConvertError& e) {
    TellConvertError(*this, e);
    return;
  }
  RequestChartRefresh();
}

void TFormMain::AddMultiParamPoints(int n, const SAirData& sample, int mode) {
  // Only the multi-parameter mode draws from a single sample here.
  if (mode != app::kModeMultiParam || !IsSlot(n)) return;
  app::AppendMultiParam(LiveOf(*this), ContextFor(*this, n, mode), sample);
  RequestChartRefresh();
}

void TFormMain::AddHistoryPoint(int n, const SRecordData* store, int index) {
  if (!store || !store->m_Records || index < 0 || index > store->m_LastIndex ||
      static_cast<uint32_t>(index) >= store->m_Capacity)
    return;
  const SAirData& a = store->m_Records[index];
  // Only these four modes add a history point, each value scaled by 0.1 (253 becomes 25.3). The
  // particle-count mode also reads m_PM25.
  switch (m_DisplayMode) {
    case app::kModePM25:
    case app::kModeParticleCount: AddPointToSeries(n, a.m_PM25 * 0.1, m_DisplayMode, ""); break;
    case app::kModeFormaldehydeAD: AddPointToSeries(n, a.m_JqAD * 0.1, m_DisplayMode, ""); break;
    case app::kModeFormaldehyde: AddPointToSeries(n, a.m_Jq * 0.1, m_DisplayMode, ""); break;
    default: break;
  }
}

// ---- redrawing

namespace {

// ShowCurves and ShowAllCurves: `onlyStandard` draws the reference devices
// and the current device only, whatever the list selection.
void DrawDevices(TFormMain& f, int mode, bool onlyStandard) {
  // A negative mode keeps the current display mode.
  if (mode < 0) mode = f.m_DisplayMode;  // kModeCurrent
  // Runs before the clear, so the axis title and unit are right before any curve is drawn.
  f.SetTimeAxisUnit();
  f.ClearDataSeries();
  f.m_BottomAxisIsTime = true;
  int window, step = 1;
  try {
    // The filter size is read before the mode is set. A bad window leaves the mode untouched,
    // while a bad step comes after the mode has already changed.
    window = EditInt(f.EditFilterSize);
    f.SetDisplayMode(mode);
    if (f.CheckBoxGroupShow->isChecked()) step = EditInt(f.EditSteps);
  } catch (const platform::ConvertError& e) {
    TellConvertError(f, e);
    return;
  }
  step = AtLeastOne(step);
  const int shown = f.m_DisplayMode;
  // Records are drawn one by one only for modes that do not draw averages and while grouping is
  // off; everything else goes through ShowAvgCurves.
  const bool raw = !app::ModeDrawsAverages(shown) && !f.CheckBoxGroupShow->isChecked();
  SMonitorDevice& md = *f.m_MonitorDevice;
  std::string text = "相邻波动性=";
  // Starts at the selected device; no selection, -1, starts at device 0.
  const int first = std::max(0, f.GetSelectedDevice());
  // Never goes past the slot count, whatever device count is reported.
  const int end = std::min(f.GetDeviceCountToProcess(), static_cast<int>(TFormMain::kSlots));
  for (int n = first; n < end; ++n) {
    SRecordData* s = f.LiveStore(n);
    if (!s) continue;
    if (onlyStandard) {
      // Reference-device mode ignores the list selection and keeps only standard devices and the
      // current one.
      if (!md.IsStandardDevice(n) && n != md.m_CurrentDevice) continue;
    } else if (f.CheckBoxShowSelected->isChecked() && !IsListSelected(f.ListBoxUsbDeviceName, n)) {
      continue;
    }
    if (raw) {
      try {
        // Draws every stored record, 0 through the last index.
        app::AppendRecords(LiveOf(f), ContextFor(f, n, shown), *s, 0, s->m_LastIndex);
      } catch (const platform::ConvertError& e) {
        TellConvertError(f, e);
        return;
      }
    } else {
      f.ShowAvgCurves(n, window, shown, step);
    }
    // One noise figure per drawn device, fixed with three decimals and separated by semicolons,
    // using the mode as resolved above.
    text += platform::FloatToStrFixed(SRecordData_GetNoise(s, mode), 6, 3) + ";";
  }
  f.StatusBar1->SetPanelText(1, text);
  f.RequestChartRefresh();
}

}  // namespace

void TFormMain::ShowCurves(int mode) { DrawDevices(*this, mode, false); }

void TFormMain::ShowAllCurves(int mode) { DrawDevices(*this, mode, true); }

void TFormMain::ShowAvgCurves(int n, int window, int mode, int step) {
  SRecordData* s = LiveStore(n);
  if (!s) return;
  const int stepSeconds = StepOf(s);
  // The window is given in seconds and turned into records: 60 s on a 5-second store gives 12
  // records, and a window shorter than one step gives 1.
  const int w = AtLeastOne(window / stepSeconds);
  step = AtLeastOne(step);
  const std::string label = m_MonitorDevice->GetDeviceName(n);
  // The averages of one device go to its curve in one piece: a curve of
  // millions of points is filled at the speed of a copy.
  std::vector<float> values;
  // Pushes the gathered averages to the device's curve in one call, then empties the buffer.
  // Devices outside the live slots are dropped.
  const auto flush = [&] {
    if (IsSlot(n)) Series[size_t(app::LiveSeries(n))].AddYs(values.data(), values.size(), label, DeviceColour(n));
    values.clear();
  };
  // Reserving only pays for the averaged modes; the channel and AD modes write straight to their
  // own curves.
  if (mode != app::kModeParamWords && mode != app::kModeRawPM25AndPM10) {
    // Example: last index 100, w 12, step 2, 5-second records give (88 + 1) / 2 × 5 = 220 values.
    // That matches the 44 loop passes of 5 points each.
    const long long points = (static_cast<long long>(s->m_LastIndex) - w + step - 1) / step * stepSeconds;
    if (points > 0) values.reserve(static_cast<size_t>(points));
  }
  for (long long i = 0; i < static_cast<long long>(s->m_LastIndex) - w; i += step) {
    const int at = static_cast<int>(i);
    if (mode == app::kModeParamWords) {
      ShowChannelCurves(n, w, at);
    } else if (mode == app::kModeRawPM25AndPM10) {
      ShowADCurves(n, w, at);
    } else {
      float a = SRecordData_GetAvg(s, mode, at, at + w);
      // A negative average is an error code. The values so far are kept, the code is shown, and
      // the loop stops.
      if (a < 0) {
        flush();
        Tell(*this, "SRecordData_GetAvg7  Err=" + platform::IntToStr(static_cast<long long>(a + 0.5)));
        break;
      }
      // The scale follows m_DisplayMode, not the mode argument.
      if (m_DisplayMode == app::kModePM25) a *= 0.1f;
      // Each average fills stepSeconds points, e.g. 5 for a 5-second store, keeping one point per
      // second along x.
      values.insert(values.end(), static_cast<size_t>(stepSeconds), a);
    }
  }
  flush();
  RequestChartRefresh();
}

void TFormMain::ShowChannelCurves(int n, int w, int i) {
  const SRecordData* s = LiveStore(n);
  if (!s) return;
  // Channel c on curve c + 1 in the channel's own colour.
  auto one = [&](int c) {
    // Each call adds one point per channel for the window starting at record i. The device's own
    // curve is not used.
    const float a = SRecordData_GetAvg(s, app::kModeParamWords, i, i + w, c);
    LiveOf(*this).AddToDevice(c, a, "Channel" + platform::IntToStr(c));
    RequestChartRefresh();
  };
  if (CheckBoxAllChannel->isChecked()) {
    // All thirteen channels, 0 to 12.
    for (int c = 0; c <= 12; ++c) one(c);
  } else if (const int c = ListBoxChannelName->currentRow(); c >= 0 && c <= 12) {
    one(c);
  }
}

void TFormMain::ShowADCurves(int n, int w, int i) {
  const SRecordData* s = LiveStore(n);
  if (!s) return;
  // One averaged point per call on each fixed AD curve, labelled and coloured apart from the
  // device curves.
  Series[app::kRawPM25Series].AddY(SRecordData_GetAvg(s, E_AIR_DATA_1UM_25UM, i, i + w), "PM2.5AD", kRed);
  Series[app::kRawPM10Series].AddY(SRecordData_GetAvg(s, E_AIR_DATA_25UM, i, i + w), "PM10AD", kBlue);
  RequestChartRefresh();
}

// ---- averages over a record range of all devices

namespace {
std::string RangeAvgError(float a, int start, int end, int lastIndex) {
  // Rounds the error code for display and adds the range and last index it was asked for.
  return "SRecordData_GetAvg4  Err=" + platform::IntToStr(static_cast<long long>(a + 0.5)) +
         "//mStartIndex=" + platform::IntToStr(start) + "//mEndIndex=" + platform::IntToStr(end) +
         "//m_CurNo=" + platform::IntToStr(lastIndex);
}

// Calls f(n, store) for each device with a record store, one per slot at most.
template <class F>
void ForEachStoredDevice(const TFormMain& w, F&& f) {
  // Bounded by the slot count, like DrawDevices, so no slot past the store array is asked for.
  const int count = std::min(w.m_MonitorDevice->GetDeviceCount(), static_cast<int>(TFormMain::kSlots));
  for (int n = 0; n < count; ++n)
    if (const SRecordData* s = w.LiveStore(n)) f(n, s);
}

// The store's average of a channel over [start, end], given in one-second
// slots and scaled by the store's own step.
float StoreRangeAvg(const SRecordData* s, int channel, int start, int end) {
  const int step = StepOf(s);
  // Seconds become record numbers by integer division: on a 5-second store, 60..120 reads records
  // 12..24.
  return SRecordData_GetAvg(s, channel, start / step, end / step);
}
}  // namespace

float TFormMain::GetRecordsAvg(int start, int end, int channel) {
  // A negative channel, from a mode with no averaging channel, gives the -1 error value.
  if (channel < 0) return -1;
  SMonitorDevice& md = *m_MonitorDevice;
  float sum = 0;
  int counted = 0;
  ForEachStoredDevice(*this, [&](int n, const SRecordData* s) {
    // Non-standard devices count only while CheckBoxAvgBD is checked.
    if (!md.IsStandardDevice(n) && !CheckBoxAvgBD->isChecked()) return;
    if (CheckBoxShowSelected->isChecked() && !IsListSelected(ListBoxUsbDeviceName, n)) return;
    const float a = StoreRangeAvg(s, channel, start, end);
    // Only the first failure is reported, and it clears m_AvgErrorFirst; later ones stay silent
    // until that flag is set again.
    if (a < 0 && m_AvgErrorFirst) {
      m_AvgErrorFirst = false;
      Tell(*this, RangeAvgError(a, start, end, s->m_LastIndex));
    }
    sum += a;
    ++counted;
  });
  // The device mean is scaled by 0.1: averages 250 and 270 give 26.0. With no device counted the
  // result is -1.
  return counted > 0 ? sum / static_cast<float>(counted) * 0.1f : -1.0f;
}

float TFormMain::GetRecordsAvgAll(int start, int end, int channel, int) {
  // This mode has no range average. The fourth argument is ignored.
  if (channel == app::kModeChannelThresholds) return -1;
  float sum = 0;
  int counted = 0;
  ForEachStoredDevice(*this, [&](int, const SRecordData* s) {
    const float a = StoreRangeAvg(s, channel, start, end);
    // Averages below 0.01 are left out, error codes included, so they cannot pull the mean down.
    if (a >= 0.01f) {
      sum += a;
      ++counted;
    } else if (m_AvgErrorFirst) {
      m_AvgErrorFirst = false;
      Tell(*this, RangeAvgError(a, start, end, s->m_LastIndex));
    }
  });
  // Unlike GetRecordsAvg, the mean is not scaled.
  return counted > 0 ? sum / static_cast<float>(counted) : -1.0f;
}

int TFormMain::ModeToAvgChannel(int mode) { return app::AvgChannelForMode(mode); }

// ---- display mode, time axis and captions

void TFormMain::SetDisplayMode(int mode) {
  // The wave-packet view always gets its own first title line, created if the list is empty.
  if (m_ViewKind == app::kViewWavePackets) {
    if (DBChartDataModel.titleLines.empty()) DBChartDataModel.titleLines.resize(1);
    DBChartDataModel.titleLines[0] = "波包统计：";
    ++DBChartDataModel.version;
  }
  // The left axis is reset from the stored per-mode top only when the mode actually changes.
  if (mode != m_DisplayMode) {
    m_DisplayMode = mode;
    DBChartDataModel.SetLeftAxis(0, m_AxisBDSet->GetAxisMax(mode));
  }
  // The map values and captions are refreshed on every call, even when the mode is unchanged.
  ShowMapValues(-1);
  UpdateChartCaptions();
}

void TFormMain::SetViewKind(int kind) {
  m_ViewKind = kind;
  // Changing the view resets the mode to none, which redoes the captions for the new view.
  SetDisplayMode(app::kModeNone);
}

void TFormMain::SetTimeAxisUnit() {
  const SRecordData* s0 = LiveStore(0);
  // Only device 0 decides: more than 200 records switch to a 60 unit with an hours:minutes title,
  // otherwise a 1 unit with minutes:seconds.
  const int unit = s0 && s0->m_LastIndex > 200 ? 60 : 1;
  // Unchanged units bump no version and request no refresh.
  if (unit == m_TimeAxisUnit) return;
  m_TimeAxisUnit = unit;
  m_TimeAxisTitle = unit == 1 ? "时间 (分钟：秒)" : "时间 (小时:分钟)";
  // The axis follows the unit, so its title never names the wrong one.
  DBChartDataModel.bottom.title = m_TimeAxisTitle;
  ++DBChartDataModel.version;
  RequestChartRefresh();
}

void TFormMain::UpdateChartCaptions() {
  // Hidden first and shown again below only when the captions for this mode ask for it.
  if (CheckBoxPM25AndPM10) CheckBoxPM25AndPM10->setVisible(false);
  SMonitorDevice& md = *m_MonitorDevice;
  // Model code 160, or sub-type 1 on the current device, chooses the other caption set.
  const bool pm100 = md.m_ModelCode == 160 || SubTypeOf(md, md.m_CurrentDevice) == 1;
  const app::ModeCaptions c = app::CaptionsForMode(m_DisplayMode, m_ViewKind, pm100);
  // Each caption is optional; an unset one leaves the current text in place.
  if (c.title) {
    if (DBChartDataModel.titleLines.empty()) DBChartDataModel.titleLines.resize(1);
    DBChartDataModel.titleLines[0] = *c.title;
  }
  if (c.axis) DBChartDataModel.left.title = *c.axis;
  ++DBChartDataModel.version;
  if (c.label && LabelMapY) LabelMapY->setText(Q(*c.label));
  // The map title replaces all of its lines.
  if (c.mapTitle) ChartMappModel.titleLines = {*c.mapTitle};
  if (c.mapLeftAxis) ChartMappModel.left.title = *c.mapLeftAxis;
  if (c.mapBottomAxis) ChartMappModel.bottom.title = *c.mapBottomAxis;
  ++ChartMappModel.version;
  // The map type is also pushed to the device.
  if (c.mapType) md.SetMapType(*c.mapType);
  if (c.showPM25AndPM10Box && CheckBoxPM25AndPM10) CheckBoxPM25AndPM10->setVisible(true);
  RequestChartRefresh();
}

void TFormMain::ButtonAxisTopClick() {
  int m;
  try {
    m = EditInt(EditYTopMax);
  } catch (const platform::ConvertError& e) {
    TellConvertError(*this, e);
    return;
  }
  // A top of 0 or below would leave no axis to draw on.
  if (m <= 0) return;
  DBChartDataModel.SetLeftAxis(0, m);
  // Stored per mode, so SetDisplayMode restores it the next time this mode is chosen.
  m_AxisBDSet->SetAxisMax(m_DisplayMode, m);
  RequestChartRefresh();
}

// ---- multi-parameter view, wave data and other views

void TFormMain::Button4Click() {
  SAxisBDSet& a = *m_AxisBDSet;
  std::array<double, 5> scales{};
  try {
    const QLineEdit* edits[5] = {EditScalePM25, EditScaleTemperature, EditScaleHumidity, EditScaleTVOC,
                                 EditScaleCO2};
    // All five scales are parsed before any is stored, so one bad edit leaves every setting
    // unchanged.
    for (size_t j = 0; j < 5; ++j) scales[j] = app::EditFloat(edits[j]);
  } catch (const platform::ConvertError& e) {
    TellConvertError(*this, e);
    return;
  }
  a.m_AxisMax_E_AIR_SCALE_PM25 = static_cast<float>(scales[0]);
  a.m_AxisMax_E_AIR_SCALE_TEMPERATURE = static_cast<float>(scales[1]);
  a.m_AxisMax_E_AIR_SCALE_HUMIDITY = static_cast<float>(scales[2]);
  a.m_AxisMax_E_AIR_SCALE_TVOC5SEC = static_cast<float>(scales[3]);
  a.m_AxisMax_E_AIR_SCALE_CO2 = static_cast<float>(scales[4]);
  const QCheckBox* boxes[5] = {CheckBoxShowPM25, CheckBoxShowTemperature, CheckBoxShowHumidity, CheckBoxShowTVOC,
                               CheckBoxShowCO2};
  // The five checks are stored in the same order as the scales.
  a.m_AxisMax_E_AIR_Check_PM25 = boxes[0]->isChecked();
  a.m_AxisMax_E_AIR_Check_TEMPERATURE = boxes[1]->isChecked();
  a.m_AxisMax_E_AIR_Check_HUMIDITY = boxes[2]->isChecked();
  a.m_AxisMax_E_AIR_Check_TVOC5SEC = boxes[3]->isChecked();
  a.m_AxisMax_E_AIR_Check_CO2 = boxes[4]->isChecked();
  // Saved before redrawing, so the stored settings match what is shown.
  a.Save();

  // Every live curve is hidden first; only the checked parameters of the current device are shown
  // again.
  for (int k = app::kFirstLiveSeries; k <= app::kLastLiveSeries; ++k) Series[size_t(k)].SetActive(false);
  const int n = m_MonitorDevice->m_CurrentDevice;
  for (int j = 1; j <= 5; ++j) {
    if (!boxes[j - 1]->isChecked()) continue;
    const int k = app::MultiParamSeries(n, j);
    if (k == 0) continue;  // beyond the live curves
    platform::ChartSeries& s = Series[size_t(k)];
    s.SetTitle(app::MultiParamLegend(j, scales[size_t(j - 1)]));
    s.SetActive(true);
    // Parameters take the first five cycle colours, in the same order as the scales.
    s.SetColour(SeriesColor(j - 1));
  }
  m_ViewKind = app::kViewLiveCurves;
  DBChartDataModel.legend = true;
  ++DBChartDataModel.version;
  // ContextFor reads the scales and checks stored above.
  ShowCurves(app::kModeMultiParam);
}

void TFormMain::Button5Click() {
  m_ViewKind = app::kViewLiveCurves;
  // Swaps between the two ratio modes. Any other mode redraws nothing, though the view kind is
  // still reset.
  if (m_DisplayMode == app::kModeRatioPM25)
    ShowCurves(app::kModeRatioPM10);
  else if (m_DisplayMode == app::kModeRatioPM10)
    ShowCurves(app::kModeRatioPM25);
}

void TFormMain::MnWaveDataClick() {
  m_ViewKind = app::kViewLiveCurves;
  ShowCurves(app::kModeWaveData);
  // ShowCurves has already set this mode, so this repeats only the map values and caption refresh.
  SetDisplayMode(app::kModeWaveData);
  const int first = std::max(0, GetSelectedDevice());
  const int end = GetDeviceCountToProcess();
  for (int n = first; n < end; ++n) {
    // Asks each processed device for its noise floor, 2 ms apart, then starts Timer1.
    m_MonitorDevice->ReadNoiseFloor(n, 1);
    platform::SleepMs(2);
  }
  Timer1->SetEnabled(true);
}

void TFormMain::MnAvgXYDotsClick() {
  int w;
  try {
    // Window at least one record, so i + w always moves past i.
    w = AtLeastOne(EditInt(EditFilterSize));
  } catch (const platform::ConvertError& e) {
    TellConvertError(*this, e);
    return;
  }
  platform::ChartSeries& dots = Series[app::kAvgDotsSeries];
  dots.Clear();
  const SRecordData* cur = LiveStore(m_MonitorDevice->m_CurrentDevice);
  const int mode = m_DisplayMode;
  const bool all = CheckBoxAvgBD->isChecked();
  for (int i = 0; i < m_MinDataCount; ++i) {
    // With all devices checked, the mode goes straight to GetRecordsAvgAll. Otherwise it is mapped
    // to an averaging channel first.
    const float r = all ? GetRecordsAvgAll(i, i + w, mode, 1) : GetRecordsAvg(i, i + w, ModeToAvgChannel(mode));
    // Without a current store, y is -1, so no dot is added.
    const float d = cur ? SRecordData_GetAvg(cur, mode, i, i + w) * 0.1f : -1.0f;
    // Only pairs with both values positive become dots, which drops every -1 error value.
    if (r > 0 && d > 0) dots.AddXY(r, d, "", kRed);
  }
  // The redraw recaptions for the old view. The view kind is set afterwards and the captions are
  // redone for the dots view.
  ShowAllCurves(app::kModeCurrent);
  m_ViewKind = app::kViewAvgDots;
  UpdateChartCaptions();
}

void TFormMain::MnRollDataClick() {
  ClearDataSeries();
  const int first = std::max(0, GetSelectedDevice());
  const int end = std::min(GetDeviceCountToProcess(), static_cast<int>(kSlots));
  for (int n = first; n < end; ++n) {
    const SRecordData* s = LiveStore(n);
    if (!s) continue;
    // Each daily mean is scaled by 0.1 like PM2.5 and added to the device's curve.
    for (double mean : app::DailyStackMeans(*s)) AddPointToSeries(n, mean * 0.1, app::kModePM25, "");
  }
}

void TFormMain::AD5Sec1Click() { ShowJQ5SecCurve(m_MonitorDevice->m_CurrentDevice); }

void TFormMain::ShowJQ5SecCurve(int n) {
  const CalMap* map = m_MonitorDevice->GetDeviceMap(n);
  const SRecordData* s = LiveStore(n);
  if (!map || !s || !s->m_Records) return;
  // A fresh filter for each run, so the same records always give the same curve.
  SPMFilter filter;
  filter.Init();
  filter.m_Map = *map;
  // Never reads past the store's capacity, even if its count is larger.
  const uint32_t count = std::min(s->m_Count, s->m_Capacity);
  for (uint32_t i = 0; i < count; ++i) {
    filter.AddSample(s->m_Records[i].m_JqAD);
    // One point per record: the filter's 10-sample average after that record, scaled by 0.1.
    AddPointToSeries(n, filter.m_Avg10 * 0.1, 0, "");
  }
}

void TFormMain::DC1100PMKVT6600PM1Click() {
  ClearDataSeries();
  // Arrays 1 and 3 of the fitting data, in blue and red.
  m_DataFitting->ShowInSeries(Series[app::kFittingArray1Series], 1, kBlue);
  m_DataFitting->ShowInSeries(Series[app::kFittingArray3Series], 3, kRed);
  RequestChartRefresh();
}

void TFormMain::ListBoxChannelNameClick() {
  // A channel click redraws the current mode unless laser recordings are shown.
  if (m_ViewKind != app::kViewLaserRecordings) ShowCurves(m_DisplayMode);
}

void TFormMain::RadioGroupShowModeClick() {
  // Radio items 0 to 3 run the matching menu handlers; other indexes do nothing.
  switch (RadioGroupShowMode->ItemIndex()) {
    case 0: MnPM252Click(); break;
    case 1: PM102Click(); break;
    case 2: MnShowDotsCountClick(); break;
    case 3: MnPM25PM101Click(); break;
    default: break;
  }
}

void TFormMain::MnLineFitClick() {}
void TFormMain::N27Click() {}
void TFormMain::MnActiveCurZigbeeDeviceClick() {}
void TFormMain::DBChartDataDblClick() {}

// ---- the display-mode handlers

namespace {
void RunModeHandler(TFormMain& f, int mode) {
  // Every mode handler switches to the live-curve view and redraws before any of its extras.
  f.m_ViewKind = app::kViewLiveCurves;
  f.ShowCurves(mode);
  // Modes without an entry get no extras.
  const app::ModeHandler* h = app::HandlerForMode(mode);
  if (!h) return;
  if (h->mapCurves) f.ShowMapCurves();
  if (h->mapStatus) f.ShowMapValues(-1);
  // Some modes start Timer1 when they are chosen.
  if (h->timerOn) f.Timer1->SetEnabled(true);
}
}  // namespace

void TFormMain::MnPM252Click() { RunModeHandler(*this, app::kModePM25); }
void TFormMain::PM102Click() { RunModeHandler(*this, app::kModePM10); }
void TFormMain::MnPM25PM101Click() { RunModeHandler(*this, app::kModePM25AndPM10); }
void TFormMain::N1um1Click() { RunModeHandler(*this, app::kModeRatio1um); }
void TFormMain::MnRatioAbove25UMAvgClick() { RunModeHandler(*this, app::kModeRatioPM10); }
void TFormMain::MnRatio1UM_25UMAvgClick() { RunModeHandler(*this, app::kModeRatioPM25); }
void TFormMain::MnShowDotsCountClick() { RunModeHandler(*this, app::kModeParticleCount); }
void TFormMain::MnShowPM25ADAndPM10ADClick() { RunModeHandler(*this, app::kModeRawPM25AndPM10); }
void TFormMain::PM252Click() { RunModeHandler(*this, app::kModePM25AndCount1um); }
void TFormMain::MnShowJQADClick() { RunModeHandler(*this, app::kModeFormaldehydeAD); }
void TFormMain::MnShowJQ5secClick() { RunModeHandler(*this, app::kModeFormaldehyde); }
void TFormMain::MnShowTVocADClick() { RunModeHandler(*this, app::kModeTvocAD); }
void TFormMain::MnShowTVocClick() { RunModeHandler(*this, app::kModeTvoc); }
void TFormMain::MnCO2Click() { RunModeHandler(*this, app::kModeCO2); }
void TFormMain::MnShowTemperatureClick() { RunModeHandler(*this, app::kModeTemperature); }
void TFormMain::MnShowHumitityClick() { RunModeHandler(*this, app::kModeHumidity); }

// ---- marks and layout

void TFormMain::SetSeriesMarks(bool on) {
  // Marks apply only to the first ten live curves and the one extra series.
  for (int n = 0; n < 10; ++n) Series[size_t(app::LiveSeries(n))].SetShowMarks(on);
  Series[app::kExtraMarkedSeries].SetShowMarks(on);
  // Remembered so Mark1 can toggle it.
  m_MarksShown = on;
  RequestChartRefresh();
}

void TFormMain::Mark1Click() { SetSeriesMarks(!m_MarksShown); }

void TFormMain::LayoutCharts(int width, int height) {
  // A size of 1 or below, such as the -1 FormCanResize passes, keeps that dimension.
  if (width > 1) resize(width, this->height());
  if (height > 1) resize(this->width(), height);
  if (!DBChartData || !ChartMapp) return;
  // The menu bar's height is taken off the form height before the layout is worked out.
  const int menu = menuBar() ? menuBar()->height() : 0;
  const int status = StatusBar1 ? StatusBar1->height() : 0;
  const int panel = PanelRight ? PanelRight->width() : 0;
  const app::ChartLayout l = app::ComputeChartLayout(this->width(), this->height() - menu, status, panel,
                                                     m_DBChartDataEnlarged, m_ChartMappEnlarged);
  DBChartData->setVisible(l.live.visible);
  ChartMapp->setVisible(l.map.visible);
  // Heights are applied only when the live chart sits in a splitter. A hidden panel gets 0, and a
  // negative height is raised to 0.
  if (auto* split = qobject_cast<QSplitter*>(DBChartData->parentWidget()))
    split->setSizes({l.live.visible ? std::max(0, l.live.height) : 0, l.map.visible ? std::max(0, l.map.height) : 0});
}

void TFormMain::FormCanResize() { LayoutCharts(-1, -1); }

void TFormMain::ChartMappDblClick() {
  // Each double click toggles the map chart between enlarged and normal and lays the panels out
  // again.
  m_ChartMappEnlarged = !m_ChartMappEnlarged;
  LayoutCharts(-1, -1);
}
