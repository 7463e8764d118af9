// Calibration workflows of the workbench window: the user calibration
// against a reference value, the zero calibration, the check that ends a
// map write, the map views, the hand edits of the mapping panel and the
// channel-threshold parameters.
#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>

#include "app/calibration_math.h"
#include "app/form_main.h"
#include "app/vcl_list_box.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

using app::MakeMenuItem;
using app::Q;
using app::Utf8;

namespace {

// Paints the label's background: the colour goes into the Window role of its palette, and
// auto-fill has to be on, or a label draws no background at all.
void SetLabelColour(QLabel* label, const QColor& c) {
  QPalette p = label->palette();
  p.setColor(QPalette::Window, c);
  label->setPalette(p);
  label->setAutoFillBackground(true);
}

// Shows the conversion error's own text as a stop message. Every handler here returns right after
// it, so a bad field leaves the maps and parameters as they were.
void ShowConvertError(const platform::ConvertError& e) {
  platform::ShowMessage(e.what(), "", platform::MsgKind::Stop);
}

// Devices whose map an edit refused; the operator is told which.
void TellRefused(const std::vector<int>& refused) {
  // With no refusals nothing is shown, so callers can pass the list every time.
  if (refused.empty()) return;
  std::string text = "映射点计算结果无效（超出范围或参考点重合），以下设备的参数未修改：";
  // Device numbers count from 1, as the device list does: index 3 shows as 【4】.
  for (int n : refused) text += "【" + platform::IntToStr(n + 1) + "】";
  platform::ShowMessage(text);
}

}  // namespace

// ---- widgets

