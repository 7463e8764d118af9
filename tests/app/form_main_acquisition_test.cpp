// The acquisition loop against simulated sensors on pseudo-terminals:
// starting the listed ports, ticks filling the stores, the status panels
// and the curves, timed recording, the automatic stop and the device slots.
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "form_main_fixture.h"
#include "platform/number_text.h"
#include "support/udp_peer.h"

using testsupport::FormMainTest;
using testsupport::WaitFor;

namespace {

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool endsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Appends `count` records with the given PM2.5 (x10) to a store.
void fillStore(SRecordData* s, int count, uint16_t pm25) {
  for (int k = 0; k < count; ++k) {
    SAirData a{};
    a.m_PM25 = pm25;
    a.m_PM10 = pm25;
    ASSERT_TRUE(SRecordData_AppendRecord(s, a));
  }
}

class AcquisitionTest : public FormMainTest {
 protected:
  // Devices on the loopback network that are never polled (LAN flag off):
  // they only give the window device numbers.
  void addQuietDevices(int n) {
    for (int k = 0; k < n; ++k) form->m_MonitorDevice->m_Ethernet.AddDevice(0x0100007Fu + (uint32_t(k) << 24));
  }
};

TEST_F(AcquisitionTest, ListedPortsOpenInOrderAndModel120GetsTheDataQuery) {
  auto& relay = addSensor(4);
  auto& a = addSensor(3);
  auto& b = addSensor(5, 240);
  auto& c = addSensor(6);
  (void)relay;
  writeComList({"//00,120,VXA120激光传感器", "04,198,风扇", "03,120,VXA120激光传感器", "",
                "// a comment shifts nothing", "05,240,VXL240激光检测仪", "06,120,VXA120激光传感器"});
  TFormMain& w = make();
  w.m_MonitorDevice->m_Coms.m_FanPort = 4;  // port 4 goes to the relay
  EXPECT_EQ(w.OpenListedComPorts(), 4);
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 3);
  // Each query reaches the device just added, though the relay's port came
  // first and added no device.
  ASSERT_TRUE(WaitFor([&] {
    pollSensors();
    return a.sim.commands().size() == 1 && c.sim.commands().size() == 1;
  }));
  EXPECT_EQ(b.sim.commands().size(), 0u);
  EXPECT_EQ(a.sim.commands()[0][1], c.sim.commands()[0][1]);
}

// Port lists saved by other editors end their lines in CR LF or a lone CR
// (old Mac editors): the ports listed in manual mode open all the same.
TEST_F(AcquisitionTest, ListedPortsOpenWhateverTheLineEnds) {
  const struct {
    const char* what;
    const char* end;
  } cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"lone CR", "\r"}};
  int port = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& a = addSensor(port);
    auto& b = addSensor(port + 1, 240);
    const std::string e = c.end;
    auto two = [](int p) { return (p < 10 ? "0" : "") + std::to_string(p); };
    ASSERT_TRUE(platform::WriteFileAtomic(platform::ProgramPath("KVTComList.txt"),
                                          "//00,120,VXA120激光传感器" + e + "// a note" + e + two(port) +
                                              ",120,VXA120激光传感器" + e + two(port + 1) + ",240,VXL240激光检测仪" + e));
    TFormMain& w = make();
    EXPECT_EQ(w.OpenListedComPorts(), 2);
    ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 2);
    EXPECT_EQ(w.m_MonitorDevice->m_Coms.Port(0).PortNumber(), port);
    EXPECT_EQ(w.m_MonitorDevice->m_Coms.Port(1).PortNumber(), port + 1);
    // The model-120 sensor gets its data query.
    EXPECT_TRUE(WaitFor([&] {
      pollSensors();
      return a.sim.commands().size() == 1;
    }));
    EXPECT_EQ(b.sim.commands().size(), 0u);
    EXPECT_TRUE(rec.entries().empty());
    port += 10;
  }
}

TEST_F(AcquisitionTest, AutomaticPortLineScansAndIgnoresTheRest) {
  writeComList({"00,120,VXA120激光传感器", "03,120,VXA120激光传感器"});
  TFormMain& w = make();
  EXPECT_EQ(w.OpenListedComPorts(), 0);
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 0);  // the sandbox machine has no ports
}

TEST_F(AcquisitionTest, BadPortLineEndsReadingWithTheConversionMessage) {
  addSensor(3);
  writeComList({"//00,120,x", "03,120,VXA120激光传感器", "05,", "06,120,VXA120激光传感器"});
  TFormMain& w = make();
  EXPECT_EQ(w.OpenListedComPorts(), 1);
  EXPECT_TRUE(rec.contains("is not a valid integer value"));
}

TEST_F(AcquisitionTest, SerialFlagOffOrNoListFileOpensNothing) {
  TFormMain& w = make();
  EXPECT_EQ(w.OpenListedComPorts(), 0);  // no file
  writeComList({"//00,120,x", "03,120,VXA120激光传感器"});
  w.m_MonitorDevice->m_UseSerial = 0;
  EXPECT_EQ(w.OpenListedComPorts(), 0);
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 0);
}

