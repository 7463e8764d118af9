// The main window's laboratory commands on raw laser recordings: loading
// them, drawing samples, histograms and pulse statistics, and running the
// laser algorithm over them into computed ("AirFile") devices.
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/analysis_laser.h"
#include "app/analysis_edits.h"
#include "app/data_files.h"
#include "app/form_main.h"
#include "app/modal_hook.h"
#include "app/vcl_list_box.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

using app::MakeMenuItem;
using app::Q;
using app::Utf8;
using analysis::EditInt;
using analysis::Guarded;
using analysis::kBlack;
using analysis::kBlue;
using analysis::kGreen;
using analysis::kRed;

namespace {

std::string ResultsLimitMessage() {
  return "只有" + platform::IntToStr(TFormMain::kSlots) + "个数据存储区：其余结果未计算";
}

// Makes a line edit whose object name and form label are the same string, caps its width at 90
// pixels, and appends it as a new row of the given form.
QLineEdit* AddEdit(QWidget* parent, QFormLayout* form, const char* name, const char* text) {
  auto* e = app::MakeEdit(parent, name, text);
  e->setMaximumWidth(90);
  form->addRow(name, e);
  return e;
}

// Makes a horizontal slider with its range and starting position and adds it as a form row
// labelled by its object name. The caller connects valueChanged afterwards, so this starting
// position never reaches a handler.
QSlider* AddTrackBar(QWidget* parent, QFormLayout* form, const char* name, int min, int max, int pos) {
  auto* t = new QSlider(Qt::Horizontal, parent);
  t->setObjectName(name);
  t->setRange(min, max);
  t->setValue(pos);
  form->addRow(name, t);
  return t;
}

}  // namespace

// ---- building

