// The workbench window's life: construction, the engineering set-up,
// showing, closing and destruction, and its keys in the settings file.
#include "app/form_main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

#include "model/ini_file.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

using app::Q;

namespace {
// The charts' background, 0xD8E9EC in the toolkit's blue-green-red order.
constexpr platform::Rgb kChartBackground{0xEC, 0xE9, 0xD8};
// The prompt text for ConfirmClose. Its Yes, No and Cancel choices match the cases of that switch.
const char* const kUnsavedOnClose =
    "有尚未保存的采集数据。\n是：保存到文件数据目录后退出；否：不保存，直接退出；取消：不退出。";
}  // namespace

// The widgets are built first because the device-manager set-up below reads CheckBoxPM25AndPM10.
// The device manager must exist before LoadSettings, which writes its decoder and port roles.
TFormMain::TFormMain(QWidget* parent, UsbApi usbApi, bool engineeringPages)
    : QMainWindow(parent), m_EngineeringPages(engineeringPages) {
  setObjectName("FormMain");
  // The window from its design first, then the members in order.
  BuildLayout();
  m_PMData1 = std::make_unique<SPMData>();
  m_PMData2 = std::make_unique<SPMData>();
  m_MonitorDevice = std::make_unique<SMonitorDevice>(std::move(usbApi));
  // Whenever the manager renumbers its devices, the window moves each device's state with it.
  m_MonitorDevice->SetRenumberListener([this](const DeviceRemap& map) { OnDevicesRenumbered(map); });
  m_MonitorDevice->m_PM25AndPM10 = CheckBoxPM25AndPM10->isChecked() ? 1 : 0;
  m_LaserPMDataAD = std::make_unique<SLaserPMDataAD>();
  m_LaserPMDataADs = std::make_unique<SLaserPMDataADs>();
  m_FCHData = std::make_unique<SFCHData>();
  m_AxisBDSet = std::make_unique<SAxisBDSet>();
  m_StatusTime = {0, 0, 0};
  m_PolynomialFitting = std::make_unique<SPolynomialFitting>();
  m_DataFitting = std::make_unique<SDataFitting>();
  m_Version.clear();
  m_RecordInterval = -1;
  m_CloudDownload = false;

  LoadSettings();

  // Set only after the settings are read. FormShow puts it in the caption.
  m_Version = "V1.85";
  move(0, 0);
  m_AvgErrorFirst = true;

  m_DeviceStates = std::make_unique<SDeviceStates>();

  // The mode is set before the axis maximum is looked up and the captions are written, since both
  // depend on it.
  m_DisplayMode = app::kModePM25;
  DBChartDataModel.SetLeftAxis(0, m_AxisBDSet->GetAxisMax(m_DisplayMode));
  UpdateChartCaptions();

  m_ChartMappEnlarged = false;
  m_DBChartDataEnlarged = false;
  m_PMSmoothCalc = PMSmoothCalc_New();
  m_TimerCount = 0;
  m_PollErrors = 0;
  PMFilter_Init(&m_PMFilter);
  m_LaserFileCount = 0;

  // Whichever branch runs, this sets m_DBChartDataEnlarged back to true, overriding the false
  // above, and fills the m_BaseCaption used for the title below.
  EngineeringSetup();
  SetSeriesMarks(false);

  if (m_RecordInterval > 0) TimerRecord->SetInterval(m_RecordInterval);

  DBChartData->setBackground(kChartBackground);
  ChartMapp->setBackground(kChartBackground);

  setWindowTitle(Q(m_BaseCaption));
  DBChartDataModel.bottom.title = m_TimeAxisTitle;
  // Raising the version marks the model as changed, so the next chart refresh pushes the new
  // title.
  ++DBChartDataModel.version;

  ListBoxPonitNo->setCurrentRow(0);
  m_TimeAxisUnit = -1;
  PanelRight->setCurrentIndex(0);
  ListBoxDotLineX->setCurrentRow(0);
  ListBoxDotLineY->setCurrentRow(0);
  ListBoxStaShowMode->setCurrentRow(0);
  ListBoxQZMode->setCurrentRow(0);
  ApplyChartModels();
}

// FormDestroy may already have run, and its destroyed_ flag makes this second call do nothing.
TFormMain::~TFormMain() {
  FormDestroy();
  // The bindings point into the series members, which go before the
  // child widgets do.
  if (DBChartData) DBChartData->unbindAll();
  if (ChartMapp) ChartMapp->unbindAll();
}

