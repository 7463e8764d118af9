// Scrambled communication across reopening: once the operator has switched
// scrambling on or off ("通讯加密" / "通讯不加密"), every sensor the window
// opens or opens again, and every ZigBee node and LAN sender heard for the
// first time, is told the same before it is asked for anything, and its
// list line shows "*" as the sensor answers. Simulated sensors on
// pseudo-terminals behind stable names (pulled out and plugged in as an
// operator does), behind a ZigBee coordinator, and on loopback addresses.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <map>

#include "devices/zigbee_test_frames.h"
#include "form_main_fixture.h"
#include "support/sim_udp_link.h"

using testsupport::FormMainTest;
using testsupport::PtyPair;
using testsupport::PtySensor;
using testsupport::SimLanSensor;
using testsupport::SimSensor;

namespace {

bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// A simulated node behind a coordinator on a pseudo-terminal: it reads the
// commands the workbench wraps for its address and answers through the
// coordinator. One node per coordinator.
struct CoordinatorNode {
  CoordinatorNode(PtyPair& coordinator, uint16_t address) : sim(link(coordinator, address)) {}

  static testsupport::SimLink link(PtyPair& coordinator, uint16_t address) {
    auto held = std::make_shared<std::vector<uint8_t>>();
    testsupport::SimLink l;
    l.read = [&coordinator, address, held](uint8_t* p, size_t n) -> int {
      const std::vector<uint8_t> more = coordinator.readAvailable();
      held->insert(held->end(), more.begin(), more.end());
      std::vector<uint8_t> out;
      // 7E L addr-lo addr-hi 0, the 19 command bytes, CE.
      while (held->size() >= 25 && (*held)[0] == 0x7E) {
        if ((*held)[2] == (address & 0xFF) && (*held)[3] == (address >> 8))
          out.insert(out.end(), held->begin() + 5, held->begin() + 24);
        held->erase(held->begin(), held->begin() + 25);
      }
      std::copy_n(out.begin(), std::min(n, out.size()), p);
      return int(std::min(n, out.size()));
    };
    l.write = [&coordinator, address](const uint8_t* p, size_t n) {
      return coordinator.write(zigbee_test::CoordFrame(address, 1, std::vector<uint8_t>(p, p + n)));
    };
    return l;
  }

  SimSensor sim;
};

class ScrambleReopenTest : public FormMainTest {
 protected:
  // A serial sensor behind the stable name `name`, listed as port `port`;
  // its key and whether it scrambles already.
  SimSensor& plug(const std::string& name, int port, uint8_t key, bool scrambling) {
    auto s = std::make_unique<PtySensor>();
    EXPECT_TRUE(s->pty.ok());
    EXPECT_TRUE(sandbox.link(name, s->pty.slavePath()));
    EXPECT_TRUE(sandbox.map(port, testsupport::ComPortSandbox::linkPath(name)));
    setUp(s->sim, key, scrambling);
    s->sim.hwId = {0x0A, uint8_t(port), 0x2C, 0x3D, 0x4E, 0x5F};
    sensors.push_back(std::move(s));
    byName[name] = &sensors.back()->sim;
    return sensors.back()->sim;
  }
  // The sensor is pulled out: its terminal hangs up, its stable name goes.
  void unplug(const std::string& name) {
    SimSensor* sim = byName[name];
    byName.erase(name);
    std::erase_if(sensors, [&](const auto& p) { return &p->sim == sim; });
    sandbox.unlink(name);
  }
  static void setUp(SimSensor& sim, uint8_t key, bool scrambling) {
    sim.modelCode = 220;
    sim.scrambleKey = key;
    sim.scrambling = scrambling;
  }

  // A coordinator behind port 12 under a stable name, as a USB adapter is.
  void plugCoordinator() {
    coordinator = std::make_unique<PtyPair>();
    ASSERT_TRUE(coordinator->ok());
    ASSERT_TRUE(sandbox.link("usb-coordinator", coordinator->slavePath()));
    ASSERT_TRUE(sandbox.map(12, testsupport::ComPortSandbox::linkPath("usb-coordinator")));
  }
  SimSensor& addNode(uint16_t address, uint8_t key) {
    node = std::make_unique<CoordinatorNode>(*coordinator, address);
    setUp(node->sim, key, false);
    node->sim.devId = {0x3A, 0x4B, 0x00, 0x00};
    return node->sim;
  }