void TFormMain::BuildAnalysisWidgets() {
  // EditADTop is only set further down in this method, so a second call returns here rather than
  // building a second box and connecting every action twice, which would make each command run
  // twice per click.
  if (EditADTop) return;
  auto* box = new QGroupBox(this);
  box->setObjectName("GroupBoxAnalysis");
  auto* form = new QFormLayout(box);
  // Defaults feed the laser commands: RunLaserCommand reads top 200, bottom 0 and count 10, and
  // N30 scans from bottom to top, giving 200 steps with these values.
  EditADTop = AddEdit(box, form, "EditADTop", "200");
  EditADBottom = AddEdit(box, form, "EditADBottom", "0");
  EditScanCount = AddEdit(box, form, "EditScanCount", "10");
  EditShowSecUnit = AddEdit(box, form, "EditShowSecUnit", "60");
  // Controls the other sections may not have made yet.
  if (!EditBottomAdd) EditBottomAdd = AddEdit(box, form, "EditBottomAdd", "2");
  // Edits that already exist are kept where they are and are not added to this box; only missing
  // ones are created here.
  if (!EditDevicesStartIndex) EditDevicesStartIndex = AddEdit(box, form, "EditDevicesStartIndex", "0");
  if (!EditDevicesEndIndex) EditDevicesEndIndex = AddEdit(box, form, "EditDevicesEndIndex", "100");
  // Positions set before connecting: setting them is not an operator change.
  TrackBarFilterSize = AddTrackBar(box, form, "TrackBarFilterSize", 1, 300, 100);
  // Like TrackBarFilterSize, its handler is connected only at the end of this method.
  TrackBarShowSecUnit = AddTrackBar(box, form, "TrackBarShowSecUnit", 1, 100, 30);
  ButtonScanLineR = new QPushButton(QString::fromUtf8("扫描相关"), box);
  ButtonScanLineR->setObjectName("ButtonScanLineR");
  form->addRow(ButtonScanLineR);
  ButtonWaveInfo = new QPushButton(QString::fromUtf8("WaveIno"), box);
  ButtonWaveInfo->setObjectName("ButtonWaveInfo");
  form->addRow(ButtonWaveInfo);
  ListBoxLineR = app::MakeListBox(box, "ListBoxLineR");
  form->addRow(ListBoxLineR);
  // The box goes onto the wave page. If that page has no layout, a vertical one is made for it. If
  // it has a layout that is not a box layout, the box is only reparented and is not laid out. If
  // there is no page, the box stays a plain child of the window.
  if (TabSheet24) {
    if (!TabSheet24->layout()) new QVBoxLayout(TabSheet24);
    if (auto* l = qobject_cast<QBoxLayout*>(TabSheet24->layout()))
      l->addWidget(box);
    else
      box->setParent(TabSheet24);
  }

  // Reuses the Tools menu from BuildMenus when it exists, so these items follow that menu's own
  // items after a separator. Otherwise a new menu with the same caption is created.
  QMenu* tools = MenuTools ? MenuTools : menuBar()->addMenu(QString::fromUtf8("工具"));
  tools->addSeparator();
  MnShowLaseWaveData = MakeMenuItem(tools, "MnShowLaseWaveData", "显示波形原始数据");
  AvgGroup1 = MakeMenuItem(tools, "AvgGroup1", "显示AvgGroup");
  ShowLaserADStaticData = MakeMenuItem(tools, "ShowLaserADStaticData", "显示激光传感器原始值统计直方图");
  MnShowNextLaserADData = MakeMenuItem(tools, "MnShowNextLaserADData", "MnShowNextLaserADData");
  N30 = MakeMenuItem(tools, "N30", "波动性扫描");
  AD1 = MakeMenuItem(tools, "AD1", "波形数据的AD直方图");
  MnADDivNear = MakeMenuItem(tools, "MnADDivNear", "AD值得比值相邻");
  MnShowWaveProperty = MakeMenuItem(tools, "MnShowWaveProperty", "显示波包数据统计");
  MnGetChanelFZ = MakeMenuItem(tools, "MnGetChanelFZ", "仿真底噪计算");
  LSWPM251 = MakeMenuItem(tools, "LSWPM251", "LSW->PM2.5");
  LSWPM2511 = MakeMenuItem(tools, "LSWPM2511", "LSWPM251算法扫描");
  MnPM25PM10 = MakeMenuItem(tools, "MnPM25PM10", "计算多个文件的PM2.5+PM10");
  MnScanThrelod = MakeMenuItem(tools, "MnScanThrelod", "PM2.5顶部扫描");
  PM254 = MakeMenuItem(tools, "PM254", "PM2.5底部扫描");
  MnSameData = MakeMenuItem(tools, "MnSameData", "多数据-数据归一");
  MnFreePM25Orig = MakeMenuItem(tools, "MnFreePM25Orig", "PM2.5原始数据清空");
  tools->addSeparator();
  PM25LSW1 = MakeMenuItem(tools, "PM25LSW1", "原始值-》PM25_LSW");
  MapFCH1 = MakeMenuItem(tools, "MapFCH1", "设备Map-》FCH");
  N29 = MakeMenuItem(tools, "N29", "原始值波动性");
  PM253 = MakeMenuItem(tools, "PM253", "文件-PM2.5的波动性");
  N11 = MakeMenuItem(tools, "N11", "SD数据滤波");
  N8 = MakeMenuItem(tools, "N8", "双层滤波器SD");
  SDPM1 = MakeMenuItem(tools, "SDPM1", "SD双层滤波PM");
  MnAvgTo = MakeMenuItem(tools, "MnAvgTo", "数据归一");
  MnGetFCH = MakeMenuItem(tools, "MnGetFCH", "方差评估");
  MnNetStaData1 = MakeMenuItem(tools, "MnNetStaData1", "数据分布统计1");
  MnNetStaData2 = MakeMenuItem(tools, "MnNetStaData2", "数据分布统计2");

  // Pairs each action with the handler it triggers. MnOpenLaserPMDataADFile is created by
  // BuildMenus in the File menu, not here, but it is connected through this table.
  const std::pair<QAction*, void (TFormMain::*)()> actions[] = {
      {MnOpenLaserPMDataADFile, &TFormMain::MnOpenLaserPMDataADFileClick},
      {MnShowLaseWaveData, &TFormMain::MnShowLaseWaveDataClick},
      {AvgGroup1, &TFormMain::AvgGroup1Click},
      {ShowLaserADStaticData, &TFormMain::ShowLaserADStaticDataClick},
      {MnShowNextLaserADData, &TFormMain::MnShowNextLaserADDataClick},
      {N30, &TFormMain::N30Click},
      {AD1, &TFormMain::AD1Click},
      {MnADDivNear, &TFormMain::MnADDivNearClick},
      {MnShowWaveProperty, &TFormMain::MnShowWavePropertyClick},
      {MnGetChanelFZ, &TFormMain::MnGetChanelFZClick},
      {LSWPM251, &TFormMain::LSWPM251Click},
      {LSWPM2511, &TFormMain::LSWPM2511Click},
      {MnPM25PM10, &TFormMain::MnPM25PM10Click},
      {MnScanThrelod, &TFormMain::MnScanThrelodClick},
      {PM254, &TFormMain::PM254Click},
      {MnSameData, &TFormMain::MnSameDataClick},
      {MnFreePM25Orig, &TFormMain::MnFreePM25OrigClick},
      {PM25LSW1, &TFormMain::PM25LSW1Click},
      {MapFCH1, &TFormMain::MapFCH1Click},
      {N29, &TFormMain::N29Click},
      {PM253, &TFormMain::PM253Click},
      {N11, &TFormMain::N11Click},
      {N8, &TFormMain::N8Click},
      {SDPM1, &TFormMain::SDPM1Click},
      {MnAvgTo, &TFormMain::MnAvgToClick},
      {MnGetFCH, &TFormMain::MnGetFCHClick},
      {MnNetStaData1, &TFormMain::MnNetStaData1Click},
      {MnNetStaData2, &TFormMain::MnNetStaData2Click},
  };
  // Null actions are skipped. The member-function pointer is copied into the lambda through an
  // init-capture because the table is local and goes away when this method returns.
  for (const auto& [action, handler] : actions)
    if (action) connect(action, &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
  // Both buttons are always created above, so they are connected without a null check.
  connect(ButtonScanLineR, &QPushButton::clicked, this, [this] { ButtonScanLineRClick(); });
  connect(ButtonWaveInfo, &QPushButton::clicked, this, [this] { ButtonWaveInfoClick(); });
  // ListBoxDotLineX belongs to the spare page built in BuildRightPanel, so it is checked before
  // use.
  if (ListBoxDotLineX)
    app::OnListBoxClick(ListBoxDotLineX, [this] { ListBoxDotLineXClick(); });
  // Connected only after both sliders have their starting values, so building the box does not run
  // these handlers.
  connect(TrackBarFilterSize, &QSlider::valueChanged, this, [this] { TrackBarFilterSizeChange(); });
  connect(TrackBarShowSecUnit, &QSlider::valueChanged, this, [this] { TrackBarShowSecUnitChange(); });
}

// ---- shared steps

SLaserPMDataAD* TFormMain::ActiveLaserRecording() {
  // Prefers the list's current recording and falls back to the single recording held in
  // m_LaserPMDataAD when the list has none selected.
  if (SLaserPMDataAD* r = m_LaserPMDataADs->Current()) return r;
  return m_LaserPMDataAD.get();
}

// Maps result index k to the live store of the k-th computed device. With add set, it first
// appends computed devices numbered 1, 2, 3 and so on by position until index k exists. Example:
// with none yet and k = 2, three devices are added and their positions recorded. Without add, an
// index past those already made gives null. A negative k also gives null.
SRecordData* TFormMain::ComputedStore(int k, bool add) {
  if (k < 0) return nullptr;
  SAirFile& files = m_MonitorDevice->m_AirFile;
  while (add && static_cast<int>(m_ComputedDevices.size()) <= k) {
    // The next device would get no store: add none.
    if (m_MonitorDevice->m_DevCounter >= kSlots) return nullptr;
    // AddComputedDevice appends, so the new device sits at the last position of the device list,
    // and that position is what gets recorded.
    files.AddComputedDevice(static_cast<int>(m_ComputedDevices.size()) + 1);
    m_ComputedDevices.push_back(files.GetDeviceCount() - 1);
  }
  // Reached with add unset, or after the slot limit stopped the loop early.
  if (k >= static_cast<int>(m_ComputedDevices.size())) return nullptr;
  const SAirFileDevice* dev = files.GetDevice(m_ComputedDevices[size_t(k)]);
  // The store is looked up by the device's number rather than its list position. A position the
  // file no longer resolves gives null.
  return dev ? LiveStore(dev->m_Info.m_DevNo) : nullptr;
}

// Drives the progress bar and keeps the window painting during long loops. The upper bound is at
// least 1, so a total of 0 still gives a valid range, and done is clamped into that range.
void TFormMain::AnalysisProgress(int done, int total) {
  static QElapsedTimer sincePaint;
  if (ProgressBar1) {
    ProgressBar1->setRange(0, std::max(total, 1));
    ProgressBar1->setValue(std::clamp(done, 0, std::max(total, 1)));
  }
  // Paint at most every 50 ms; operator input waits for the command's end.
  if (!sincePaint.isValid() || sincePaint.elapsed() >= 50 || done >= total) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sincePaint.restart();
  }
}