void TFormMain::LoadSettings() {
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  const int w = ini.ReadInteger("Form", "mFormWidth");
  // A width or height of 0 or less leaves that dimension as it is.
  if (w > 0) resize(w, height());
  const int h = ini.ReadInteger("Form", "mFormHeight");
  if (h > 0) resize(width(), h);
  const int no = ini.ReadInteger("Set", "m_DataNoOld");
  // Each load adds 100 to the saved number, and SaveSettings writes it back, so the number grows
  // by 100 over every run that saves.
  m_MonitorDevice->m_Decode.m_DataNo = static_cast<uint32_t>(no) + 100u;
  const ComPortRoles roles = ReadComPortRoles(ini);
  m_MonitorDevice->m_Coms.m_FanPort = roles.fanPort;
  m_MonitorDevice->m_Coms.m_ExcludedPort = roles.excludedPort;
}

void TFormMain::SaveSettings() {
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  ini.HoldWrites();  // one replace of the file for the whole save
  ini.WriteInteger("Form", "mFormWidth", width());
  ini.WriteInteger("Form", "mFormHeight", height());
  ini.WriteInteger("Set", "m_DataNoOld", static_cast<int>(m_MonitorDevice->m_Decode.m_DataNo));
}

// The hiding happens only without the engineering flag. Every call maximises the window, marks the
// data chart as enlarged and sets the base caption.
void TFormMain::EngineeringSetup() {
  if (!m_EngineeringPages) {
    for (QWidget* page : {TabSheet26, TabSheet2, TabSheet3, TabSheet23, TabSheet24}) app::SetTabVisible(page, false);
    TabSheet3->setVisible(false);
    // The page is kept in PanelRight but its tab text is emptied; indexOf returns -1 when it is
    // not there.
    if (int i = PanelRight->indexOf(TabSheet3); i >= 0) PanelRight->setTabText(i, QString());

    for (QWidget* w : std::initializer_list<QWidget*>{ListBoxReadState, PanelDeviceNameSet, LabelTaskInfo1,
                                                      LabelTaskInfo2, ListBoxDeviceMode2, ListBoxChannelName,
                                                      Button12, RadioGroup1, PanelFilter})
      w->setVisible(false);

    for (QAction* a :
         {MnChipFZ, MnWaveTest, MnBD, OpenFileTSI1, MnOpenDataToDevice, MnSaveADFileToOne, MnDevice, MnDebug,
          MnReadHistoryData, MnDownDataFromCloud, MnCloudDevice, MnNetBD, MnShowMode, MnOpenDylosFile,
          MnOpenLaserPMDataADFile, MnSaveAllFilesToParentFiles, MnOpenKVTFiles, MnOpenMapFiles, MnLoadBDFile,
          MnLineFit, MnCopySNToOtherDev, ReadTheDevMap, N19})
      a->setVisible(false);
  }

  setWindowState(windowState() | Qt::WindowMaximized);
  m_DBChartDataEnlarged = true;
  m_BaseCaption = "Quorvex调测软件:";
}

