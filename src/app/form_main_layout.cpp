// The workbench window's components: menus, the two chart panels, the
// right-hand page control with its pages, the status bar and the timers.
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/calibration_math.h"
#include "app/form_main.h"
#include "app/vcl_list_box.h"
#include "platform/number_text.h"

using app::MakeMenuItem;
using app::Q;

namespace {

// A menu's own name and its item's name (the item is what gets hidden).
QMenu* nameMenu(QMenu* m, const char* name) {
  // The menu gets the name plus "Menu", and its action gets the bare name. Example: "MnDevice"
  // gives menu "MnDeviceMenu" and action "MnDevice", so a lookup by the bare name finds the item
  // that shows or hides the menu.
  m->setObjectName(QString(name) + "Menu");
  m->menuAction()->setObjectName(name);
  return m;
}

// Adds a named submenu under parent, with the UTF-8 caption.
QMenu* subMenu(QMenu* parent, const char* name, const char* caption) {
  return nameMenu(parent->addMenu(QString::fromUtf8(caption)), name);
}

// Adds a named top-level menu to the bar, with the UTF-8 caption.
QMenu* topMenu(QMenuBar* bar, const char* name, const char* caption) {
  return nameMenu(bar->addMenu(QString::fromUtf8(caption)), name);
}

// Text defaults to empty. The 90-pixel cap can be raised afterwards, as EditDevName does.
QLineEdit* edit(QWidget* parent, const char* name, const char* text = "") {
  auto* e = app::MakeEdit(parent, name, text);
  e->setMaximumWidth(90);
  return e;
}

// Both ends are included: numbers(0, 4) gives "0" to "4", five items. If from is greater than to,
// the list is empty.
std::vector<std::string> numbers(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
  return v;
}

}  // namespace

// The order matters. The menus must exist before BuildAnalysisWidgets reuses MenuTools and
// connects MnOpenLaserPMDataADFile. The chart panels must exist before the splitter takes them.
// The right panel's pages must exist before the other build steps fill them and before the scroll
// loop wraps them.
void TFormMain::BuildLayout() {
  BuildMenus();
  BuildCharts();
  BuildRightPanel();

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(2, 2, 2, 2);
  // The data chart sits above the map chart. The row's stretch of 1 gives the charts all spare
  // width, since the right panel has a fixed width.
  auto* charts = new QSplitter(Qt::Vertical, central);
  charts->addWidget(DBChartData);
  charts->addWidget(ChartMapp);
  row->addWidget(charts, 1);
  row->addWidget(PanelRight);
  setCentralWidget(central);

  // Six status panels with the listed widths. The laser file loader writes the sample count into
  // panel 4.
  StatusBar1 = app::Named(new app::VclStatusBar({200, 200, 200, 500, 300, 50}, this), "StatusBar1");
  setStatusBar(StatusBar1);
  // The tick's period stays in sight however the counters grow.
  StatusBar1->KeepWhole(0);
  // Created with the status bar as parent and added as a permanent widget, so it stays at the
  // bar's right end.
  LabelLostDevices = app::Named(new QLabel(StatusBar1), "LabelLostDevices");
  // Its text takes the room it needs from the panels, never the window's:
  // a long device path must not make the window wider than the screen.
  LabelLostDevices->setMinimumWidth(1);
  StatusBar1->addPermanentWidget(LabelLostDevices);
  // A sunken panel frame like the status panels. It starts hidden, and the tooltip wording takes
  // its device limit from SEthernet::kMaxDevices.
  LabelLanDrops = app::Named(new QLabel(StatusBar1), "LabelLanDrops");
  LabelLanDrops->setFrameShape(QFrame::Panel);
  LabelLanDrops->setFrameShadow(QFrame::Sunken);
  LabelLanDrops->setToolTip(
      Q("网络丢包：接收缓冲区满时系统丢弃的局域网报文个数；程序丢弃：来自未知发送方或超出" +
        platform::IntToStr(SEthernet::kMaxDevices) + "个设备上限的发送方、由程序读出后丢弃的报文个数，空报文也计在内"));
  LabelLanDrops->setVisible(false);
  StatusBar1->addPermanentWidget(LabelLanDrops);
  LabelTimedRecording = app::Named(new QLabel(StatusBar1), "LabelTimedRecording");
  // Same minimum width of 1 as the lost-devices label, so its text also yields room rather than
  // widening the window.
  LabelTimedRecording->setMinimumWidth(1);
  StatusBar1->addPermanentWidget(LabelTimedRecording);

  // Periods of 200 and 1000. Both timers are created before ConnectHandlers assigns their OnTimer
  // callbacks.
  Timer1 = app::Named(new app::VclTimer(200, this), "Timer1");
  TimerRecord = app::Named(new app::VclTimer(1000, this), "TimerRecord");

  // ConnectHandlers needs the menu items, the first page's widgets and both timers, so it runs
  // after all of them are built.
  ConnectHandlers();
  // ---- hook: other parts build and connect their own controls here
  ConnectChartWidgets();
  BuildCloudWidgets();
  BuildDataFileWidgets();
  BuildCalibrationWidgets();
  BuildCommandWidgets();
  BuildAnalysisWidgets();
  // ---- end hook
  // Each page scrolls by itself, so the window fits a small screen with
  // every control within reach.
  for (int i = 0; i < PanelRight->count(); ++i) app::ScrollPage(PanelRight->widget(i));
  resize(1280, 800);
}