// ---- loading and drawing recordings

void TFormMain::MnOpenLaserPMDataADFileClick() {
  Guarded([this] {
    // The step edit goes through ScanStep before LoadFiles uses it.
    const int step = analysis::ScanStep(EditInt(EditSteps));
    const std::string dir = platform::ProgramPath(datafiles::kWaveFolder);
    const std::vector<std::string> names = app::OpenFileNames("", dir, "波形文件(*.bin)");
    // Cancelling the dialog leaves the timer, the series and the view as they were.
    if (names.empty()) return;
    // Timer1 is turned off before the load and again at the end, so it is off once the recordings
    // are shown.
    Timer1->SetEnabled(false);
    ClearDataSeries();
    SetViewKind(app::kViewLaserRecordings);
    ShowCurves(app::kModeRatioPM25);
    m_LaserPMDataADs->LoadFiles(names, step);
    // The count of chosen files is stored as it stands; RunLaserCommand later overwrites it from
    // the last computed device.
    m_LaserFileCount = static_cast<int32_t>(names.size());
    RefreshDeviceList();
    // The device row, the monitor's current device and the list's selection are all set to 0
    // together, so the status panel and the drawing below use the first recording.
    ListBoxUsbDeviceName->setCurrentRow(0);
    m_MonitorDevice->m_CurrentDevice = 0;
    m_LaserPMDataADs->Select(0);
    StatusBar1->SetPanelText(4, "DataCount = " + platform::IntToStr(ActiveLaserRecording()->m_SampleCount));
    ShowLaserRecordings();
    Timer1->SetEnabled(false);
  });
}

