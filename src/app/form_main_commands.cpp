// Device commands of the workbench window: thin calls into the device
// manager and the fan/purifier relay with arguments taken from the
// window's controls.
#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/calibration_math.h"
#include "app/app_windows.h"
#include "app/form_main.h"
#include "app/modal_hook.h"
#include "app/sconfig_fm.h"
#include "platform/hooks.h"

using app::MakeMenuItem;
using app::Q;
using app::Utf8;

namespace {

void SetMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  memo->setPlainText(Q(text));
}

const char* const kMsgSelectState = "Please Select State!";

}  // namespace

// ---- widgets

void TFormMain::BuildCommandWidgets() {
  // ButtonCloseAllDevice is first made further down in this method, so a second call returns here
  // instead of adding the menu items, the group box and every connection again.
  if (ButtonCloseAllDevice) return;

  QMenu* device = MnDevice->menu();
  MnReadDeviceName = MakeMenuItem(device, "MnReadDeviceName", "读当前设备名");
  N20 = MakeMenuItem(device, "N20", "读当前设备的附加信息");
  N21 = MakeMenuItem(device, "N21", "读取所有设备名");
  MnReadNameLeave = MakeMenuItem(device, "MnReadNameLeave", "读取剩余的设备名");
  MnAskDeviceInfo = MakeMenuItem(device, "MnAskDeviceInfo", "搜索设备名");
  MnSynZDeviceNameToID = MakeMenuItem(device, "MnSynZDeviceNameToID", "同步Zigbee设备名到ID");
  usb1 = MakeMenuItem(device, "usb1", "所有设备转换到长协议");
  N17 = MakeMenuItem(device, "N17", "所有设备转换到短报文");
  N14 = MakeMenuItem(device, "N14", "当前设备转换到长协议（新固件）");
  N9 = MakeMenuItem(device, "N9", "当前设备切换至短报文（新固件）");
  MnSetCommJiaMi = MakeMenuItem(device, "MnSetCommJiaMi", "通讯加密");
  MnSetCommNoJiaMi = MakeMenuItem(device, "MnSetCommNoJiaMi", "通讯不加密");
  Mn420PowerOn = MakeMenuItem(device, "Mn420PowerOn", "420设备开机");
  Mn420PowerOff = MakeMenuItem(device, "Mn420PowerOff", "420设备关机");
  MnResetHalf = MakeMenuItem(device, "MnResetHalf", "重启到充电状态");
  MnReconnectDevice = MakeMenuItem(device, "MnReconnectDevice", "重新连接所有设备");
  MnSetCommTimeInterval5 = MakeMenuItem(device, "MnSetCommTimeInterval5", "设置通讯间隔为5秒");
  MnSetCommTimeInterval1 = MakeMenuItem(device, "MnSetCommTimeInterval1", "设置通讯间隔为1秒");
  MnSwitchBZ = MakeMenuItem(device, "MnSwitchBZ", "当前标准切换");
  Zigbee121 = MakeMenuItem(device, "Zigbee121", "打开Zigbee串口12");
  N26 = MakeMenuItem(device, "N26", "编辑串口配置");
  MnAskDeviceEncode = MakeMenuItem(device, "MnAskDeviceEncode", "读取加密信息");
  N1 = MakeMenuItem(device, "N1", "加密所有设备");

  // These go on the debug menu. Only some of them appear in the action table below; the rest are
  // made here without a handler being connected in this method.
  QMenu* debug = MnDebug->menu();
  MnGetBottom = MakeMenuItem(debug, "MnGetBottom", "探测底噪");
  MnAskSignalStrength = MakeMenuItem(debug, "MnAskSignalStrength", "探测信号强度");
  MnShowChannelData = MakeMenuItem(debug, "MnShowChannelData", "通道值");
  N2 = MakeMenuItem(debug, "N2", "开启四方的检测仪");
  N6 = MakeMenuItem(debug, "N6", "读取当前标定值");
  MnReadLeaveMap = MakeMenuItem(debug, "MnReadLeaveMap", "读取剩余标定值");
  MnSetLeaveMap = MakeMenuItem(debug, "MnSetLeaveMap", "设置剩余标定值");
  MnSetPointMap = MakeMenuItem(debug, "MnSetPointMap", "单点标定");
  N12 = MakeMenuItem(debug, "N12", "读当前表定点");

  // Device and relay buttons on the monitor page.
  auto* box = new QGroupBox(QString::fromUtf8("设备与风扇"), TabSheet2);
  box->setObjectName("GroupBoxDeviceControl");
  auto* g = new QGridLayout(box);
  ButtonCloseAllDevice = app::MakeButton(box, "ButtonCloseAllDevice", "关闭设备");
  Button10 = app::MakeButton(box, "Button10", "查标定系数");
  Button11 = app::MakeButton(box, "Button11", "设备状态");
  Button1 = app::MakeButton(box, "Button1", "初始风扇");
  ButtonFan = app::MakeButton(box, "ButtonFan", "开风扇");
  ButtonSpeedJH = app::MakeButton(box, "ButtonSpeedJH", "净速度");
  ButtonJHPower = app::MakeButton(box, "ButtonJHPower", "开启净化");
  ButtonFirstJH = app::MakeButton(box, "ButtonFirstJH", "初始净化");
  ButtonControl = app::MakeButton(box, "ButtonControl", "控制状态");
  // The grid has three columns: item i goes to row i / 3 and column i % 3. So Button1 (index 3)
  // lands at row 1, column 0, and ButtonControl (index 8) at row 2, column 2.
  QPushButton* cells[] = {ButtonCloseAllDevice, Button10,      Button11,      Button1,      ButtonFan,
                          ButtonSpeedJH,        ButtonJHPower, ButtonFirstJH, ButtonControl};
  for (int i = 0; i < int(std::size(cells)); ++i) g->addWidget(cells[i], i / 3, i % 3);
  // The box is placed only when TabSheet2 is laid out by a QVBoxLayout; under any other layout it
  // stays an unplaced child of TabSheet2.
  if (auto* v = qobject_cast<QVBoxLayout*>(TabSheet2->layout())) v->addWidget(box);

  // The list is filled only while empty, so a list that already holds items is not duplicated.
  // Button12Click maps its row positions back to type codes through calmath::SensorTypeCode.
  if (ListBoxDeviceMode2->count() == 0)
    for (const std::string& s : calmath::SensorTypeItems()) ListBoxDeviceMode2->addItem(Q(s));
  // The sample id is only a default; text already in the edit is kept.
  if (EditDevName->text().isEmpty()) EditDevName->setText("0A0B-0203");
  // The toggled connection is made only at the end of this method, so this change does not reach
  // CheckBoxAutoAddClick and leaves the transports' m_AutoAdd flags as they were.
  CheckBoxAutoAdd->setChecked(true);

  // Each entry pairs a menu action with the member handler its trigger runs. MnReadHistoryData is
  // connected here although it is not made in this method.
  const std::pair<QAction*, void (TFormMain::*)()> actions[] = {
      {MnReadDeviceName, &TFormMain::MnReadDeviceNameClick},
      {N20, &TFormMain::N20Click},
      {N21, &TFormMain::N21Click},
      {MnReadNameLeave, &TFormMain::MnReadNameLeaveClick},
      {MnAskDeviceInfo, &TFormMain::MnAskDeviceInfoClick},
      {MnSynZDeviceNameToID, &TFormMain::MnSynZDeviceNameToIDClick},
      {usb1, &TFormMain::usb1Click},
      {N17, &TFormMain::N17Click},
      {N14, &TFormMain::N14Click},
      {N9, &TFormMain::N9Click},
      {MnSetCommJiaMi, &TFormMain::MnSetCommJiaMiClick},
      {MnSetCommNoJiaMi, &TFormMain::MnSetCommNoJiaMiClick},
      {Mn420PowerOn, &TFormMain::Mn420PowerOnClick},
      {Mn420PowerOff, &TFormMain::Mn420PowerOffClick},
      {MnResetHalf, &TFormMain::MnResetHalfClick},
      {MnReconnectDevice, &TFormMain::MnReconnectDeviceClick},
      {MnSetCommTimeInterval5, &TFormMain::MnSetCommTimeInterval5Click},
      {MnSetCommTimeInterval1, &TFormMain::MnSetCommTimeInterval1Click},
      {MnSwitchBZ, &TFormMain::MnSwitchBZClick},
      {Zigbee121, &TFormMain::Zigbee121Click},
      {N26, &TFormMain::N26Click},
      {MnGetBottom, &TFormMain::MnGetBottomClick},
      {MnAskSignalStrength, &TFormMain::MnAskSignalStrengthClick},
      {MnShowChannelData, &TFormMain::MnShowChannelDataClick},
      {N2, &TFormMain::N2Click},
      {MnReadHistoryData, &TFormMain::MnReadHistoryDataClick},
  };
  // C++17 lambdas cannot capture structured bindings, so `h = h` copies the member-function
  // pointer into each lambda. The lambda then calls it on this window.
  for (const auto& [a, h] : actions) connect(a, &QAction::triggered, this, [this, h = h] { (this->*h)(); });

  // The buttons in this table are made in two ways: the first nine, from ButtonSetDevName to
  // ButtonAskData188, are not made in this method, while the rest come from the group box above.
  const std::pair<QPushButton*, void (TFormMain::*)()> buttons[] = {
      {ButtonSetDevName, &TFormMain::ButtonSetDevNameClick},
      {Button12, &TFormMain::Button12Click},
      {ButtonSetReportMode188, &TFormMain::ButtonSetReportMode188Click},
      {ButtonGetReportMode188, &TFormMain::ButtonGetReportMode188Click},
      {ButtonSetSleepState188, &TFormMain::ButtonSetSleepState188Click},
      {ButtonGetSleepState188, &TFormMain::ButtonGetSleepState188Click},
      {ButtonSetCycleMinutes, &TFormMain::ButtonSetCycleMinutesClick},
      {ButtonGetCycleMinutes, &TFormMain::ButtonGetCycleMinutesClick},
      {ButtonAskData188, &TFormMain::ButtonAskData188Click},
      {ButtonCloseAllDevice, &TFormMain::ButtonCloseAllDeviceClick},
      {Button10, &TFormMain::Button10Click},
      {Button11, &TFormMain::Button11Click},
      {Button1, &TFormMain::Button1Click},
      {ButtonFan, &TFormMain::ButtonFanClick},
      {ButtonSpeedJH, &TFormMain::ButtonSpeedJHClick},
      {ButtonJHPower, &TFormMain::ButtonJHPowerClick},
      {ButtonFirstJH, &TFormMain::ButtonFirstJHClick},
      {ButtonControl, &TFormMain::ButtonControlClick},
  };
  for (const auto& [b, h] : buttons) connect(b, &QPushButton::clicked, this, [this, h = h] { (this->*h)(); });

  // Both check boxes run the same handler, and it reads only CheckBoxAutoAdd's state.
  connect(CheckBoxAutoAdd, &QCheckBox::toggled, this, [this] { CheckBoxAutoAddClick(); });
  connect(CheckBoxJMTS, &QCheckBox::toggled, this, [this] { CheckBoxAutoAddClick(); });
}