// File and Tools are added directly with only the menu named. Device, Debug and Show go through
// topMenu, and their actions are kept in MnDevice, MnDebug and MnShowMode.
void TFormMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  MenuFile = bar->addMenu(QString::fromUtf8("文件"));
  MenuFile->setObjectName("MenuFile");
  OpenFileTSI1 = MakeMenuItem(MenuFile, "OpenFileTSI1", "打开TSI文件...");
  MnOpenDataToDevice = MakeMenuItem(MenuFile, "MnOpenDataToDevice", "打开str文件到设备..");
  MnSaveADFileToOne = MakeMenuItem(MenuFile, "MnSaveADFileToOne", "合并AD文件保存...");
  MnOpenDylosFile = MakeMenuItem(MenuFile, "MnOpenDylosFile", "打开Dylos文件...");
  // Connected by BuildAnalysisWidgets, not by ConnectHandlers.
  MnOpenLaserPMDataADFile = MakeMenuItem(MenuFile, "MnOpenLaserPMDataADFile", "打开激光传感器的原始AD文件...");
  MnSaveAllFilesToParentFiles = MakeMenuItem(MenuFile, "MnSaveAllFilesToParentFiles", "保存所有到文件数据目录");
  MnOpenKVTFiles = MakeMenuItem(MenuFile, "MnOpenKVTFiles", "打开KVT文件...");
  MnOpenMapFiles = MakeMenuItem(MenuFile, "MnOpenMapFiles", "打开参数文件...");
  MnLoadBDFile = MakeMenuItem(MenuFile, "MnLoadBDFile", "从目录中自动匹配标定文件");
  MnCopySNToOtherDev = MakeMenuItem(MenuFile, "MnCopySNToOtherDev", "标定文件复制到设备参数...");
  ReadTheDevMap = MakeMenuItem(MenuFile, "ReadTheDevMap", "读取设备对应的参数文件...");
  N19 = MakeMenuItem(MenuFile, "N19", "读取设备对应的数据记录文件...");
  MnReadHistoryData = MakeMenuItem(MenuFile, "MnReadHistoryData", "读取历史数据");
  MnDownDataFromCloud = MakeMenuItem(MenuFile, "MnDownDataFromCloud", "下载云数据...");
  MenuFile->addSeparator();
  MnExit = MakeMenuItem(MenuFile, "MnExit", "退出...");

  QMenu* device = topMenu(bar, "MnDevice", "设备通讯");
  MnDevice = device->menuAction();
  MnUsbLibInit = MakeMenuItem(device, "MnUsbLibInit", "初始化");
  N13 = MakeMenuItem(device, "N13", "停止采集");
  N18 = MakeMenuItem(device, "N18", "开始采集");
  N22 = MakeMenuItem(device, "N22", "设备名");
  // The cloud submenu is left empty here. Its action is kept in MnCloudDevice.
  QMenu* cloud = subMenu(device, "MnCloudDevice", "云设备");
  MnCloudDevice = cloud->menuAction();

  // BuildAnalysisWidgets appends the laser tool items to this menu after a separator.
  MenuTools = bar->addMenu(QString::fromUtf8("工具"));
  MenuTools->setObjectName("MenuTools");
  MnChipFZ = MakeMenuItem(MenuTools, "MnChipFZ", "下位机仿真");
  MnWaveTest = MakeMenuItem(MenuTools, "MnWaveTest", "波动性测试");
  MnBD = MakeMenuItem(MenuTools, "MnBD", "标定");
  MnNetBD = MakeMenuItem(MenuTools, "MnNetBD", "网络标定");
  MnLineFit = MakeMenuItem(MenuTools, "MnLineFit", "线性拟合标定");
  QMenu* debug = topMenu(bar, "MnDebug", "调试");
  MnDebug = debug->menuAction();
  TimerEnable1 = MakeMenuItem(debug, "TimerEnable1", "TimerEnable");
  N27 = MakeMenuItem(debug, "N27", "通道数据-->特别调试");
  MnActiveCurZigbeeDevice = MakeMenuItem(debug, "MnActiveCurZigbeeDevice", "加密当前设备");

  QMenu* show = topMenu(bar, "MnShowMode", "显示");
  MnShowMode = show->menuAction();
  MnPM252 = MakeMenuItem(show, "MnPM252", "显示PM2.5曲线");
  PM102 = MakeMenuItem(show, "PM102", "显示PM10曲线");
  MnPM25PM101 = MakeMenuItem(show, "MnPM25PM101", "显示PM2.5+PM10");
  N1um1 = MakeMenuItem(show, "N1um1", "大于1um比率");
  MnRatioAbove25UMAvg = MakeMenuItem(show, "MnRatioAbove25UMAvg", "比率PM10曲线");
  MnRatio1UM_25UMAvg = MakeMenuItem(show, "MnRatio1UM_25UMAvg", "比率PM25曲线");
  MnShowDotsCount = MakeMenuItem(show, "MnShowDotsCount", "显示粒子数");
  MnShowPM25ADAndPM10AD = MakeMenuItem(show, "MnShowPM25ADAndPM10AD", "显示PM25和PM10原始值");
  PM252 = MakeMenuItem(show, "PM252", "显示PM25和原始值");
  MnShowJQAD = MakeMenuItem(show, "MnShowJQAD", "显示甲醛AD");
  MnShowJQ5sec = MakeMenuItem(show, "MnShowJQ5sec", "显示甲醛AD5sec曲线");
  MnShowTVocAD = MakeMenuItem(show, "MnShowTVocAD", "显示TVocAD");
  MnShowTVoc = MakeMenuItem(show, "MnShowTVoc", "显示TVoc");
  MnCO2 = MakeMenuItem(show, "MnCO2", "显示CO2");
  MnShowTemperature = MakeMenuItem(show, "MnShowTemperature", "显示温度曲线");
  MnShowHumitity = MakeMenuItem(show, "MnShowHumitity", "显示湿度曲线");
  MnWaveData = MakeMenuItem(show, "MnWaveData", "数据波包-220");
  MnAvgXYDots = MakeMenuItem(show, "MnAvgXYDots", "均值：X-Y散点图");
  MnRollData = MakeMenuItem(show, "MnRollData", "日堆叠数据");
  AD5Sec1 = MakeMenuItem(show, "AD5Sec1", "刷新显示甲醛AD5Sec");
  DC1100PMKVT6600PM1 = MakeMenuItem(show, "DC1100PMKVT6600PM1", "DC1100PM-KVT6600PM");
  Mark1 = MakeMenuItem(show, "Mark1", "显示Mark");
}