TEST_F(AcquisitionTest, TicksFillStoresStatusPanelsAndCurves) {
  // 19-byte data frames (model 120 speaks the 10-byte ones).
  auto& a = addSensor(3, 240);
  auto& b = addSensor(5, 240);
  writeComList({"//00,240,VXL240激光检测仪", "03,240,VXL240激光检测仪", "05,240,VXL240激光检测仪"});
  TFormMain& w = make();
  w.FormShow();
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 2);
  EXPECT_TRUE(w.Timer1->Enabled());
  EXPECT_EQ(w.ListBoxUsbDeviceName->count(), 2);

  // Twelve measurements of each device, one per tick.
  for (int k = 0; k < 12; ++k) {
    ASSERT_TRUE(a.sim.sendData(uint16_t(100 + k), 200));
    ASSERT_TRUE(b.sim.sendData(300, 400));
    const int before = w.m_DeviceStates->At(0)->measureCount + w.m_DeviceStates->At(1)->measureCount;
    ASSERT_TRUE(tickUntil([&] { return w.m_DeviceStates->At(0)->measureCount + w.m_DeviceStates->At(1)->measureCount >= before + 2; }));
  }
  EXPECT_EQ(w.m_DeviceStates->At(0)->measureCount, 12);
  EXPECT_EQ(w.m_DeviceStates->At(1)->measureCount, 12);
  const SRecordData* s0 = w.LiveStore(0);
  ASSERT_EQ(s0->m_LastIndex, 11);
  EXPECT_EQ(s0->m_Records[0].m_PM25, 100);
  EXPECT_EQ(s0->m_Records[11].m_PM25, 111);
  EXPECT_EQ(w.LiveStore(1)->m_Records[11].m_PM10, 400);
  EXPECT_EQ(w.m_MinDataCount, 11);

  // Panels: tick counter, per-device counters at the 10th measurement,
  // codec counters (no rate in the first 10 s), last indexes.
  EXPECT_TRUE(startsWith(w.StatusBar1->PanelText(0), "TimerCount=" + platform::IntToStr(w.m_TimerCount) + ";MSec="))
      << w.StatusBar1->PanelText(0);
  EXPECT_NE(w.StatusBar1->PanelText(0).find(";Err=0"), std::string::npos);
  EXPECT_TRUE(startsWith(w.StatusBar1->PanelText(1), "10 TimerSec=")) << w.StatusBar1->PanelText(1);
  EXPECT_TRUE(startsWith(w.StatusBar1->PanelText(2), "10 TimerSec=")) << w.StatusBar1->PanelText(2);
  const std::string p3 = w.StatusBar1->PanelText(3);
  EXPECT_TRUE(startsWith(p3, "De03=")) << p3;
  EXPECT_NE(p3.find(";ToR="), std::string::npos);
  EXPECT_TRUE(endsWith(p3, ";FR10=0")) << p3;
  EXPECT_EQ(w.StatusBar1->PanelText(4), "11;11;m_MinDataCount=11;");

  // Every stored record went onto the device's curve, the first one too.
  ASSERT_EQ(w.Series[1].count(), 12u);
  EXPECT_NEAR(w.Series[1].y(11), 11.1, 1e-6);
  EXPECT_EQ(w.Series[2].count(), 12u);
  EXPECT_EQ(w.Series[3].count(), 0u);

  // The device list names both devices with their colours.
  EXPECT_TRUE(startsWith(w.ListBoxUsbDeviceName->item(0)->text().toStdString(), "1:"));
  const std::string line1 = w.ListBoxUsbDeviceName->item(1)->text().toStdString();
  EXPECT_TRUE(startsWith(line1, "2:")) << line1;
  EXPECT_TRUE(endsWith(line1, "-蓝 方")) << line1;
}

TEST_F(AcquisitionTest, ScreenshotWithLiveCurvesIsNotBlank) {
  // 19-byte data frames (model 120 speaks the 10-byte ones).
  auto& a = addSensor(3, 240);
  auto& b = addSensor(5, 240);
  writeComList({"//00,240,VXL240激光检测仪", "03,240,VXL240激光检测仪", "05,240,VXL240激光检测仪"});
  TFormMain& w = make();
  w.FormShow();
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 2);
  for (int k = 0; k < 30; ++k) {
    ASSERT_TRUE(a.sim.sendData(uint16_t(2000 + 1500 * ((k / 5) % 2)), 0));
    ASSERT_TRUE(b.sim.sendData(uint16_t(500 + 100 * k), 0));
    const int before = w.m_DeviceStates->At(0)->measureCount + w.m_DeviceStates->At(1)->measureCount;
    ASSERT_TRUE(tickUntil([&] { return w.m_DeviceStates->At(0)->measureCount + w.m_DeviceStates->At(1)->measureCount >= before + 2; }));
  }
  w.resize(1280, 800);
  // Pushes to the chart happen on event-loop turns (an axis change asks
  // for another one).
  for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
  const QImage img = w.grab().toImage();
  img.save("/tmp/form_main_live.png");
  ASSERT_FALSE(img.isNull());
  std::set<QRgb> colours;
  int red = 0, blue = 0, redRight = 0;
  const QImage chart = w.DBChartData->grab().toImage();
  chart.save("/tmp/form_main_live_chart.png");
  for (int y = 0; y < chart.height(); y += 2)
    for (int x = 0; x < chart.width(); x += 2) {
      const QColor c = chart.pixelColor(x, y);
      colours.insert(c.rgb());
      const bool isRed = c.red() > 200 && c.green() < 80 && c.blue() < 80;
      red += isRed;
      redRight += isRed && x > chart.width() * 3 / 4;
      blue += c.blue() > 200 && c.red() < 80 && c.green() < 80;
    }
  EXPECT_GT(colours.size(), 5u);
  EXPECT_GT(red, 10);   // device 0's curve
  EXPECT_GT(blue, 10);  // device 1's curve
  EXPECT_GT(redRight, 0);  // the whole recording, not only its start
}

TEST_F(AcquisitionTest, NoTransportFlagPollsNothingButStatusStillRuns) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_UseSerial = 0;
  addQuietDevices(2);
  w.Timer1Timer();
  w.Timer1Timer();
  EXPECT_EQ(w.m_TimerCount, 2);
  EXPECT_EQ(w.m_MonitorDevice->m_Decode.m_ReadCount, 0u);
  EXPECT_TRUE(startsWith(w.StatusBar1->PanelText(0), "TimerCount=2;MSec="));
  EXPECT_EQ(w.StatusBar1->PanelText(4), "-1;-1;m_MinDataCount=0;");
}

TEST_F(AcquisitionTest, FrameRateOverTenSecondWindows) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_UseSerial = 0;
  w.Timer1Timer();  // opens the window
  w.m_MonitorDevice->m_Decode.m_ReadCount = 250;
  clock.advanceMs(10000);
  w.Timer1Timer();  // exactly 10 s: not more
  EXPECT_TRUE(w.StatusBar1->PanelText(3).find(";FR10=0") != std::string::npos);
  clock.advanceMs(2500);
  w.Timer1Timer();  // 12.5 s: 250 / 12.5
  EXPECT_NE(w.StatusBar1->PanelText(3).find(";FR10=20"), std::string::npos) << w.StatusBar1->PanelText(3);
}