// ---- names, ids and versions

void TFormMain::MnReadDeviceNameClick() { m_MonitorDevice->QueryDeviceInfo(m_MonitorDevice->m_CurrentDevice); }
void TFormMain::N20Click() { m_MonitorDevice->QueryVersion(m_MonitorDevice->m_CurrentDevice); }
void TFormMain::N21Click() { m_MonitorDevice->QueryAllDevices(true); }
void TFormMain::MnReadNameLeaveClick() { m_MonitorDevice->QueryAllDevices(true); }
void TFormMain::MnAskDeviceInfoClick() { m_MonitorDevice->QueryZigbeeNode(Utf8(EditDevName->text())); }

void TFormMain::ButtonSetDevNameClick() {
  // Four characters the device cannot take as an id would be refused
  // without a word further down.
  if (EditDevName->text().size() == 4 && !calmath::IsHexIdText(Utf8(EditDevName->text()))) {
    platform::ShowMessage(calmath::kMsgIdHexDigits);
    return;
  }
  SMonitorDevice& md = *m_MonitorDevice;
  // SetDeviceId reports a wrong length through its result: -2 for the 4-character form and -3 for
  // the 9-character form (the default "0A0B-0203" has 9). Any other result shows nothing.
  const int r = md.SetDeviceId(md.m_CurrentDevice, Utf8(EditDevName->text()));
  if (r == -2) platform::ShowMessage("The number of characters should be equal to 4");
  else if (r == -3) platform::ShowMessage("The number of characters should be equal to 9");
}