// Series kinds and marker shapes are set before the series are bound to the two chart panels.
void TFormMain::BuildCharts() {
  // Kinds of the plain series: points for the dot view and 102-111.
  Series[app::kAvgDotsSeries] = platform::ChartSeries(platform::SeriesKind::Point);
  // The point range reaches from kFirstPointSeries to kLastPointSeries; these are bound to the map
  // chart below.
  for (int k = app::kFirstPointSeries; k <= app::kLastPointSeries; ++k)
    Series[size_t(k)] = platform::ChartSeries(platform::SeriesKind::Point);
  // Marks by tens: a device's live curve n + 1 and its map curve alike.
  for (int n = 0; n < kSlots; ++n) {
    // The same marker for live series n and map series n lets a device be matched across both
    // charts.
    Series[size_t(app::LiveSeries(n))].SetMarkerShape(app::CurveMarker(n));
    Series[size_t(calmath::MapSeriesIndex(n))].SetMarkerShape(app::CurveMarker(n));
  }

  DBChartData = app::Named(new app::ChartPanel(this), "DBChartData");
  ChartMapp = app::Named(new app::ChartPanel(this), "ChartMapp");
  // The data chart starts with a 0 to 1050 left axis and no legend. The map chart only has its
  // legend turned off.
  DBChartDataModel.legend = false;
  DBChartDataModel.SetLeftAxis(0, 1050);
  DBChartDataModel.left.title = "ug/m^3";
  DBChartDataModel.bottom.title = "时间【小时：分钟】";
  ChartMappModel.legend = false;

  // Each panel's binding is stored before any series is bound to it.
  DBChartDataBinding = DBChartData->binding();
  ChartMappBinding = ChartMapp->binding();
  // The data chart shows the live series range plus Series910. The map chart shows everything from
  // the first map series through the last point series.
  for (int k = app::kFirstLiveSeries; k <= app::kLastLiveSeries; ++k) DBChartData->bind(&Series[size_t(k)]);
  DBChartData->bind(&Series910);
  for (int k = app::kFirstMapSeries; k <= app::kLastPointSeries; ++k) ChartMapp->bind(&Series[size_t(k)]);
}

