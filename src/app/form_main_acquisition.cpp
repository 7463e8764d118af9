// The acquisition loop: starting the devices, the 200 ms tick that polls
// every device and hands each decoded reply to the window, the status-bar
// counters, the automatic fan and purifier stop, timed recording, the
// device list and the current device.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <cstring>

#include "app/calibration_math.h"
#include "app/form_main.h"
#include "devices/com_list_line.h"
#include "model/ini_file.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/ip_dev_lib.h"
#include "platform/number_text.h"
#include "platform/text_lines.h"

using app::Q;
using app::Utf8;
using platform::IntToStr;

namespace {
constexpr double kMsPerDay = 86400000.0;
// Ends the list line of a sensor that went away.
const char* const kLostMark = "（已断开）";

std::string ZigbeeClosedText(const std::string& path) {
  return "Zigbee协调器已关闭（" + path + "）：节点不再读取，请用“打开Zigbee串口12”重新打开";
}
const char* const kSlotOverflowText =
    "设备数量超过50个：第51个及以后的设备照常通讯，但不记录数据，也不显示曲线。";
}  // namespace

// ---- starting

void TFormMain::MnUsbLibInitClick() {
  SMonitorDevice& md = *m_MonitorDevice;
  // Every serial port is opened anew, held ones too: whoever answers there
  // is read as new.
  md.ForgetSensorsOf(kTransportSerial);
  md.OpenUsbDevices();
  OpenListedComPorts();
  if (md.m_UseEthernet) OpenLan();
  FollowReopenedPlaces();
  // Before anything asks the sensors opened here for their names.
  md.RepeatScrambleChoice();
  // The sensors opened here start at the timed-recording index.
  AlignTimedRecordingStores();
  RefreshDeviceList();
  ShowLostDevices();
  if (m_ModelIndex == 4) Mn420PowerOnClick();
  platform::SleepMs(500);
  Timer1->SetEnabled(true);
  const double now = platform::Now();
  m_StatusTime = {now, now, now};
  // The line shown first is the current device.
  ListBoxUsbDeviceName->setCurrentRow(0);
  SelectCurrentDevice(0);
  StartBatchStep(kStepReadIdVersion);
  md.RunStep();
}

// The LAN socket listens on every interface, or on the one address named in
// the settings file (section "Net", key "BindAddress").
void TFormMain::OpenLan() {
  SEthernet& lan = m_MonitorDevice->m_Ethernet;
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  const std::string address = ini.ReadString("Net", "BindAddress");
  lan.Lib().SetBindAddress(address);
  uint32_t unused = 0;
  if (!address.empty() && !platform::IpDevLib::TextToAddress(address, unused)) {
    platform::ShowMessage("局域网未打开：设置文件 [Net] BindAddress=" + address + " 不是IPv4地址");
    return;
  }
  lan.Open();
}

int TFormMain::OpenListedComPorts() {
  SMonitorDevice& md = *m_MonitorDevice;
  if (!md.m_UseSerial) return 0;
  platform::TextLines list;
  if (!platform::LoadTextFile(platform::ProgramPath("KVTComList.txt"), list)) return 0;
  int opened = 0;
  for (const std::string& text : list.lines) {
    const ComListLine line = ParseComListLine(text);
    if (line.kind == ComListLine::kSkip) continue;
    if (line.kind == ComListLine::kBad) {
      // The conversion error ends the reading; ports opened so far stay.
      platform::ShowMessage(platform::InvalidIntegerMessage(line.badText), "", platform::MsgKind::Stop);
      break;
    }
    const int port = line.port, model = line.model;
    if (port == 0) {
      md.RescanComs(static_cast<uint16_t>(model));
      return 0;
    }
    const int before = md.m_Coms.Count();
    if (!md.m_Coms.AddCom(port, static_cast<uint16_t>(model), "")) continue;
    // The query goes to the device just added, by its own number; the
    // relay takes its port without adding a device.
    if (model == 120 && md.m_Coms.Count() > before)
      md.AskData(md.m_Coms.Port(md.m_Coms.Count() - 1).m_Info.m_DevNo);
    ++opened;
  }
  return opened;
}

void TFormMain::StartBatchStep(BatchStep step) {
  m_MonitorDevice->SetStep(step);
  LabelTaskInfo1->setText(Q(m_MonitorDevice->GetStepText()));
}

void TFormMain::N13Click() { Timer1->SetEnabled(false); }
void TFormMain::N18Click() { Timer1->SetEnabled(true); }
void TFormMain::TimerEnable1Click() { Timer1->SetEnabled(!Timer1->Enabled()); }

