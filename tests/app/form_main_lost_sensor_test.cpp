// Serial sensors pulled out and plugged back in while the main window runs:
// simulated sensors on pseudo-terminals behind stable names (as
// /dev/serial/by-id gives them), each sending values that name it.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <map>

#include "devices/zigbee_test_frames.h"
#include "form_main_fixture.h"

using testsupport::FormMainTest;
using testsupport::PtyPair;
using testsupport::PtySensor;

namespace {

const char* const kLostMark = "（已断开）";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class LostSensorTest : public FormMainTest {
 protected:
  // A new sensor `id` behind the stable name `name` (which now names it),
  // given port number `port` (0: numbered by the scan).
  void plug(int id, const std::string& name, int port) {
    auto s = std::make_unique<PtySensor>();
    ASSERT_TRUE(s->pty.ok());
    s->sim.modelCode = 240;
    ASSERT_TRUE(sandbox.link(name, s->pty.slavePath()));
    if (port) {
      ASSERT_TRUE(sandbox.map(port, linkOf(name)));
    }
    byId[id] = s.get();
    nameOf[id] = name;
    sensors.push_back(std::move(s));
  }
  // Sensor `id` is pulled out: its terminal hangs up, its stable name goes
  // (the terminal's own name may soon belong to someone else's).
  void unplug(int id) {
    PtySensor* s = byId[id];
    byId.erase(id);
    std::erase_if(sensors, [&](const auto& p) { return p.get() == s; });
    sandbox.unlink(nameOf[id]);
  }
  static std::string linkOf(const std::string& name) { return testsupport::ComPortSandbox::linkPath(name); }

  // Every plugged sensor sends its next value; ticks until each has landed
  // in some device's store.
  bool roundOfFrames() {
    std::map<int, int> want;
    for (auto& [id, s] : byId) {
      const uint16_t v = uint16_t(id * 1000 + ++sent[id]);
      if (!s->sim.sendData(v, 0)) return false;
      want[id] = v;
    }
    return tickUntil([&] {
      for (const auto& [id, v] : want)
        if (!landed(v)) return false;
      return true;
    });
  }
  bool landed(int v) {
    for (int n = 0; n < form->m_MonitorDevice->GetDeviceCount(); ++n) {
      const std::vector<int> got = values(n);
      if (!got.empty() && got.back() == v) return true;
    }
    return false;
  }
  std::vector<int> values(int n) const { return testsupport::StoreValues(form->LiveStore(n)); }
  static std::vector<int> run(int id, int from, int to) { return testsupport::ValueRun(id, from, to); }

  // Sensors 1 and 2 behind "usb-a" and "usb-b", listed as ports 3 and 5 or
  // found by the scan; the window opens them and records three frames of each.
  void start(bool scan) {
    plug(1, "usb-a", scan ? 0 : 3);
    plug(2, "usb-b", scan ? 0 : 5);
    if (scan)
      writeComList({"00,240,VXL240激光检测仪"});
    else
      writeComList({"//00,240,x", "03,240,VXL240激光检测仪", "05,240,VXL240激光检测仪"});
    make().MnUsbLibInitClick();
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(roundOfFrames());
    ASSERT_EQ(form->m_MonitorDevice->GetDeviceCount(), 2);
  }
  std::string line(int row) const {
    const QListWidgetItem* it = form->ListBoxUsbDeviceName->item(row);
    return it ? it->text().toStdString() : "";
  }
  // The read attempts the status bar counts ("ToR=").
  long readAttempts() const {
    const std::string p = form->StatusBar1->PanelText(3);
    const size_t at = p.find(";ToR=");
    return at == std::string::npos ? -1 : std::stol(p.substr(at + 5));
  }

  std::map<int, PtySensor*> byId;
  std::map<int, std::string> nameOf;
  std::map<int, int> sent;
};

TEST_F(LostSensorTest, ALostSensorIsToldOnceAndReconnectBringsItBackIntoItsEntry) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  TFormMain& w = *form;
  SMonitorDevice& md = *w.m_MonitorDevice;
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "");
  const std::string label = md.GetDeviceLabel(0);

  unplug(1);
  ASSERT_TRUE(tickUntil([&] { return EndsWith(line(0), kLostMark); }));
  EXPECT_FALSE(EndsWith(line(1), kLostMark)) << line(1);
  const std::string told = "设备1已断开（" + linkOf("usb-a") + "）";
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);
  EXPECT_TRUE(rec.texts().empty());  // no box to click away, tick after tick

  // The other sensor goes on; the lost one is no longer read, its records
  // stay with it.
  const long before = readAttempts();
  const int ticksBefore = w.m_TimerCount;
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(roundOfFrames());
  for (int k = 0; k < 5; ++k) w.Timer1Timer();
  const int ticks = w.m_TimerCount - ticksBefore;
  EXPECT_EQ(values(0), run(1, 1, 3));
  EXPECT_EQ(values(1), run(2, 1, 5));
  EXPECT_EQ(md.GetDeviceLabel(0), label);
  EXPECT_EQ(readAttempts() - before, ticks);  // one sensor read per tick
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);
  EXPECT_TRUE(rec.texts().empty());

  // Reconnecting while it is still out says the port cannot be opened.
  w.MnReconnectDeviceClick();
  platform::FlushMessages();
  EXPECT_TRUE(rec.contains("抱歉！打开 " + linkOf("usb-a") + " 错误!!"));
  EXPECT_TRUE(EndsWith(line(0), kLostMark));
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);

  // A sensor on the same path: reconnecting brings it into its old entry,
  // same number, records kept and growing.
  plug(1, "usb-a", 3);
  rec.clear();
  w.MnReconnectDeviceClick();
  platform::FlushMessages();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_FALSE(EndsWith(line(0), kLostMark)) << line(0);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "");
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(roundOfFrames());
  ASSERT_EQ(md.GetDeviceCount(), 2);
  EXPECT_EQ(w.ListBoxUsbDeviceName->count(), 2);
  EXPECT_EQ(values(0), run(1, 1, 5));
  EXPECT_EQ(values(1), run(2, 1, 7));
  EXPECT_EQ(md.GetDeviceLabel(0), label);

  // Lost again: told again.
  unplug(1);
  ASSERT_TRUE(tickUntil([&] { return EndsWith(line(0), kLostMark); }));
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);
}