TEST_F(AcquisitionTest, MinDataCountIgnoresStoresWithFewerThanTwoRecords) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_UseSerial = 0;
  addQuietDevices(3);
  fillStore(w.LiveStore(0), 1, 10);   // m_LastIndex 0: ignored
  fillStore(w.LiveStore(1), 13, 10);  // 12
  fillStore(w.LiveStore(2), 8, 10);   // 7 x 2 s = 14
  w.LiveStore(2)->m_StepSeconds = 2;
  w.UpdateMinDataCount();
  EXPECT_EQ(w.m_MinDataCount, 12);
  SRecordData_Clear(w.LiveStore(1));
  SRecordData_Clear(w.LiveStore(2));
  w.UpdateMinDataCount();
  EXPECT_EQ(w.m_MinDataCount, 0);
}

// Stores that no longer grow (recordings, computed results, a sensor whose
// port is closed) would hold the count where they stopped; they count only
// while no live device holds records.
TEST_F(AcquisitionTest, MinDataCountFollowsTheDevicesThatRecordLive) {
  enum class Port { Open, Closed, Unplugged };
  struct Case {
    const char* name;
    int lan, serial, recording, computed;  // records held (0: no such device)
    Port port;
    int expected;
  };
  const Case cases[] = {
      {"a recording and a computed result beside a LAN device", 40, 0, 12, 6, Port::Open, 39},
      {"a closed port beside a LAN device", 40, 8, 0, 0, Port::Closed, 39},
      {"an unplugged sensor beside a LAN device", 40, 8, 0, 0, Port::Unplugged, 39},
      {"an open port beside a LAN device", 40, 8, 0, 0, Port::Open, 7},
      {"no live device: the stores analysed", 0, 0, 12, 6, Port::Open, 5},
      {"a live device with one record: the stores analysed", 1, 0, 12, 6, Port::Open, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormMain& w = make();
    SMonitorDevice& md = *w.m_MonitorDevice;
    if (c.lan) {
      addQuietDevices(1);
      fillStore(w.LiveStore(md.GetDeviceCount() - 1), c.lan, 10);
    }
    if (c.serial) {
      addSensor(3);
      ASSERT_TRUE(md.m_Coms.AddCom(3, 120, ""));
      fillStore(w.LiveStore(md.GetDeviceCount() - 1), c.serial, 10);
      if (c.port == Port::Closed) md.m_Coms.Port(0).CloseCom();
      if (c.port == Port::Unplugged) {
        sensors.pop_back();  // the terminal goes away: the next read finds it lost
        ASSERT_TRUE(WaitFor([&] {
          w.Timer1Timer();
          return md.IsDeviceLost(md.GetDeviceCount() - 1);
        }));
      }
    }
    if (c.recording) {
      SRecordData old;
      fillStore(&old, c.recording, 10);
      const std::string file = platform::ProgramPath("old.str");
      ASSERT_GT(SRecordData_SaveToFile(&old, file), 0);
      ASSERT_GE(w.OpenRecordingDevice(file), 0);
    }
    if (c.computed) fillStore(w.ComputedStore(0, true), c.computed, 10);
    w.UpdateMinDataCount();
    EXPECT_EQ(w.m_MinDataCount, c.expected);
    form.reset();
  }
}

TEST_F(AcquisitionTest, AutomaticStopAndPurifierRuleFromTheTenthRecordOn) {
  struct Case {
    const char* name;
    bool avgAll;  // CheckBoxAvgBD: every device counts
    const char* limit;
    int mode;
    int records;      // in each of the two devices' stores
    bool emptyThird;  // a third counted device without records (refused: -1)
    bool boxes;       // both automatic stops checked
    bool stops;       // ... and both fired
    const char* panel5;  // what the purifier rule says ("": it did not run)
  };
  // The purifier rule switches the purifier off below level 0's 92.0 (after
  // the automatic stop, if that fired, switched it off already).
  const char* const offAtMinus1 = "净化器已关闭=1;mBDPM25Data=-1.0;m_StateNo=0";
  // The rule switching it off itself: the text of the tick that did it.
  const char* const ruleOffAtMinus1 = "净化器已开启=31;mBDPM25Data=-1.0;m_StateNo=0";
  const Case cases[] = {
      {"no reference device: average -1", false, "200", 7, 11, false, true, true, offAtMinus1},
      {"no reference device, m_MinDataCount 9", false, "200", 7, 10, false, true, false, ""},
      {"no reference device, stops unchecked", false, "200", 7, 11, false, false, false, ruleOffAtMinus1},
      {"limit equal to the average", true, "20", 7, 11, false, true, false,
       "净化器已开启=31;mBDPM25Data=20.0;m_StateNo=0"},
      {"limit one above", true, "21", 7, 11, false, true, true, "净化器已关闭=1;mBDPM25Data=20.0;m_StateNo=0"},
      {"channel thresholds: average -1", true, "200", 24, 11, false, true, true, offAtMinus1},
      {"channel thresholds without a reference device", false, "200", 24, 11, false, true, true, offAtMinus1},
      // A counted device's window that cannot be averaged: the stops decide
      // nothing, the purifier rule goes on with -1 and switches it off.
      {"a device without records", true, "21", 7, 11, true, true, false, ruleOffAtMinus1},
      {"a mode without an averaged channel", true, "1000", 26, 11, false, true, false, ruleOffAtMinus1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormMain& w = make();
    w.m_MonitorDevice->m_UseSerial = 0;
    addQuietDevices(c.emptyThird ? 3 : 2);
    fillStore(w.LiveStore(0), c.records, 200);  // PM2.5 20.0
    fillStore(w.LiveStore(1), c.records, 200);
    w.m_DisplayMode = c.mode;
    w.CheckBoxAvgBD->setChecked(c.avgAll);
    w.EditStopBDPM25->setText(c.limit);
    w.CheckBoxAutoStopFan->setChecked(c.boxes);
    w.CheckBoxAutoStopJH->setChecked(c.boxes);
    // The purifier automatic at level 0, the purifier on for 30 ticks.
    SFanCom& fan = w.m_MonitorDevice->m_Coms.m_Fan;
    fan.m_StateNo = 0;
    fan.m_PurifierState = SFanCom::kOn;
    fan.m_TicksOn = 30;
    w.Timer1Timer();
    platform::ClearMessages();
    EXPECT_EQ(w.m_MinDataCount, c.records - 1);
    EXPECT_EQ(w.CheckBoxAutoStopFan->isChecked(), c.boxes && !c.stops);
    EXPECT_EQ(w.CheckBoxAutoStopJH->isChecked(), c.boxes && !c.stops);
    EXPECT_EQ(w.StatusBar1->PanelText(5), c.panel5);
    EXPECT_EQ(fan.m_PurifierState == SFanCom::kOff, std::string(c.panel5) != "");
    form.reset();
  }
}

TEST_F(AcquisitionTest, AutomaticStopWithABadLimitEndsTheTickWithTheMessage) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_UseSerial = 0;
  addQuietDevices(1);
  fillStore(w.LiveStore(0), 12, 200);
  w.CheckBoxAvgBD->setChecked(true);
  w.EditStopBDPM25->setText("abc");
  w.CheckBoxAutoStopFan->setChecked(true);
  w.Timer1Timer();
  EXPECT_EQ(platform::PendingMessages(), 1);  // queued inside the tick
  platform::FlushMessages();
  EXPECT_TRUE(rec.contains("'abc' is not a valid floating point value"));
  EXPECT_TRUE(w.CheckBoxAutoStopFan->isChecked());
}

TEST_F(AcquisitionTest, TimedRecordingIntervalsAndSteps) {
  struct Case {
    const char* text;
    bool accepted;
    uint32_t step;
  };
  for (const Case& c : {Case{"1500", true, 1}, Case{"2500", true, 2}, Case{"999", true, 1}, Case{"0", false, 0},
                        Case{"-5", false, 0}, Case{"x1", false, 0}}) {
    SCOPED_TRACE(c.text);
    TFormMain& w = make();
    w.m_MonitorDevice->m_UseSerial = 0;
    addQuietDevices(2);
    fillStore(w.LiveStore(0), 20, 10);
    fillStore(w.LiveStore(1), 15, 10);
    w.m_MinDataCount = 12;
    w.CheckBoxAutoAdd->setChecked(true);
    w.EditTimeMSCount->setText(c.text);
    rec.clear();
    w.CheckBoxTimeMSCount->setChecked(true);  // fires the handler
    if (c.accepted) {
      EXPECT_EQ(w.m_RecordInterval, platform::StrToInt(c.text));
      EXPECT_TRUE(w.TimerRecord->Enabled());
      EXPECT_EQ(w.TimerRecord->Interval(), platform::StrToInt(c.text));
      EXPECT_FALSE(w.CheckBoxAutoAdd->isChecked());
      for (int n : {0, 1}) {
        EXPECT_EQ(w.LiveStore(n)->m_StepSeconds, c.step);
        // Both go on from the longest's length, whatever m_MinDataCount
        // says: none is cut; the count follows the index.
        EXPECT_EQ(w.LiveStore(n)->m_LastIndex, 19);
        EXPECT_EQ(w.LiveStore(n)->m_Count, 20u);
      }
      EXPECT_TRUE(rec.entries().empty());
      w.CheckBoxTimeMSCount->setChecked(false);
      EXPECT_EQ(w.m_RecordInterval, -1);
      EXPECT_FALSE(w.TimerRecord->Enabled());
    } else {
      EXPECT_EQ(w.m_RecordInterval, -1);
      EXPECT_FALSE(w.TimerRecord->Enabled());
      EXPECT_EQ(rec.entries().size(), 1u);
      EXPECT_EQ(w.LiveStore(0)->m_LastIndex, 19);  // nothing touched
    }
    form.reset();
  }
}

// Switching timed recording on brings the live stores to one index, the
// longest's length, the shorter one with empty rows; a computed result (on
// disk nowhere else) keeps its records and its step.
TEST_F(AcquisitionTest, TimedRecordingLeavesComputedResultsWhole) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_UseSerial = 0;
  addQuietDevices(2);
  fillStore(w.LiveStore(0), 20, 10);
  fillStore(w.LiveStore(1), 15, 10);
  SRecordData* result = w.ComputedStore(0, true);
  ASSERT_NE(result, nullptr);
  fillStore(result, 30, 10);
  w.UpdateMinDataCount();
  ASSERT_EQ(w.m_MinDataCount, 14);
  w.EditTimeMSCount->setText("2000");
  w.CheckBoxTimeMSCount->setChecked(true);
  for (int n : {0, 1}) {
    EXPECT_EQ(w.LiveStore(n)->m_LastIndex, 19);
    EXPECT_EQ(w.LiveStore(n)->m_StepSeconds, 2u);
  }
  EXPECT_EQ(w.LiveStore(1)->m_Records[14].m_PM25, 10);
  EXPECT_EQ(w.LiveStore(1)->m_Records[15].m_PM25, 0);
  EXPECT_EQ(result->m_LastIndex, 29);
  EXPECT_EQ(result->m_Count, 30u);
  EXPECT_EQ(result->m_StepSeconds, 1u);
}