// Builds seven pages in this order: device, current device, user calibration, monitor, spare,
// calibration and wave. The wave page is left empty here. The fixed width of 330 means extra
// window width goes to the charts.
void TFormMain::BuildRightPanel() {
  PanelRight = app::Named(new QTabWidget(this), "PanelRight");
  PanelRight->setFixedWidth(330);

  // First page: the device list and the acquisition and display controls.
  auto* main = app::Named(new QWidget, "TabSheet1");
  auto* v = new QVBoxLayout(main);
  ListBoxUsbDeviceName = app::MakeListBox(main, "ListBoxUsbDeviceName");
  // A stretch of 1 gives the device list any spare height on the page.
  v->addWidget(ListBoxUsbDeviceName, 1);
  std::vector<std::string> colours;
  // One look name per slot. The list is built but kept hidden.
  for (int n = 0; n < kSlots; ++n) colours.push_back(app::CurveLookName(n));
  ListBoxColor = app::MakeListBox(main, "ListBoxColor", colours);
  ListBoxColor->setVisible(false);
  auto* checks = new QGridLayout;
  CheckBoxAllDevice = app::MakeCheckBox(main, "CheckBoxAllDevice", "所有设备", true);
  CheckBoxShowSelected = app::MakeCheckBox(main, "CheckBoxShowSelected", "选中显");
  CheckBoxJMTS = app::MakeCheckBox(main, "CheckBoxJMTS", "同时激活");
  CheckBoxAvgBD = app::MakeCheckBox(main, "CheckBoxAvgBD", "均值标定");
  CheckBoxAutoAdd = app::MakeCheckBox(main, "CheckBoxAutoAdd", "自动添加");
  CheckBoxGroupShow = app::MakeCheckBox(main, "CheckBoxGroupShow", "组显示");
  CheckBoxAllChannel = app::MakeCheckBox(main, "CheckBoxAllChannel", "所有通道");
  CheckBoxPM25AndPM10 = app::MakeCheckBox(main, "CheckBoxPM25AndPM10", "PM2.5+10");
  checks->addWidget(CheckBoxAllDevice, 0, 0);
  checks->addWidget(CheckBoxShowSelected, 0, 1);
  checks->addWidget(CheckBoxJMTS, 1, 0);
  checks->addWidget(CheckBoxAvgBD, 1, 1);
  checks->addWidget(CheckBoxAutoAdd, 2, 0);
  checks->addWidget(CheckBoxGroupShow, 2, 1);
  checks->addWidget(CheckBoxAllChannel, 3, 0);
  checks->addWidget(CheckBoxPM25AndPM10, 3, 1);
  v->addLayout(checks);

  RadioGroupShowMode = app::Named(new app::VclRadioGroup(QString::fromUtf8("显示"),
                                                    {"所有设备的PM2.5", "所有设备的PM10",
                                                     "所有设备粒子数(仅定制支持)", "当前设备的PM2.5+PM10"},
                                                    main),
                             "RadioGroupShowMode");
  RadioGroupShowMode->SetItemIndex(0);  // before its handler is connected
  v->addWidget(RadioGroupShowMode);

  auto* form = new QFormLayout;
  CheckBoxAutoStopFan = app::MakeCheckBox(main, "CheckBoxAutoStopFan", "自动停风BDPM25=");
  EditStopBDPM25 = edit(main, "EditStopBDPM25", "200");
  form->addRow(CheckBoxAutoStopFan, EditStopBDPM25);
  CheckBoxAutoStopJH = app::MakeCheckBox(main, "CheckBoxAutoStopJH", "自动净化");
  form->addRow(CheckBoxAutoStopJH);
  CheckBoxTimeMSCount = app::MakeCheckBox(main, "CheckBoxTimeMSCount", "同步记录数据间隔");
  EditTimeMSCount = edit(main, "EditTimeMSCount", "1000");
  form->addRow(CheckBoxTimeMSCount, EditTimeMSCount);
  EditFilterSize = edit(main, "EditFilterSize", "5");
  form->addRow("FilterSize", EditFilterSize);
  EditSteps = edit(main, "EditSteps", "1");
  form->addRow("Steps", EditSteps);
  v->addLayout(form);

  PanelYTop = app::Named(new QWidget(main), "PanelYTop");
  auto* top = new QHBoxLayout(PanelYTop);
  top->setContentsMargins(0, 0, 0, 0);
  EditYTopMax = edit(PanelYTop, "EditYTopMax", "1000");
  ButtonAxisTop = app::MakeButton(PanelYTop, "ButtonAxisTop", "Y-Top");
  Button5 = app::MakeButton(PanelYTop, "Button5", "P25-10");
  top->addWidget(EditYTopMax);
  top->addWidget(ButtonAxisTop);
  top->addWidget(Button5);
  v->addWidget(PanelYTop);
  LabelMapY = app::Named(new QLabel(QString::fromUtf8("PM25为ug/m3"), main), "LabelMapY");
  v->addWidget(LabelMapY);

  GroupBoxVXM420 = app::Named(new QGroupBox("VXM420", main), "GroupBoxVXM420");
  auto* g = new QGridLayout(GroupBoxVXM420);
  // Each row holds a check-box name, a scale-edit name and a caption. The two pointer arrays below
  // follow the same order, so row j fills the matching pair of members, and each scale starts at
  // "1".
  const char* const kQuant[5][3] = {{"CheckBoxShowPM25", "EditScalePM25", "PM2.5"},
                                    {"CheckBoxShowTemperature", "EditScaleTemperature", "TEMPERATURE"},
                                    {"CheckBoxShowHumidity", "EditScaleHumidity", "HUMIDITY"},
                                    {"CheckBoxShowTVOC", "EditScaleTVOC", "TVOC"},
                                    {"CheckBoxShowCO2", "EditScaleCO2", "CO2"}};
  QCheckBox** boxes[5] = {&CheckBoxShowPM25, &CheckBoxShowTemperature, &CheckBoxShowHumidity, &CheckBoxShowTVOC,
                          &CheckBoxShowCO2};
  QLineEdit** scales[5] = {&EditScalePM25, &EditScaleTemperature, &EditScaleHumidity, &EditScaleTVOC,
                           &EditScaleCO2};
  for (int j = 0; j < 5; ++j) {
    *boxes[j] = app::MakeCheckBox(GroupBoxVXM420, kQuant[j][0], kQuant[j][2]);
    *scales[j] = edit(GroupBoxVXM420, kQuant[j][1], "1");
    g->addWidget(*boxes[j], j, 0);
    g->addWidget(*scales[j], j, 1);
  }
  // The apply button goes in row 5, under the scale column.
  Button4 = app::MakeButton(GroupBoxVXM420, "Button4", "应用");
  g->addWidget(Button4, 5, 1);
  v->addWidget(GroupBoxVXM420);

  // Engineering controls (hidden at start).
  ListBoxChannelName = app::MakeListBox(main, "ListBoxChannelName", numbers(0, 18));
  ListBoxReadState = app::MakeListBox(main, "ListBoxReadState");
  ListBoxDeviceMode2 = app::MakeListBox(main, "ListBoxDeviceMode2");
  Button12 = app::MakeButton(main, "Button12", "设置选定传感器为：");
  RadioGroup1 = app::Named(new app::VclRadioGroup(QString::fromUtf8("轴"), {"X", "Y"}, main), "RadioGroup1");
  PanelFilter = app::Named(new QWidget(main), "PanelFilter");
  LabelTaskInfo1 = app::Named(new QLabel(main), "LabelTaskInfo1");
  LabelTaskInfo2 = app::Named(new QLabel(main), "LabelTaskInfo2");
  for (QWidget* w : std::initializer_list<QWidget*>{ListBoxChannelName, ListBoxReadState, ListBoxDeviceMode2, Button12,
                                                    RadioGroup1, PanelFilter, LabelTaskInfo1, LabelTaskInfo2})
    v->addWidget(w);
  PanelRight->addTab(main, QString::fromUtf8("设备"));

  // The current-device page.
  TabSheet25 = app::Named(new QWidget, "TabSheet25");
  auto* cur = new QVBoxLayout(TabSheet25);
  EditDevName = edit(TabSheet25, "EditDevName");
  EditDevName->setMaximumWidth(200);
  LabelFirmwareVer = app::Named(new QLabel(TabSheet25), "LabelFirmwareVer");
  PanelDeviceNameSet = app::Named(new QWidget(TabSheet25), "PanelDeviceNameSet");
  ButtonSetDevName = app::MakeButton(TabSheet25, "ButtonSetDevName", "设置 ID");
  cur->addWidget(EditDevName);
  cur->addWidget(ButtonSetDevName);
  cur->addWidget(LabelFirmwareVer);
  cur->addWidget(PanelDeviceNameSet);
  RadioGroupReportMode188 = app::Named(
      new app::VclRadioGroup(QString::fromUtf8("数据上报模式"), {"主动上报", "查询上报"}, TabSheet25),
      "RadioGroupReportMode188");
  ButtonGetReportMode188 = app::MakeButton(TabSheet25, "ButtonGetReportMode188", "查询");
  ButtonSetReportMode188 = app::MakeButton(TabSheet25, "ButtonSetReportMode188", "设置");
  ButtonAskData188 = app::MakeButton(TabSheet25, "ButtonAskData188", "查询测量数据");
  RadioGroupSetSleepState188 = app::Named(
      new app::VclRadioGroup(QString::fromUtf8("工作状态"), {"休眠", "测量"}, TabSheet25), "RadioGroupSetSleepState188");
  ButtonGetSleepState188 = app::MakeButton(TabSheet25, "ButtonGetSleepState188", "查询");
  ButtonSetSleepState188 = app::MakeButton(TabSheet25, "ButtonSetSleepState188", "设置");
  auto* cycle = app::Named(new QGroupBox(QString::fromUtf8("工作周期【0为连续工作】"), TabSheet25), "GroupBoxCycleMinutes");
  auto* cycleRow = new QHBoxLayout(cycle);
  EditCycleMinutes = edit(cycle, "EditCycleMinutes");
  ButtonGetCycleMinutes = app::MakeButton(cycle, "ButtonGetCycleMinutes", "查询");
  ButtonSetCycleMinutes = app::MakeButton(cycle, "ButtonSetCycleMinutes", "设置");
  for (QWidget* w : std::initializer_list<QWidget*>{EditCycleMinutes, ButtonGetCycleMinutes, ButtonSetCycleMinutes})
    cycleRow->addWidget(w);
  for (QWidget* w : std::initializer_list<QWidget*>{RadioGroupReportMode188, ButtonGetReportMode188,
                                                    ButtonSetReportMode188, ButtonAskData188,
                                                    RadioGroupSetSleepState188, ButtonGetSleepState188,
                                                    ButtonSetSleepState188, cycle})
    cur->addWidget(w);
  // The stretch keeps the controls at the top of the page.
  cur->addStretch(1);
  PanelRight->addTab(TabSheet25, QString::fromUtf8("当前设备"));

  // Engineering pages.
  TabSheet26 = app::Named(new QWidget, "TabSheet26");
  auto* cal = new QVBoxLayout(TabSheet26);
  EditOldPM25 = edit(TabSheet26, "EditOldPM25");
  ButtonScaleCalibrate = app::MakeButton(TabSheet26, "ButtonScaleCalibrate", "标定");
  cal->addWidget(EditOldPM25);
  cal->addWidget(ButtonScaleCalibrate);
  cal->addStretch(1);
  PanelRight->addTab(TabSheet26, QString::fromUtf8("用户标定"));

  TabSheet2 = app::Named(new QWidget, "TabSheet2");
  auto* mon = new QVBoxLayout(TabSheet2);
  CheckBoxCommMonitorRefresh = app::MakeCheckBox(TabSheet2, "CheckBoxCommMonitorRefresh", "刷新");
  // Read-only. RunLaserCommand clears it and the all-modes command appends one line per run.
  MemoCommMonitor = app::Named(new QPlainTextEdit(TabSheet2), "MemoCommMonitor");
  MemoCommMonitor->setReadOnly(true);
  mon->addWidget(CheckBoxCommMonitorRefresh);
  mon->addWidget(MemoCommMonitor, 1);
  PanelRight->addTab(TabSheet2, QString::fromUtf8("监控"));

  TabSheet3 = app::Named(new QWidget, "TabSheet3");
  auto* spare = new QFormLayout(TabSheet3);
  EditPM25Area = edit(TabSheet3, "EditPM25Area");
  EditPM10Area = edit(TabSheet3, "EditPM10Area");
  EditTopScale = edit(TabSheet3, "EditTopScale");
  EditTopScale10 = edit(TabSheet3, "EditTopScale10");
  spare->addRow("PM25Area", EditPM25Area);
  spare->addRow("PM10Area", EditPM10Area);
  spare->addRow("TopScale", EditTopScale);
  spare->addRow("TopScale10", EditTopScale10);
  // The row index of ListBoxStaShowMode decides norm in AD1Click, and the row of ListBoxQZMode is
  // passed as the histogram kind.
  TimeOutUnitListBox = app::MakeListBox(TabSheet3, "TimeOutUnitListBox", {"1秒间隔", "1分钟间隔", "10分钟间隔", "1小时间隔"});
  ListBoxPonitNo = app::MakeListBox(TabSheet3, "ListBoxPonitNo", numbers(0, 4));
  ListBoxDotLineX = app::MakeListBox(TabSheet3, "ListBoxDotLineX", numbers(0, 20));
  ListBoxDotLineY = app::MakeListBox(TabSheet3, "ListBoxDotLineY", numbers(0, 20));
  ListBoxStaShowMode = app::MakeListBox(TabSheet3, "ListBoxStaShowMode", {"数据量归一", "强度归一"});
  ListBoxQZMode = app::MakeListBox(TabSheet3, "ListBoxQZMode",
                                   {"AD直方图", "i权重直方图", "i积分图", "PM25直方图", "PM25积分图", "PM25积分归一",
                                    "i^3/2权重直方图", "i^2权重直方图"});
  // Each list's form label is its own object name.
  for (QListWidget* l : {TimeOutUnitListBox, ListBoxPonitNo, ListBoxDotLineX, ListBoxDotLineY, ListBoxStaShowMode,
                         ListBoxQZMode})
    spare->addRow(l->objectName(), l);
  PanelRight->addTab(TabSheet3, QString::fromUtf8("备用"));

  TabSheet23 = app::Named(new QWidget, "TabSheet23");
  auto* map = new QVBoxLayout(TabSheet23);
  ListBoxMappPoint = app::MakeListBox(TabSheet23, "ListBoxMappPoint");
  map->addWidget(ListBoxMappPoint);
  PanelRight->addTab(TabSheet23, QString::fromUtf8("标定"));

  // Added empty. BuildAnalysisWidgets later places its group box into it, so this page must exist
  // before that step runs.
  TabSheet24 = app::Named(new QWidget, "TabSheet24");
  PanelRight->addTab(TabSheet24, QString::fromUtf8("波形"));
}