// Timed recording keeps a lost sensor on the others' index: each firing
// gives it its last sample while it is out, and once reconnected it goes
// on in its own entry, row for row with the others.
TEST_F(LostSensorTest, ALostSensorKeepsItsRowsInTimedRecording) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  TFormMain& w = *form;
  // Every plugged sensor sends its next value; ticks until each is its
  // device's current sample; then one firing.
  auto fire = [&] {
    std::map<int, int> want;
    for (auto& [id, s] : byId) {
      const uint16_t v = uint16_t(id * 1000 + ++sent[id]);
      if (!s->sim.sendData(v, 0)) return false;
      want[id] = v;
    }
    const bool came = tickUntil([&] {
      for (const auto& [id, v] : want)
        if (w.LiveStore(id - 1)->m_Current.m_PM25 != v) return false;
      return true;
    });
    w.TimerRecordTimer();
    return came;
  };
  w.EditTimeMSCount->setText("1000");
  w.CheckBoxTimeMSCount->setChecked(true);
  const size_t from = values(0).size();
  ASSERT_EQ(values(1).size(), from);

  for (int k = 0; k < 4; ++k) ASSERT_TRUE(fire());
  unplug(1);
  ASSERT_TRUE(tickUntil([&] { return EndsWith(line(0), kLostMark); }));
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(fire());
  EXPECT_EQ(w.LabelTimedRecording->text().toStdString(), "");  // a lost sensor holds nothing back
  plug(1, "usb-a", 3);
  w.MnReconnectDeviceClick();
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(fire());

  const std::vector<int> a = values(0), b = values(1);
  ASSERT_EQ(a.size(), from + 12);
  ASSERT_EQ(b.size(), from + 12);
  std::vector<int> rows(a.begin() + long(from), a.end());
  const std::vector<int> expected = {1004, 1005, 1006, 1007, 1007, 1007, 1007, 1007, 1007, 1008, 1009, 1010};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(std::vector<int>(b.begin() + long(from), b.end()), run(2, 4, 15));
}

// Pulled out and, before a tick noticed, reconnected (or "初始化"): the
// port cannot be opened again, and the sensor is told lost as when a tick
// notices it, and comes back into its entry once it is plugged in again.
struct ReopenCase {
  const char* name;
  void (*reopen)(TFormMain& w);
};

void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }

class ReopenLostTest : public LostSensorTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenLostTest, APortThatCannotBeOpenedAgainIsLost) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  TFormMain& w = *form;
  SMonitorDevice& md = *w.m_MonitorDevice;
  const std::string told = "设备1已断开（" + linkOf("usb-a") + "）";

  unplug(1);
  rec.clear();
  GetParam().reopen(w);
  platform::FlushMessages();
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"抱歉！打开 " + linkOf("usb-a") + " 错误!!"});
  EXPECT_TRUE(EndsWith(line(0), kLostMark)) << line(0);
  EXPECT_FALSE(EndsWith(line(1), kLostMark)) << line(1);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);

  // Not read, not counted; told once, without a box.
  rec.clear();
  const long before = readAttempts();
  const int ticksBefore = w.m_TimerCount;
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(roundOfFrames());
  EXPECT_EQ(readAttempts() - before, w.m_TimerCount - ticksBefore);
  EXPECT_EQ(w.m_MinDataCount, int(w.LiveStore(1)->m_LastIndex * w.LiveStore(1)->m_StepSeconds));
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);
  EXPECT_TRUE(rec.texts().empty());

  plug(1, "usb-a", 3);
  GetParam().reopen(w);
  platform::FlushMessages();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_FALSE(EndsWith(line(0), kLostMark)) << line(0);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "");
  ASSERT_TRUE(roundOfFrames());
  ASSERT_EQ(md.GetDeviceCount(), 2);
  EXPECT_EQ(values(0), run(1, 1, 4));
  EXPECT_EQ(values(1), run(2, 1, 6));
}

INSTANTIATE_TEST_SUITE_P(Operator, ReopenLostTest,
                         ::testing::Values(ReopenCase{"reconnect", [](TFormMain& w) { w.MnReconnectDeviceClick(); }},
                                           ReopenCase{"initialise", [](TFormMain& w) { w.MnUsbLibInitClick(); }}),
                         [](const ::testing::TestParamInfo<ReopenCase>& i) { return std::string(i.param.name); });

// The ZigBee coordinator pulled out: told once in the status bar, each of
// its nodes' lines marked, the nodes no longer counted as growing; opening
// it again ("打开Zigbee串口12") brings the nodes back into their entries.
class LostCoordinatorTest : public LostSensorTest {
 protected:
  // A coordinator on a new pseudo-terminal behind port 12, reached by a
  // stable name as a USB adapter is (the terminal's own name may belong to
  // someone else's terminal once this one is pulled out).
  void plugCoordinator() {
    coordinator = std::make_unique<PtyPair>();
    ASSERT_TRUE(coordinator->ok());
    coordinatorPath = linkOf("usb-coordinator");
    ASSERT_TRUE(sandbox.link("usb-coordinator", coordinator->slavePath()));
    ASSERT_TRUE(sandbox.map(12, coordinatorPath));
  }
  void unplugCoordinator() {
    coordinator->unplug();
    sandbox.unlink("usb-coordinator");
  }
  // Every node sends its next value through the coordinator; ticks until
  // each has landed.
  bool roundOfNodeFrames() {
    std::map<int, int> want;
    for (const auto& [address, id] : nodes) {
      const uint16_t v = uint16_t(id * 1000 + ++sent[id]);
      if (!coordinator->write(zigbee_test::CoordFrame(address, 1, testsupport::SimSensor::DataFrame(v, 0, 0, 0, 1, 0))))
        return false;
      want[id] = v;
    }
    return tickUntil([&] {
      for (const auto& [id, v] : want)
        if (!landed(v)) return false;
      return true;
    });
  }

  // Two serial sensors, then the coordinator opened ("打开Zigbee串口12")
  // with its two nodes, `rounds` frames each, listed ("设备名"; nodes that
  // answer their info query are listed as they do).
  void startWithNodes(int rounds) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(plugCoordinator());
    form->m_MonitorDevice->m_UseZigbee = 1;
    form->Zigbee121Click();
    for (int k = 0; k < rounds; ++k) ASSERT_TRUE(roundOfNodeFrames());
    ASSERT_EQ(form->m_MonitorDevice->GetDeviceCount(), 4);
    form->N22->trigger();
    ASSERT_EQ(form->ListBoxUsbDeviceName->count(), 4);
  }
  std::string closedText() const {
    return "Zigbee协调器已关闭（" + coordinatorPath + "）：节点不再读取，请用“打开Zigbee串口12”重新打开";
  }

  std::unique_ptr<PtyPair> coordinator;
  std::string coordinatorPath;
  std::map<uint16_t, int> nodes = {{0x1111, 3}, {0x2222, 4}};  // address -> id of the values it sends
};