// Every firing gives every device one row: its own sample once it has
// given one, an empty row (all zero) before; data frames of other devices
// do not count for it, and the status bar names it meanwhile.
TEST_F(AcquisitionTest, TimedRecordingGivesEveryDeviceARowAtEachFiring) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_UseSerial = 0;
  addQuietDevices(2);
  w.CheckBoxTimeMSCount->setChecked(true);
  w.LiveStore(0)->m_Current.m_PM25 = 77;
  w.m_MonitorDevice->m_Decode.m_DataFrames = 5;
  w.HandleDeviceReply(0, 165);
  w.TimerRecordTimer();
  ASSERT_EQ(w.LiveStore(0)->m_LastIndex, 0);
  ASSERT_EQ(w.LiveStore(1)->m_LastIndex, 0);
  EXPECT_EQ(w.LiveStore(0)->m_Records[0].m_PM25, 77);
  const SAirData zero{};
  EXPECT_EQ(std::memcmp(&w.LiveStore(1)->m_Records[0], &zero, sizeof zero), 0);
  EXPECT_NE(w.LabelTimedRecording->text().toStdString().find("设备2"), std::string::npos);

  w.LiveStore(1)->m_Current.m_PM25 = 88;
  w.HandleDeviceReply(1, 165);
  w.TimerRecordTimer();
  w.TimerRecordTimer();
  EXPECT_EQ(testsupport::StoreValues(w.LiveStore(0)), (std::vector<int>{77, 77, 77}));
  EXPECT_EQ(testsupport::StoreValues(w.LiveStore(1)), (std::vector<int>{0, 88, 88}));
  EXPECT_EQ(std::memcmp(&w.LiveStore(1)->m_Records[0], &zero, sizeof zero), 0);
  EXPECT_EQ(w.LabelTimedRecording->text().toStdString(), "");
}