void TFormMain::BuildCalibrationWidgets() {
  // The widgets are built only once. PanelBD is set below, so a second call returns before it can
  // create a second set of widgets, or connections that would fire each handler twice.
  if (PanelBD) return;

  // The user calibration page.
  auto* cal = qobject_cast<QVBoxLayout*>(TabSheet26->layout());
  LabelOldPM25 = app::Named(new QLabel(QString::fromUtf8("当前？？为"), TabSheet26), "LabelOldPM25");
  EditNewPM25 = app::MakeEdit(TabSheet26, "EditNewPM25", "");
  LabelUserAdjust = app::Named(new QLabel(TabSheet26), "LabelUserAdjust");
  LabelUserAdjust->setWordWrap(true);
  Label13 = app::Named(new QLabel(TabSheet26), "Label13");
  Label13->setWordWrap(true);
  Button13 = app::MakeButton(TabSheet26, "Button13", "退出标定状态");
  ButtonScaleBD = app::MakeButton(TabSheet26, "ButtonScaleBD", "PM2.5零点校准");
  ButtonScaleBD->setVisible(false);
  Button14 = app::MakeButton(TabSheet26, "Button14", "重试");
  ButtonScaleCalibrate->setText(QString::fromUtf8("标定为："));
  // The button stays off until TabSheet26Show finds firmware that takes a recalibration.
  // HandleDeviceReply only writes the current reading into EditOldPM25 while this button is
  // enabled.
  ButtonScaleCalibrate->setEnabled(false);
  EditOldPM25->setText("0.0");
  int at = 0;
  // LabelOldPM25 goes first on the page.
  for (QWidget* w : std::initializer_list<QWidget*>{LabelOldPM25}) cal->insertWidget(at++, w);
  // The rest are inserted before the layout's last item, in this order, so that item stays at the
  // end of the page.
  for (QWidget* w : std::initializer_list<QWidget*>{EditNewPM25, LabelUserAdjust, Label13, Button13, ButtonScaleBD,
                                                    Button14})
    cal->insertWidget(cal->count() - 1, w);

  // The mapping panel on the calibration page.
  PanelBD = app::Named(new QWidget(TabSheet23), "PanelBD");
  auto* g = new QGridLayout(PanelBD);
  // The defaults are a PM2.5 value of 120, the line through points 1 and 3, and devices 0 to 100.
  EditPM25 = app::MakeEdit(PanelBD, "EditPM25", "120");
  EditLineMapPointStart = app::MakeEdit(PanelBD, "EditLineMapPointStart", "1");
  EditLineMapPointStop = app::MakeEdit(PanelBD, "EditLineMapPointStop", "3");
  EditDevicesStartIndex = app::MakeEdit(PanelBD, "EditDevicesStartIndex", "0");
  EditDevicesEndIndex = app::MakeEdit(PanelBD, "EditDevicesEndIndex", "100");
  CheckBoxNoReadPM10 = app::Named(new QCheckBox(QString::fromUtf8("免读"), PanelBD), "CheckBoxNoReadPM10");
  // While this box is ticked, switching on PM2.5-and-PM10 sets the PM10 map status of every device
  // to 1.
  CheckBoxNoReadPM10->setChecked(true);
  Button6 = app::MakeButton(PanelBD, "Button6", "相邻映射");
  Button2 = app::MakeButton(PanelBD, "Button2", "定点映射");
  ButtonNY0Dian = app::MakeButton(PanelBD, "ButtonNY0Dian", "内延0点");
  Button1To0 = app::MakeButton(PanelBD, "Button1To0", "0<1");
  ButtonYLineAdd = app::MakeButton(PanelBD, "ButtonYLineAdd", "Y插值映射");
  ButtonAutoBD = app::MakeButton(PanelBD, "ButtonAutoBD", "自动标");
  ButtonMappingDevicesAvg = app::MakeButton(PanelBD, "ButtonMappingDevicesAvg", "刷新平均");
  ButtonCalibratePointNo = app::MakeButton(PanelBD, "ButtonCalibratePointNo", "单点标定");
  ButtonSetMapToDevice = app::MakeButton(PanelBD, "ButtonSetMapToDevice", "设置到设备");
  QWidget* cells[] = {EditPM25, EditLineMapPointStart, EditLineMapPointStop, EditDevicesStartIndex,
                      EditDevicesEndIndex, CheckBoxNoReadPM10, Button6, Button2, ButtonNY0Dian, Button1To0,
                      ButtonYLineAdd, ButtonAutoBD, ButtonMappingDevicesAvg, ButtonCalibratePointNo,
                      ButtonSetMapToDevice};
  // The cells go three to a row, in the order of the array: cell index 3 lands at row 1, column 0,
  // and the 15 cells fill five rows.
  for (int i = 0; i < int(std::size(cells)); ++i) g->addWidget(cells[i], i / 3, i % 3);
  // The panel joins the map page only when that page has a vertical layout.
  if (auto* map = qobject_cast<QVBoxLayout*>(TabSheet23->layout())) map->addWidget(PanelBD);
  // The point list reads Point0, Point1 and so on. Its row is the map point index that every edit
  // below takes.
  for (int k = 0; k < ListBoxPonitNo->count(); ++k)
    ListBoxPonitNo->item(k)->setText(Q("Point" + platform::IntToStr(k)));

  // The channel-map start beside the other codec parameters.
  EditBottomAdd = app::MakeEdit(TabSheet3, "EditBottomAdd", "2");
  // The field is added as a labelled row only when TabSheet3 has a form layout.
  if (auto* spare = qobject_cast<QFormLayout*>(TabSheet3->layout())) spare->addRow("BottomAdd", EditBottomAdd);

  // The calibration menu and the device marks.
  auto* bd = new QMenu(QString::fromUtf8("标定"), this);
  bd->setObjectName("MnBDMenu");
  // The calibration menu hangs under the existing MnBD item. The two device marks join the menu
  // that MnDevice already has.
  MnBD->setMenu(bd);
  PM25GE1 = MakeMenuItem(bd, "PM25GE1", "当前设备映射数据PM2.5为GE参数");
  MnBDPointXArea = MakeMenuItem(bd, "MnBDPointXArea", "标定范围");
  PM251 = MakeMenuItem(bd, "PM251", "新映射刷新PM2.5");
  PM101 = MakeMenuItem(bd, "PM101", "新映射刷新PM10");
  MnReadMapData = MakeMenuItem(bd, "MnReadMapData", "读取标定参数");
  N15 = MakeMenuItem(bd, "N15", "完成标定");
  QMenu* device = MnDevice->menu();
  N16 = MakeMenuItem(device, "N16", "当前标记为坏设备");
  N23 = MakeMenuItem(device, "N23", "当前标记为好设备");

  // Each connection is made once, here, which the early return at the top relies on.
  connect(ButtonScaleCalibrate, &QPushButton::clicked, this, [this] { ButtonScaleCalibrateClick(); });
  connect(Button13, &QPushButton::clicked, this, [this] { Button13Click(); });
  connect(ButtonScaleBD, &QPushButton::clicked, this, [this] { ButtonScaleBDClick(); });
  // Whenever the right-hand tabs switch to the user calibration page, its texts and button state
  // are redone for the current device.
  connect(PanelRight, &QTabWidget::currentChanged, this, [this](int i) {
    if (PanelRight->widget(i) == TabSheet26) TabSheet26Show();
  });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(ButtonNY0Dian, &QPushButton::clicked, this, [this] { ButtonNY0DianClick(); });
  connect(Button1To0, &QPushButton::clicked, this, [this] { Button1To0Click(); });
  connect(ButtonYLineAdd, &QPushButton::clicked, this, [this] { ButtonYLineAddClick(); });
  connect(ButtonAutoBD, &QPushButton::clicked, this, [this] { ButtonAutoBDClick(); });
  app::OnListBoxClick(ListBoxPonitNo, [this] { ListBoxPonitNoClick(); });
  app::OnListBoxClick(ListBoxMappPoint, [this] { ListBoxMappPointClick(); });
  connect(CheckBoxPM25AndPM10, &QCheckBox::toggled, this, [this] { CheckBoxPM25AndPM10Click(); });
  connect(EditBottomAdd, &QLineEdit::textChanged, this, [this] { EditBottomAddChange(); });
  connect(EditPM25Area, &QLineEdit::textChanged, this, [this] { EditPM25AreaChange(); });
  connect(EditPM10Area, &QLineEdit::textChanged, this, [this] { EditPM10AreaChange(); });
  connect(EditTopScale, &QLineEdit::textChanged, this, [this] { EditTopScaleChange(); });
  connect(EditTopScale10, &QLineEdit::textChanged, this, [this] { EditTopScale10Change(); });
  connect(PM25GE1, &QAction::triggered, this, [this] { PM25GE1Click(); });
  connect(MnBDPointXArea, &QAction::triggered, this, [this] { MnBDPointXAreaClick(); });
  connect(PM251, &QAction::triggered, this, [this] { PM251Click(); });
  connect(PM101, &QAction::triggered, this, [this] { PM101Click(); });
  connect(N15, &QAction::triggered, this, [this] { N15Click(); });
  connect(N16, &QAction::triggered, this, [this] { N16Click(); });
  connect(N23, &QAction::triggered, this, [this] { N23Click(); });
}