// Draws the samples of each recording, from the selected device (taken as 0 when negative) up to
// GetDeviceCountToProcess. FilterSize is passed as the sample argument, with a negative value
// taken as 0. Recordings with no series slot are skipped.
void TFormMain::ShowLaserRecordings() {
  Guarded([this] {
    const int n = EditInt(EditFilterSize);
    ClearDataSeries();
    const int first = std::max(GetSelectedDevice(), 0);
    const int end = GetDeviceCountToProcess();
    for (int i = first; i < end; ++i) {
      SLaserPMDataAD* rec = m_LaserPMDataADs->GetAt(i);
      const int slot = analysis::RecordingSeriesSlot(i);
      if (!rec || slot < 0) continue;
      rec->ShowSamples(0, static_cast<uint32_t>(std::max(n, 0)), GetDeviceSeries(slot, 0), SeriesColor(i));
    }
  });
}

void TFormMain::MnShowLaseWaveDataClick() { ShowLaserRecordings(); }

// Runs CalcGroupSums from FilterSize up to 1000 on the active recording, then shows its group
// values and the m_Mean and m_Volatility that the call leaves behind.
void TFormMain::AvgGroup1Click() {
  Guarded([this] {
    const int low = EditInt(EditFilterSize);
    SLaserPMDataAD* rec = ActiveLaserRecording();
    rec->CalcGroupSums(low, 1000);
    rec->ShowGroupValues(&Series[app::kOwnRecordingSeries], kRed);
    StatusBar1->SetPanelText(1, "m_AvgData=" + platform::FloatToStr(rec->m_Mean) +
                                    ";m_AvgCH=" + platform::FloatToStr(rec->m_Volatility));
  });
}