// Empty rows are no readings: a device without a sample of its own never
// drags the automatic stop's average down; once its rows fill the window
// the stop works on their mean.
TEST_F(AcquisitionTest, EmptyRowsOfTimedRecordingNeverStopTheFan) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_UseSerial = 0;
  addQuietDevices(2);
  w.CheckBoxAvgBD->setChecked(true);
  w.EditStopBDPM25->setText("100");
  w.CheckBoxAutoStopFan->setChecked(true);
  w.EditTimeMSCount->setText("1000");
  w.CheckBoxTimeMSCount->setChecked(true);
  w.LiveStore(0)->m_Current.m_PM25 = 800;
  w.HandleDeviceReply(0, 165);
  for (int k = 0; k < 12; ++k) w.TimerRecordTimer();
  w.Timer1Timer();
  ASSERT_GE(w.m_MinDataCount, 10);
  EXPECT_TRUE(w.CheckBoxAutoStopFan->isChecked());  // 80 and "0" are no mean of 40

  w.LiveStore(1)->m_Current.m_PM25 = 800;
  w.HandleDeviceReply(1, 165);
  for (int k = 0; k < 12; ++k) w.TimerRecordTimer();
  w.Timer1Timer();
  EXPECT_FALSE(w.CheckBoxAutoStopFan->isChecked());  // 80 < 100
}

// Timed recording takes the current sample of each sensor that records
// live; an opened recording and an analysis result stay as they were, in
// memory and in the files "保存所有到文件数据目录" writes.
TEST_F(AcquisitionTest, TimedRecordingRecordsOnlyTheDevicesThatRecordLive) {
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  testsupport::PtySensor& sensor = addSensor(3, 240);  // 19-byte data frames
  ASSERT_TRUE(md.m_Coms.AddCom(3, 240, ""));
  SRecordData old;
  for (int k = 1; k <= 12; ++k) {
    SAirData a{};
    a.m_PM25 = uint16_t(7000 + k);
    ASSERT_TRUE(SRecordData_AppendRecord(&old, a));
  }
  const std::string file = platform::ProgramPath("old.str");
  ASSERT_GT(SRecordData_SaveToFile(&old, file), 0);
  const int recording = w.OpenRecordingDevice(file);
  ASSERT_EQ(recording, 1);
  SRecordData* result = w.ComputedStore(0, true);
  ASSERT_NE(result, nullptr);
  fillStore(result, 30, 250);
  ASSERT_EQ(md.GetDeviceCount(), 3);

  // Three frames: as many data frames as devices.
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(sensor.sim.sendData(uint16_t(1000 + k), 0));
    ASSERT_TRUE(tickUntil([&] { return testsupport::StoreValues(w.LiveStore(0)).size() == size_t(k); }));
  }
  ASSERT_GE(md.m_Decode.m_DataFrames, 3u);
  w.EditTimeMSCount->setText("1000");
  w.CheckBoxTimeMSCount->setChecked(true);
  const std::vector<int> recorded = testsupport::StoreValues(w.LiveStore(0));
  const std::vector<int> opened = testsupport::StoreValues(w.LiveStore(recording));
  const std::vector<int> computed = testsupport::StoreValues(result);
  ASSERT_EQ(opened, testsupport::ValueRun(7, 1, 12));
  ASSERT_EQ(computed.size(), 30u);

  const int ticks = 5;
  for (int k = 0; k < ticks; ++k) w.TimerRecordTimer();
  std::vector<int> expected = recorded;
  expected.insert(expected.end(), size_t(ticks), 1003);
  EXPECT_EQ(testsupport::StoreValues(w.LiveStore(0)), expected);
  EXPECT_EQ(testsupport::StoreValues(w.LiveStore(recording)), opened);
  EXPECT_EQ(testsupport::StoreValues(result), computed);

  rec.clear();
  w.MnSaveAllFilesToParentFilesClick();
  EXPECT_TRUE(rec.texts().empty());
  std::vector<std::vector<int>> saved;
  for (const std::string& f : testsupport::FilesIn(platform::ProgramPath("PCUsbData"))) {
    if (!endsWith(f, ".str")) continue;
    std::unique_ptr<SRecordData> s(SRecordData_New());
    ASSERT_GE(SRecordData_LoadFromFile(s.get(), f), 0) << f;
    saved.push_back(testsupport::StoreValues(s.get()));
  }
  std::sort(saved.begin(), saved.end());
  std::vector<std::vector<int>> want = {expected, opened, computed};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(saved, want);
}

TEST_F(AcquisitionTest, MeasurementRepliesByRecordingModeAndCloudFlag) {
  struct Case {
    const char* name;
    bool cloud;
    int interval;
    int stored, counted;
  };
  for (const Case& c : {Case{"live", false, -1, 1, 1}, Case{"timed", false, 1000, 0, 1},
                        Case{"cloud download", true, -1, 0, 0}}) {
    SCOPED_TRACE(c.name);
    TFormMain& w = make();
    addQuietDevices(1);
    w.m_CloudDownload = c.cloud;
    w.m_RecordInterval = c.interval;
    w.LiveStore(0)->m_Current.m_NewFlag = 1;
    w.HandleDeviceReply(0, 165);
    EXPECT_EQ(w.LiveStore(0)->m_LastIndex + 1, c.stored);
    EXPECT_EQ(w.m_DeviceStates->At(0)->measureCount, c.counted);
    EXPECT_EQ(w.Series[1].count(), size_t(c.stored));
    form.reset();
  }
}

