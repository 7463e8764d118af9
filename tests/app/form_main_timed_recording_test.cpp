// Timed recording ("同步记录数据间隔") with simulated sensors on listed
// serial ports and LAN senders on loopback UDP: every firing gives every
// sensor's store one row on one index, whatever sensor is silent, lost or
// new; switching it on and off marks no device and leaves later map writes
// whole.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cstring>
#include <memory>

#include "form_main_fixture.h"
#include "support/sim_udp_link.h"

using testsupport::FormMainTest;
using testsupport::PtySensor;
using testsupport::StoreValues;
using testsupport::ValueRun;

namespace {

// An empty row: the all-zero record a store gets for a firing at which its
// sensor had no sample of its own.
bool EmptyRow(const SAirData& r) {
  static const SAirData zero{};
  return std::memcmp(&r, &zero, sizeof r) == 0;
}

// Which of a store's records are empty rows.
std::vector<bool> EmptyRows(const SRecordData* s) {
  std::vector<bool> v;
  for (int i = 0; s && i <= s->m_LastIndex; ++i) v.push_back(EmptyRow(s->m_Records[i]));
  return v;
}

int CountCommands(const testsupport::SimSensor& sim, uint8_t cmd) {
  int c = 0;
  for (const auto& f : sim.commands()) c += f[1] == cmd ? 1 : 0;
  return c;
}

class TimedRecordingTest : public FormMainTest {
 protected:
  // Sensors of model 220 behind the listed ports 20, 21, ...; the window
  // opens them ("初始化") and reads their ids and versions. Sensor
  // `noIdAnswer` never answers a question for its id.
  TFormMain& start(int count, int noIdAnswer = -1) {
    std::vector<std::string> lines = {"//00,220,x"};
    for (int k = 0; k < count; ++k) {
      PtySensor& s = addSensor(20 + k, 220);
      s.sim.devId = {0x1A, uint8_t(0x20 + k), 0x00, 0x00};
      if (k == noIdAnswer)
        s.sim.onCommand = [](const std::array<uint8_t, 19>& cmd) -> std::optional<testsupport::Bytes> {
          if (cmd[1] == 0xA6) return testsupport::Bytes{};
          return std::nullopt;
        };
      lines.push_back(std::to_string(20 + k) + ",220,VXL220");
    }
    writeComList(lines);
    TFormMain& w = make(true);
    w.MnUsbLibInitClick();
    // A second a tick: a sensor that does not answer is asked again and
    // given up as it would be.
    EXPECT_TRUE(tickUntil(
        [&] {
          clock.advanceMs(1000);
          return w.m_MonitorDevice->GetStep() == 0;
        },
        400));
    platform::ClearMessages();
    rec.clear();
    return w;
  }
  // Each sensor sends one frame whose PM2.5 word names it and the round;
  // ticks until every one has reached its device's current sample.
  bool speak(int round) {
    SMonitorDevice& md = *form->m_MonitorDevice;
    for (size_t k = 0; k < sensors.size(); ++k)
      if (!sensors[k]->sim.sendData(uint16_t((k + 1) * 1000 + round), 0)) return false;
    return tickUntil([&] {
      for (size_t k = 0; k < sensors.size(); ++k) {
        bool found = false;
        for (int n = 0; n < md.GetDeviceCount(); ++n) {
          const SRecordData* s = form->LiveStore(n);
          found = found || (s && s->m_Current.m_PM25 == (k + 1) * 1000 + size_t(round));
        }
        if (!found) return false;
      }
      return true;
    });
  }
  // Sensor k (device k) sends one frame with PM2.5 word v; ticks until it
  // is the device's current sample.
  bool send(size_t k, int v) {
    if (!sensors[k]->sim.sendData(uint16_t(v), 0)) return false;
    return tickUntil([&] { return form->LiveStore(int(k))->m_Current.m_PM25 == v; });
  }
  std::string timedLabel() const { return form->LabelTimedRecording->text().toStdString(); }
  void timedRecording(bool on) {
    form->EditTimeMSCount->setText("1000");
    form->CheckBoxTimeMSCount->setChecked(on);  // fires its handler
  }
  std::string line(int row) const {
    const QListWidgetItem* it = form->ListBoxUsbDeviceName->item(row);
    return it ? it->text().toStdString() : "";
  }
};

// Switching timed recording on and off marks no device: a zero
// calibration of the second sensor afterwards writes every point, and its
// list line never shows the bad mark.
TEST_F(TimedRecordingTest, SwitchingItOnAndOffLeavesTheNextMapWriteWhole) {
  TFormMain& w = start(2, 1);
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_FALSE(md.GetDevice(1)->HasDeviceId());  // its id never came
  timedRecording(true);
  for (int n : {0, 1}) {
    EXPECT_EQ(md.GetDevice(n)->m_Done, 0) << n;
    EXPECT_EQ(line(n).find("-----"), std::string::npos) << line(n);
  }
  timedRecording(false);

  w.CheckBoxAllDevice->setChecked(false);
  w.ListBoxUsbDeviceName->setCurrentRow(1);
  w.ListBoxUsbDeviceNameClick();
  w.ButtonScaleBDClick();
  for (int k = 0; k < 60 && rec.texts().empty(); ++k) {
    tickUntil([] { return true; });
    clock.advanceMs(1000);
  }
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"PM2.5标定设置完成！"});
  EXPECT_EQ(CountCommands(sensors[1]->sim, 0xA8), 10);  // five points, then each tracked
  EXPECT_EQ(CountCommands(sensors[0]->sim, 0xA8), 0);
}