// Histogram kind comes from EditBottomAdd, half-width from FilterSize and base from ADBottom
// (negative taken as 0). The normalized result is drawn with norm set to 1.
void TFormMain::ShowLaserADStaticDataClick() {
  Guarded([this] {
    const int kind = EditInt(EditBottomAdd);
    const int half = EditInt(EditFilterSize);
    const int base = std::max(EditInt(EditADBottom), 0);
    SLaserPMDataAD* rec = ActiveLaserRecording();
    rec->ShowAmplitudeHistogram(kind, half, base);
    rec->ShowNormalizedHistogram(&Series[app::kOwnRecordingSeries], kRed, 1);
  });
}

// Runs without Guarded and without clearing the series first.
void TFormMain::MnShowNextLaserADDataClick() {
  ActiveLaserRecording()->ShowNextSamples(&Series[app::kOwnRecordingSeries]);
}

// Repeats CalcGroupSums with the lower bound fixed at ADBottom and the upper bound raised by one
// each step, adding one blue volatility point and one green scaled mean point per step. Example:
// bottom 0 and top 200 give 200 runs, with upper bounds 0 to 199.
void TFormMain::N30Click() {
  Guarded([this] {
    const int low = EditInt(EditADBottom);
    const int limit = EditInt(EditADTop);
    ClearDataSeries();
    SLaserPMDataAD* rec = m_LaserPMDataADs->Current();
    // Unlike ActiveLaserRecording there is no fallback. With no current recording the series are
    // cleared and nothing is drawn.
    if (!rec) return;
    // The recording's own scan, a step at a time so the window can paint.
    ListBoxMappPoint->clear();
    ListBoxMappPoint->addItem(Q("clBlue：波动性"));
    ListBoxMappPoint->addItem(Q("clGreen：数据原始值"));
    Series[app::kFluctuationSeries].Clear();
    Series[app::kGroupMeanSeries].Clear();
    // The width is computed in 64 bits so that extreme edit values cannot overflow. A top at or
    // below the bottom gives zero steps.
    const int64_t total = std::max<int64_t>(int64_t{limit} - low, 0);
    for (int64_t k = 0; k < total; ++k) {
      rec->CalcGroupSums(low, static_cast<int32_t>(low + k));
      Series[app::kFluctuationSeries].AddY(rec->m_Volatility, "", kBlue);
      Series[app::kGroupMeanSeries].AddY(rec->m_Mean * (1.0 / 17000), "", kGreen);
      AnalysisProgress(static_cast<int>(k + 1), static_cast<int>(std::min<int64_t>(total, INT32_MAX)));
    }
  });
}