// ---- the tick

void TFormMain::Timer1Timer() {
  SMonitorDevice& md = *m_MonitorDevice;
  const double t0 = platform::Now();
  const int heardBefore = md.GetDeviceCount();

  if (md.ReadsEveryDevice()) {
    for (int i = 0; i < md.GetDeviceCount(); ++i) {
      // A sensor that went away is not read again until it is reconnected.
      if (md.IsDeviceLost(i)) continue;
      try {
        PollDevice(i);
      } catch (const std::exception&) {
        ++m_PollErrors;
        continue;
      }
      platform::SleepMs(1);
    }
  }
  // Then ZigBee nodes, LAN messages and cloud packets, each its share.
  md.DrainTransports([this](int dev, int code) { HandleQueuedReply(dev, code); });
  // Sensors heard for the first time (LAN senders, ZigBee nodes) start at
  // the timed-recording index.
  AlignTimedRecordingStores();
  ListNewDevices(heardBefore);
  if (md.GetDeviceCount() > kSlots) NoteSlotOverflow();
  ShowLostDevices();

  ++m_TimerCount;
  const double now = platform::Now();
  const long long ms = static_cast<long long>((now - t0) * kMsPerDay + 0.5);
  StatusBar1->SetPanelText(
      0, "TimerCount=" + IntToStr(m_TimerCount) + ";MSec=" + IntToStr(ms) + ";Err=" + IntToStr(m_PollErrors));

  UpdateMinDataCount();
  StatusBar1->SetPanelText(4, IntToStr(LiveStore(0) ? LiveStore(0)->m_LastIndex : -1) + ";" +
                                  IntToStr(LiveStore(1) ? LiveStore(1)->m_LastIndex : -1) +
                                  ";m_MinDataCount=" + IntToStr(m_MinDataCount) + ";");

  const SKVTDecode& d = md.m_Decode;
  if (!m_RateStarted) {
    m_RateStarted = true;
    m_RateStart = now;
  }
  // Whole milliseconds, so that 12.5 s of day fractions is not 12.4999.
  const double elapsed = std::round((now - m_RateStart) * kMsPerDay) / 1000.0;
  if (elapsed > 10.0) {
    m_FrameRate = static_cast<int32_t>(static_cast<double>(d.m_ReadCount - m_RateCounter) / elapsed);
    m_RateCounter = d.m_ReadCount;
    m_RateStart = now;
  }
  StatusBar1->SetPanelText(3, "De03=" + IntToStr(d.m_Type3Frames) + ";De22=" + IntToStr(d.m_MultiFrames) +
                                  ";DePa=" + IntToStr(d.m_DataFrames) + ";De=" + IntToStr(d.m_ValidFrames) +
                                  ";WaDe=" + IntToStr(d.m_LongFrames) + ";ToR=" + IntToStr(d.m_ReadCount) +
                                  ";FR10=" + IntToStr(m_FrameRate));
  ShowLanDrops();

  CheckCalibrationReply();

  const int start = m_MinDataCount - 10, end = m_MinDataCount;
  const int channel = ModeToAvgChannel(m_DisplayMode);
  if (m_MinDataCount >= 10) {
    // A counted device without records in the window would drag the mean
    // down with its refusal code: the stops decide nothing then, and the
    // relay's automatic, which steps every tick, takes -1 (no average, as
    // without a counted device or channel), below every level.
    const bool refused = AutoStopWindowRefused(start, end, channel);
    const float avg = refused ? -1.0f : GetRecordsAvg(start, end, channel);
    try {
      if (!refused && CheckBoxAutoStopFan->isChecked() && app::EditFloat(EditStopBDPM25) > avg) {
        CheckBoxAutoStopFan->setChecked(false);
        ButtonFanClick();
      }
      if (!refused && CheckBoxAutoStopJH->isChecked() && app::EditFloat(EditStopBDPM25) > avg) {
        CheckBoxAutoStopJH->setChecked(false);
        ButtonJHPowerClick();
      }
    } catch (const platform::ConvertError& e) {
      platform::QueueMessage(e.what(), "", platform::MsgKind::Stop);
      return;
    }
    StatusBar1->SetPanelText(5, md.m_Coms.m_Fan.AutoControl(avg));
  }
  if (DBChartDataBinding) DBChartDataBinding->requestSync();
}