  // Every simulated sensor, whatever its link.
  std::vector<SimSensor*> all() {
    std::vector<SimSensor*> v;
    for (auto& s : sensors) v.push_back(&s->sim);
    if (node) v.push_back(&node->sim);
    if (lan) v.push_back(&lan->sim);
    return v;
  }

  // Rounds as the running program sees them: every sensor sends a
  // measurement, a few ticks read it and the answers, a second passes
  // (step work is repeated at most every 3 s). Until `cond` holds; bounded.
  bool rounds(const std::function<bool()>& cond, int maxRounds = 40) {
    for (int k = 0; k < maxRounds; ++k) {
      for (SimSensor* s : all()) s->sendData(100, 200);
      for (int t = 0; t < 3; ++t) {
        testsupport::WaitFor([] { return false; }, 2);
        for (SimSensor* s : all()) s->poll();
        testsupport::WaitFor([] { return false; }, 2);
        form->Timer1Timer();
        platform::FlushMessages();
      }
      if (cond()) return true;
      clock.advanceMs(1100);
    }
    return false;
  }

  std::string line(int row) const {
    const QListWidgetItem* it = form->ListBoxUsbDeviceName->item(row);
    return it ? it->text().toStdString() : "";
  }
  // Row `row` shows the "*" of a scrambling device.
  bool starred(int row) const { return StartsWith(line(row), std::to_string(row + 1) + ":*"); }
  uint8_t state(int n) const { return form->m_MonitorDevice->GetDevice(n)->m_ScrambleState; }
  // The first command the sensor got switches scrambling on (or off).
  static bool toldFirst(const SimSensor& sim, bool on = true) {
    return !sim.commands().empty() && sim.commands().front()[1] == 0xC6 && sim.commands().front()[3] == (on ? 1 : 0);
  }
  static int count(const SimSensor& sim, uint8_t cmd) {
    int c = 0;
    for (const auto& f : sim.commands()) c += f[1] == cmd ? 1 : 0;
    return c;
  }

  std::map<std::string, SimSensor*> byName;
  std::unique_ptr<PtyPair> coordinator;
  std::unique_ptr<CoordinatorNode> node;
  std::unique_ptr<SimLanSensor> lan;
};

// A sensor pulled out after the operator's choice and another put in its
// place, doing the opposite: reopening tells the newcomer the choice first,
// its line follows its answer, and a calibration of it completes.
struct ReplugCase {
  const char* name;
  bool on;                       // "通讯加密" (else "通讯不加密")
  void (*reopen)(TFormMain& w);  // what the operator does after plugging in
};

void PrintTo(const ReplugCase& c, std::ostream* os) { *os << c.name; }

class ReplugScrambleTest : public ScrambleReopenTest, public ::testing::WithParamInterface<ReplugCase> {};

TEST_P(ReplugScrambleTest, TheNewcomerIsToldTheChoiceAndCalibrates) {
  const ReplugCase& c = GetParam();
  plug("usb-a", 3, 0x5C, !c.on);
  writeComList({"03,220,VXL220激光检测仪"});
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.MnUsbLibInitClick();
  ASSERT_EQ(md.GetDeviceCount(), 1);
  if (c.on) w.MnSetCommJiaMiClick();
  else w.MnSetCommNoJiaMiClick();
  const uint8_t chosen = c.on ? 255 : 0;
  ASSERT_TRUE(rounds([&] { return state(0) == chosen && md.GetDevice(0)->m_VersionKnown && starred(0) == c.on; }));

  unplug("usb-a");
  SimSensor& fresh = plug("usb-a", 3, 0x33, !c.on);
  rec.clear();
  c.reopen(w);
  platform::FlushMessages();
  EXPECT_TRUE(rec.texts().empty());
  // Undecided until it answers.
  EXPECT_EQ(state(0), 128);
  EXPECT_FALSE(starred(0));
  EXPECT_TRUE(rounds([&] { return state(0) == chosen && starred(0) == c.on; }));
  EXPECT_EQ(fresh.scrambling, c.on);
  EXPECT_EQ(md.GetDevice(0)->m_ScrambleKey, 0x33);
  EXPECT_TRUE(toldFirst(fresh, c.on));

  // Its map is read as it is opened.
  ASSERT_TRUE(rounds([&] { return md.GetDevice(0)->IsMapRead(2) && md.GetStep() == kStepNone; }));
  md.m_CurrentDevice = 0;
  w.EditOldPM25->setText("100");
  w.EditNewPM25->setText("120");
  rec.defaultAnswer = true;
  w.ButtonScaleCalibrateClick();
  ASSERT_EQ(rec.entries().size(), 1u);
  ASSERT_TRUE(rec.entries()[0].question);
  rec.clear();
  ASSERT_TRUE(rounds([&] { return !rec.texts().empty(); }));
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"PM2.5标定设置完成！"});
}