// Runs on each non-spontaneous show. It fills the scale and codec edits from the axis settings and
// the decoder, adjusts the controls for the model, and ends by initialising the USB library.
void TFormMain::FormShow() {
  setWindowTitle(Q(m_BaseCaption + "【" + m_MonitorDevice->m_ModelTitle + "】_" + m_Version));
  TimeOutUnitListBox->setCurrentRow(1);

  const SAxisBDSet& a = *m_AxisBDSet;
  EditScalePM25->setText(Q(platform::FloatToStr(a.m_AxisMax_E_AIR_SCALE_PM25)));
  EditScaleTemperature->setText(Q(platform::FloatToStr(a.m_AxisMax_E_AIR_SCALE_TEMPERATURE)));
  EditScaleHumidity->setText(Q(platform::FloatToStr(a.m_AxisMax_E_AIR_SCALE_HUMIDITY)));
  EditScaleTVOC->setText(Q(platform::FloatToStr(a.m_AxisMax_E_AIR_SCALE_TVOC5SEC)));
  EditScaleCO2->setText(Q(platform::FloatToStr(a.m_AxisMax_E_AIR_SCALE_CO2)));
  CheckBoxShowPM25->setChecked(a.m_AxisMax_E_AIR_Check_PM25 != 0);
  CheckBoxShowTemperature->setChecked(a.m_AxisMax_E_AIR_Check_TEMPERATURE != 0);
  CheckBoxShowHumidity->setChecked(a.m_AxisMax_E_AIR_Check_HUMIDITY != 0);
  CheckBoxShowTVOC->setChecked(a.m_AxisMax_E_AIR_Check_TVOC5SEC != 0);
  CheckBoxShowCO2->setChecked(a.m_AxisMax_E_AIR_Check_CO2 != 0);

  const SKVTDecode& d = m_MonitorDevice->m_Decode;
  EditPM25Area->setText(Q(platform::IntToStr(d.m_ChcWidth)));
  EditPM10Area->setText(Q(platform::IntToStr(d.m_ChcRatioMax)));
  EditTopScale->setText(Q(platform::FormatFixed(d.m_GainLow, 2)));
  EditTopScale10->setText(Q(platform::FormatFixed(d.m_GainHigh, 2)));

  const int model = m_MonitorDevice->m_ModelCode;
  // Model 160 hides the mode choice and shows PM10, refreshing the axis and captions in the same
  // order as the constructor.
  if (model == 160) {
    RadioGroupShowMode->setVisible(false);
    m_DisplayMode = app::kModePM10;
    DBChartDataModel.SetLeftAxis(0, m_AxisBDSet->GetAxisMax(m_DisplayMode));
    UpdateChartCaptions();
    app::SetTabVisible(TabSheet25, false);
  }
  GroupBoxVXM420->setVisible(model == 420);
  ApplyChartModels();

  MnUsbLibInitClick();
}

// The timers stop first, then all devices get the scramble-mode command and a 20 ms pause before
// the settings are saved. closed_ then stops closeEvent from asking again.
void TFormMain::FormClose() {
  // No tick may reach the stores once closing has begun.
  Timer1->SetEnabled(false);
  TimerRecord->SetEnabled(false);
  m_MonitorDevice->SetScrambleModeAll(1, 0);
  platform::SleepMs(20);
  SaveSettings();
  closed_ = true;
}

// Null checks cover members that were not made, and the destroyed_ flag makes repeated calls do
// nothing.
void TFormMain::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (Timer1) Timer1->SetEnabled(false);
  if (TimerRecord) TimerRecord->SetEnabled(false);
  if (m_DeviceStates) m_DeviceStates->FreeAll();
  PMSmoothCalc_Delete(&m_PMSmoothCalc);
  PMFilter_Free(&m_PMFilter);
}

// Goes through close() so that closeEvent asks about unsaved records.
void TFormMain::MnExitClick() { close(); }

// With nothing unsaved it returns true without asking. Yes returns the result of the save, so a
// failed save keeps the window open.
bool TFormMain::ConfirmClose() {
  if (!m_UnsavedRecords) return true;
  switch (platform::AskYesNoCancel(kUnsavedOnClose)) {
    case platform::Answer::Yes: return SaveAllRecordFiles("");
    case platform::Answer::No: return true;
    case platform::Answer::Cancel: return false;
  }
  return false;
}

void TFormMain::MnCopySNToOtherDevClick() {}

SRecordData* TFormMain::LiveStore(int n) const { return m_DeviceStates ? m_DeviceStates->Live(n) : nullptr; }

SRecordData* TFormMain::SecondStore(int n) const { return m_DeviceStates ? m_DeviceStates->Second(n) : nullptr; }

// Without the states table, device n takes colour n. Otherwise it takes the colour the table keeps
// for it, which stays with the device when it is renumbered.
platform::Rgb TFormMain::DeviceColour(int n) const {
  return SeriesColor(m_DeviceStates ? m_DeviceStates->ColourOf(n) : n);
}

void TFormMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Spontaneous show events come from the window system, for example restoring a minimised window,
  // and do not run FormShow again.
  if (!e->spontaneous()) FormShow();
}

void TFormMain::closeEvent(QCloseEvent* e) {
  // Once FormClose has run, the close is accepted without asking. Cancel or a failed save ignores
  // the event and keeps the window open.
  if (!closed_) {
    if (!ConfirmClose()) {
      e->ignore();
      return;
    }
    FormClose();
  }
  e->accept();
}