// ---- user calibration

void TFormMain::ButtonScaleCalibrateClick() {
  SMonitorDevice& md = *m_MonitorDevice;
  // If the current device changed since the reading was shown, the reading is cleared first, so a
  // value from another device is never scaled against.
  CurrentValueFollowsDevice();
  const std::string newText = Utf8(EditNewPM25->text());
  double probe = 0;
  // This only checks that the reference parses; CheckReference below works from the text itself.
  if (!platform::TryStrToFloat(newText, probe)) {
    platform::ShowMessage(calmath::kMsgNotNumber);
    return;
  }
  // An empty reading gets its own message. It is what ClearCurrentValue leaves until the current
  // device sends data.
  if (EditOldPM25->text().isEmpty()) {
    platform::ShowMessage(calmath::kMsgNoReading);
    return;
  }
  double old = 0;
  try {
    old = app::EditFloat(EditOldPM25);
  } catch (const platform::ConvertError& e) {
    ShowConvertError(e);
    return;
  }
  // CheckReference returns the verdict, the reference value shown in the confirmation, and the
  // ratio the map is scaled by.
  const calmath::RefResult ref = calmath::CheckReference(newText, old);
  // A reading that is too small is explained differently when acquisition is off.
  if (ref.check == calmath::RefCheck::kOldTooSmall && !Timer1->Enabled()) {
    // Nothing keeps the current value up to date while acquisition stops.
    platform::ShowMessage(calmath::kMsgAcquisitionStopped);
    return;
  }
  if (ref.check != calmath::RefCheck::kOk) {
    platform::ShowMessage(calmath::RefusalText(ref.check));
    return;
  }
  // Only the current device is calibrated here, whatever is selected and whether or not all
  // devices are ticked.
  const int n = md.m_CurrentDevice;
  CalMap* map = md.GetDeviceMap(n, -1);
  if (!map) return;
  // Only the map the sensor holds is scaled, and only under its own id.
  const KVTDeviceInfo* dev = md.GetDevice(n);
  if (!dev->HasDeviceId() || !dev->IsMapRead(md.m_MapType)) {
    // AskSensorAgain decides which message is shown: the map is being read again, or it cannot be
    // read.
    platform::ShowMessage(md.AskSensorAgain(n) ? calmath::kMsgMapBeingRead : calmath::kMsgMapUnreadable);
    return;
  }
  // The operator confirms, with the device's name and the reference, before anything changes.
  if (!platform::AskYesNo(calmath::ConfirmText(md.GetDeviceName(n), ref.reference), "提示")) return;

  // Scaling is all or nothing: a map that would overflow stays as it was
  // and nothing goes to the device.
  if (!CalMap_ScaleY(map, ref.ratio)) {
    platform::ShowMessage(calmath::kMsgScaleFailed);
    return;
  }
  // The device is looked up again after the dialog and the scaling; if it is gone, nothing is
  // written.
  if (!md.GetDevice(n)) return;
  // Writes still running are reported together with this one.
  md.StartMapWrite({n});
  SendMapToDevice(n);
  // A short pause comes before the map chart is redrawn.
  platform::SleepMs(100);
  ShowMapCurves();
}