INSTANTIATE_TEST_SUITE_P(
    Operator, ReplugScrambleTest,
    ::testing::Values(ReplugCase{"on_reconnect", true, [](TFormMain& w) { w.MnReconnectDeviceClick(); }},
                      ReplugCase{"on_initialise", true, [](TFormMain& w) { w.MnUsbLibInitClick(); }},
                      ReplugCase{"off_reconnect", false, [](TFormMain& w) { w.MnReconnectDeviceClick(); }},
                      ReplugCase{"off_initialise", false, [](TFormMain& w) { w.MnUsbLibInitClick(); }}),
    [](const ::testing::TestParamInfo<ReplugCase>& i) { return std::string(i.param.name); });

// "重新连接所有设备" with the same sensor still scrambling: the entry
// already says what was chosen, and the sensor is told all the same.
TEST_F(ScrambleReopenTest, ReconnectTellsASensorThatStillScramblesAgain) {
  SimSensor& sim = plug("usb-a", 3, 0x5C, false);
  writeComList({"03,220,VXL220激光检测仪"});
  TFormMain& w = make();
  w.MnUsbLibInitClick();
  w.MnSetCommJiaMiClick();
  ASSERT_TRUE(rounds([&] { return starred(0); }));
  ASSERT_EQ(count(sim, 0xC6), 1);

  w.MnReconnectDeviceClick();
  EXPECT_TRUE(rounds([&] { return count(sim, 0xC6) == 2 && starred(0); }));
  EXPECT_TRUE(rec.texts().empty());
}

// "关闭设备" then "打开设备" while the sensors scramble: the new entries
// tell them the choice first, and read their ids and firmware versions.
TEST_F(ScrambleReopenTest, CloseAndOpenKeepsScramblingSensorsReadable) {
  plug("usb-a", 3, 0x5C, false);
  plug("usb-b", 5, 0x21, false);
  writeComList({"03,220,VXL220激光检测仪", "05,220,VXL220激光检测仪"});
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.MnUsbLibInitClick();
  ASSERT_EQ(md.GetDeviceCount(), 2);
  w.MnSetCommJiaMiClick();
  ASSERT_TRUE(rounds([&] { return starred(0) && starred(1); }));

  w.ButtonCloseAllDeviceClick();
  ASSERT_EQ(w.ButtonCloseAllDevice->text().toStdString(), "打开设备");
  rec.clear();
  w.ButtonCloseAllDeviceClick();
  ASSERT_EQ(md.GetDeviceCount(), 2);
  EXPECT_FALSE(starred(0));
  EXPECT_FALSE(starred(1));
  const auto read = [&](int n) { return starred(n) && line(n).find("_150806-") != std::string::npos; };
  EXPECT_TRUE(rounds([&] { return read(0) && read(1); })) << line(0) << "\n" << line(1);
  EXPECT_EQ(md.GetDevice(0)->m_HwIdText, "0A 03 2C 3D 4E 5F 00 ");
  EXPECT_EQ(md.GetDevice(1)->m_HwIdText, "0A 05 2C 3D 4E 5F 00 ");
  EXPECT_TRUE(rec.texts().empty());
}