// A sensor that sends more often than the tick comes round fills the
// socket's buffer; the system drops what does not fit. Beside it what the
// workbench read and threw away (strangers, senders past the device cap,
// empty datagrams), and, once the cap is reached, that it is. Its own
// panel, so that counters outgrowing theirs never hide it.
void TFormMain::ShowLanDrops() {
  SMonitorDevice& md = *m_MonitorDevice;
  if (!md.m_UseEthernet) {
    LabelLanDrops->setVisible(false);
    return;
  }
  SEthernet& lan = md.m_Ethernet;
  std::string text = "网络丢包=" + IntToStr(static_cast<long long>(lan.ReadDropped())) +
                     " 程序丢弃=" + IntToStr(static_cast<long long>(lan.Discarded()));
  if (lan.IsFull()) text += "；局域网设备已达上限" + IntToStr(SEthernet::kMaxDevices) + "个，新的发送方不再添加";
  if (Utf8(LabelLanDrops->text()) != text) LabelLanDrops->setText(Q(text));
  LabelLanDrops->setVisible(true);
}

void TFormMain::UpdateMinDataCount() {
  const int count = std::min(m_MonitorDevice->GetDeviceCount(), kSlots);
  auto smallest = [&](bool liveOnly) {
    int64_t best = 999999;
    for (int n = 0; n < count; ++n) {
      const SRecordData* s = LiveStore(n);
      if (!s || s->m_LastIndex < 1 || (liveOnly && !RecordsLive(n))) continue;
      best = std::min<int64_t>(best, int64_t(s->m_LastIndex) * s->m_StepSeconds);
    }
    return best == 999999 ? 0 : static_cast<int32_t>(best);
  };
  // A store that no longer grows (a recording, a computed result, a sensor
  // that is gone) would hold the count, and the automatic's window, where
  // it stopped. Without a live device the analysis tools take the count
  // over the stores they work on.
  m_MinDataCount = smallest(true);
  if (m_MinDataCount == 0) m_MinDataCount = smallest(false);
}

bool TFormMain::RecordsLive(int n) const {
  // Recordings and computed results keep what they hold; a sensor that went
  // away (its port, or its node's coordinator) sends nothing.
  return m_MonitorDevice->IsSensor(n) && !m_MonitorDevice->IsDeviceLost(n);
}

bool TFormMain::AutoStopWindowRefused(int start, int end, int channel) {
  if (channel < 0) return false;
  const int count = std::min(m_MonitorDevice->GetDeviceCount(), kSlots);
  for (int n = 0; n < count; ++n) {
    const SRecordData* s = LiveStore(n);
    if (!s) continue;
    if (!m_MonitorDevice->IsStandardDevice(n) && !CheckBoxAvgBD->isChecked()) continue;
    if (CheckBoxShowSelected->isChecked()) {
      const QListWidgetItem* it = ListBoxUsbDeviceName->item(n);
      if (!it || !it->isSelected()) continue;
    }
    const int step = std::max<int>(1, static_cast<int>(s->m_StepSeconds));
    if (SRecordData_GetAvg(s, channel, start / step, end / step) < 0) return true;
    // An empty row of timed recording is no reading: its zeros would pull
    // the mean down.
    for (int i = start / step; i < end / step; ++i)
      if (SRecordData_IsEmptyRecord(s, i)) return true;
  }
  return false;
}

void TFormMain::PollDevice(int i) {
  SRecordData* s = LiveStore(i);
  const int code = m_MonitorDevice->ReadAndProcess(i, s ? &s->m_Current : nullptr);
  HandleDeviceReply(i, code);
}

bool TFormMain::PollZigbee() {
  int dev = -1;
  const int code = m_MonitorDevice->PollZigbee(dev);
  return HandleQueuedReply(dev, code);
}

bool TFormMain::PollNetDevice() {
  int dev = -1;
  const int code = m_MonitorDevice->PollCloud(dev);
  return HandleQueuedReply(dev, code);
}

bool TFormMain::HandleQueuedReply(int dev, int code) {
  if (code == kvt::kReplyNone) return false;
  SRecordData* s = LiveStore(dev);
  const SAirData* sample = m_MonitorDevice->GetDeviceSample(dev);
  if (s && sample) std::memcpy(&s->m_Current, sample, sizeof(SAirData));
  HandleDeviceReply(dev, code);
  return true;
}

void TFormMain::NoteSlotOverflow() {
  if (m_SlotOverflowTold) return;
  m_SlotOverflowTold = true;
  platform::QueueMessage(kSlotOverflowText);
}