void TFormMain::TabSheet26Show() {
  const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(m_MonitorDevice->m_CurrentDevice);
  if (!dev) return;
  const bool pm100 = m_MonitorDevice->m_ModelCode == 160;
  // The scramble state decides whether recalibration is offered. Below the threshold, the page
  // says the firmware cannot do it, and the button and reading stay off.
  if (dev->m_ScrambleState >= 229) {
    LabelUserAdjust->setText(QString::fromUtf8(
        "注：产品出厂时均已用其他软件精确标定，但大气颗粒成分及粒径分布经常变动，而传感器的光电特性会引起不一致，"
        "PM2.5数据偏差在±10之内属正常，一般请勿自行标定。"));
    SetLabelColour(LabelUserAdjust, palette().color(QPalette::Button));
    Label13->setText(QString::fromUtf8(pm100 ? "为了保证更好的精度，标定PM100建议在3000-10000μg/m^3时进行。"
                                             : "为了保证更好的精度，标定PM2.5建议50-200μg/m^3时进行."));
    ButtonScaleCalibrate->setEnabled(true);
    // The reading label names the channel of the display mode. In any other mode it keeps its
    // earlier text.
    if (m_DisplayMode == app::kModePM10)
      LabelOldPM25->setText(QString::fromUtf8(pm100 ? "当前PM100=" : "当前PM10="));
    else if (m_DisplayMode == app::kModePM25)
      LabelOldPM25->setText(QString::fromUtf8("当前PM25="));
    return;
  }
  LabelUserAdjust->setText(QString::fromUtf8("对不起，您目前的设备固件不支持重新标定！"));
  SetLabelColour(LabelUserAdjust, QColor(255, 0, 0));
  Label13->setText(QString::fromUtf8("如需要二次标定，请联系您的经销商！"));
  // The reading is emptied, so nothing is left on the page to be scaled.
  EditOldPM25->setText(QString());
  ButtonScaleCalibrate->setEnabled(false);
}

void TFormMain::ClearCurrentValue() {
  EditOldPM25->clear();
  // This records which device the empty field now belongs to; CurrentValueFollowsDevice compares
  // against it.
  m_OldPM25Device = m_MonitorDevice->m_CurrentDevice;
}

void TFormMain::CurrentValueFollowsDevice() {
  // A change of current device empties the field, so a reading from device 2 cannot be scaled into
  // device 3's map.
  if (m_MonitorDevice->m_CurrentDevice != m_OldPM25Device) ClearCurrentValue();
}

void TFormMain::Button13Click() { m_MonitorDevice->SetFrameFormatAll(2); }

void TFormMain::SendMapToDevice(int n) {
  // Paused for the write, then running whatever it was before: the tick
  // reads the device's echoes and sends the remaining points.
  const bool running = Timer1->Enabled();
  // The tick is stopped, so no poll runs in the middle of WriteMap.
  Timer1->SetEnabled(false);
  m_MonitorDevice->WriteMap(n);
  // The tick is switched on even if it was off, because the write needs it. The task line then
  // tells the operator that acquisition was started.
  Timer1->SetEnabled(true);
  if (!running) LabelTaskInfo1->setText(Q(calmath::kTextAcquisitionStartedForWrite));
}

void TFormMain::ButtonScaleBDClick() {
  SMonitorDevice& md = *m_MonitorDevice;
  // The zero calibration always works on the PM2.5 map.
  md.m_MapType = kMapPM25;
  // GetSelectedDevice gives 0 when all devices are ticked, else the current row, which is -1 with
  // no row. max keeps the start at 0.
  const int first = std::max(0, GetSelectedDevice());
  // The end is exclusive: the current row plus 1, or a count when all devices are ticked.
  const int end = GetDeviceCountToProcess();
  std::vector<int> devices;
  for (int n = first; n < end; ++n) {
    KVTDeviceInfo* dev = md.GetDevice(n);
    if (!dev) continue;
    // Every device in the range gets the identity defaults in memory, standard devices included.
    CalMap_SetDefaults(dev->GetMap(kMapPM25), kCalMapIdentity);
    devices.push_back(n);
  }
  // The write is registered for the whole batch before any point goes out.
  md.StartMapWrite(devices);
  for (int n : devices) {
    for (int p = 0; p < kCalMapPoints; ++p) {
      // Each device is sent every point, one at a time, with a 1 ms pause after each.
      md.SendMapPoint(n, p);
      platform::SleepMs(1);
    }
  }
  // -1 refreshes the map status line of every device.
  ShowMapValues(-1);
  for (int n = first; n < end; ++n) {
    // Standard devices get the points only. All the others are also sent the whole map through
    // SendMapToDevice, which pauses and restarts the tick for each.
    if (!md.GetDevice(n) || md.IsStandardDevice(n)) continue;
    SendMapToDevice(n);
    platform::SleepMs(2);
  }
}

// ---- the end of a batch step