TEST_F(LostCoordinatorTest, ALostCoordinatorIsToldOnceAndReopeningBringsItsNodesBack) {
  ASSERT_NO_FATAL_FAILURE(startWithNodes(3));
  TFormMain& w = *form;
  SMonitorDevice& md = *w.m_MonitorDevice;
  const std::string labels[] = {md.GetDeviceLabel(2), md.GetDeviceLabel(3)};
  EXPECT_EQ(values(2), run(3, 1, 3));

  rec.clear();
  unplugCoordinator();
  ASSERT_TRUE(tickUntil([&] { return EndsWith(line(2), kLostMark); }));
  EXPECT_TRUE(EndsWith(line(3), kLostMark)) << line(3);
  EXPECT_FALSE(EndsWith(line(0), kLostMark)) << line(0);
  EXPECT_FALSE(EndsWith(line(1), kLostMark)) << line(1);
  const std::string told = "Zigbee协调器已断开（" + coordinatorPath + "）";
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);

  // The serial sensors go on and alone set the count the relay's automatic
  // averages over; the nodes' records stay.
  for (int k = 0; k < 12; ++k) ASSERT_TRUE(roundOfFrames());
  const SRecordData* s = w.LiveStore(0);
  EXPECT_EQ(w.m_MinDataCount, int(s->m_LastIndex * s->m_StepSeconds));
  EXPECT_GT(w.m_MinDataCount, int(w.LiveStore(2)->m_LastIndex * w.LiveStore(2)->m_StepSeconds));
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);
  EXPECT_TRUE(rec.texts().empty());

  // A serial sensor lost as well: both told.
  unplug(1);
  ASSERT_TRUE(tickUntil([&] { return EndsWith(line(0), kLostMark); }));
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "设备1已断开（" + linkOf("usb-a") + "）；" + told);
  plug(1, "usb-a", 3);
  w.MnReconnectDeviceClick();
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);

  // Opening it while it is still out says so; the nodes stay marked.
  rec.clear();
  w.Zigbee121Click();
  platform::FlushMessages();
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"抱歉！打开 " + coordinatorPath + " 错误!!"});
  EXPECT_TRUE(EndsWith(line(2), kLostMark)) << line(2);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), told);

  // Plugged in again and opened: the nodes come back into their own entries.
  ASSERT_NO_FATAL_FAILURE(plugCoordinator());
  rec.clear();
  w.Zigbee121Click();
  platform::FlushMessages();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_FALSE(EndsWith(line(2), kLostMark)) << line(2);
  EXPECT_FALSE(EndsWith(line(3), kLostMark)) << line(3);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "");
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(roundOfNodeFrames());
  ASSERT_EQ(md.GetDeviceCount(), 4);
  EXPECT_EQ(md.GetDeviceLabel(2), labels[0]);
  EXPECT_EQ(md.GetDeviceLabel(3), labels[1]);
  EXPECT_EQ(values(2), run(3, 1, 5));
  EXPECT_EQ(values(3), run(4, 1, 5));

  // Lost again: told again.
  coordinator->unplug();
  const std::string again = "Zigbee协调器已断开（" + coordinatorPath + "）";
  ASSERT_TRUE(tickUntil([&] { return EndsWith(line(3), kLostMark); }));
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), again);

  // "关闭设备" closes it: its nodes stay listed and marked, and the status
  // bar says it is closed rather than pulled out.
  w.ButtonCloseAllDeviceClick();
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), closedText());
  ASSERT_EQ(w.ListBoxUsbDeviceName->count(), 2);
  for (int row = 0; row < 2; ++row) EXPECT_TRUE(EndsWith(line(row), kLostMark)) << row;
}