// Builds and draws one amplitude histogram per recording in range, optionally only for rows
// selected in the device list. Kind is the QZMode row (0 when none is chosen). The chart title is
// built from both list texts and both edits.
void TFormMain::AD1Click() {
  Guarded([this] {
    const int half = EditInt(EditFilterSize);
    const int base = std::max(EditInt(EditADBottom), 0);
    ClearDataSeries();
    const int kind = std::max(ListBoxQZMode->currentRow(), 0);
    // Row 0 gives norm 0. Any other row, including no selection (-1), gives norm 1.
    const int norm = ListBoxStaShowMode->currentRow() != 0 ? 1 : 0;
    const int first = std::max(GetSelectedDevice(), 0);
    const int end = GetDeviceCountToProcess();
    for (int i = first; i < end; ++i) {
      SLaserPMDataAD* rec = m_LaserPMDataADs->GetAt(i);
      if (!rec) continue;
      if (CheckBoxShowSelected->isChecked()) {
        const QListWidgetItem* it = ListBoxUsbDeviceName->item(i);
        if (!it || !it->isSelected()) continue;
      }
      rec->ShowAmplitudeHistogram(kind, half, base);
      const int slot = analysis::RecordingSeriesSlot(i);
      // The histogram is computed for every recording that passes the filter, but only slots above
      // 0 are drawn.
      if (slot > 0) rec->ShowNormalizedHistogram(GetDeviceSeries(slot, 0), SeriesColor(i), norm);
      AnalysisProgress(i - first + 1, end - first);
    }
    auto itemText = [](const QListWidget* l) {
      const QListWidgetItem* it = l->currentItem();
      return it ? Utf8(it->text()) : std::string();
    };
    // A list with no current item contributes an empty string to the title.
    DBChartDataModel.SetTitle({analysis::HistogramTitle(itemText(ListBoxStaShowMode), itemText(ListBoxQZMode),
                                                        Utf8(EditADBottom->text()), Utf8(EditFilterSize->text()))});
    ApplyChartModels();
  });
}

// Draws histogram ratios as planned by PlanHistogramRatios. A step whose second index is negative
// compares a recording with itself. This reads each recording's m_Histogram as it stands; nothing
// here rebuilds it. It also runs without Guarded.
void TFormMain::MnADDivNearClick() {
  const bool onlySelected = CheckBoxShowSelected->isChecked();
  auto skipped = [this, onlySelected](int i) {
    if (!onlySelected) return false;
    const QListWidgetItem* it = ListBoxUsbDeviceName->item(i);
    return !it || !it->isSelected();
  };
  // The range is bounded by the list's size as well, so the plan never names recordings the list
  // does not hold.
  const int end = std::min(GetDeviceCountToProcess(), m_LaserPMDataADs->size());
  float ratio[kLaserLevels];
  for (const analysis::RatioStep& s : analysis::PlanHistogramRatios(std::max(GetSelectedDevice(), 0), end, skipped)) {
    const SLaserPMDataAD* a = m_LaserPMDataADs->GetAt(s.first);
    const SLaserPMDataAD* b = s.second >= 0 ? m_LaserPMDataADs->GetAt(s.second) : a;
    platform::ChartSeries* series = GetDeviceSeries(s.slot, 0);
    if (!a || !b || !series) continue;
    analysis::HistogramRatio(a->m_Histogram, b->m_Histogram, ratio);
    series->Clear();
    series->Reserve(kLaserLevels);
    // The colour follows the series slot, offset by 11, rather than the recording index.
    const platform::Rgb colour = SeriesColor(s.slot - 11);
    for (float v : ratio) series->AddY(v, "", colour);
  }
}