void TFormMain::CheckCalibrationReply() {
  SMonitorDevice& md = *m_MonitorDevice;
  const int r = md.GetStepResult();
  // Zero or below means no step has finished. The tick calls this every time, so most calls end
  // here.
  if (r <= 0) return;
  // The step is cleared first, so each finished step is handled once.
  md.SetStep(kStepNone, StepDevices::kKeep);

  bool keepTaskText = false;
  // After a map write, failures are reported. Only when none failed and some device was written
  // does a completion text follow.
  if (r == kStepWriteMaps) {
    const MapWriteReport report = md.GetMapWriteReport();
    std::vector<calmath::WriteFailure> failed;
    for (const MapWriteReport::Failure& f : report.failed)
      failed.push_back({f.device, md.GetDeviceName(f.device), f.echoedOther, f.markedBad});
    const bool written = !report.written.empty();
    if (!failed.empty()) {
      // Never report a device as calibrated that did not confirm every point.
      platform::QueueMessage(calmath::WriteFailureText(failed));
    } else if (written) {
      // CompletionFor picks the text from the map type and the PM2.5-and-PM10 box, and decides
      // whether it goes to the log or to a message.
      const calmath::Completion done = calmath::CompletionFor(md.m_MapType, CheckBoxPM25AndPM10->isChecked());
      if (done.toLog) {
        // A logged completion switches to live curves in the PM10 ratio mode and leaves the task
        // line as the log text set it.
        m_ViewKind = app::kViewLiveCurves;
        ShowCurves(app::kModeRatioPM10);
        md.AddLog(0, done.text, "");
        keepTaskText = true;
      } else if (!done.text.empty()) {
        platform::QueueMessage(done.text);
      }
    }
  } else if (r == kStepNoiseFloor) {
    // The noise-floor step shows its report on the second task line.
    LabelTaskInfo2->setText(Q(md.GetNoiseReport(16)));
  }
  // In every other case, the task line gets the finished step's text.
  if (!keepTaskText) LabelTaskInfo1->setText(Q("完成" + md.GetStepText()));
  // Places opened again while a map was written are read once it ended.
  if (r == kStepWriteMaps) ReadReopenedSensors();
}

// ---- map views

void TFormMain::ShowMapValues(int n) {
  SMonitorDevice& md = *m_MonitorDevice;
  // Placeholder rows are added so row i exists. A device without info leaves its row untouched.
  auto one = [&](int i) {
    const KVTDeviceInfo* dev = md.GetDevice(i);
    if (!dev) return;
    while (ListBoxReadState->count() < i + 1) ListBoxReadState->addItem("---");
    ListBoxReadState->item(i)->setText(Q(calmath::StatusDigits(*dev, md.m_MapType)));
  };
  // An n of 0 or more refreshes that one row; -1 refreshes every device.
  if (n >= 0) {
    one(n);
    return;
  }
  for (int i = 0; i < md.GetDeviceCount(); ++i) one(i);
}

void TFormMain::ShowMapCurves() {
  // Every map series is cleared first, so devices outside the range, or not selected, show no
  // stale curve.
  ClearMapSeries();
  const int first = std::max(0, GetSelectedDevice());
  const int end = GetDeviceCountToProcess();
  for (int n = first; n < end; ++n) {
    // With show-selected ticked, only the devices selected in the list are drawn.
    if (CheckBoxShowSelected->isChecked()) {
      const QListWidgetItem* it = ListBoxUsbDeviceName->item(n);
      if (!it || !it->isSelected()) continue;
    }
    ShowDeviceMapCurve(n);
  }
  if (ChartMappBinding) ChartMappBinding->requestSync();
}

void TFormMain::ShowDeviceMapCurve(int n) {
  const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
  const int s = calmath::MapSeriesIndex(n);
  // A device that has sent no frame yet, or has no series slot, keeps whatever its series held.
  if (!dev || !dev->m_FrameSeen || s < 0) return;
  const CalMap* map = m_MonitorDevice->GetDeviceMap(n, -1);
  platform::ChartSeries& series = Series[size_t(s)];
  // The series is cleared before the map check, so a device without a map shows an empty curve.
  series.Clear();
  if (!map) return;
  const platform::Rgb colour = DeviceColour(n);
  series.SetColour(colour);
  // At most kCalMapPoints points are drawn, whatever count says.
  const int count = std::min<int>(map->count, kCalMapPoints);
  // Points are stored in tenths: a stored x of 1200 plots at 120.0.
  for (int i = 0; i < count; ++i) series.AddXY(map->pt[i].x * 0.1, map->pt[i].y * 0.1, "", colour);
}

// This is -1 while no row of the point list is current.
int TFormMain::SelectedMapPoint() const { return ListBoxPonitNo->currentRow(); }