// Devices 0-2 write their own panel at their 10th, 110th, 210th measurement
// with the seconds since the last write; device 3 and later never do.
TEST_F(AcquisitionTest, TimerSecPanelsEveryHundredMeasurementsOfTheFirstThreeDevices) {
  TFormMain& w = make();
  addQuietDevices(4);
  w.m_RecordInterval = 1000;  // timed: replies only count
  auto seconds = [&](int panel, const std::string& count) {
    const std::string text = w.StatusBar1->PanelText(panel);
    const std::string head = count + " TimerSec=";
    EXPECT_TRUE(startsWith(text, head)) << panel << ": " << text;
    return startsWith(text, head) ? platform::StrToFloat(text.substr(head.size())) : -1.0;
  };
  for (int k = 1; k <= 210; ++k) {
    for (int i = 0; i < 4; ++i) w.HandleDeviceReply(i, 165);
    if (k == 9) {
      for (int panel : {1, 2, 3}) EXPECT_EQ(w.StatusBar1->PanelText(panel), "") << panel;
    }
    if (k == 10) {
      for (int panel : {1, 2, 3}) seconds(panel, "10");
      clock.advanceMs(20000);
    }
    if (k == 109) seconds(1, "10");
    if (k == 110) {
      for (int panel : {1, 2, 3}) EXPECT_NEAR(seconds(panel, "110"), 20.0, 1e-6) << panel;
      clock.advanceMs(7500);
    }
  }
  for (int panel : {1, 2, 3}) EXPECT_NEAR(seconds(panel, "210"), 7.5, 1e-6) << panel;
  EXPECT_EQ(w.StatusBar1->PanelText(4), "");  // device 3 has no panel of its own
  EXPECT_EQ(w.m_DeviceStates->At(3)->measureCount, 210);
}

TEST_F(AcquisitionTest, CurrentValueFollowsTheCurrentDeviceWhileCalibrationIsOpen) {
  struct Case {
    int mode, model;
    const char* expected;
  };
  // nullptr: the field keeps what it held.
  for (const Case& c : {Case{7, 120, "12.3"}, Case{8, 120, "45.6"}, Case{8, 160, "456.0"}, Case{13, 120, nullptr}}) {
    SCOPED_TRACE(c.mode);
    TFormMain& w = make();
    addQuietDevices(2);
    w.m_DisplayMode = c.mode;
    w.m_MonitorDevice->m_ModelCode = c.model;
    w.m_MonitorDevice->m_CurrentDevice = 0;
    w.ButtonScaleCalibrate->setEnabled(true);
    w.LiveStore(0)->m_Current.m_PM25 = 123;
    w.LiveStore(0)->m_Current.m_PM10 = 456;
    w.LiveStore(1)->m_Current.m_PM25 = 999;
    const std::string before = w.EditOldPM25->text().toStdString();
    w.HandleDeviceReply(0, 165);
    w.HandleDeviceReply(1, 165);  // not the current device
    EXPECT_EQ(w.EditOldPM25->text().toStdString(), c.expected ? std::string(c.expected) : before);
    form.reset();
  }
}

TEST_F(AcquisitionTest, SettingRepliesUpdateTheirControls) {
  TFormMain& w = make();
  addQuietDevices(1);
  KVTDeviceInfo* dev = w.m_MonitorDevice->GetDevice(0);
  dev->m_ReportMode = 1;
  dev->m_WorkState = 0;
  dev->m_CycleMinutes = 15;
  w.HandleDeviceReply(0, 242);
  w.HandleDeviceReply(0, 246);
  w.HandleDeviceReply(0, 248);
  EXPECT_EQ(w.RadioGroupReportMode188->ItemIndex(), 1);
  EXPECT_EQ(w.RadioGroupSetSleepState188->ItemIndex(), 0);
  EXPECT_EQ(w.EditCycleMinutes->text().toStdString(), "15");
  // Unknown and rejected codes change nothing.
  w.HandleDeviceReply(0, 0);
  w.HandleDeviceReply(0, 999);
  EXPECT_EQ(w.LiveStore(0)->m_LastIndex, -1);
}

TEST_F(AcquisitionTest, FrameLogLinesReachTheMonitorMemo) {
  TFormMain& w = make();
  addQuietDevices(1);
  w.m_MonitorDevice->Log().AddText("a");
  w.m_MonitorDevice->Log().AddText("b");
  w.HandleDeviceReply(0, 0);
  EXPECT_EQ(app::MemoLineCount(w.MemoCommMonitor), 0);  // refresh off
  w.CheckBoxCommMonitorRefresh->setChecked(true);
  w.HandleDeviceReply(0, 0);
  w.m_MonitorDevice->Log().AddText("c");
  w.HandleDeviceReply(0, 0);
  ASSERT_EQ(app::MemoLineCount(w.MemoCommMonitor), 3);
  EXPECT_EQ(app::MemoLine(w.MemoCommMonitor, 2), "c");
}

TEST_F(AcquisitionTest, DevicesBeyondTheSlotsArePolledButNotRecordedAndToldOnce) {
  TFormMain& w = make();
  w.m_MonitorDevice->m_UseSerial = 0;
  addQuietDevices(55);
  w.RefreshDeviceList();
  EXPECT_EQ(w.ListBoxUsbDeviceName->count(), 55);
  EXPECT_TRUE(startsWith(w.ListBoxUsbDeviceName->item(52)->text().toStdString(), "53:"));
  for (int code : {164, 165, 166, 195, 181})
    for (int i : {50, 54, 100}) w.HandleDeviceReply(i, code);
  w.TimerRecordTimer();
  w.Timer1Timer();
  platform::FlushMessages();
  int told = 0;
  for (const auto& t : rec.texts()) told += t.find("50") != std::string::npos;
  EXPECT_EQ(told, 1);
  EXPECT_EQ(w.m_DeviceStates->At(49)->measureCount, 0);
}