bool TFormMain::RecordSample(int i) {
  SRecordData* s = LiveStore(i);
  if (!s) {
    if (i >= kSlots) NoteSlotOverflow();
    return false;
  }
  // Any stored index counts, the first record (index 0) too.
  if (SRecordData_AddCurrentSample(s) < 0) return false;
  // A lost sensor's timed records are new records too.
  if (m_MonitorDevice->IsSensor(i)) m_UnsavedRecords = true;
  AddRecordToCurves(i, -1, m_DisplayMode);
  return true;
}

void TFormMain::HandleDeviceReply(int i, int code) {
  SMonitorDevice& md = *m_MonitorDevice;
  if (CheckBoxCommMonitorRefresh->isChecked()) {
    // The log keeps only its newest lines; the memo gets those it lacks.
    const SFrameLog& log = md.Log();
    const uint64_t total = log.NextNumber();
    const uint64_t shown = static_cast<uint64_t>(app::MemoLineCount(MemoCommMonitor));
    if (total > shown) {
      const uint64_t missing = std::min<uint64_t>(total - shown, log.Size());
      for (size_t k = log.Size() - size_t(missing); k < log.Size(); ++k)
        MemoCommMonitor->appendPlainText(Q(log.Lines()[k]));
    }
  }

  FollowReopenedPlace(i);
  if (code != kvt::kReplyNone) NoteSensorOf(i, code);
  SRecordData* s = LiveStore(i);
  KVTDeviceInfo* dev = md.GetDevice(i);
  if ((code == kvt::kReplyData && !m_CloudDownload) || code == kvt::kReplyRaw || code == kvt::kReplyParam2)
    if (SDeviceState* st = m_DeviceStates->At(i)) st->sampled = true;
  switch (code) {
    case kvt::kReplyRaw: {
      if (!s) {
        NoteSlotOverflow();
        break;
      }
      const uint8_t* raw = md.RxBuffer();
      const int n = std::min(md.LastReadLength(), SMonitorDevice::kRxBufferLen);
      for (int k = 0; k < n; ++k) {
        s->m_Current.m_PM25 = raw[k];
        s->m_Current.m_NewFlag = 1;
        RecordSample(i);
      }
      break;
    }
    case kvt::kReplyData: {
      if (m_CloudDownload) break;
      SetTimeAxisUnit();
      if (m_RecordInterval < 0) RecordSample(i);
      if (SDeviceState* st = m_DeviceStates->At(i)) {
        const int32_t c = ++st->measureCount;
        if (c % 100 == 10 && i < 3) {
          const double now = platform::Now();
          const double secs = (now - m_StatusTime[size_t(i)]) * 86400.0;
          StatusBar1->SetPanelText(i + 1, IntToStr(c) + " TimerSec=" + platform::FloatToStr(secs));
          m_StatusTime[size_t(i)] = now;
        }
      }
      if (ButtonScaleCalibrate->isEnabled() && i == md.m_CurrentDevice) {
        const SAirData* cur = s ? &s->m_Current : md.GetDeviceSample(i);
        if (!cur) break;
        CurrentValueFollowsDevice();
        if (m_DisplayMode == app::kModePM10) {
          const double v = md.m_ModelCode == 160 ? cur->m_PM10 : cur->m_PM10 * 0.1;
          EditOldPM25->setText(Q(platform::FormatFixed(v, 1)));
        } else if (m_DisplayMode == app::kModePM25) {
          EditOldPM25->setText(Q(platform::FormatFixed(cur->m_PM25 * 0.1, 1)));
        }
      }
      break;
    }
    case kvt::kReplyInfo:
      if (s) SRecordData_SetDeviceType(s, md.GetDeviceModel(i));
      UpdateDeviceListItem(i);
      break;
    case kvt::kReplyA7:
      if (!CheckBoxJMTS->isChecked()) md.QueryDeviceInfo(md.m_CurrentDevice);
      break;
    case kvt::kReplyIdState:
      if (CheckBoxJMTS->isChecked()) md.QueryDeviceInfo(md.m_CurrentDevice);
      break;
    case kvt::kReplyMapEcho:
    case kvt::kReplyMapPoint:
      RefreshMapView(i);
      break;
    case kvt::kReplyVersion:
      UpdateDeviceListItem(i);
      break;
    case kvt::kReplyScramble:
    case kvt::kReplyBadScramble:
      // The "*" of a scrambled device.
      RewriteDeviceLine(i);
      break;
    case kvt::kReplyBaseNoise:
    case kvt::kReplySignal:
      RefreshMapView(i);
      UpdateDeviceListItem(i);
      ShowMapValues(i);
      break;
    case kvt::kReplyChcPoints:
      RefreshMapView(i);
      UpdateDeviceListItem(i);
      break;
    case kvt::kReplyParam2:
      if (m_RecordInterval < 0) RecordSample(i);
      break;
    case kvt::kReplyReportMode:
      if (dev) RadioGroupReportMode188->SetItemIndex(dev->m_ReportMode);
      break;
    case kvt::kReplyWorkState:
      if (dev) RadioGroupSetSleepState188->SetItemIndex(dev->m_WorkState);
      break;
    case kvt::kReplyCycle:
      if (dev) EditCycleMinutes->setText(Q(IntToStr(dev->m_CycleMinutes)));
      break;
    default:
      break;
  }
}