void TFormMain::MnSynZDeviceNameToIDClick() { m_MonitorDevice->SyncAllZigbeeIds(); }

// ---- frame formats and scrambling

void TFormMain::usb1Click() { m_MonitorDevice->SetFrameFormatAll(1); }
// Going by the menu captions, 1 is the code of the "long protocol" items and 2 the code of the
// "short message" items. The "all" commands use SetFrameFormatAll, and the current-device ones use
// SetFrameFormatBoth.
void TFormMain::N17Click() { m_MonitorDevice->SetFrameFormatAll(2); }
void TFormMain::N14Click() { m_MonitorDevice->SetFrameFormatBoth(m_MonitorDevice->m_CurrentDevice, 1); }
void TFormMain::N9Click() { m_MonitorDevice->SetFrameFormatBoth(m_MonitorDevice->m_CurrentDevice, 2); }
void TFormMain::MnSetCommJiaMiClick() { m_MonitorDevice->ChooseScrambleMode(true); }
void TFormMain::MnSetCommNoJiaMiClick() { m_MonitorDevice->ChooseScrambleMode(false); }

// ---- power, reset, reconnect, intervals

void TFormMain::Mn420PowerOnClick() {
  // The range runs from the selected device up to GetDeviceCountToProcess(), end excluded. A
  // selection of -1 is clamped to 0. For example, selected 2 with end 5 powers devices 2, 3 and 4,
  // and an end at or below the start sends nothing. The power-off command differs only in its
  // first argument, 0 instead of 1.
  const int end = GetDeviceCountToProcess();
  for (int n = std::max(0, GetSelectedDevice()); n < end; ++n) m_MonitorDevice->SetPowerState(1, 1, n);
}