void TFormMain::BuildMapPointText(int k) {
  SMonitorDevice& md = *m_MonitorDevice;
  // The list is rebuilt from scratch, one row per device numbered from 1. A device without info
  // reads NULL.
  ListBoxMappPoint->clear();
  for (int i = 0; i < md.GetDeviceCount(); ++i) {
    const KVTDeviceInfo* dev = md.GetDevice(i);
    ListBoxMappPoint->addItem(Q(platform::IntToStr(i + 1) + (dev ? dev->GetMapText(md.m_MapType, k) : "NULL")));
  }
}

void TFormMain::ShowDeviceMapText(int n, int k) {
  if (n < 0) return;
  const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
  while (ListBoxMappPoint->count() < n + 1) ListBoxMappPoint->addItem("---");
  ListBoxMappPoint->item(n)->setText(
      Q(platform::IntToStr(n + 1) + (dev ? dev->GetMapText(m_MonitorDevice->m_MapType, k) : "NULL")));
}

void TFormMain::RefreshMapView(int n) {
  // For one device, this redraws the status line, the curve and the point text, then syncs the
  // chart once.
  ShowMapValues(n);
  ShowDeviceMapCurve(n);
  ShowDeviceMapText(n, SelectedMapPoint());
  if (ChartMappBinding) ChartMappBinding->requestSync();
}

// ---- map edits (in memory only)

bool TFormMain::SetDefaultMap(int n) {
  CalMap* map = m_MonitorDevice->GetDeviceMap(n, -1);
  if (!map) return false;
  // SetFactoryPoints changes the map in memory only; nothing goes to the device here.
  calmath::SetFactoryPoints(*map);
  return true;
}

bool TFormMain::InterpolateMapPoint(int n, int a, int b, int k) {
  CalMap* map = m_MonitorDevice->GetDeviceMap(n, -1);
  // Returns false with no map, or when calmath refuses the point. Callers ask for the map first,
  // so only real refusals are collected.
  return map && calmath::InterpolatePoint(*map, a, b, k);
}

bool TFormMain::InterpolateMapPointY(int n, int a, int b, int64_t y, int k) {
  CalMap* map = m_MonitorDevice->GetDeviceMap(n, -1);
  return map && calmath::InterpolatePointY(*map, a, b, y, k);
}

bool TFormMain::SetMapZeroPoint(int n, int k, int64_t y) {
  CalMap* map = m_MonitorDevice->GetDeviceMap(n, -1);
  return map && calmath::SetZeroPoint(*map, k, y);
}

bool TFormMain::RemapDeviceRecords(int n, int channel) {
  SRecordData* store = LiveStore(n);
  const CalMap* map = m_MonitorDevice->GetDeviceMap(n, -1);
  // The channel's records in the live store are rewritten through the device's map. Without a
  // store or a map, nothing changes.
  if (!store || !map) return false;
  return SRecordData_SmoothChannel(store, map, channel);
}

namespace {

// Point k of every device's map (or only the selected device's) taken on the
// line through points a and b; the maps refusing it are named.
void InterpolateChosenMaps(TFormMain& w, int a, int b, int k) {
  std::vector<int> refused;
  auto edit = [&](int n) {
    // Devices without a map are skipped silently; only those whose edit failed are named.
    if (w.m_MonitorDevice->GetDeviceMap(n, -1) && !w.InterpolateMapPoint(n, a, b, k)) refused.push_back(n);
  };
  // With all devices ticked, every device is edited, standard ones too. Otherwise only the current
  // list row is.
  if (w.CheckBoxAllDevice->isChecked())
    for (int n = 0; n < w.m_MonitorDevice->GetDeviceCount(); ++n) edit(n);
  else
    edit(w.ListBoxUsbDeviceName->currentRow());
  // The point text and curves are rebuilt before the refusals are shown, so the operator sees the
  // maps as they now stand.
  w.BuildMapPointText(k);
  w.ShowMapCurves();
  TellRefused(refused);
}

}  // namespace

void TFormMain::Button6Click() {
  const int k = SelectedMapPoint();
  // Only inner points 1 to 3 are edited. Point k is put on the line through its neighbours: k of 2
  // uses points 1 and 3.
  if (k <= 0 || k >= 4) return;
  InterpolateChosenMaps(*this, k - 1, k + 1, k);
}

void TFormMain::Button2Click() {
  const int k = SelectedMapPoint();
  // The two points come from the fields. Which values they may take is left to InterpolatePoint,
  // whose refusals end up in the message.
  int a = 0, b = 0;
  try {
    a = app::EditInt(EditLineMapPointStart);
    b = app::EditInt(EditLineMapPointStop);
  } catch (const platform::ConvertError& e) {
    ShowConvertError(e);
    return;
  }
  InterpolateChosenMaps(*this, a, b, k);
}