// ---- device list and current device

std::string TFormMain::DeviceListText(int i) {
  const QListWidgetItem* colour = ListBoxColor->item(m_DeviceStates->ColourOf(i));
  const std::string label = m_MonitorDevice->GetDeviceLabel(i);
  // The label the device's records go under should it go away.
  if (SDeviceState* st = m_DeviceStates->At(i)) st->label = label;
  return IntToStr(i + 1) + ":" + label + "-" + (colour ? Utf8(colour->text()) : "") +
         (m_MonitorDevice->IsDeviceLost(i) ? kLostMark : "");
}

void TFormMain::ShowLostDevices() {
  SMonitorDevice& md = *m_MonitorDevice;
  const int count = md.GetDeviceCount();
  std::vector<bool> lost(size_t(count), false);
  std::string text;
  auto tell = [&text](const std::string& what) { text += (text.empty() ? "" : "；") + what; };
  // The coordinator is told once, where its first node stands (last when
  // it has none): pulled out, or closed by "关闭设备" and not opened since.
  bool coordinatorTold = false;
  auto tellCoordinator = [&] {
    if (coordinatorTold) return;
    coordinatorTold = true;
    const std::string path = md.m_Zigbee.m_Port.DevicePath();
    tell(md.m_Zigbee.IsLost() ? "Zigbee协调器已断开（" + path + "）" : ZigbeeClosedText(path));
  };
  for (int n = 0; n < count; ++n) {
    if (!md.IsDeviceLost(n)) continue;
    lost[size_t(n)] = true;
    const KVTDeviceInfo* dev = md.GetDevice(n);
    if (dev->m_Transport == kTransportZigbee) {
      tellCoordinator();
      continue;
    }
    const LPSTDCom* port = md.m_Coms.GetPort(dev->m_Slot);
    tell("设备" + IntToStr(n + 1) + "已断开（" + (port ? port->DevicePath() : "") + "）");
  }
  if (md.m_Zigbee.IsLost()) tellCoordinator();
  if (Utf8(LabelLostDevices->text()) != text) {
    LabelLostDevices->setText(Q(text));
    LabelLostDevices->setToolTip(Q(text));
  }
  if (lost == m_LostShown) return;
  for (int n = 0; n < count; ++n)
    if (size_t(n) >= m_LostShown.size() || m_LostShown[size_t(n)] != lost[size_t(n)]) RewriteDeviceLine(n);
  m_LostShown = std::move(lost);
}

void TFormMain::RewriteDeviceLine(int i) {
  // The laser recording view lists recordings, not devices.
  if (m_ViewKind == app::kViewLaserRecordings || i < 0 || i >= ListBoxUsbDeviceName->count()) return;
  ListBoxUsbDeviceName->item(i)->setText(Q(DeviceListText(i)));
}