// Before the operator chose, opening sends no scrambling command, whatever
// opens the sensor.
TEST_F(ScrambleReopenTest, WithoutAChoiceOpeningTellsNothing) {
  plug("usb-a", 3, 0x5C, false);
  writeComList({"03,220,VXL220激光检测仪"});
  TFormMain& w = make();
  w.MnUsbLibInitClick();
  ASSERT_TRUE(rounds([&] { return line(0).find("_150806-") != std::string::npos; }));
  unplug("usb-a");
  SimSensor& fresh = plug("usb-a", 3, 0x33, false);
  w.MnReconnectDeviceClick();
  w.MnUsbLibInitClick();
  w.ButtonCloseAllDeviceClick();
  w.ButtonCloseAllDeviceClick();
  rounds([] { return false; }, 4);
  EXPECT_EQ(count(fresh, 0xC6), 0);
  EXPECT_GT(count(fresh, 0xB4), 0);
  EXPECT_FALSE(starred(0));
}

// ZigBee nodes: one heard for the first time after the choice is told it
// before its id is asked for; opening the coordinator again
// ("打开Zigbee串口12") tells every node again, also one swapped meanwhile.
TEST_F(ScrambleReopenTest, ZigbeeNodesAreToldWhenHeardAndWhenTheCoordinatorOpensAgain) {
  ASSERT_NO_FATAL_FAILURE(plugCoordinator());
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  md.m_UseZigbee = 1;
  w.Zigbee121Click();
  w.Timer1->SetEnabled(true);
  w.MnSetCommJiaMiClick();

  SimSensor& first = addNode(0x1111, 0x44);
  ASSERT_TRUE(rounds([&] { return md.GetDeviceCount() == 1 && starred(0) && md.HasDeviceId(0); })) << line(0);
  EXPECT_TRUE(toldFirst(first));
  EXPECT_EQ(md.GetDeviceName(0), "3A4B-0000");
  EXPECT_EQ(md.GetDevice(0)->m_ScrambleKey, 0x44);

  // The coordinator pulled out; a node that does not scramble answers at
  // that address once it is back.
  coordinator->unplug();
  sandbox.unlink("usb-coordinator");
  ASSERT_TRUE(rounds([&] { return md.IsDeviceLost(0); }));
  node.reset();
  ASSERT_NO_FATAL_FAILURE(plugCoordinator());
  SimSensor& swapped = addNode(0x1111, 0x45);
  w.Zigbee121Click();
  EXPECT_FALSE(starred(0));
  EXPECT_TRUE(rounds([&] { return state(0) == 255 && starred(0); })) << line(0);
  EXPECT_TRUE(toldFirst(swapped));
  EXPECT_TRUE(swapped.scrambling);
  EXPECT_EQ(md.GetDevice(0)->m_ScrambleKey, 0x45);
  EXPECT_EQ(md.GetDeviceCount(), 1);
}

// A LAN sender heard for the first time after the choice is told it first.
TEST_F(ScrambleReopenTest, ALanSenderHeardAfterTheChoiceIsToldIt) {
  writeComList({});
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  md.m_UseSerial = 0;
  md.m_UseEthernet = 1;
  w.MnUsbLibInitClick();
  ASSERT_TRUE(md.m_Ethernet.IsReady());
  w.MnSetCommJiaMiClick();

  lan = std::make_unique<SimLanSensor>("127.0.0.2", md.m_Ethernet.Lib().BoundPort());
  ASSERT_TRUE(lan->ok());
  setUp(lan->sim, 0x46, false);
  ASSERT_TRUE(rounds([&] { return md.GetDeviceCount() == 1 && starred(0); })) << line(0);
  EXPECT_TRUE(toldFirst(lan->sim));
  EXPECT_EQ(count(lan->sim, 0xC6), 1);
  EXPECT_EQ(md.GetDevice(0)->m_ScrambleKey, 0x46);
}

}  // namespace