void TFormMain::ButtonNY0DianClick() {
  const int k = SelectedMapPoint();
  int64_t y = 0;
  try {
    // A value ToTenths cannot convert becomes -1. It is passed on to SetZeroPoint instead of
    // stopping the edit here.
    if (!calmath::ToTenths(app::EditFloat(EditPM25), false, y)) y = -1;
  } catch (const platform::ConvertError& e) {
    ShowConvertError(e);
    return;
  }
  std::vector<int> refused;
  const int first = std::max(0, GetSelectedDevice());
  const int end = GetDeviceCountToProcess();
  // Devices run from the selected one (0 when all are ticked) up to, but not including,
  // GetDeviceCountToProcess.
  for (int n = first; n < end; ++n)
    if (m_MonitorDevice->GetDeviceMap(n, -1) && !SetMapZeroPoint(n, k, y)) refused.push_back(n);
  BuildMapPointText(k);
  ShowMapCurves();
  TellRefused(refused);
}

void TFormMain::Button1To0Click() {
  const int k = SelectedMapPoint();
  // The same point range as Button6Click applies, but the copy below does not use k; k only picks
  // the text rebuilt afterwards.
  if (k <= 0 || k >= 4) return;
  // The two fields are parsed only so a bad value stops the edit; their numbers are not used.
  try {
    (void)app::EditInt(EditLineMapPointStart);
    (void)app::EditInt(EditLineMapPointStop);
  } catch (const platform::ConvertError& e) {
    ShowConvertError(e);
    return;
  }
  SMonitorDevice& md = *m_MonitorDevice;
  if (CheckBoxAllDevice->isChecked()) {
    for (int n = 0; n < md.GetDeviceCount(); ++n) {
      CalMap* map = md.GetDeviceMap(n, -1);
      // With all devices ticked, the first device without a map ends the handler, and no text or
      // curves are rebuilt.
      if (!map) return;
      // Point 1 is copied onto point 0 on every non-standard device. With one device, the current
      // one gets the copy even if it is standard.
      if (!md.IsStandardDevice(n)) CalMap_CopyPoint(map, 1, 0);
    }
  } else {
    CalMap* map = md.GetDeviceMap(md.m_CurrentDevice, -1);
    if (!map) return;
    CalMap_CopyPoint(map, 1, 0);
  }
  BuildMapPointText(k);
  ShowMapCurves();
}

void TFormMain::ButtonYLineAddClick() {
  const int k = SelectedMapPoint();
  int a = 0, b = 0;
  int64_t y = 0;
  try {
    a = app::EditInt(EditLineMapPointStart);
    b = app::EditInt(EditLineMapPointStop);
    // Unlike the zero-point edit, ToTenths is called here with true.
    if (!calmath::ToTenths(app::EditFloat(EditPM25), true, y)) y = -1;
  } catch (const platform::ConvertError& e) {
    ShowConvertError(e);
    return;
  }
  SMonitorDevice& md = *m_MonitorDevice;
  std::vector<int> refused;
  auto edit = [&](int n) {
    if (md.GetDeviceMap(n, -1) && !InterpolateMapPointY(n, a, b, y, k)) refused.push_back(n);
  };
  // Standard devices are left out when all are ticked. The single current row is edited even if it
  // is standard.
  if (CheckBoxAllDevice->isChecked()) {
    for (int n = 0; n < md.GetDeviceCount(); ++n)
      if (!md.IsStandardDevice(n)) edit(n);
  } else {
    edit(ListBoxUsbDeviceName->currentRow());
  }
  BuildMapPointText(k);
  ShowMapCurves();
  TellRefused(refused);
}

void TFormMain::PM25GE1Click() {
  // The return value is dropped: a device without a map is simply left as it is.
  if (CheckBoxAllDevice->isChecked())
    for (int n = 0; n < m_MonitorDevice->GetDeviceCount(); ++n) SetDefaultMap(n);
  else
    SetDefaultMap(m_MonitorDevice->m_CurrentDevice);
  BuildMapPointText(SelectedMapPoint());
  ShowMapCurves();
}

// ---- panel bookkeeping

void TFormMain::ListBoxPonitNoClick() {
  const int k = SelectedMapPoint();
  BuildMapPointText(k);
  SyncDeviceListBoxes(m_MonitorDevice->m_CurrentDevice);
  // The point text and list rows follow even an invalid row. Only the index fields need a valid
  // point.
  if (k < 0 || k >= kCalMapPoints) return;
  // Each map point has its own device index range, kept in m_PointStart and m_PointEnd.
  EditDevicesStartIndex->setText(Q(platform::IntToStr(m_PointStart[size_t(k)])));
  EditDevicesEndIndex->setText(Q(platform::IntToStr(m_PointEnd[size_t(k)])));
}