void TFormMain::OnDevicesRenumbered(const DeviceRemap& map) {
  if (!m_DeviceStates) return;
  m_DeviceStates->Remap(map);
  // Under another number (or gone) it is no longer the current device.
  if (map.NewOf(m_OldPM25Device) != m_OldPM25Device) ClearCurrentValue();
  // A device's curves keep its look: colour (legend and default) and
  // marker, as its list line names them.
  for (int n = 0; n < kSlots; ++n) {
    const int look = m_DeviceStates->ColourOf(n);
    for (platform::ChartSeries* s :
         {&Series[size_t(app::LiveSeries(n))], &Series[size_t(calmath::MapSeriesIndex(n))]}) {
      s->SetColour(SeriesColor(look));
      s->SetMarkerShape(app::CurveMarker(look));
    }
  }
  // The status stamps of the first three devices go with them.
  const double now = platform::Now();
  std::array<double, 3> stamps = {now, now, now};
  for (int old = 0; old < 3; ++old)
    if (const int n = map.NewOf(old); n >= 0 && n < 3) stamps[size_t(n)] = m_StatusTime[size_t(old)];
  m_StatusTime = stamps;

  // The list: the same devices selected, the current one current.
  std::vector<int> selected;
  for (int row = 0; row < ListBoxUsbDeviceName->count(); ++row)
    if (ListBoxUsbDeviceName->item(row)->isSelected())
      if (const int to = map.NewOf(row); to >= 0) selected.push_back(to);
  ListBoxUsbDeviceName->clearSelection();
  ListBoxUsbDeviceName->setCurrentRow(m_MonitorDevice->m_CurrentDevice, QItemSelectionModel::NoUpdate);
  RefreshDeviceList();
  for (int row : selected)
    if (QListWidgetItem* it = ListBoxUsbDeviceName->item(row)) it->setSelected(true);
  // Fresh entries (a device reopened, e.g. USB) start at the
  // timed-recording index.
  AlignTimedRecordingStores();
  // The curves are drawn again from the stores that moved.
  if (m_ViewKind == app::kViewLiveCurves) ShowCurves(m_DisplayMode);
}

void TFormMain::RefreshDeviceList() {
  if (m_ViewKind == app::kViewLaserRecordings) {
    std::vector<std::string> lines, prefixes;
    for (int k = 0; k < ListBoxColor->count(); ++k) prefixes.push_back(Utf8(ListBoxColor->item(k)->text()));
    for (int k = 0; k < ListBoxUsbDeviceName->count(); ++k)
      lines.push_back(Utf8(ListBoxUsbDeviceName->item(k)->text()));
    m_LaserPMDataADs->ListInfo(lines, prefixes);
    ListBoxUsbDeviceName->clear();
    for (const auto& l : lines) ListBoxUsbDeviceName->addItem(Q(l));
    return;
  }
  int sel = ListBoxUsbDeviceName->currentRow();
  const int count = m_MonitorDevice->GetDeviceCount();
  if (ListBoxUsbDeviceName->count() > count) ListBoxUsbDeviceName->clear();
  for (int i = 0; i < count; ++i) {
    const QString text = Q(DeviceListText(i));
    if (i < ListBoxUsbDeviceName->count())
      ListBoxUsbDeviceName->item(i)->setText(text);
    else
      ListBoxUsbDeviceName->addItem(text);
  }
  if (count > kSlots) NoteSlotOverflow();
  if (sel < 0) sel = 0;
  ListBoxUsbDeviceName->setCurrentRow(sel);
  SelectCurrentDevice(sel);
}

void TFormMain::N22Click() { RefreshDeviceList(); }

void TFormMain::ListNewDevices(int countBefore) {
  // The laser recording view lists recordings, not devices.
  if (m_ViewKind == app::kViewLaserRecordings) return;
  const int count = m_MonitorDevice->GetDeviceCount();
  if (ListBoxUsbDeviceName->count() < countBefore || ListBoxUsbDeviceName->count() >= count) return;
  for (int n = ListBoxUsbDeviceName->count(); n < count; ++n) ListBoxUsbDeviceName->addItem(Q(DeviceListText(n)));
}

void TFormMain::UpdateDeviceListItem(int i) {
  if (i < 0) return;
  while (ListBoxUsbDeviceName->count() < i + 1) ListBoxUsbDeviceName->addItem("---");
  ListBoxUsbDeviceName->item(i)->setText(Q(DeviceListText(i)));
  if (m_MonitorDevice->m_CurrentDevice < 0) {
    m_MonitorDevice->m_CurrentDevice = 0;
    ListBoxUsbDeviceName->setCurrentRow(0);
  }
  SelectCurrentDevice(ListBoxUsbDeviceName->currentRow());
}