void TFormMain::Mn420PowerOffClick() {
  const int end = GetDeviceCountToProcess();
  for (int n = std::max(0, GetSelectedDevice()); n < end; ++n) m_MonitorDevice->SetPowerState(0, 1, n);
}

void TFormMain::MnResetHalfClick() {
  const int end = GetDeviceCountToProcess();
  for (int n = std::max(0, GetSelectedDevice()); n < end; ++n) m_MonitorDevice->SendResetHalf(n);
}

// Every line in the range is reopened before the list is looked at. The three follow-up calls then
// run once, over the result as a whole.
void TFormMain::MnReconnectDeviceClick() {
  const int end = GetDeviceCountToProcess();
  for (int n = std::max(0, GetSelectedDevice()); n < end; ++n) m_MonitorDevice->ReopenComs(n);
  // Each reopened line shows what is known of whoever answers there now:
  // its "*" and its name wait for the sensor's answers.
  FollowReopenedPlaces();
  ShowLostDevices();
  ReadReopenedSensors();
}

void TFormMain::MnSetCommTimeInterval5Click() {
  SMonitorDevice& md = *m_MonitorDevice;
  // This command ignores the selection and walks every device. It skips a device with no live
  // store or with fewer than ten records: m_LastIndex 9 is skipped, while 10 gets the 5-second
  // interval. A 2 ms pause separates the sends.
  for (int n = 0; n < md.GetDeviceCount(); ++n) {
    const SRecordData* s = LiveStore(n);
    if (!s || s->m_LastIndex < 10) continue;
    md.SetCommInterval(n, 5);
    platform::SleepMs(2);
  }
}