TEST_F(AcquisitionTest, SelectionDrivesTheCurrentDeviceAndItsPage) {
  TFormMain& w = make();
  addQuietDevices(3);
  w.RefreshDeviceList();
  w.m_MonitorDevice->GetDevice(2)->m_DevName = "1A2B-0000";
  w.PanelRight->setCurrentWidget(w.TabSheet25);
  w.ListBoxUsbDeviceName->setCurrentRow(2);
  w.ListBoxUsbDeviceNameClick();
  EXPECT_EQ(w.m_MonitorDevice->m_CurrentDevice, 2);
  EXPECT_EQ(w.EditDevName->text().toStdString(), "1A2B-0000");
  EXPECT_EQ(w.LabelFirmwareVer->text().toStdString(), "固件版本过老：不支持获取版本号");

  // Device range of an operation.
  w.CheckBoxAllDevice->setChecked(false);
  EXPECT_EQ(w.GetSelectedDevice(), 2);
  EXPECT_EQ(w.GetDeviceCountToProcess(), 3);
  w.CheckBoxAllDevice->setChecked(true);
  EXPECT_EQ(w.GetSelectedDevice(), 0);
  EXPECT_EQ(w.GetDeviceCountToProcess(), 3);
  w.m_DisplayMode = 9;
  w.m_MonitorDevice->m_CurrentDevice = 1;
  EXPECT_EQ(w.GetDeviceCountToProcess(), 2);

  w.CheckBoxShowSelected->setChecked(true);
  EXPECT_EQ(w.ListBoxUsbDeviceName->selectionMode(), QAbstractItemView::MultiSelection);
  // Selecting a missing device changes only the current index.
  w.SelectCurrentDevice(7);
  EXPECT_EQ(w.m_MonitorDevice->m_CurrentDevice, 7);
  EXPECT_EQ(w.EditDevName->text().toStdString(), "1A2B-0000");
}

TEST_F(AcquisitionTest, WithEveryDeviceChosenTheModesOfTheCurrentDeviceEndTheRangeThere) {
  TFormMain& w = make();
  addQuietDevices(4);
  w.RefreshDeviceList();
  w.CheckBoxAllDevice->setChecked(true);
  w.m_MonitorDevice->m_CurrentDevice = 1;
  // PM2.5 with PM10, raw values, PM2.5 with the 1 um count and the
  // parameter words draw the current device's curves; every other mode one
  // curve per device.
  const std::pair<int, int> cases[] = {{7, 4},  {8, 4},  {9, 2},  {10, 4}, {13, 4}, {14, 2},
                                       {15, 2}, {16, 4}, {22, 4}, {23, 2}, {24, 4}, {26, 4}};
  for (auto [mode, count] : cases) {
    w.m_DisplayMode = mode;
    EXPECT_EQ(w.GetDeviceCountToProcess(), count) << mode;
  }
}

TEST_F(AcquisitionTest, TimerMenuItemsSwitchAcquisition) {
  TFormMain& w = make();
  w.N18Click();
  EXPECT_TRUE(w.Timer1->Enabled());
  w.N13Click();
  EXPECT_FALSE(w.Timer1->Enabled());
  w.TimerEnable1Click();
  EXPECT_TRUE(w.Timer1->Enabled());
  w.TimerEnable1Click();
  EXPECT_FALSE(w.Timer1->Enabled());
}

}  // namespace