void TFormMain::ButtonAutoBDClick() {
  // Each point is handled in turn as if the operator picked it: its row is made current, the
  // average refreshed, then the point calibrated. Each of these reads the row just set.
  for (int k = 0; k < kCalMapPoints; ++k) {
    ListBoxPonitNo->setCurrentRow(k);
    ListBoxPonitNoClick();
    ButtonMappingDevicesAvgClick();
    ButtonCalibratePointNoClick();
  }
}

void TFormMain::MnBDPointXAreaClick() {
  for (int k = 0; k < kCalMapPoints; ++k)
    Series910.AddBar(m_PointStart[size_t(k)], m_PointEnd[size_t(k)], 130 + 30 * k, "BDPNo=" + platform::IntToStr(k),
                     SeriesColor(k));
  if (DBChartDataBinding) DBChartDataBinding->requestSync();
}

void TFormMain::CheckBoxPM25AndPM10Click() {
  // This does nothing until m_MonitorDevice exists.
  if (!m_MonitorDevice) return;
  SMonitorDevice& md = *m_MonitorDevice;
  md.m_PM25AndPM10 = CheckBoxPM25AndPM10->isChecked() ? 1 : 0;
  // Switching the box off only clears the flag.
  if (!md.m_PM25AndPM10) return;
  if (CheckBoxNoReadPM10->isChecked()) md.SetMapStatusAll(kMapPM10, 1);
  // The PM10 ratio view is shown while not every PM10 map is complete.
  if (!md.AllMapsComplete(kMapPM10)) ShowCurves(app::kModeRatioPM10);
}

void TFormMain::PM251Click() { RemapRange(7); }
void TFormMain::PM101Click() { RemapRange(8); }

void TFormMain::RemapRange(int channel) {
  const int first = std::max(0, GetSelectedDevice());
  const int end = GetDeviceCountToProcess();
  for (int n = first; n < end; ++n) {
    if (CheckBoxShowSelected->isChecked()) {
      const QListWidgetItem* it = ListBoxUsbDeviceName->item(n);
      // With show-selected ticked, only the devices selected in the list are remapped.
      if (!it || !it->isSelected()) continue;
    }
    const KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(n);
    // Devices without info, or with a model code of 0, are skipped.
    if (dev && dev->m_ModelCode != 0) RemapDeviceRecords(n, channel);
  }
}

// ---- channel-threshold parameters of the codec

namespace {

// A parameter edit: texts shorter than `minLength` are ignored; a text that
// is no number shows the conversion message and keeps the value.
template <class T>
void ParseInto(const QLineEdit* e, qsizetype minLength, T& target) {
  // The length counts characters as typed, not bytes of their encoding.
  if (e->text().size() < minLength) return;
  try {
    // if constexpr chooses the integer or the float conversion at compile time; the float result
    // is narrowed to T.
    if constexpr (std::is_integral_v<T>)
      target = app::EditInt(e);
    else
      target = static_cast<T>(app::EditFloat(e));
  } catch (const platform::ConvertError& err) {
    // On failure, the message is shown and target keeps its old value.
    ShowConvertError(err);
  }
}

}  // namespace

void TFormMain::EditBottomAddChange() {
  // A one-character minimum means any non-empty text is parsed; clearing the field leaves the
  // value alone.
  if (m_MonitorDevice) ParseInto(EditBottomAdd, 1, m_MonitorDevice->m_Decode.m_ChcStart);
}

void TFormMain::EditPM25AreaChange() {
  if (m_MonitorDevice) ParseInto(EditPM25Area, 1, m_MonitorDevice->m_Decode.m_ChcWidth);
}

void TFormMain::EditPM10AreaChange() {
  if (m_MonitorDevice) ParseInto(EditPM10Area, 1, m_MonitorDevice->m_Decode.m_ChcRatioMax);
}

void TFormMain::EditTopScaleChange() {
  // The gain fields wait for three characters, so typing 1 and then 12 changes nothing until 123.
  if (m_MonitorDevice) ParseInto(EditTopScale, 3, m_MonitorDevice->m_Decode.m_GainLow);
}

void TFormMain::EditTopScale10Change() {
  if (m_MonitorDevice) ParseInto(EditTopScale10, 3, m_MonitorDevice->m_Decode.m_GainHigh);
}

// ---- device marks

void TFormMain::N16Click() {
  KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(m_MonitorDevice->m_CurrentDevice);
  if (!dev) return;
  // Only the current device is changed; N23Click sets the same field back to 0.
  dev->m_Done = 1;
  // This redraws the device's list line and selects the list's current row as the current device
  // again.
  UpdateDeviceListItem(m_MonitorDevice->m_CurrentDevice);
}

void TFormMain::N23Click() {
  KVTDeviceInfo* dev = m_MonitorDevice->GetDevice(m_MonitorDevice->m_CurrentDevice);
  if (!dev) return;
  dev->m_Done = 0;
  UpdateDeviceListItem(m_MonitorDevice->m_CurrentDevice);
}