// For each recording, BuildWaves runs with ADBottom (negative taken as 0) as threshold and 1024,
// then four pulse histograms are drawn. Each drawn one gets a legend line such as "3-Red:Width"
// for recording 3.
void TFormMain::MnShowWavePropertyClick() {
  Guarded([this] {
    const int half = EditInt(EditFilterSize);
    const uint32_t threshold = static_cast<uint32_t>(std::max(EditInt(EditADBottom), 0));
    ListBoxMappPoint->clear();
    ClearDataSeries();
    struct Kind {
      int kind, k;
      platform::Rgb colour;
      const char* text;
    };
    // The kind value goes to ShowWaveHistogram and k picks the series slot. The array order sets
    // the legend order, so Area is listed last.
    static const Kind kKinds[] = {{3, 1, kRed, "-Red:Width"},
                                  {4, 2, kGreen, "-Green:Height"},
                                  {6, 4, kBlack, "-Black:Height*i"},
                                  {5, 3, kBlue, "-Blue:Area"}};
    const int first = std::max(GetSelectedDevice(), 0);
    const int end = GetDeviceCountToProcess();
    for (int i = first; i < end; ++i) {
      SLaserPMDataAD* rec = m_LaserPMDataADs->GetAt(i);
      if (!rec) continue;
      rec->BuildWaves(threshold, 1024);
      for (const Kind& k : kKinds) {
        // Recordings whose series would lie beyond the live series are
        // counted but not drawn (they would overwrite another recording's).
        const int slot = analysis::PulseSeriesSlot(i, k.k);
        if (slot < 0) continue;
        rec->ShowWaveHistogram(GetDeviceSeries(slot, 0), k.kind, k.colour, half);
        ListBoxMappPoint->addItem(Q(platform::IntToStr(i) + k.text));
      }
      AnalysisProgress(i - first + 1, end - first);
    }
    RefreshDeviceList();
  });
}

// Lists one channel-threshold line per recording in range. Nothing is drawn on the charts.
void TFormMain::MnGetChanelFZClick() {
  ListBoxMappPoint->clear();
  const int first = std::max(GetSelectedDevice(), 0);
  const int end = GetDeviceCountToProcess();
  for (int i = first; i < end; ++i) {
    const SLaserPMDataAD* rec = m_LaserPMDataADs->GetAt(i);
    if (!rec) continue;
    ListBoxMappPoint->addItem(Q(analysis::ChannelThresholdLine(i, rec->GetChannelThreshold())));
  }
}

// ---- the laser algorithm over the recordings