void TFormMain::MnSetCommTimeInterval1Click() { m_MonitorDevice->SetCommInterval(m_MonitorDevice->m_CurrentDevice, 1); }

// ---- noise floor and signal strength

void TFormMain::MnGetBottomClick() {
  SMonitorDevice& md = *m_MonitorDevice;
  SetDisplayMode(app::kModeChannelThresholds);
  const int end = GetDeviceCountToProcess();
  // Each device's m_LastTime and m_StepDone are zeroed before its noise-floor request. The batch
  // step starts only after the whole range has been asked, and devices that GetDevice cannot find
  // are passed over.
  for (int n = std::max(0, GetSelectedDevice()); n < end; ++n) {
    KVTDeviceInfo* dev = md.GetDevice(n);
    if (!dev) continue;
    dev->m_LastTime = 0;
    dev->m_StepDone = 0;
    md.ReadNoiseFloor(n, 2);
  }
  StartBatchStep(kStepNoiseFloor);
  ShowMapValues(-1);
}

void TFormMain::MnAskSignalStrengthClick() {
  SMonitorDevice& md = *m_MonitorDevice;
  // The step is set before any request goes out, and kKeep leaves the devices' existing state in
  // place. The loop below clears only the pending requests and the times.
  md.SetStep(kStepNoiseFloor, StepDevices::kKeep);
  SetDisplayMode(app::kModeChannelThresholds);
  const int end = GetDeviceCountToProcess();
  for (int n = std::max(0, GetSelectedDevice()); n < end; ++n) {
    // The step leaves the devices as they were: what an earlier step left
    // on one asked here must not end this one before its answer (its done
    // mark stays).
    if (KVTDeviceInfo* dev = md.GetDevice(n)) {
      dev->ClearPending();
      dev->ClearTimes();
    }
    // Unlike the noise-floor command, this one sends the request even when GetDevice finds no
    // entry for n.
    md.AskSignalStrength(n);
  }
  ShowMapValues(-1);
}

void TFormMain::MnShowChannelDataClick() { SetDisplayMode(app::kModeChannelThresholds); }

void TFormMain::N15Click() {
  // This switches the batch step off while keeping the devices' state, then reads again whatever
  // sensors were reopened. It is not connected in this method.
  m_MonitorDevice->SetStep(kStepNone, StepDevices::kKeep);
  ReadReopenedSensors();
}

void TFormMain::MnSwitchBZClick() {
  KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(m_MonitorDevice->m_CurrentDevice);
  if (!dev) return;
  // This flips between the two standards, 1 when the device is not on its standard and 0 when it
  // is. The list is redrawn so the row shows the change.
  dev->SetStandard(dev->IsStandard() ? 0 : 1);
  RefreshDeviceList();
}

// ---- history

void TFormMain::MnReadHistoryDataClick() {
  SMonitorDevice& md = *m_MonitorDevice;
  // The timer is stopped and the series cleared before the read. A failed read, or a missing
  // device or second store, returns with both left that way.
  Timer1->SetEnabled(false);
  ClearDataSeries();
  const int n = md.m_CurrentDevice;
  // The JQ and TVOC map types ask for history of kind 2; every other map type asks for kind 1.
  const int kind = md.m_MapType == kMapJQ || md.m_MapType == kMapTVOC ? 2 : 1;
  if (!md.ReadHistory(n, kind)) return;
  const KVTDeviceInfo* dev = md.GetDevice(n);
  SRecordData* store = SecondStore(n);
  if (!dev || !store) return;
  SRecordData_Clear(store);
  // The wave progress is clamped to the wave's size. Progress 120 over a 100-sample wave gives 100
  // points, and a negative progress gives none.
  const int count = std::clamp(dev->m_WaveProgress, 0, static_cast<int>(dev->m_Wave.size()));
  for (int i = 0; i < count; ++i) {
    // Appending stops at the first value the store refuses. Each accepted value is plotted at the
    // store's new last index.
    if (!SRecordData_AppendValue(store, dev->m_Wave[size_t(i)], m_DisplayMode)) break;
    AddHistoryPoint(n, store, store->m_LastIndex);
  }
}