namespace {

TEST_F(AcquisitionTest, LanDeviceOnLoopbackIsAddedPolledAndRecorded) {
  TFormMain& w = makeLan();
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_TRUE(md.m_Ethernet.IsReady());
  const uint16_t port = md.m_Ethernet.Lib().BoundPort();
  testsupport::UdpPeer peer("127.0.0.9");
  ASSERT_TRUE(peer.ok());
  uint16_t pm = 150;
  ASSERT_TRUE(tickUntil(
      [&] {
        peer.sendTo(port, testsupport::SimSensor::DataFrame(pm, 250, 0, 0, 1, 0));
        WaitFor([] { return false; }, 5);
        return w.m_DeviceStates->At(0)->measureCount >= 3;
      },
      400));
  EXPECT_EQ(md.GetDeviceCount(), 1);
  EXPECT_EQ(md.GetDeviceComType(0), kTransportEthernet);
  const SRecordData* s = w.LiveStore(0);
  ASSERT_GE(s->m_LastIndex, 2);
  EXPECT_EQ(s->m_Records[s->m_LastIndex].m_PM25, 150);
  EXPECT_EQ(s->m_Records[s->m_LastIndex].m_PM10, 250);
  EXPECT_GE(w.Series[1].count(), 3u);
}

// Frames the LAN socket had no room for are counted in the status bar,
// in full whatever the width of the screen: 0 while the window keeps up;
// after a flood that found the window not reading, the system's own count
// at the next tick.
TEST_F(AcquisitionTest, LanFramesTheSocketDroppedShowInTheStatusBar) {
  TFormMain& w = makeLan();
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_TRUE(md.m_Ethernet.IsReady());
  const uint16_t port = md.m_Ethernet.Lib().BoundPort();
  if (testsupport::KernelDrops(port) < 0) GTEST_SKIP() << "no /proc/net/udp to compare with";
  testsupport::UdpPeer peer("127.0.0.9");
  ASSERT_TRUE(peer.ok());
  // The counters the tick writes outgrow their panels in a narrow window;
  // the drop count stays whole.
  w.resize(800, 600);
  w.show();
  auto shown = [&] {
    QCoreApplication::processEvents();
    QLabel* l = w.LabelLanDrops;
    EXPECT_GE(l->width(), l->sizeHint().width()) << app::Utf8(l->text());
    return l->isVisibleTo(&w) ? app::Utf8(l->text()) : std::string("(hidden)");
  };
  const std::vector<uint8_t> frame = testsupport::SimSensor::DataFrame(150, 250, 0, 0, 1, 0);
  ASSERT_TRUE(tickUntil([&] {
    peer.sendTo(port, frame);
    WaitFor([] { return false; }, 5);
    return w.m_DeviceStates->At(0)->measureCount >= 3;
  }));
  EXPECT_EQ(shown(), "网络丢包=0 程序丢弃=0");

  const long long kernel = testsupport::FloodUntilDropped(peer, port, frame);
  ASSERT_GT(kernel, 0);
  w.Timer1Timer();
  EXPECT_EQ(shown(), "网络丢包=" + platform::IntToStr(kernel) + " 程序丢弃=0");
  // The frames that got in are still read and recorded.
  const int before = w.m_DeviceStates->At(0)->measureCount;
  w.Timer1Timer();
  EXPECT_GT(w.m_DeviceStates->At(0)->measureCount, before);

  // Without the LAN there is no such count.
  md.m_UseEthernet = 0;
  w.Timer1Timer();
  EXPECT_EQ(shown(), "(hidden)");
}

// One LAN sensor, then 20 000 seven-byte datagrams and some 20-byte ones
// from other addresses while it goes on sending: each of its frames is
// recorded within two ticks, and the status bar counts beside the system's
// drops every datagram the workbench read and threw away.
TEST_F(AcquisitionTest, LanFloodFromOtherAddressesLeavesTheSensorRecorded) {
  TFormMain& w = makeLan();
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_TRUE(md.m_Ethernet.IsReady());
  const uint16_t port = md.m_Ethernet.Lib().BoundPort();
  testsupport::UdpPeer sensor("127.0.0.9"), flood("127.0.0.4"), odd("127.0.0.5");
  ASSERT_TRUE(sensor.ok() && flood.ok() && odd.ok());
  ASSERT_TRUE(sensor.sendTo(port, testsupport::SimSensor::DataFrame(100, 0, 0, 0, 1, 0)));
  ASSERT_TRUE(tickUntil([&] { return md.GetDeviceCount() == 1 && w.m_DeviceStates->At(0)->measureCount >= 1; }));
  // In parts the receive buffer holds, so that the system drops none.
  const int part = std::clamp(md.m_Ethernet.Lib().ReceiveBufferBytes() / 2048, 1, 2000);
  int sent = 0, extra = 0;
  for (uint16_t pm = 101; sent < 20000; ++pm) {
    for (int k = 0; k < part && sent < 20000; ++k, ++sent)
      ASSERT_TRUE(flood.sendTo(port, std::vector<uint8_t>(7, uint8_t(sent))));
    for (int k = 0; k < part / 10; ++k, ++extra) ASSERT_TRUE(odd.sendTo(port, std::vector<uint8_t>(20, 0x10)));
    ASSERT_TRUE(sensor.sendTo(port, testsupport::SimSensor::DataFrame(pm, 0, 0, 0, 1, 0)));
    const SRecordData* s = w.LiveStore(0);
    ASSERT_TRUE(tickUntil([&] { return s->m_Records[s->m_LastIndex].m_PM25 == pm; }, 2))
        << "after " << sent << " foreign datagrams";
  }
  w.Timer1Timer();
  EXPECT_EQ(md.GetDeviceCount(), 1);
  EXPECT_EQ(app::Utf8(w.LabelLanDrops->text()), "网络丢包=0 程序丢弃=" + platform::IntToStr(sent + extra));
  EXPECT_TRUE(rec.texts().empty());
}

// Senders past the LAN's device cap are counted as thrown away; the status
// bar says once that the cap is reached, without a box to answer.
TEST_F(AcquisitionTest, LanSendersPastTheDeviceCapAreToldInTheStatusBar) {
  TFormMain& w = makeLan();
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_TRUE(md.m_Ethernet.IsReady());
  const uint16_t port = md.m_Ethernet.Lib().BoundPort();
  constexpr int kSenders = 1500;
  // Senders come and go in groups, so that the test holds few sockets.
  for (int first = 0; first < kSenders; first += 100) {
    std::vector<std::unique_ptr<testsupport::UdpPeer>> group;
    for (int k = first; k < first + 100; ++k) {
      group.push_back(std::make_unique<testsupport::UdpPeer>("127.4." + std::to_string(k / 250) + "." +
                                                             std::to_string(1 + k % 250)));
      ASSERT_TRUE(group.back()->ok());
      ASSERT_TRUE(group.back()->sendTo(port, testsupport::SimSensor::DataFrame(100, 0, 0, 0, 1, 0)));
    }
    ASSERT_TRUE(tickUntil([&] { return md.GetDeviceCount() + int(md.m_Ethernet.Discarded()) == first + 100; }))
        << first;
    if (first + 100 < SEthernet::kMaxDevices) {
      EXPECT_EQ(app::Utf8(w.LabelLanDrops->text()), "网络丢包=0 程序丢弃=0") << first;
    }
  }
  w.Timer1Timer();
  EXPECT_EQ(md.GetDeviceCount(), SEthernet::kMaxDevices);
  EXPECT_EQ(app::Utf8(w.LabelLanDrops->text()),
            "网络丢包=0 程序丢弃=" + platform::IntToStr(kSenders - SEthernet::kMaxDevices) +
                "；局域网设备已达上限1024个，新的发送方不再添加");
  platform::FlushMessages();
  for (const std::string& t : rec.texts()) EXPECT_EQ(t.find("1024"), std::string::npos) << t;
}

// Section "Net", key "BindAddress" of the settings file names the one local
// address the LAN socket listens on; a text that is no IPv4 address opens
// no socket and says why.
TEST_F(AcquisitionTest, LanSocketBindsTheAddressFromTheSettingsFile) {
  struct Case {
    const char* value;
    bool message;
  };
  const Case cases[] = {{"", false}, {"127.0.0.1", false}, {"lan0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    {
      SIniFile ini;
      ini.SetFileName(kSettingsFileName);
      ASSERT_TRUE(ini.WriteString("Net", "BindAddress", c.value));
    }
    TFormMain& w = make();
    SMonitorDevice& md = *w.m_MonitorDevice;
    md.m_UseSerial = 0;
    md.m_UseEthernet = 1;
    rec.clear();
    w.MnUsbLibInitClick();
    platform::FlushMessages();
    EXPECT_EQ(md.m_Ethernet.Lib().BindAddress(), c.value);
    if (c.message) {
      ASSERT_EQ(rec.texts().size(), 1u);
      EXPECT_NE(rec.texts()[0].find("lan0"), std::string::npos);
      EXPECT_FALSE(md.m_Ethernet.IsReady());
    }
    form.reset();
  }
}

}  // namespace