// A device the operator marked bad keeps its mark through timed recording,
// and a map write that leaves it out names it as marked bad, not silent.
TEST_F(TimedRecordingTest, AMarkedDeviceKeepsItsMarkAndAMapWriteNamesIt) {
  TFormMain& w = start(2);
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.ListBoxUsbDeviceName->setCurrentRow(1);
  w.ListBoxUsbDeviceNameClick();
  w.N16Click();  // "当前标记为坏设备"
  timedRecording(true);
  timedRecording(false);
  EXPECT_EQ(md.GetDevice(1)->m_Done, 1);
  EXPECT_EQ(line(1).find("2:-----"), 0u) << line(1);

  // Only the marked one written: the step does not wait for it.
  w.CheckBoxAllDevice->setChecked(false);
  w.ButtonScaleBDClick();
  for (int k = 0; k < 60 && rec.texts().empty(); ++k) {
    tickUntil([] { return true; });
    clock.advanceMs(1000);
  }
  ASSERT_EQ(rec.texts().size(), 1u);
  const std::string text = rec.texts()[0];
  EXPECT_NE(text.find("【2】" + md.GetDeviceName(1) + "：已标记为坏设备，标定写入未完成"), std::string::npos) << text;
  EXPECT_EQ(text.find("无应答"), std::string::npos) << text;
}

// After "关闭设备" and "打开设备" the new entries go on from the common
// index: empty rows for the firings before them and until each has sent a
// sample of its own, which the status bar names; nothing waits for them.
TEST_F(TimedRecordingTest, NewEntriesGetEmptyRowsUntilEachHasSpoken) {
  TFormMain& w = start(2);
  SMonitorDevice& md = *w.m_MonitorDevice;
  for (int r = 1; r <= 3; ++r) ASSERT_TRUE(speak(r));
  timedRecording(true);
  w.TimerRecordTimer();
  EXPECT_EQ(StoreValues(w.LiveStore(0)), (std::vector<int>{1001, 1002, 1003, 1003}));
  EXPECT_EQ(StoreValues(w.LiveStore(1)), (std::vector<int>{2001, 2002, 2003, 2003}));
  EXPECT_EQ(timedLabel(), "");

  w.ButtonCloseAllDeviceClick();  // "关闭设备"
  w.ButtonCloseAllDeviceClick();  // "打开设备"
  ASSERT_EQ(md.GetDeviceCount(), 2);
  for (int n : {0, 1}) EXPECT_EQ(EmptyRows(w.LiveStore(n)), std::vector<bool>(4, true)) << n;
  for (int k = 0; k < 3; ++k) w.TimerRecordTimer();
  for (int n : {0, 1}) EXPECT_EQ(EmptyRows(w.LiveStore(n)), std::vector<bool>(7, true)) << n;
  EXPECT_EQ(timedLabel(), "同步记录：设备1（" + md.GetDeviceLabel(0) + "）等2个设备还没有数据，记为空行");

  // One has spoken: its sample goes in, the other gets an empty row.
  ASSERT_TRUE(send(0, 1004));
  w.TimerRecordTimer();
  EXPECT_EQ(StoreValues(w.LiveStore(0)), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1004}));
  EXPECT_EQ(EmptyRows(w.LiveStore(1)), std::vector<bool>(8, true));
  EXPECT_EQ(timedLabel(), "同步记录：设备2（" + md.GetDeviceLabel(1) + "）还没有数据，记为空行");

  ASSERT_TRUE(speak(5));
  w.TimerRecordTimer();
  w.TimerRecordTimer();
  EXPECT_EQ(StoreValues(w.LiveStore(0)), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1004, 1005, 1005}));
  EXPECT_EQ(StoreValues(w.LiveStore(1)), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 2005, 2005}));
  EXPECT_EQ(timedLabel(), "");
}