void TFormMain::SelectCurrentDevice(int i) {
  SMonitorDevice& md = *m_MonitorDevice;
  md.m_CurrentDevice = i;
  CurrentValueFollowsDevice();
  const KVTDeviceInfo* dev = md.GetDevice(i);
  if (!dev) return;
  EditDevName->setText(Q(dev->m_DevName));
  if (ListBoxUsbDeviceName->currentRow() != i && i < ListBoxUsbDeviceName->count())
    ListBoxUsbDeviceName->setCurrentRow(i);
  if (app::IsTabVisible(TabSheet25) && PanelRight->currentWidget() == TabSheet25) {
    const std::string date = dev->GetFirmwareDateText();
    LabelFirmwareVer->setText(Q(date == "000000" ? std::string("固件版本过老：不支持获取版本号")
                                                 : "当前设备固件版本：" + date));
    const bool on = dev->SupportsNewCommands();
    for (QPushButton* b : {ButtonSetDevName, ButtonGetReportMode188, ButtonSetReportMode188, ButtonAskData188,
                           ButtonGetSleepState188, ButtonSetSleepState188, ButtonGetCycleMinutes,
                           ButtonSetCycleMinutes})
      b->setEnabled(on);
  }
  SyncDeviceListBoxes(i);
  if (m_ViewKind == app::kViewAvgDots) {
    m_LaserPMDataADs->Select(i);
    MnAvgXYDotsClick();
  } else if (m_ViewKind == app::kViewLaserRecordings) {
    m_LaserPMDataADs->Select(i);
    ShowLaserRecordings();
  } else {
    const int m = m_DisplayMode;
    const bool singleDeviceMode = app::ModeDrawsCurrentDevice(m);
    if (!CheckBoxAllDevice->isChecked() || singleDeviceMode) ShowCurves(m_DisplayMode);
  }
}

void TFormMain::SyncDeviceListBoxes(int i) {
  if (i < ListBoxReadState->count()) ListBoxReadState->setCurrentRow(i);
  if (i < ListBoxMappPoint->count()) ListBoxMappPoint->setCurrentRow(i);
}

int TFormMain::GetSelectedDevice() {
  return CheckBoxAllDevice->isChecked() ? 0 : ListBoxUsbDeviceName->currentRow();
}

int TFormMain::GetDeviceCountToProcess() {
  if (!CheckBoxAllDevice->isChecked()) return ListBoxUsbDeviceName->currentRow() + 1;
  if (m_ViewKind == app::kViewLaserRecordings) return m_LaserPMDataADs->size();
  const int m = m_DisplayMode;
  if (app::ModeDrawsCurrentDevice(m)) return m_MonitorDevice->m_CurrentDevice + 1;
  if (m_LaserFileCount > 0) return m_LaserFileCount;
  return m_MonitorDevice->GetDeviceCount();
}

void TFormMain::ListBoxUsbDeviceNameClick() {
  SelectCurrentDevice(ListBoxUsbDeviceName->currentRow());
  ShowMapCurves();
}

void TFormMain::ListBoxReadStateClick() {
  ListBoxUsbDeviceName->setCurrentRow(ListBoxReadState->currentRow());
  ListBoxUsbDeviceNameClick();
}

void TFormMain::TabSheet25Show() { SelectCurrentDevice(ListBoxUsbDeviceName->currentRow()); }

void TFormMain::CheckBoxShowSelectedClick() {
  ListBoxUsbDeviceName->setSelectionMode(CheckBoxShowSelected->isChecked() ? QAbstractItemView::MultiSelection
                                                                           : QAbstractItemView::SingleSelection);
}

// ---- timed recording

void TFormMain::CheckBoxTimeMSCountClick() {
  if (!CheckBoxTimeMSCount->isChecked()) {
    m_RecordInterval = -1;
    TimerRecord->SetEnabled(false);
    ShowTimedRecordingEmptyRows({});
    return;
  }
  int ms = 0;
  try {
    ms = app::EditInt(EditTimeMSCount);
  } catch (const platform::ConvertError& e) {
    platform::ShowMessage(e.what(), "", platform::MsgKind::Stop);
    return;
  }
  if (ms <= 0) {
    // An interval of 0 ms would never fire and give records of 0 s.
    platform::ShowMessage("记录间隔必须大于0毫秒");
    CheckBoxTimeMSCount->setChecked(false);
    return;
  }
  m_RecordInterval = ms;
  TimerRecord->SetInterval(ms);
  TimerRecord->SetEnabled(true);
  CheckBoxAutoAdd->setChecked(false);
  // A record of less than a second still takes one second of the time axis.
  m_TimedStep = static_cast<uint32_t>(std::max(1, ms / 1000));
  SetAllChannelsMode();
  SMonitorDevice& md = *m_MonitorDevice;
  for (int n = 0; n < md.GetDeviceCount(); ++n) {
    // Asking whether the id is settled marks nothing: a device marked bad
    // takes no part in map writes, and only the operator marks one.
    if (md.HasDeviceId(n)) UpdateDeviceListItem(n);
  }
  ShowTimedRecordingEmptyRows(TimedRecordingUnsampled());
  ShowCurves(app::kModeCurrent);
}