// ---- settings of the current device

void TFormMain::Button12Click() {
  // The type code comes from the list row. Nothing is sent when the row maps to no code (a
  // negative result) or when no current item is selected.
  const int code = calmath::SensorTypeCode(ListBoxDeviceMode2->currentRow());
  if (code < 0 || !ListBoxDeviceMode2->currentItem() || !ListBoxDeviceMode2->currentItem()->isSelected()) return;
  SMonitorDevice& md = *m_MonitorDevice;
  for (int n = 0; n < ListBoxUsbDeviceName->count(); ++n) {
    if (!ListBoxUsbDeviceName->item(n)->isSelected()) continue;
    // The walk stops at the first selected row that has no device behind it, so selected rows
    // after that one are not changed.
    if (!md.GetDevice(n)) break;
    md.SetDeviceType(n, static_cast<uint16_t>(code));
    RewriteDeviceLine(n);
  }
}

void TFormMain::ButtonSetReportMode188Click() {
  const int mode = RadioGroupReportMode188->ItemIndex();
  // Only items 0 and 1 are valid states. -1, meaning nothing picked, shows the prompt and sends
  // nothing.
  if (mode != 0 && mode != 1) {
    platform::ShowMessage(kMsgSelectState);
    return;
  }
  m_MonitorDevice->ReportMode(m_MonitorDevice->m_CurrentDevice, true, static_cast<uint8_t>(mode));
}

void TFormMain::ButtonGetReportMode188Click() {
  // The choice is cleared before the query goes out, and it stays cleared until something sets it
  // again.
  RadioGroupReportMode188->SetItemIndex(-1);
  m_MonitorDevice->ReportMode(m_MonitorDevice->m_CurrentDevice, false, 0);
}

void TFormMain::ButtonSetSleepState188Click() {
  const int state = RadioGroupSetSleepState188->ItemIndex();
  if (state != 0 && state != 1) {
    platform::ShowMessage(kMsgSelectState);
    return;
  }
  m_MonitorDevice->WorkState(m_MonitorDevice->m_CurrentDevice, true, static_cast<uint8_t>(state));
}

void TFormMain::ButtonGetSleepState188Click() {
  RadioGroupSetSleepState188->SetItemIndex(-1);
  m_MonitorDevice->WorkState(m_MonitorDevice->m_CurrentDevice, false, 0);
}

void TFormMain::ButtonSetCycleMinutesClick() {
  int minutes = 0;
  // The text must parse before anything is sent. The parsed value is then narrowed to one byte for
  // the request.
  if (!calmath::ParseCycleMinutes(Utf8(EditCycleMinutes->text()), minutes)) {
    platform::ShowMessage(calmath::kMsgCycleMinutes);
    return;
  }
  m_MonitorDevice->CycleMinutes(m_MonitorDevice->m_CurrentDevice, true, static_cast<uint8_t>(minutes));
}

void TFormMain::ButtonGetCycleMinutesClick() {
  EditCycleMinutes->clear();
  m_MonitorDevice->CycleMinutes(m_MonitorDevice->m_CurrentDevice, false, 0);
}

void TFormMain::ButtonAskData188Click() { m_MonitorDevice->AskData(m_MonitorDevice->m_CurrentDevice); }

void TFormMain::N2Click() { m_MonitorDevice->SendSensor2191Raw(); }

// ---- transports

void TFormMain::Zigbee121Click() {
  // Serial port 12 is the one opened. The steps that follow run whether or not it opened; only the
  // repeated scramble choice and the rewrite of its rows need the open to succeed.
  const bool opened = m_MonitorDevice->m_Zigbee.Open(12);
  // Nodes heard through a coordinator opened anew are read as new.
  FollowReopenedPlaces();
  if (opened)
    for (int n : m_MonitorDevice->RepeatScrambleChoice()) RewriteDeviceLine(n);
  // A coordinator back in its port takes the marks off its nodes.
  ShowLostDevices();
  ReadReopenedSensors();
}