// A coordinator that cannot be read is never silent: opened while it is
// out (before any tick noticed), and closed by "关闭设备" and left closed
// by "打开设备", its nodes are marked and the status bar says why, until
// "打开Zigbee串口12" brings them back into their own entries.
TEST_F(LostCoordinatorTest, AClosedOrMissingCoordinatorIsNeverSilent) {
  ASSERT_NO_FATAL_FAILURE(startWithNodes(2));
  TFormMain& w = *form;
  SMonitorDevice& md = *w.m_MonitorDevice;

  // Pulled out and opened at once, no tick in between.
  rec.clear();
  unplugCoordinator();
  w.Zigbee121Click();
  platform::FlushMessages();
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"抱歉！打开 " + coordinatorPath + " 错误!!"});
  EXPECT_TRUE(EndsWith(line(2), kLostMark)) << line(2);
  EXPECT_TRUE(EndsWith(line(3), kLostMark)) << line(3);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "Zigbee协调器已断开（" + coordinatorPath + "）");

  ASSERT_NO_FATAL_FAILURE(plugCoordinator());
  rec.clear();
  w.Zigbee121Click();
  platform::FlushMessages();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "");
  ASSERT_TRUE(roundOfNodeFrames());
  const std::string labels[] = {md.GetDeviceLabel(2), md.GetDeviceLabel(3)};

  // "关闭设备", "打开设备": the serial sensors come back behind the nodes;
  // the coordinator stays closed and what its nodes send is not read.
  w.ButtonCloseAllDeviceClick();
  w.ButtonCloseAllDeviceClick();
  ASSERT_EQ(md.GetDeviceCount(), 4);
  EXPECT_EQ(md.GetDeviceLabel(0), labels[0]);
  EXPECT_EQ(md.GetDeviceLabel(1), labels[1]);
  EXPECT_TRUE(EndsWith(line(0), kLostMark)) << line(0);
  EXPECT_TRUE(EndsWith(line(1), kLostMark)) << line(1);
  EXPECT_FALSE(EndsWith(line(2), kLostMark)) << line(2);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), closedText());
  const std::vector<int> held[] = {values(0), values(1)};
  for (const auto& [address, id] : nodes)
    ASSERT_TRUE(coordinator->write(zigbee_test::CoordFrame(address, 1, testsupport::SimSensor::DataFrame(
                                                                               uint16_t(id * 1000 + 99), 0, 0, 0, 1, 0))));
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(roundOfFrames());
  EXPECT_EQ(values(0), held[0]);
  EXPECT_EQ(values(1), held[1]);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), closedText());
  EXPECT_TRUE(rec.texts().empty());

  // Opened: the nodes are back in their own entries and read again.
  w.Zigbee121Click();
  platform::FlushMessages();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "");
  EXPECT_FALSE(EndsWith(line(0), kLostMark)) << line(0);
  ASSERT_TRUE(roundOfNodeFrames());
  ASSERT_EQ(md.GetDeviceCount(), 4);
  EXPECT_EQ(md.GetDeviceLabel(0), labels[0]);
  EXPECT_EQ(values(0).back(), 3000 + sent[3]);
  EXPECT_EQ(values(1).back(), 4000 + sent[4]);
}

// "初始化" after a sensor was unplugged and plugged back on its port: the
// sensor goes back into its own entry, whether the port is listed or found
// by the scan, and whether or not the loss was noticed first; sensors left
// alone stay as they are, without a word.
struct ReplugCase {
  const char* name;
  bool scan;      // the port list asks for a scan of every port
  bool unplug;    // sensor 1 is pulled out and plugged back in
  bool noticed;   // acquisition ran (and noticed the loss) in between
};

void PrintTo(const ReplugCase& c, std::ostream* os) { *os << c.name; }

class ReplugTest : public LostSensorTest, public ::testing::WithParamInterface<ReplugCase> {};

TEST_P(ReplugTest, InitialiseKeepsARepluggedSensorOneDevice) {
  const ReplugCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(c.scan));
  TFormMain& w = *form;
  SMonitorDevice& md = *w.m_MonitorDevice;
  const std::string label = md.GetDeviceLabel(0);

  if (c.unplug) {
    unplug(1);
    if (c.noticed) {
      ASSERT_TRUE(tickUntil([&] { return EndsWith(line(0), kLostMark); }));
    }
    plug(1, "usb-a", c.scan ? 0 : 3);
  }
  rec.clear();
  w.MnUsbLibInitClick();
  platform::FlushMessages();
  EXPECT_TRUE(rec.texts().empty()) << rec.texts()[0];
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(roundOfFrames());

  ASSERT_EQ(md.GetDeviceCount(), 2);
  EXPECT_EQ(w.ListBoxUsbDeviceName->count(), 2);
  EXPECT_EQ(md.GetDeviceLabel(0), label);
  EXPECT_EQ(values(0), run(1, 1, 5));
  EXPECT_EQ(values(1), run(2, 1, 5));
  EXPECT_FALSE(EndsWith(line(0), kLostMark)) << line(0);
  EXPECT_EQ(w.LabelLostDevices->text().toStdString(), "");

  // One file per sensor.
  const std::string dir = platform::ProgramPath("saved/");
  ASSERT_TRUE(w.SaveAllRecordFiles(dir));
  EXPECT_EQ(testsupport::FilesIn(dir).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Operator, ReplugTest,
    ::testing::Values(ReplugCase{"listed_nothing_unplugged", false, false, false},
                      ReplugCase{"listed_replugged_between_ticks", false, true, false},
                      ReplugCase{"listed_replugged_after_the_loss_was_told", false, true, true},
                      ReplugCase{"scanned_nothing_unplugged", true, false, false},
                      ReplugCase{"scanned_replugged_between_ticks", true, true, false},
                      ReplugCase{"scanned_replugged_after_the_loss_was_told", true, true, true}),
    [](const ::testing::TestParamInfo<ReplugCase>& i) { return std::string(i.param.name); });

}  // namespace
