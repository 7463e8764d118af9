// What a sensor says across an opening of its place, and what it must be
// told: an answer still on its way when the port opens again is not taken
// for what the sensor now there says; the commands a sensor needs to work
// reach it in the form it reads; a LAN sender heard while the window runs
// is listed and asked for its id at once; and the line "初始化" highlights
// is the current device. Simulated sensors on pseudo-terminals and on
// loopback UDP.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "form_main_fixture.h"
#include "support/sim_udp_link.h"

namespace {

using testsupport::Click;
using testsupport::FormMainTest;
using testsupport::PtySensor;
using testsupport::SimLanSensor;
using testsupport::SimSensor;
using testsupport::WaitFor;

int CountCommands(const SimSensor& sim, uint8_t cmd) {
  int c = 0;
  for (const auto& f : sim.commands()) c += f[1] == cmd ? 1 : 0;
  return c;
}

// Power-on commands the sensor read as such (a plain one read by a
// scrambling sensor comes out as other bytes).
int PowerOnsRead(const SimSensor& sim) {
  int c = 0;
  for (const auto& f : sim.commands()) c += f[1] == 0xBC && f[2] == 1 && f[3] == 1 && f[4] == 1 ? 1 : 0;
  return c;
}

class ReopenAnswersTest : public FormMainTest {
 protected:
  // Ticks as the running program does (the sensors answer between them,
  // a second passes every third), until `cond`; checks `always` after
  // every tick. Bounded.
  bool run(const std::function<bool()>& cond, const std::function<void()>& always = {}, int maxTicks = 150) {
    for (int k = 0; k < maxTicks; ++k) {
      WaitFor([] { return false; }, 2);
      for (auto& s : sensors) s->sim.poll();
      if (lan) lan->sim.poll();
      WaitFor([] { return false; }, 2);
      form->Timer1Timer();
      platform::FlushMessages();
      if (always) always();
      if (cond()) return true;
      if (k % 3 == 2) clock.advanceMs(1100);
    }
    return false;
  }
  std::string line(int row) const {
    const QListWidgetItem* it = form->ListBoxUsbDeviceName->item(row);
    return it ? it->text().toStdString() : "";
  }
  std::unique_ptr<SimLanSensor> lan;
};

// Scrambling on; "读取所有设备名", and "重新连接所有设备" before the sensor
// answered: its scrambled answer arrives after the port opened again, while
// its scrambling is undecided. It is never taken for an id; once the sensor
// answered the scrambling command it is asked again and read right.
TEST_F(ReopenAnswersTest, AnAnswerOnItsWayAcrossAReopenIsNotTakenAsTheId) {
  PtySensor& s = addSensor(3, 220);
  s.sim.devId = {0x3A, 0x01, 0x00, 0x00};
  s.sim.hwId = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  writeComList({"//00,220,x", "03,220,VXL220激光检测仪"});
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.MnUsbLibInitClick();
  w.MnSetCommJiaMiClick();
  ASSERT_TRUE(run([&] { return md.GetDevice(0)->m_ScrambleState == 255 && md.GetStep() == kStepNone; }));
  ASSERT_TRUE(s.sim.scrambling);

  w.N21Click();  // "读取所有设备名": the question goes out, no answer yet
  w.MnReconnectDeviceClick();
  ASSERT_EQ(md.GetDevice(0)->m_ScrambleState, 128);
  // Whatever comes, the record holds this sensor's id or none.
  const auto onlyItsOwn = [&] {
    const KVTDeviceInfo& d = *md.GetDevice(0);
    EXPECT_TRUE(d.m_DevName.empty() || d.m_DevName == "3A01-0000") << d.m_DevName;
    EXPECT_TRUE(d.m_HwIdText.empty() || d.m_HwIdText.rfind("01 02 03 04 05 06 ", 0) == 0) << d.m_HwIdText;
  };
  EXPECT_TRUE(run([&] { return md.HasDeviceId(0) && md.GetDevice(0)->m_VersionKnown; }, onlyItsOwn));
  EXPECT_EQ(line(0).rfind("1:*3A01-0000_C3_220", 0), 0u) << line(0);
}

// "通讯加密" chosen, "关闭设备" then "打开设备" with the model chosen at
// start whose sensors are powered on as they open: the power-on goes out
// before the sensor's scrambling is known, and again, scrambled, once it
// answered, so the sensor reads it.
TEST_F(ReopenAnswersTest, ThePowerOnReachesAScramblingSensor) {
  PtySensor& s = addSensor(3, 220);
  writeComList({"//00,220,x", "03,220,VXL220激光检测仪"});
  TFormMain& w = make();
  w.m_ModelIndex = 4;
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.MnUsbLibInitClick();
  w.MnSetCommJiaMiClick();
  ASSERT_TRUE(run([&] { return md.GetDevice(0)->m_ScrambleState == 255 && md.GetStep() == kStepNone; }));

  Click(w.ButtonCloseAllDevice);  // "关闭设备"
  const int powerOns = PowerOnsRead(s.sim);
  Click(w.ButtonCloseAllDevice);  // "打开设备"
  ASSERT_EQ(md.GetDeviceCount(), 1);
  EXPECT_TRUE(run([&] { return PowerOnsRead(s.sim) > powerOns; }))
      << "the sensor read no power-on after it was opened again";
}

// A second LAN sensor starting while the window runs: listed and asked for
// its id in the tick that hears it, then named in its line.
TEST_F(ReopenAnswersTest, ALanSenderHeardLaterIsListedAndAskedItsIdAtOnce) {
  TFormMain& w = makeLan();
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.Timer1->SetEnabled(true);
  const uint16_t port = md.m_Ethernet.Lib().BoundPort();
  SimLanSensor first("127.0.0.2", port);
  ASSERT_TRUE(first.ok());
  first.sim.sendData(100, 200);
  ASSERT_TRUE(run([&] { return md.GetDeviceCount() == 1; }));
  ASSERT_EQ(w.ListBoxUsbDeviceName->count(), 1);

  lan = std::make_unique<SimLanSensor>("127.0.0.3", port);
  ASSERT_TRUE(lan->ok());
  lan->sim.devId = {0x4C, 0x02, 0x00, 0x00};
  ASSERT_TRUE(lan->sim.sendData(300, 400));
  ASSERT_TRUE(run([&] { return md.GetDeviceCount() == 2; }));
  EXPECT_EQ(w.ListBoxUsbDeviceName->count(), 2);
  EXPECT_EQ(line(1).rfind("2:", 0), 0u) << line(1);
  EXPECT_TRUE(run([&] { return line(1).rfind("2:4C02-0000_N3", 0) == 0; })) << line(1);
  EXPECT_GE(CountCommands(lan->sim, 0xA6), 1);
}

// "初始化" with the third line current: the line it highlights is the
// current device, and the device page names it.
TEST_F(ReopenAnswersTest, InitialiseHighlightsTheCurrentDevice) {
  std::vector<std::string> list = {"//00,220,x"};
  for (int k = 0; k < 3; ++k) {
    addSensor(20 + k, 220).sim.devId = {0x5A, uint8_t(0x10 + k), 0x00, 0x00};
    list.push_back(std::to_string(20 + k) + ",220,VXL220");
  }
  writeComList(list);
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.MnUsbLibInitClick();
  ASSERT_TRUE(run([&] { return md.GetStep() == kStepNone; }));
  w.ListBoxUsbDeviceName->setCurrentRow(2);
  w.ListBoxUsbDeviceNameClick();
  ASSERT_EQ(md.m_CurrentDevice, 2);

  w.MnUsbLibInitClick();
  EXPECT_EQ(w.ListBoxUsbDeviceName->currentRow(), md.m_CurrentDevice);
  ASSERT_TRUE(run([&] { return md.GetStep() == kStepNone; }));
  EXPECT_EQ(w.ListBoxUsbDeviceName->currentRow(), md.m_CurrentDevice);
  EXPECT_EQ(w.EditDevName->text().toStdString(), md.GetDeviceName(md.m_CurrentDevice));
}

// Sensors that send no measurements (query mode): the one that answers is
// read (version, id, map) and the silent one given up after its tries, so
// the reading ends and says so, at start and after a reconnect alike.
TEST_F(ReopenAnswersTest, SensorsThatSendNoMeasurementsEndTheReading) {
  PtySensor& quiet = addSensor(3, 220);
  addSensor(5, 220).sim.behaviour = SimSensor::Behaviour::Silent;
  writeComList({"//00,220,x", "03,220,VXL220激光检测仪", "05,220,VXL220激光检测仪"});
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  for (int road = 0; road < 2; ++road) {
    SCOPED_TRACE(road ? "重新连接所有设备" : "初始化");
    if (road) w.MnReconnectDeviceClick();
    else w.MnUsbLibInitClick();
    const int asked = CountCommands(quiet.sim, 0xB4);
    ASSERT_TRUE(run([&] { return md.GetStep() == kStepNone; }, {}, 300));
    EXPECT_EQ(w.LabelTaskInfo1->text().toStdString(), "完成读ID，读版本号...");
    const KVTDeviceInfo& d = *md.GetDevice(0);
    EXPECT_TRUE(d.m_VersionKnown && d.HasDeviceId() && d.IsMapRead(2));
    EXPECT_GT(CountCommands(quiet.sim, 0xB4), asked);
    EXPECT_FALSE(md.GetDevice(1)->m_VersionKnown);
    EXPECT_EQ(md.GetStepOutcome(1), StepOutcome::kGaveUp);
  }
}

}  // namespace