void TFormMain::CheckBoxAutoAddClick() {
  // This returns when the device manager is absent. Otherwise one check-box state sets the
  // auto-add flag of both the ZigBee and the Ethernet transport.
  if (!m_MonitorDevice) return;
  const uint8_t on = CheckBoxAutoAdd->isChecked() ? 1 : 0;
  m_MonitorDevice->m_Zigbee.m_AutoAdd = on;
  m_MonitorDevice->m_Ethernet.m_AutoAdd = on;
}

void TFormMain::ButtonCloseAllDeviceClick() {
  // The button's caption doubles as its state: the "close" caption means the devices are open now.
  // Opening goes through MnUsbLibInitClick, and only after that does the caption switch back.
  if (ButtonCloseAllDevice->text() == QString::fromUtf8("关闭设备")) {
    m_MonitorDevice->CloseAll();
    ButtonCloseAllDevice->setText(QString::fromUtf8("打开设备"));
    RefreshDeviceList();
    // Closed on purpose: serial sensors are gone from the list; ZigBee
    // nodes stay, marked, while their coordinator is closed.
    ShowLostDevices();
    ClearCurrentValue();
    return;
  }
  MnUsbLibInitClick();
  ButtonCloseAllDevice->setText(QString::fromUtf8("关闭设备"));
  // The devices opened are new ones, whatever their numbers.
  ClearCurrentValue();
}

void TFormMain::Button10Click() { PollNetDevice(); }

void TFormMain::Button11Click() {
  std::vector<std::string> lines;
  m_MonitorDevice->PrintNetDeviceMap(lines);
  SetMemoLines(MemoCommMonitor, lines);
}

void TFormMain::N26Click() {
  // The program's editor; otherwise one of this window's own, made once.
  TSConfigFm* fm = app::windows().SConfigFm;
  // A TSConfigFm left as a direct child by an earlier call is reused, so at most one is made per
  // window.
  if (!fm) fm = findChild<TSConfigFm*>(QString(), Qt::FindDirectChildrenOnly);
  if (!fm) fm = new TSConfigFm(this);
  app::ShowModal(fm);
}

// ---- fan and purifier relay

void TFormMain::Button1Click() { m_MonitorDevice->m_Coms.m_Fan.SetFanLevels(); }

void TFormMain::ButtonFanClick() {
  SFanCom& fan = m_MonitorDevice->m_Coms.m_Fan;
  // The caption records whether the fan was last switched on. A click sends the opposite command
  // and swaps the caption.
  if (ButtonFan->text() == QString::fromUtf8("开风扇")) {
    fan.FanOn();
    ButtonFan->setText(QString::fromUtf8("关风扇"));
  } else {
    fan.FanOff();
    ButtonFan->setText(QString::fromUtf8("开风扇"));
  }
}

void TFormMain::ButtonSpeedJHClick() { m_MonitorDevice->m_Coms.m_Fan.ClosePurifier(); }

void TFormMain::ButtonJHPowerClick() {
  SFanCom& fan = m_MonitorDevice->m_Coms.m_Fan;
  fan.SwitchPurifier();
  // The caption is taken from m_PurifierState after the switch, so the label follows the relay's
  // reported state rather than the old caption.
  ButtonJHPower->setText(QString::fromUtf8(fan.m_PurifierState == SFanCom::kOff ? "开净化" : "关净化"));
}

void TFormMain::ButtonFirstJHClick() { m_MonitorDevice->m_Coms.m_Fan.RestartAuto(); }

void TFormMain::ButtonControlClick() {
  std::vector<std::string> lines;
  m_MonitorDevice->m_Coms.m_Fan.CopyLog(lines);
  // The relay's log replaces whatever the memo held, one entry per line with no trailing newline.
  SetMemoLines(MemoCommMonitor, lines);
}