namespace {

// Shared body of the five laser commands. It reads the parameters, clears earlier output, plans
// the runs, executes them into computed-device stores, records how many results were made, and
// then switches the view back to live curves.
void RunLaserCommand(TFormMain& w, analysis::LaserCommand command) {
  SLaserPMDataADs& list = *w.m_LaserPMDataADs;
  // With no current recording it returns before anything is cleared.
  if (!list.Current()) return;
  Guarded([&] {
    analysis::LaserParams p;
    p.base = EditInt(w.EditBottomAdd);
    p.top = EditInt(w.EditADTop);
    p.bottom = EditInt(w.EditADBottom);
    p.step = EditInt(w.EditSteps);
    p.count = EditInt(w.EditScanCount);
    // Mode is the channel list's row, or -1 when none is selected, and is passed on unchanged.
    p.mode = w.ListBoxChannelName->currentRow();
    w.MemoCommMonitor->clear();
    w.ClearDataSeries();
    // Reset before the run, so the normalize and clear commands see no earlier results while this
    // one is in progress.
    w.m_ResultCount = 0;

    // Linear search for the current recording's position. If it is not found, current ends equal
    // to the list's size.
    int current = 0;
    while (current < list.size() && list.GetAt(current) != list.Current()) ++current;
    // The auto-add box is only consulted for the two scan commands.
    const bool scan = command == analysis::LaserCommand::kHighScan || command == analysis::LaserCommand::kLowScan;
    const analysis::LaserPlan plan =
        analysis::PlanLaserRuns(command, p, list.size(), w.GetSelectedDevice(), w.GetDeviceCountToProcess(),
                                current, scan && w.CheckBoxAutoAdd->isChecked());

    analysis::LaserRunHooks hooks;
    // Stores are created on demand. Once kSlots devices exist, ComputedStore returns null instead
    // of adding one.
    hooks.storeFor = [&w](int k) { return w.ComputedStore(k, true); };
    hooks.progress = [&w](int done, int total) { w.AnalysisProgress(done, total); };
    // Only the all-modes command writes a monitor line per run, giving the recording, the mode and
    // that mode's colour name.
    if (command == analysis::LaserCommand::kAllModes)
      hooks.afterRun = [&w](const analysis::LaserRun& r) {
        w.MemoCommMonitor->appendPlainText(
            Q(analysis::ModeRunLine(r.recording, r.mode, TFormMain::SeriesColorName(r.mode))));
      };
    const analysis::LaserRunOutcome out = analysis::ExecuteLaserPlan(plan, list, hooks);
    // MnSameData and MnFreePM25Orig walk result stores 0 to m_ResultCount - 1.
    w.m_ResultCount = out.results;
    // The device range of the drawing reaches the last computed device.
    if (out.results > 0) {
      // Example: if the last computed device is number 4, m_LaserFileCount becomes 5, capped at
      // kSlots.
      const SAirFileDevice* last =
          w.m_MonitorDevice->m_AirFile.GetDevice(w.m_ComputedDevices[size_t(out.results - 1)]);
      if (last) w.m_LaserFileCount = std::min(last->m_Info.m_DevNo + 1, TFormMain::kSlots);
    }
    if (w.ProgressBar1) w.ProgressBar1->setValue(0);
    // One message covers both a plan cut short and a run that found no store.
    if (plan.truncated || out.noStore) platform::ShowMessage(ResultsLimitMessage());

    // Afterwards the window returns to the live-curve view with the PM2.5 ratio mode, and the
    // device list is refreshed to include the new devices.
    w.UpdateMinDataCount();
    w.SetViewKind(app::kViewLiveCurves);
    w.ShowCurves(app::kModeRatioPM25);
    w.RefreshDeviceList();
  });
}

}  // namespace

// Each of these menu handlers differs only in the LaserCommand value passed to RunLaserCommand.
void TFormMain::LSWPM251Click() { RunLaserCommand(*this, analysis::LaserCommand::kEachRecording); }
void TFormMain::LSWPM2511Click() { RunLaserCommand(*this, analysis::LaserCommand::kAllModes); }
void TFormMain::MnPM25PM10Click() { RunLaserCommand(*this, analysis::LaserCommand::kHighAll); }
void TFormMain::MnScanThrelodClick() { RunLaserCommand(*this, analysis::LaserCommand::kHighScan); }
void TFormMain::PM254Click() { RunLaserCommand(*this, analysis::LaserCommand::kLowScan); }

// Passes channel 0, 1000.0f and E_AIR_DATA_1UM_25UM to SRecordData_ScaleChannel for each result
// store. Using add = false means no device is created here.
void TFormMain::MnSameDataClick() {
  for (int k = 0; k < m_ResultCount; ++k)
    if (SRecordData* s = ComputedStore(k, false)) SRecordData_ScaleChannel(s, 0, 1000.0f, E_AIR_DATA_1UM_25UM);
  ShowCurves(app::kModeRatioPM25);
}

void TFormMain::MnFreePM25OrigClick() {
  // Walks the last run's result stores without creating any.
  for (int k = 0; k < m_ResultCount; ++k) {
    SRecordData* s = ComputedStore(k, false);
    // Cut to the first record; the count follows the index, and an empty
    // store stays empty.
    if (!s || s->m_LastIndex < 0) continue;
    // Index 0 and count 1 together leave exactly the first record.
    s->m_LastIndex = 0;
    s->m_Count = 1;
  }
  ShowCurves(app::kModeRatioPM25);
}