// Connects the File, Device and Debug items and the first page's controls. The timers get plain
// callbacks assigned through OnTimer rather than signal connections.
void TFormMain::ConnectHandlers() {
  connect(MnExit, &QAction::triggered, this, [this] { MnExitClick(); });
  connect(MnCopySNToOtherDev, &QAction::triggered, this, [this] { MnCopySNToOtherDevClick(); });
  connect(MnUsbLibInit, &QAction::triggered, this, [this] { MnUsbLibInitClick(); });
  connect(N13, &QAction::triggered, this, [this] { N13Click(); });
  connect(N18, &QAction::triggered, this, [this] { N18Click(); });
  connect(TimerEnable1, &QAction::triggered, this, [this] { TimerEnable1Click(); });
  connect(N22, &QAction::triggered, this, [this] { N22Click(); });
  app::OnListBoxClick(ListBoxUsbDeviceName, [this] { ListBoxUsbDeviceNameClick(); });
  app::OnListBoxClick(ListBoxReadState, [this] { ListBoxReadStateClick(); });
  // Only a switch to the current-device page runs a handler. The other pages run nothing when
  // shown.
  connect(PanelRight, &QTabWidget::currentChanged, this, [this](int i) {
    if (PanelRight->widget(i) == TabSheet25) TabSheet25Show();
  });
  connect(CheckBoxShowSelected, &QCheckBox::toggled, this, [this] { CheckBoxShowSelectedClick(); });
  connect(CheckBoxTimeMSCount, &QCheckBox::toggled, this, [this] { CheckBoxTimeMSCountClick(); });
  Timer1->OnTimer = [this] { Timer1Timer(); };
  TimerRecord->OnTimer = [this] { TimerRecordTimer(); };
}