// One sensor talks while the other never gives a sample: its port stays
// silent (a sensor switched off, a query-mode sensor), or it is pulled out
// before its first frame. Neither holds a firing back: each firing gives
// the talking one its sample and the other an empty row, and the status
// bar names it.
struct QuietCase {
  const char* name;
  bool pulledOut;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class QuietEntryTest : public TimedRecordingTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietEntryTest, NoEntryHoldsAFiringBack) {
  TFormMain& w = start(2);
  SMonitorDevice& md = *w.m_MonitorDevice;
  if (GetParam().pulledOut) {
    // Out of the sensor list first: its terminal's number may soon be
    // someone else's.
    std::unique_ptr<PtySensor> gone = std::move(sensors[1]);
    sensors.pop_back();
    gone->pty.unplug();
    ASSERT_TRUE(tickUntil([&] { return md.IsDeviceLost(1); }));
  }
  timedRecording(true);
  for (int k = 1; k <= 5; ++k) {
    ASSERT_TRUE(send(0, 1000 + k));
    w.TimerRecordTimer();
  }
  EXPECT_EQ(StoreValues(w.LiveStore(0)), ValueRun(1, 1, 5));
  EXPECT_EQ(EmptyRows(w.LiveStore(0)), std::vector<bool>(5, false));
  EXPECT_EQ(EmptyRows(w.LiveStore(1)), std::vector<bool>(5, true));
  EXPECT_EQ(timedLabel(), "同步记录：设备2（" + md.GetDeviceLabel(1) + "）还没有数据，记为空行");
}

INSTANTIATE_TEST_SUITE_P(Sensors, QuietEntryTest,
                         ::testing::Values(QuietCase{"silent", false}, QuietCase{"pulled_out", true}),
                         [](const ::testing::TestParamInfo<QuietCase>& i) { return std::string(i.param.name); });

// A model-2191 sensor speaks only when polled: the poll goes out at every
// firing, also before it ever gave a sample.
TEST_F(TimedRecordingTest, A2191SensorIsPolledAtEveryFiring) {
  TFormMain& w = start(1);
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.ListBoxUsbDeviceName->setCurrentRow(0);
  w.ListBoxDeviceMode2->setCurrentRow(10);  // "四方光电"
  w.Button12Click();
  ASSERT_EQ(md.GetDeviceModel(0), 2191);
  timedRecording(true);
  sensors[0]->pty.readAvailable();  // whatever went out before
  for (int k = 0; k < 5; ++k) w.TimerRecordTimer();
  const std::vector<uint8_t> poll = {0x11, 0x02, 0x0B, 0x01, 0xE1};
  std::vector<uint8_t> expected;
  for (int k = 0; k < 5; ++k) expected.insert(expected.end(), poll.begin(), poll.end());
  EXPECT_EQ(sensors[0]->pty.readExactly(expected.size()), expected);
}