void TFormMain::SetAllChannelsMode() {
  // Cutting the longer stores back would lose records nobody may have
  // saved: the shorter ones catch up instead.
  m_TimedIndex = 0;
  AlignTimedRecordingStores(2);
}

bool TFormMain::BringLiveStoreToTimedIndex(int n) {
  if (m_RecordInterval < 0 || !m_MonitorDevice->IsSensor(n)) return true;
  SRecordData* s = LiveStore(n);
  if (!s) return true;
  s->m_StepSeconds = m_TimedStep;
  const uint32_t from = s->m_Count;
  if (from >= static_cast<uint32_t>(m_TimedIndex)) return true;
  if (!SRecordData_PadTo(s, static_cast<uint32_t>(m_TimedIndex))) return false;
  AddRecordsToCurves(n, static_cast<int>(from), m_TimedIndex, m_DisplayMode);
  return true;
}

void TFormMain::AlignTimedRecordingStores(int pauseMs) {
  if (m_RecordInterval < 0) return;
  SMonitorDevice& md = *m_MonitorDevice;
  const int count = std::min(md.GetDeviceCount(), kSlots);
  for (int n = 0; n < count; ++n)
    if (const SRecordData* s = LiveStore(n); s && md.IsSensor(n))
      m_TimedIndex = std::max(m_TimedIndex, static_cast<int32_t>(s->m_Count));
  for (int n = 0; n < count; ++n) {
    if (!md.IsSensor(n)) continue;
    BringLiveStoreToTimedIndex(n);
    if (pauseMs > 0) platform::SleepMs(pauseMs);
  }
}

std::vector<int> TFormMain::TimedRecordingUnsampled() const {
  SMonitorDevice& md = *m_MonitorDevice;
  std::vector<int> unsampled;
  const int count = std::min(md.GetDeviceCount(), kSlots);
  for (int n = 0; n < count; ++n) {
    const SDeviceState* st = m_DeviceStates->At(n);
    if (md.IsSensor(n) && st && !st->sampled) unsampled.push_back(n);
  }
  return unsampled;
}

void TFormMain::ShowTimedRecordingEmptyRows(const std::vector<int>& unsampled) {
  std::string text;
  if (!unsampled.empty()) {
    const int n = unsampled.front();
    text = "同步记录：设备" + IntToStr(n + 1) + "（" + m_MonitorDevice->GetDeviceLabel(n) + "）" +
           (unsampled.size() > 1 ? "等" + IntToStr(static_cast<long long>(unsampled.size())) + "个设备" : "") +
           "还没有数据，记为空行";
  }
  if (Utf8(LabelTimedRecording->text()) != text) {
    LabelTimedRecording->setText(Q(text));
    LabelTimedRecording->setToolTip(Q(text));
  }
}

void TFormMain::TimerRecordTimer() {
  SMonitorDevice& md = *m_MonitorDevice;
  FollowReopenedPlaces();
  // No sensor holds a firing back: one that has not given a sample of its
  // own yet (silent, or lost before its first frame) gets an empty row, a
  // lost one its last sample.
  AlignTimedRecordingStores();
  ShowTimedRecordingEmptyRows(TimedRecordingUnsampled());
  const int count = md.GetDeviceCount();
  const SRecordData* recorded = nullptr;
  for (int n = 0; n < count; ++n) {
    // Recordings and computed results take no samples: they keep what
    // they hold, as they do when timed recording starts.
    if (!md.IsSensor(n)) continue;
    SRecordData* s = LiveStore(n);
    if (!s) {
      NoteSlotOverflow();
      continue;
    }
    const SDeviceState* st = m_DeviceStates->At(n);
    if (st && st->sampled) {
      s->m_Current.m_NewFlag = 1;
      if (!RecordSample(n)) continue;
    } else {
      const int at = SRecordData_AddEmptyRecord(s);
      if (at < 0) continue;
      AddRecordToCurves(n, at, m_DisplayMode);
    }
    if (!recorded || s->m_Count > recorded->m_Count) recorded = s;
  }
  // Every store took its row at the same index, so a compaction halved
  // them all alike: the index and step go on from what they hold.
  if (recorded) {
    m_TimedIndex = static_cast<int32_t>(recorded->m_Count);
    m_TimedStep = recorded->m_StepSeconds;
  }
  md.PollSensor2191();
}
