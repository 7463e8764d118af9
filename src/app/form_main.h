// The workbench window: owns the device manager, the record stores of the
// device slots and the acquisition timers, and shows the live curves.
// Several source files implement it, each in its own section below.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/fitting_data.h"
#include "algorithms/fitting_polynomial.h"
#include "algorithms/laser_ad_data.h"
#include "algorithms/laser_ad_fch_data.h"
#include "algorithms/laser_ad_list.h"
#include "algorithms/pm_filter.h"
#include "algorithms/pm_smooth_calc.h"
#include "app/axis_bd_set.h"
#include "app/chart_binding.h"
#include "app/chart_panel.h"
#include "app/device_states.h"
#include "app/display_modes.h"
#include "app/map_file_names.h"
#include "app/series_numbers.h"
#include "app/vcl_timer.h"
#include "app/vcl_widgets.h"
#include "devices/monitor_device.h"
#include "model/record_data.h"
#include "model/spm_data.h"
#include "platform/chart_series.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QTabWidget;

class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  // Record stores, counters, colours and curves exist for this many device
  // slots; devices above it are polled but neither recorded nor drawn.
  static constexpr int kSlots = SDeviceStates::kSlots;

  // `usbApi` lets tests run without a USB library. `engineeringPages`
  // (the command-line option "--engineering") keeps the engineering pages
  // and menus that the set-up hides otherwise.
  explicit TFormMain(QWidget* parent = nullptr, UsbApi usbApi = RealUsbApi(), bool engineeringPages = false);
  ~TFormMain() override;

  // ---- lifecycle and settings (form_main.cpp)
  void LoadSettings();
  void SaveSettings();
  // Hides the engineering pages and menus (unless they were asked for) and
  // sets the base caption.
  void EngineeringSetup();
  bool m_EngineeringPages = false;
  void FormShow();
  void FormClose();
  void FormDestroy();
  void MnExitClick();
  void MnCopySNToOtherDevClick();
  // Asked when the window is to close while live records are unsaved: Yes
  // saves them as "保存所有到文件数据目录" does, No drops them, Cancel keeps
  // the window open. True when the window may close (a save that failed
  // keeps it open).
  bool ConfirmClose();
  // A device that records live stored a record since the last save of all
  // recordings that wrote every file.
  bool m_UnsavedRecords = false;

  // The slot's live / second record store; null for a slot outside 0..49.
  SRecordData* LiveStore(int n) const;
  SRecordData* SecondStore(int n) const;
  static bool IsSlot(int n) { return n >= 0 && n < kSlots; }
  // The curve colour of device n: it keeps its colour when renumbered.
  platform::Rgb DeviceColour(int n) const;
  // The device manager renumbered its devices: every device's state (stores,
  // counters, colour, status stamp), the map-write list, the list selection
  // and the curves move with it.
  void OnDevicesRenumbered(const DeviceRemap& map);

  // ---- acquisition loop and reply handling (form_main_acquisition.cpp)
  void MnUsbLibInitClick();
  void Timer1Timer();
  void PollDevice(int i);
  // One ZigBee / one cloud reply taken and handled; true when there was
  // one. The tick takes each transport's share through the manager.
  bool PollZigbee();
  bool PollNetDevice();
  // A reply taken from a queue (ZigBee, cloud): the device's sample goes to
  // its slot's store first. False for code 0.
  bool HandleQueuedReply(int dev, int code);
  void HandleDeviceReply(int i, int code);
  // m_MinDataCount := the smallest record count (m_LastIndex x step) over
  // the devices that record live and hold at least two records; without
  // such a device, over every device that does (recordings analysed
  // without sensors); 0 when there is none.
  void UpdateMinDataCount();
  void RefreshDeviceList();
  void UpdateDeviceListItem(int i);
  // Devices a transport added by itself since there were `countBefore`
  // (a LAN sender or a ZigBee node heard for the first time) get their
  // list lines at once, when the list holds every device before them.
  void ListNewDevices(int countBefore);
  // Rewrites device i's list line in place (selection and current device
  // kept); nothing while the list shows laser recordings.
  void RewriteDeviceLine(int i);
  void N22Click();
  void SelectCurrentDevice(int i);
  void SyncDeviceListBoxes(int i);
  int GetSelectedDevice();
  int GetDeviceCountToProcess();
  void StartBatchStep(BatchStep step);
  void N13Click();
  void N18Click();
  void TimerEnable1Click();
  void CheckBoxTimeMSCountClick();
  void TimerRecordTimer();
  void ListBoxUsbDeviceNameClick();
  void ListBoxReadStateClick();
  void TabSheet25Show();
  void CheckBoxShowSelectedClick();
  // Opens the ports of the serial-port list file; the number opened.
  int OpenListedComPorts();
  // Opens the LAN socket on the address the settings file names.
  void OpenLan();
  // The device-list text of device i: "i+1:label-colour", marked
  // "（已断开）" while the device is lost.
  std::string DeviceListText(int i);
  // Tells which serial sensors and which ZigBee coordinator went away, once
  // each: their (the nodes') list lines are marked and LabelLostDevices
  // names them; a reconnected one loses both.
  void ShowLostDevices();
  // Records the slot's current sample; adds it to the curves when stored.
  // False for a device without a slot.
  bool RecordSample(int i);

  // Timed recording keeps every sensor's live store (lost or not) on one
  // index: row k of each is firing k. A store is never cut to get there;
  // a shorter one gets empty rows (all-zero records, SRecordData_PadTo).
  //
  // Brings device n's live store to the common index (m_TimedIndex): empty
  // rows up to it, added to its curve too, and the timed step. Call it on
  // every road that makes a sensor's store anew or empties it while timed
  // recording is on, right after, so that its next row lands on the
  // firing's index. Nothing while timed recording is off, for a device
  // that is not a sensor (a recording, a computed result) or has no store,
  // and for a store already as long (a longer one raises the index for
  // all at the next firing). False only when the store could not take the
  // rows (no memory); it is tried again at every firing.
  bool BringLiveStoreToTimedIndex(int n);
  // Raises the common index to the longest sensor store, then brings every
  // sensor's store to it, `pauseMs` after each.
  void AlignTimedRecordingStores(int pauseMs = 0);
  // Switching timed recording on: every sensor's store goes on from the
  // length of the longest, 2 ms apart. Recordings and computed results
  // keep their records.
  void SetAllChannelsMode();
  // The sensors without a sample of their own since their entry was made
  // (lost ones too): timed recording gives them empty rows.
  std::vector<int> TimedRecordingUnsampled() const;
  // Says in the status bar which of them have no sample yet
  // (LabelTimedRecording; empty when none).
  void ShowTimedRecordingEmptyRows(const std::vector<int>& unsampled);
  // The index the next timed-recording firing writes in every sensor's
  // store, and the step (seconds) their records stand for; kept while
  // timed recording is on.
  int32_t m_TimedIndex = 0;
  uint32_t m_TimedStep = 1;
  // Tells the operator once that devices beyond the slots are not drawn.
  void NoteSlotOverflow();
  // Shows the LAN frames the socket dropped and the messages thrown away
  // (LabelLanDrops), hidden while the LAN is off.
  void ShowLanDrops();
  // True when a device the automatic stop averages over refuses the window
  // (no records in it, or a channel its store does not answer).
  bool AutoStopWindowRefused(int start, int end, int channel);
  // Whether device n records live: a sensor (not a recording or computed
  // result) that is not lost.
  bool RecordsLive(int n) const;

  // ---- the sensor behind each entry (form_main_sensors.cpp)
  // Entries whose place opened again since the window last looked (the
  // record's opening count moved): the last sample, the first-sample mark
  // and the calibration reading are forgotten, and the records from here
  // on begin a new stretch of the store.
  void FollowReopenedPlaces();
  void FollowReopenedPlace(int n);
  // What device n's sensor has said of itself: once another sensor than
  // the one before answers there, the earlier records go with theirs.
  void NoteSensorOf(int n, int code);
  // The devices whose place opened again are read (their firmware version,
  // id and map of the type in force): at once, or, while a map write runs,
  // once it ended (the roads, the end of a map write and "完成标定" ask).
  void ReadReopenedSensors();

  // ---- members in construction order
  std::unique_ptr<SPMData> m_PMData1;
  std::unique_ptr<SPMData> m_PMData2;
  std::unique_ptr<SMonitorDevice> m_MonitorDevice;
  std::unique_ptr<SLaserPMDataAD> m_LaserPMDataAD;
  std::unique_ptr<SLaserPMDataADs> m_LaserPMDataADs;
  std::unique_ptr<SFCHData> m_FCHData;
  std::string m_BaseCaption;
  std::string m_TimeAxisTitle;
  std::unique_ptr<SAxisBDSet> m_AxisBDSet;
  std::array<double, 3> m_StatusTime{};  // last status update of devices 0-2
  std::unique_ptr<SPolynomialFitting> m_PolynomialFitting;
  std::unique_ptr<SDataFitting> m_DataFitting;
  std::string m_Version;
  int32_t m_RecordInterval = -1;  // ms; -1 = every measurement is recorded
  bool m_CloudDownload = false;   // measurement replies are ignored while set
  bool m_AvgErrorFirst = true;    // the averaging error not shown yet
  // Per-device state (live and second stores, counters, colours, labels),
  // one entry per flat device index; made with the stores.
  std::unique_ptr<SDeviceStates> m_DeviceStates;
  int32_t m_DisplayMode = app::kModePM25;
  bool m_ChartMappEnlarged = false;
  bool m_DBChartDataEnlarged = false;
  PMSmoothCalc* m_PMSmoothCalc = nullptr;
  int32_t m_TimerCount = 0;
  int32_t m_PollErrors = 0;
  PMFilter m_PMFilter{};
  int32_t m_LaserFileCount = 0;
  int32_t m_TimeAxisUnit = -1;
  int32_t m_MinDataCount = 0;
  int32_t m_ViewKind = app::kViewLiveCurves;
  int32_t m_ModelIndex = 0;  // the selection window's list index

  // Frame rate over windows of 10 s, kept for the life of the program.
  bool m_RateStarted = false;
  double m_RateStart = 0;
  uint32_t m_RateCounter = 0;
  int32_t m_FrameRate = 0;
  // The operator has been told that devices beyond the slots are not drawn.
  bool m_SlotOverflowTold = false;
  // Which devices the list and the status bar show as lost, by number.
  std::vector<bool> m_LostShown;
  // Which sensor wrote under which map-file name, for the whole session.
  MapFileHolders m_MapFileHolders;
  // The device whose current value `EditOldPM25` holds (the current device
  // when it was last emptied).
  int32_t m_OldPM25Device = 0;

  // ---- window components (form_main_layout.cpp)
  // Menus.
  QAction* MnExit = nullptr;
  QAction* MnUsbLibInit = nullptr;
  QAction* MnChipFZ = nullptr;
  QAction* MnWaveTest = nullptr;
  QAction* MnBD = nullptr;
  QAction* OpenFileTSI1 = nullptr;
  QAction* MnOpenDataToDevice = nullptr;
  QAction* MnSaveADFileToOne = nullptr;
  QAction* MnDevice = nullptr;  // sub-menu: MnDevice->menu()
  QAction* MnDebug = nullptr;   // sub-menu
  QAction* MnReadHistoryData = nullptr;
  QAction* MnDownDataFromCloud = nullptr;
  QAction* MnCloudDevice = nullptr;  // sub-menu
  QAction* MnNetBD = nullptr;
  QAction* MnShowMode = nullptr;  // sub-menu "显示"
  QAction* MnOpenDylosFile = nullptr;
  QAction* MnOpenLaserPMDataADFile = nullptr;
  QAction* MnSaveAllFilesToParentFiles = nullptr;
  QAction* MnOpenKVTFiles = nullptr;
  QAction* MnOpenMapFiles = nullptr;
  QAction* MnLoadBDFile = nullptr;
  QAction* MnLineFit = nullptr;
  QAction* MnCopySNToOtherDev = nullptr;
  QAction* ReadTheDevMap = nullptr;
  QAction* N19 = nullptr;
  QAction* N13 = nullptr;
  QAction* N18 = nullptr;
  QAction* TimerEnable1 = nullptr;
  QAction* N22 = nullptr;
  QMenu* MenuFile = nullptr;  // top-level menus, for other parts' items
  QMenu* MenuTools = nullptr;

  // Timers.
  app::VclTimer* Timer1 = nullptr;
  app::VclTimer* TimerRecord = nullptr;

  // Charts (the two panels; their series are the plain data below).
  app::ChartPanel* DBChartData = nullptr;
  app::ChartPanel* ChartMapp = nullptr;

  // Right-hand page control and its pages.
  QTabWidget* PanelRight = nullptr;
  QWidget* TabSheet25 = nullptr;  // "当前设备"
  QWidget* TabSheet26 = nullptr;  // "用户标定"
  QWidget* TabSheet2 = nullptr;   // "监控"
  QWidget* TabSheet3 = nullptr;   // "备用"
  QWidget* TabSheet23 = nullptr;  // "标定"
  QWidget* TabSheet24 = nullptr;  // "波形"

  // Device list and current device.
  QListWidget* ListBoxUsbDeviceName = nullptr;
  QListWidget* ListBoxColor = nullptr;  // hidden: the fifty colour names
  QListWidget* ListBoxReadState = nullptr;
  QListWidget* ListBoxMappPoint = nullptr;
  QListWidget* ListBoxPonitNo = nullptr;
  QListWidget* ListBoxDotLineX = nullptr;
  QListWidget* ListBoxDotLineY = nullptr;
  QListWidget* ListBoxStaShowMode = nullptr;
  QListWidget* ListBoxQZMode = nullptr;
  QListWidget* ListBoxDeviceMode2 = nullptr;
  QListWidget* ListBoxChannelName = nullptr;
  QListWidget* TimeOutUnitListBox = nullptr;
  QLineEdit* EditDevName = nullptr;
  QLabel* LabelFirmwareVer = nullptr;
  QLabel* LabelTaskInfo1 = nullptr;
  QLabel* LabelTaskInfo2 = nullptr;
  QWidget* PanelDeviceNameSet = nullptr;
  QWidget* PanelFilter = nullptr;
  QPushButton* Button12 = nullptr;  // "设置选定传感器为："
  app::VclRadioGroup* RadioGroup1 = nullptr;  // "轴"
  QPushButton* ButtonSetDevName = nullptr;
  QPushButton* ButtonGetReportMode188 = nullptr;
  QPushButton* ButtonSetReportMode188 = nullptr;
  QPushButton* ButtonAskData188 = nullptr;
  QPushButton* ButtonGetSleepState188 = nullptr;
  QPushButton* ButtonSetSleepState188 = nullptr;
  QPushButton* ButtonGetCycleMinutes = nullptr;
  QPushButton* ButtonSetCycleMinutes = nullptr;
  app::VclRadioGroup* RadioGroupReportMode188 = nullptr;
  app::VclRadioGroup* RadioGroupSetSleepState188 = nullptr;
  QLineEdit* EditCycleMinutes = nullptr;

  // Acquisition controls.
  app::VclStatusBar* StatusBar1 = nullptr;
  // Beside the panels: which serial sensors and coordinator went away
  // (empty when none).
  QLabel* LabelLostDevices = nullptr;
  // Beside the panels while the LAN is on: the LAN frames the system
  // dropped ("网络丢包=" and the count), the messages the workbench threw
  // away (" 程序丢弃=" and the count) and whether the device cap is
  // reached; always shown whole.
  QLabel* LabelLanDrops = nullptr;
  // Beside the panels while timed recording gives sensors without a sample
  // of their own empty rows: which ones (empty otherwise).
  QLabel* LabelTimedRecording = nullptr;
  QPlainTextEdit* MemoCommMonitor = nullptr;
  QCheckBox* CheckBoxCommMonitorRefresh = nullptr;
  QCheckBox* CheckBoxAutoStopFan = nullptr;
  QCheckBox* CheckBoxAutoStopJH = nullptr;
  QLineEdit* EditStopBDPM25 = nullptr;
  QCheckBox* CheckBoxTimeMSCount = nullptr;
  QLineEdit* EditTimeMSCount = nullptr;
  QCheckBox* CheckBoxAutoAdd = nullptr;
  QCheckBox* CheckBoxAllDevice = nullptr;
  QCheckBox* CheckBoxShowSelected = nullptr;
  QCheckBox* CheckBoxJMTS = nullptr;
  QCheckBox* CheckBoxAvgBD = nullptr;
  QPushButton* ButtonScaleCalibrate = nullptr;
  QLineEdit* EditOldPM25 = nullptr;

  // Codec parameters and the multi-parameter view.
  QLineEdit* EditPM25Area = nullptr;
  QLineEdit* EditPM10Area = nullptr;
  QLineEdit* EditTopScale = nullptr;
  QLineEdit* EditTopScale10 = nullptr;
  QGroupBox* GroupBoxVXM420 = nullptr;
  QLineEdit* EditScalePM25 = nullptr;
  QLineEdit* EditScaleTemperature = nullptr;
  QLineEdit* EditScaleHumidity = nullptr;
  QLineEdit* EditScaleTVOC = nullptr;
  QLineEdit* EditScaleCO2 = nullptr;
  QCheckBox* CheckBoxShowPM25 = nullptr;
  QCheckBox* CheckBoxShowTemperature = nullptr;
  QCheckBox* CheckBoxShowHumidity = nullptr;
  QCheckBox* CheckBoxShowTVOC = nullptr;
  QCheckBox* CheckBoxShowCO2 = nullptr;
  QPushButton* Button4 = nullptr;  // "应用"

  // Chart controls.
  app::VclRadioGroup* RadioGroupShowMode = nullptr;
  QLineEdit* EditFilterSize = nullptr;
  QLineEdit* EditSteps = nullptr;
  QCheckBox* CheckBoxGroupShow = nullptr;
  QCheckBox* CheckBoxAllChannel = nullptr;
  QCheckBox* CheckBoxPM25AndPM10 = nullptr;
  QWidget* PanelYTop = nullptr;
  QLineEdit* EditYTopMax = nullptr;
  QPushButton* ButtonAxisTop = nullptr;
  QPushButton* Button5 = nullptr;  // "P25-10"
  QLabel* LabelMapY = nullptr;
  // Display-mode menu items (under MnShowMode) and other chart menu items.
  QAction* MnPM252 = nullptr;
  QAction* PM102 = nullptr;
  QAction* MnPM25PM101 = nullptr;
  QAction* N1um1 = nullptr;
  QAction* MnRatioAbove25UMAvg = nullptr;
  QAction* MnRatio1UM_25UMAvg = nullptr;
  QAction* MnShowDotsCount = nullptr;
  QAction* MnShowPM25ADAndPM10AD = nullptr;
  QAction* PM252 = nullptr;
  QAction* MnShowJQAD = nullptr;
  QAction* MnShowJQ5sec = nullptr;
  QAction* MnShowTVocAD = nullptr;
  QAction* MnShowTVoc = nullptr;
  QAction* MnCO2 = nullptr;
  QAction* MnShowTemperature = nullptr;
  QAction* MnShowHumitity = nullptr;
  QAction* MnWaveData = nullptr;
  QAction* MnAvgXYDots = nullptr;
  QAction* MnRollData = nullptr;
  QAction* AD5Sec1 = nullptr;
  QAction* DC1100PMKVT6600PM1 = nullptr;
  QAction* Mark1 = nullptr;
  QAction* N27 = nullptr;
  QAction* MnActiveCurZigbeeDevice = nullptr;

  // ---- calls into the calibration, command and laser-tool parts
  // Defined with those parts (form_main_calibration.cpp,
  // form_main_commands.cpp, form_main_laser_tools.cpp); the acquisition
  // loop calls them.
  void CheckCalibrationReply();
  void RefreshMapView(int i);
  void ShowMapValues(int i);
  void ShowMapCurves();
  void Mn420PowerOnClick();
  void ButtonFanClick();
  void ButtonJHPowerClick();
  void ShowLaserRecordings();
  // ---- end calls into other parts

  // ---- live charts and display modes (form_main_charts.cpp)
  // Plain series data: Series[k] is series k (1..111, index 0 unused), laid
  // out as app/series_numbers.h names them: 1-50 live curves, 51-101 map
  // curves (81 the averaged dot view), 102-111 points. Series910 is the live
  // chart's horizontal-bar series.
  std::array<platform::ChartSeries, app::kSeriesCount> Series;
  platform::ChartSeries Series910{platform::SeriesKind::HorizBar};
  platform::ChartModel DBChartDataModel;
  platform::ChartModel ChartMappModel;
  app::ChartBinding* DBChartDataBinding = nullptr;  // the panels' own
  app::ChartBinding* ChartMappBinding = nullptr;
  bool m_MarksShown = false;
  // The data chart holds the device curves (their x counts records), so its
  // bottom axis reads as time; analysis curves that clear the chart put
  // their own x there.
  bool m_BottomAxisIsTime = true;
  // Pushes the plain chart data to the panels at the next event-loop turn
  // (once however often it is asked); a light watch timer also does it for
  // changes made by other parts.
  void RequestChartRefresh();
  bool m_ChartRefreshPending = false;
  uint64_t m_ChartDigest = 0;  // versions last pushed
  class QTimer* m_ChartWatch = nullptr;

  // Connects the chart controls to their handlers (called once by the layout).
  void ConnectChartWidgets();
  // Pushes the chart models (titles, axes, legend) to the two panels.
  void ApplyChartModels();

  void ClearDataSeries();
  void ClearMapSeries();
  platform::ChartSeries* GetDeviceSeries(int k, int channel);
  static platform::Rgb SeriesColor(int n);
  static std::string SeriesColorName(int n);
  void AddSeriesPoint(double value, platform::ChartSeries* series, platform::Rgb colour);
  void AddPointToSeries(int n, double value, int channel, const std::string& label);
  void AddRecordToCurves(int n, int index, int mode);
  // Records from .. to-1 of device n's live store, as AddRecordToCurves
  // adds each.
  void AddRecordsToCurves(int n, int from, int to, int mode);
  void AddMultiParamPoints(int n, const SAirData& sample, int mode);
  void AddHistoryPoint(int n, const SRecordData* store, int index);
  void ShowCurves(int mode);
  void ShowAllCurves(int mode);
  void ShowAvgCurves(int n, int window, int mode, int step);
  void ShowChannelCurves(int n, int w, int i);
  void ShowADCurves(int n, int w, int i);
  float GetRecordsAvg(int start, int end, int channel);
  float GetRecordsAvgAll(int start, int end, int channel, int flag);
  void SetDisplayMode(int mode);
  void SetViewKind(int kind);
  void SetTimeAxisUnit();
  void UpdateChartCaptions();
  static int ModeToAvgChannel(int mode);
  void SetSeriesMarks(bool on);
  void LayoutCharts(int width, int height);
  void ShowJQ5SecCurve(int n);

  void Mark1Click();
  void FormCanResize();
  void ChartMappDblClick();
  void DBChartDataDblClick();
  void ButtonAxisTopClick();
  void Button4Click();
  void Button5Click();
  void MnWaveDataClick();
  void MnAvgXYDotsClick();
  void MnRollDataClick();
  void AD5Sec1Click();
  void DC1100PMKVT6600PM1Click();
  void ListBoxChannelNameClick();
  void RadioGroupShowModeClick();
  void MnLineFitClick();
  void N27Click();
  void MnActiveCurZigbeeDeviceClick();
  void MnPM252Click();
  void PM102Click();
  void MnPM25PM101Click();
  void N1um1Click();
  void MnRatioAbove25UMAvgClick();
  void MnRatio1UM_25UMAvgClick();
  void MnShowDotsCountClick();
  void MnShowPM25ADAndPM10ADClick();
  void PM252Click();
  void MnShowJQADClick();
  void MnShowJQ5secClick();
  void MnShowTVocADClick();
  void MnShowTVocClick();
  void MnCO2Click();
  void MnShowTemperatureClick();
  void MnShowHumitityClick();
  // ---- end live charts and display modes

  // ---- cloud download and TSI import (form_main_cloud.cpp)
  // The download window: the program's (app::windows()), otherwise one made
  // on first use and owned by this window.
  class TSCloudDataDownFm* CloudDownForm();
  class TSCloudDataDownFm* m_OwnCloudDownFm = nullptr;
  // Progress of long commands (cloud download, analysis tools).
  class QProgressBar* ProgressBar1 = nullptr;
  QAction* MnCloudStartTranceData = nullptr;  // "开始透传"
  QAction* MnCloudStopTranceData = nullptr;   // "停止透传"
  // Creates this section's menu items and the progress bar (once) and
  // connects them; the layout calls it.
  void BuildCloudWidgets();
  void MnDownDataFromCloudClick();
  // True once the login succeeded (the group is then listed and downloaded);
  // false after Cancel, a bad date or a failed login.
  bool DownloadCloudData();
  void MnCloudStartTranceDataClick();
  void MnCloudStopTranceDataClick();
  void OpenFileTSI1Click();
  // ---- end cloud download and TSI import

  // ---- data files (form_main_files.cpp)
  // The recordings the last MnOpenStrFilesClick read, as the slots of
  // their file devices: while there are any, saving all writes these and
  // the computed results of the file devices (and every other device's
  // records).
  std::vector<int> m_OpenedFiles;
  QAction* N3 = nullptr;              // "解码"
  QAction* XY1 = nullptr;             // "Dylos-X-Y散点图"
  QAction* N5 = nullptr;              // "拟合曲线"
  QAction* MnClearCurve = nullptr;    // "清空曲线"
  QAction* N7 = nullptr;              // "显示Mapping数据线"
  QAction* Dy1 = nullptr;             // "校准数据到Dy"
  QAction* MnSaveStrFiles = nullptr;  // "保存到文件..."
  QAction* MnOpenStrFiles = nullptr;  // "打开文件..."
  QAction* MnSaveToTxt = nullptr;     // "导出到Excel文件"
  QPushButton* ButtonOutToExcel = nullptr;  // "导出到Excel"
  // Group "滤波器Scale"; EditScale is the scale factor in percent.
  class QSlider* TrackBarScale = nullptr;
  class QSlider* TrackBarStart = nullptr;
  QLineEdit* EditScale = nullptr;
  // Creates this section's menu items and controls (once) and connects
  // them and the file menu's existing items; the layout calls it.
  void BuildDataFileWidgets();

  void MnOpenDylosFileClick();
  void N3Click();
  void MnOpenKVTFilesClick();
  void XY1Click();
  void N5Click();
  void MnClearCurveClick();
  void N7Click();
  void TrackBarScaleChange();
  void Dy1Click();
  void MnSaveAllFilesToParentFilesClick();
  void MnSaveStrFilesClick();
  void MnOpenStrFilesClick();
  void MnOpenDataToDeviceClick();
  void N19Click();
  void ReadTheDevMapClick();
  void MnOpenMapFilesClick();
  void MnLoadBDFileClick();
  void ButtonOutToExcelClick();
  void MnSaveToTxtClick();
  void MnSaveADFileToOneClick();

  // Opens a recording as a file device of its own, whose live store takes
  // the records (never another device's store). The new device's number;
  // -1 when the file could not be read, -2 when the device would have no
  // store: then nothing changed.
  int OpenRecordingDevice(const std::string& file);
  // Fills `series` from the store (a0 1 um counts, a1 2.5 um counts,
  // a2 PM2.5); false when the store holds no records.
  bool RecordsToPMData(SPMData* series, const SRecordData* store);
  // Saves the live store of every device (after MnOpenStrFilesClick, of
  // the file devices only the recordings it read and the computed results),
  // each under its own device's label, into `folder` ("" = PCUsbData
  // beside the program). False, with the failed files shown to the
  // operator, when a recording could not be saved.
  bool SaveAllRecordFiles(const std::string& folder);
  // Writes the averaged curves of the devices in range as CSV; the rows
  // follow the device in range that holds the most records. False, with a
  // message, when the file could not be written or would hold no row (no
  // file is written then).
  // `replace` false: a file already under the name stays, and the export
  // goes under the next free name (told to the operator).
  bool ExportRecordsText(const std::string& fileName, bool replace = true);
  // Writes device n's six map files into PCUsbData; false when it could not.
  bool MatchCalibrationFiles(int n);
  bool MapFileBelongsToDevice(const std::string& file, int n);
  bool DataFileBelongsToDevice(const std::string& file, int n);
  // ---- end data files

  // ---- calibration workflows and device commands (form_main_calibration.cpp, form_main_commands.cpp)
  // Creates this section's widgets and menu items (once) and connects them;
  // the layout calls both.
  void BuildCalibrationWidgets();
  void BuildCommandWidgets();

  // User calibration page.
  QLineEdit* EditNewPM25 = nullptr;
  QLabel* LabelOldPM25 = nullptr;
  QLabel* LabelUserAdjust = nullptr;
  QLabel* Label13 = nullptr;
  QPushButton* Button13 = nullptr;
  QPushButton* ButtonScaleBD = nullptr;
  QPushButton* Button14 = nullptr;
  // Mapping panel.
  QWidget* PanelBD = nullptr;
  QLineEdit* EditPM25 = nullptr;
  QLineEdit* EditLineMapPointStart = nullptr;
  QLineEdit* EditLineMapPointStop = nullptr;
  QLineEdit* EditDevicesStartIndex = nullptr;
  QLineEdit* EditDevicesEndIndex = nullptr;
  QLineEdit* EditBottomAdd = nullptr;
  QCheckBox* CheckBoxNoReadPM10 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* ButtonNY0Dian = nullptr;
  QPushButton* Button1To0 = nullptr;
  QPushButton* ButtonYLineAdd = nullptr;
  QPushButton* ButtonAutoBD = nullptr;
  QPushButton* ButtonMappingDevicesAvg = nullptr;
  QPushButton* ButtonCalibratePointNo = nullptr;
  QPushButton* ButtonSetMapToDevice = nullptr;
  // Calibration menu (under MnBD) and the device marks.
  QAction* PM25GE1 = nullptr;
  QAction* MnBDPointXArea = nullptr;
  QAction* PM251 = nullptr;
  QAction* PM101 = nullptr;
  QAction* MnReadMapData = nullptr;
  QAction* N15 = nullptr;
  QAction* N16 = nullptr;
  QAction* N23 = nullptr;
  // Device command menu items.
  QAction* MnReadDeviceName = nullptr;
  QAction* N20 = nullptr;
  QAction* N21 = nullptr;
  QAction* MnReadNameLeave = nullptr;
  QAction* MnAskDeviceInfo = nullptr;
  QAction* MnSynZDeviceNameToID = nullptr;
  QAction* usb1 = nullptr;
  QAction* N17 = nullptr;
  QAction* N14 = nullptr;
  QAction* N9 = nullptr;
  QAction* MnSetCommJiaMi = nullptr;
  QAction* MnSetCommNoJiaMi = nullptr;
  QAction* Mn420PowerOn = nullptr;
  QAction* Mn420PowerOff = nullptr;
  QAction* MnResetHalf = nullptr;
  QAction* MnReconnectDevice = nullptr;
  QAction* MnSetCommTimeInterval5 = nullptr;
  QAction* MnSetCommTimeInterval1 = nullptr;
  QAction* MnGetBottom = nullptr;
  QAction* MnAskSignalStrength = nullptr;
  QAction* MnShowChannelData = nullptr;
  QAction* MnSwitchBZ = nullptr;
  QAction* Zigbee121 = nullptr;
  QAction* N2 = nullptr;
  QAction* N26 = nullptr;
  QAction* MnAskDeviceEncode = nullptr;
  QAction* N1 = nullptr;
  QAction* N6 = nullptr;
  QAction* MnReadLeaveMap = nullptr;
  QAction* MnSetLeaveMap = nullptr;
  QAction* MnSetPointMap = nullptr;
  QAction* N12 = nullptr;
  // Device and relay buttons.
  QPushButton* ButtonCloseAllDevice = nullptr;
  QPushButton* Button10 = nullptr;
  QPushButton* Button11 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* ButtonFan = nullptr;
  QPushButton* ButtonSpeedJH = nullptr;
  QPushButton* ButtonJHPower = nullptr;
  QPushButton* ButtonFirstJH = nullptr;
  QPushButton* ButtonControl = nullptr;

  // Start and end record of map points 0..4 (nothing fills them yet).
  std::array<int32_t, 5> m_PointStart{};
  std::array<int32_t, 5> m_PointEnd{};

  // User calibration and its page.
  void ButtonScaleCalibrateClick();
  void TabSheet26Show();
  // The current value is one device's: emptied for another current device.
  void ClearCurrentValue();
  void CurrentValueFollowsDevice();
  void Button13Click();
  void ButtonScaleBDClick();
  void SendMapToDevice(int n);
  // Map views.
  void ShowDeviceMapCurve(int n);
  void BuildMapPointText(int k);
  void ShowDeviceMapText(int n, int k);
  // Map edits; false when the device has no map or the edit was refused.
  bool SetDefaultMap(int n);
  bool InterpolateMapPoint(int n, int a, int b, int k);
  bool InterpolateMapPointY(int n, int a, int b, int64_t y, int k);
  bool SetMapZeroPoint(int n, int k, int64_t y);
  bool RemapDeviceRecords(int n, int channel);
  // RemapDeviceRecords over the device range (selected rows only while
  // CheckBoxShowSelected is checked), devices of a known model.
  void RemapRange(int channel);
  int SelectedMapPoint() const;
  void Button6Click();
  void Button2Click();
  void ButtonNY0DianClick();
  void Button1To0Click();
  void ButtonYLineAddClick();
  void PM25GE1Click();
  void ListBoxPonitNoClick();
  void ButtonAutoBDClick();
  void MnBDPointXAreaClick();
  void CheckBoxPM25AndPM10Click();
  void PM251Click();
  void PM101Click();
  void EditBottomAddChange();
  void EditPM25AreaChange();
  void EditPM10AreaChange();
  void EditTopScaleChange();
  void EditTopScale10Change();
  void N16Click();
  void N23Click();
  void ButtonMappingDevicesAvgClick() {}
  void ButtonCalibratePointNoClick() {}
  void ButtonSetMapToDeviceClick() {}
  void ListBoxMappPointClick() {}
  void MnReadMapDataClick() {}

  // Device commands.
  void MnReadDeviceNameClick();
  void N20Click();
  void N21Click();
  void MnReadNameLeaveClick();
  void MnAskDeviceInfoClick();
  void ButtonSetDevNameClick();
  void MnSynZDeviceNameToIDClick();
  void usb1Click();
  void N17Click();
  void N14Click();
  void N9Click();
  void MnSetCommJiaMiClick();
  void MnSetCommNoJiaMiClick();
  void Mn420PowerOffClick();
  void MnResetHalfClick();
  void MnReconnectDeviceClick();
  void MnSetCommTimeInterval5Click();
  void MnSetCommTimeInterval1Click();
  void MnGetBottomClick();
  void MnAskSignalStrengthClick();
  void MnShowChannelDataClick();
  void N15Click();
  void MnSwitchBZClick();
  void MnReadHistoryDataClick();
  void Button12Click();
  void ButtonSetReportMode188Click();
  void ButtonGetReportMode188Click();
  void ButtonSetSleepState188Click();
  void ButtonGetSleepState188Click();
  void ButtonSetCycleMinutesClick();
  void ButtonGetCycleMinutesClick();
  void ButtonAskData188Click();
  void N2Click();
  void Zigbee121Click();
  void CheckBoxAutoAddClick();
  void ButtonCloseAllDeviceClick();
  void Button10Click();
  void Button11Click();
  void N26Click();
  void Button1Click();
  void ButtonSpeedJHClick();
  void ButtonFirstJHClick();
  void ButtonControlClick();
  void MnAskDeviceEncodeClick() {}
  void N1Click() {}
  void N6Click() {}
  void MnReadLeaveMapClick() {}
  void MnSetLeaveMapClick() {}
  void MnSetPointMapClick() {}
  void N12Click() {}
  // ---- end calibration workflows and device commands

  // ---- analysis tools (form_main_laser_tools.cpp, form_main_series_tools.cpp)
  // Computed devices ("AirFile" n) in the order of their results: each
  // one's place among the file devices, so result k always goes into its
  // own device's store and never into a live device's.
  std::vector<int> m_ComputedDevices;
  // Results of the last algorithm command.
  int32_t m_ResultCount = 0;
  QLineEdit* EditADTop = nullptr;
  QLineEdit* EditADBottom = nullptr;
  QLineEdit* EditScanCount = nullptr;
  QLineEdit* EditShowSecUnit = nullptr;
  class QSlider* TrackBarFilterSize = nullptr;
  class QSlider* TrackBarShowSecUnit = nullptr;
  QListWidget* ListBoxLineR = nullptr;
  QPushButton* ButtonScanLineR = nullptr;
  QPushButton* ButtonWaveInfo = nullptr;
  // Laser recording commands.
  QAction* MnShowLaseWaveData = nullptr;
  QAction* AvgGroup1 = nullptr;
  QAction* ShowLaserADStaticData = nullptr;
  QAction* MnShowNextLaserADData = nullptr;
  QAction* N30 = nullptr;
  QAction* AD1 = nullptr;
  QAction* MnADDivNear = nullptr;
  QAction* MnShowWaveProperty = nullptr;
  QAction* MnGetChanelFZ = nullptr;
  QAction* LSWPM251 = nullptr;
  QAction* LSWPM2511 = nullptr;
  QAction* MnPM25PM10 = nullptr;
  QAction* MnScanThrelod = nullptr;
  QAction* PM254 = nullptr;
  QAction* MnSameData = nullptr;
  QAction* MnFreePM25Orig = nullptr;
  // Stored series commands.
  QAction* PM25LSW1 = nullptr;
  QAction* MapFCH1 = nullptr;
  QAction* N29 = nullptr;
  QAction* PM253 = nullptr;
  QAction* N11 = nullptr;
  QAction* N8 = nullptr;
  QAction* SDPM1 = nullptr;
  QAction* MnAvgTo = nullptr;
  QAction* MnGetFCH = nullptr;
  QAction* MnNetStaData1 = nullptr;
  QAction* MnNetStaData2 = nullptr;
  // Creates this section's controls and menu items (once) and connects
  // them; the layout calls it.
  void BuildAnalysisWidgets();

  // The recording the commands on "the window's own recording" act on: the
  // current loaded recording, else the window's own (empty) one.
  SLaserPMDataAD* ActiveLaserRecording();
  // The store of computed result k; with `add` its "AirFile" device is
  // added when missing. Null when the device has no slot (or, without
  // `add`, does not exist).
  SRecordData* ComputedStore(int k, bool add);
  // Progress of a long command; keeps the window painting.
  void AnalysisProgress(int done, int total);
  void MnOpenLaserPMDataADFileClick();
  void MnShowLaseWaveDataClick();
  void AvgGroup1Click();
  void ShowLaserADStaticDataClick();
  void MnShowNextLaserADDataClick();
  void N30Click();
  void AD1Click();
  void MnADDivNearClick();
  void MnShowWavePropertyClick();
  void MnGetChanelFZClick();
  void LSWPM251Click();
  void LSWPM2511Click();
  void MnPM25PM10Click();
  void MnScanThrelodClick();
  void PM254Click();
  void MnSameDataClick();
  void MnFreePM25OrigClick();

  void PM25LSW1Click();
  void MapFCH1Click();
  void N29Click();
  void PM253Click();
  void N11Click();
  void N8Click();
  void SDPM1Click();
  void MnAvgToClick();
  void MnGetFCHClick();
  void ButtonScanLineRClick();
  void ListBoxDotLineXClick();
  void ButtonWaveInfoClick();
  void MnNetStaData1Click() {}
  void MnNetStaData2Click() {}
  void TrackBarFilterSizeChange();
  void TrackBarShowSecUnitChange();
  bool FilterRecords(SPMData* series, PMSmoothCalc* calc, const SRecordData* store, int interval, int n);
  bool SimulateDeviceFilter(SPMData* series, PMSmoothCalc* calc, const SRecordData* store, int interval, int n);
  void CopyDeviceMaps(int n);
  // The record's PM2.5 and PM10 maps become the curves of the window's own
  // laser algorithm.
  void CopyDeviceMaps(const KVTDeviceInfo& dev);
  void NormaliseSelected();
  void NormaliseDevice(int n, double target);
  // Writes the report file; false (with a message) when it could not.
  bool VarianceReport(int start, int end);
  void ShowCentreCurve(const std::vector<int32_t>& centre, int start, int end);
  std::string ScanCorrelation(int a, int b);
  // ---- end analysis tools

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // form_main_layout.cpp
  void BuildLayout();
  void BuildMenus();
  void BuildCharts();
  void BuildRightPanel();
  void ConnectHandlers();

  bool closed_ = false;     // FormClose ran
  bool destroyed_ = false;  // FormDestroy ran
};