// Switching timed recording on cuts no store: the longest keeps every
// record, the shorter one gets empty rows up to its length, and the
// firings land on one index.
TEST_F(TimedRecordingTest, SwitchingOnBringsEveryStoreToTheLongestAndCutsNone) {
  TFormMain& w = start(2);
  for (int k = 1; k <= 12; ++k) ASSERT_TRUE(send(0, 1000 + k));
  for (int k = 1; k <= 4; ++k) ASSERT_TRUE(send(1, 2000 + k));
  ASSERT_EQ(StoreValues(w.LiveStore(0)), ValueRun(1, 1, 12));
  ASSERT_EQ(StoreValues(w.LiveStore(1)), ValueRun(2, 1, 4));

  timedRecording(true);
  EXPECT_EQ(StoreValues(w.LiveStore(0)), ValueRun(1, 1, 12));
  std::vector<int> shorter = ValueRun(2, 1, 4);
  shorter.resize(12, 0);
  EXPECT_EQ(StoreValues(w.LiveStore(1)), shorter);
  std::vector<bool> empty(12, false);
  for (size_t i = 4; i < 12; ++i) empty[i] = true;
  EXPECT_EQ(EmptyRows(w.LiveStore(1)), empty);

  for (int k = 13; k <= 15; ++k) {
    ASSERT_TRUE(send(0, 1000 + k));
    ASSERT_TRUE(send(1, 2000 + k - 8));
    w.TimerRecordTimer();
  }
  EXPECT_EQ(StoreValues(w.LiveStore(0)), ValueRun(1, 1, 15));
  const std::vector<int> b = StoreValues(w.LiveStore(1));
  ASSERT_EQ(b.size(), 15u);
  EXPECT_EQ(std::vector<int>(b.begin() + 12, b.end()), ValueRun(2, 5, 7));
}

// A LAN sender heard for the first time while timed recording is on gets
// its rows where the firings are: empty rows for the firings before it,
// then its samples, row for row with the sender heard from the start, on
// its curve as in its store.
TEST_F(TimedRecordingTest, ALanSenderHeardMidwayGetsItsRowsAtTheFiringIndex) {
  TFormMain& w = makeLan();
  SMonitorDevice& md = *w.m_MonitorDevice;
  const uint16_t port = md.m_Ethernet.Lib().BoundPort();
  testsupport::SimLanSensor a("127.0.0.2", port), b("127.0.0.3", port);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  // Sender s (device n) sends v; ticks until it is n's current sample.
  auto say = [&](testsupport::SimLanSensor& s, int n, int v) {
    return s.sim.sendData(uint16_t(v), 0) &&
           tickUntil([&] { return md.GetDeviceCount() > n && w.LiveStore(n)->m_Current.m_PM25 == v; });
  };
  ASSERT_TRUE(say(a, 0, 1001));
  ASSERT_TRUE(say(a, 0, 1002));
  ASSERT_EQ(StoreValues(w.LiveStore(0)), ValueRun(1, 1, 2));

  timedRecording(true);
  for (int k = 3; k <= 5; ++k) {
    ASSERT_TRUE(say(a, 0, 1000 + k));
    w.TimerRecordTimer();
  }
  w.CheckBoxAutoAdd->setChecked(true);  // new senders are heard again
  ASSERT_TRUE(say(b, 1, 2001));
  ASSERT_EQ(md.GetDeviceCount(), 2);
  EXPECT_EQ(EmptyRows(w.LiveStore(1)), std::vector<bool>(5, true));  // at the index once heard
  for (int k = 6; k <= 7; ++k) {
    ASSERT_TRUE(say(a, 0, 1000 + k));
    ASSERT_TRUE(say(b, 1, 2000 + k - 4));
    w.TimerRecordTimer();
  }

  EXPECT_EQ(StoreValues(w.LiveStore(0)), ValueRun(1, 1, 7));
  EXPECT_EQ(StoreValues(w.LiveStore(1)), (std::vector<int>{0, 0, 0, 0, 0, 2002, 2003}));
  EXPECT_EQ(EmptyRows(w.LiveStore(1)), (std::vector<bool>{true, true, true, true, true, false, false}));
  // Its curve has a point for every row: its samples are drawn at their
  // rows, not from the start of the time axis.
  const platform::ChartSeries& curve = w.Series[size_t(app::LiveSeries(1))];
  ASSERT_EQ(curve.count(), 7u);
  EXPECT_EQ(curve.y(4), 0);
  EXPECT_FLOAT_EQ(float(curve.y(5)), 200.2f);
}

}  // namespace
