// The fan and purifier relay end to end: the settings file names its port,
// the port list (or the scan) opens that port as the relay and never as a
// sensor, and the fan and purifier buttons and the automatic reach a relay
// board simulated on a pseudo-terminal.
#include <QCheckBox>
#include <QPushButton>

#include "app/modal_hook.h"
#include "form_main_fixture.h"

using testsupport::FormMainTest;
using testsupport::PtyPair;
using testsupport::WaitFor;

namespace {

using Bytes = std::vector<uint8_t>;

class RelayTest : public FormMainTest {
 protected:
  // A relay command as the board got it, with the (fake) time it was read.
  struct Heard {
    Bytes cmd;
    double at;
  };

  RelayTest() {
    EXPECT_TRUE(board.ok());
    // The relay pauses between pressing and releasing a key: the board is
    // read at every long pause, before the clock moves on, so each command
    // carries the time it was sent.
    auto inner = platform::hooks().sleepMs;
    platform::hooks().sleepMs = [this, inner](unsigned ms) {
      if (ms >= 1000) WaitFor([&] { return listen() > 0; }, 500);
      inner(ms);
    };
  }

  // Reads what reached the board; the number of new whole commands.
  int listen() {
    const Bytes more = board.readAvailable();
    held.insert(held.end(), more.begin(), more.end());
    int added = 0;
    while (held.size() >= 8) {
      heard.push_back({Bytes(held.begin(), held.begin() + 8), clock.now()});
      held.erase(held.begin(), held.begin() + 8);
      ++added;
    }
    return added;
  }
  // Waits (bounded) until the board has `count` commands in all.
  bool heardCount(size_t count) {
    return WaitFor([&] {
      listen();
      return heard.size() >= count;
    });
  }
  static double Ms(double days) { return days * 86400000.0; }

  // A sensor behind port 3 and the relay board behind port 7, both opened
  // by the window's start.
  testsupport::PtySensor& startSensorAndBoard() {
    auto& sensor = addSensor(3, 240);
    EXPECT_TRUE(sandbox.map(7, board.slavePath()));
    writeIni("ComPorts", "FanPort", 7);
    writeComList({"//00,240,x", "03,240,VXL240激光检测仪", "07,2198,继电器"});
    make().MnUsbLibInitClick();
    EXPECT_EQ(form->m_MonitorDevice->GetDeviceCount(), 1);
    // Read as it opened (its id decides its reference mark).
    EXPECT_TRUE(tickUntil([&] { return form->m_MonitorDevice->GetStep() == kStepNone; }));
    return sensor;
  }

  PtyPair board;
  Bytes held;
  std::vector<Heard> heard;
};

TEST_F(RelayTest, SettingsNameThePortThatOpensTheRelay) {
  struct Case {
    const char* name;
    int fanPort, excludedPort;
    std::vector<std::string> list;
  };
  // Scanned ports are numbered in name order: 1 sensor, 2 excluded, 3 relay.
  const Case cases[] = {
      {"a port line with the relay's model", 0, 0, {"//00,120,x", "01,120,VXA120激光传感器", "03,2198,继电器"}},
      {"the fan port's line names a sensor model", 3, 0, {"//00,120,x", "01,120,VXA120激光传感器", "03,120,x"}},
      {"a scan with a fan port and an excluded port", 3, 2, {"00,120,VXA120激光传感器"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ComPortSandbox box;
    PtyPair sensor, excluded, relay;
    ASSERT_TRUE(box.link("usb-a", sensor.slavePath()));
    ASSERT_TRUE(box.link("usb-b", excluded.slavePath()));
    ASSERT_TRUE(box.link("usb-c", relay.slavePath()));
    if (c.fanPort) writeIni("ComPorts", "FanPort", c.fanPort);
    if (c.excludedPort) writeIni("ComPorts", "ExcludedPort", c.excludedPort);
    writeComList(c.list);

    TFormMain& w = make();
    SMonitorDevice& md = *w.m_MonitorDevice;
    w.MnUsbLibInitClick();
    ASSERT_EQ(md.GetDeviceCount(), 1);
    EXPECT_EQ(md.m_Coms.Port(0).PortNumber(), 1);
    EXPECT_TRUE(md.m_Coms.m_Fan.m_Port.IsOpened());
    EXPECT_EQ(md.m_Coms.m_Fan.m_PortNo, 3);

    // The relay gets relay commands only: no sensor query went to its port.
    w.ButtonFanClick();
    EXPECT_EQ(relay.readExactly(8), (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x00, 0x5B}));
    EXPECT_TRUE(relay.readAvailable().empty());
    EXPECT_TRUE(excluded.readAvailable().empty());
    platform::ClearMessages();
    form.reset();
  }
}

TEST_F(RelayTest, ButtonsAndTheAutomaticReachTheBoard) {
  auto& sensor = startSensorAndBoard();
  TFormMain& w = *form;
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 1);

  w.ButtonFanClick();
  ASSERT_TRUE(heardCount(1));
  EXPECT_EQ(heard[0].cmd, (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x00, 0x5B}));

  // The purifier key: pressed, then released one second later.
  w.ButtonJHPowerClick();
  ASSERT_TRUE(heardCount(3));
  EXPECT_EQ(heard[1].cmd, (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x02, 0x5D}));
  EXPECT_EQ(heard[2].cmd, (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x01, 0x5C}));
  EXPECT_NEAR(Ms(heard[2].at - heard[1].at), 1000.0, 1.0);
  w.ButtonJHPowerClick();  // off again
  ASSERT_TRUE(heardCount(5));

  // The automatic: "初始净化" switches the purifier on at level 0; once ten
  // records are in and the purifier has run 21 ticks, a chamber below the
  // level's 92.0 makes it switch the purifier off.
  w.CheckBoxAvgBD->setChecked(true);
  w.ButtonFirstJHClick();
  ASSERT_TRUE(heardCount(7));
  EXPECT_EQ(heard[5].cmd, (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x02, 0x5D}));
  const SFanCom& fan = w.m_MonitorDevice->m_Coms.m_Fan;
  ASSERT_EQ(fan.m_PurifierState, SFanCom::kOn);
  ASSERT_TRUE(tickUntil([&] {
    sensor.sim.sendData(500, 600);  // PM2.5 50.0
    return fan.m_PurifierState == SFanCom::kOff;
  }));
  ASSERT_TRUE(heardCount(9));
  EXPECT_EQ(heard[7].cmd, (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x02, 0x5D}));
  EXPECT_EQ(heard[8].cmd, (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x01, 0x5C}));
  EXPECT_NEAR(Ms(heard[8].at - heard[7].at), 1000.0, 1.0);
  std::vector<std::string> log;
  fan.CopyLog(log);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "关闭净化：mBDPM25Data=50.0;m_StateNo=0");
}

// The purifier automatic steps on every tick once ten records are in: with
// a recording open (which never grows) its window follows the sensor that
// records live, and where no average exists (the multi-parameter view has
// no averaged channel) it goes on with -1, below every level.
TEST_F(RelayTest, TheAutomaticGoesOnWithARecordingOpenAndInTheMultiParameterView) {
  auto& sensor = startSensorAndBoard();
  TFormMain& w = *form;
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_EQ(md.GetDeviceCount(), 1);
  w.MnSwitchBZClick();  // the sensor is the reference device
  ASSERT_TRUE(md.IsStandardDevice(0));
  const SFanCom& fan = md.m_Coms.m_Fan;

  // A dusty chamber (PM2.5 1000.0, above level 0's 920) for 15 records,
  // then a recording of 12 opened.
  for (int k = 0; k < 15; ++k) {
    ASSERT_TRUE(sensor.sim.sendData(10000, 10000));
    ASSERT_TRUE(tickUntil([&] { return w.LiveStore(0)->m_LastIndex == k; }));
  }
  SRecordData old;
  SAirData dusty{};
  dusty.m_PM25 = 10000;
  for (int k = 0; k < 12; ++k) ASSERT_TRUE(SRecordData_AppendRecord(&old, dusty));
  const std::string file = platform::ProgramPath("old.str");
  ASSERT_GT(SRecordData_SaveToFile(&old, file), 0);
  app::modalHooks().openFileNames = [file](const std::string&, const std::string&, const std::string&) {
    return std::vector<std::string>{file};
  };
  w.MnOpenStrFilesClick();
  app::ResetModalHooks();
  ASSERT_EQ(md.GetDeviceCount(), 2);

  // "初始净化": the purifier on at level 0; the chamber clears to 50.0. The
  // automatic sees it and switches the purifier off.
  w.ButtonFirstJHClick();
  ASSERT_TRUE(heardCount(2));
  ASSERT_EQ(fan.m_PurifierState, SFanCom::kOn);
  ASSERT_TRUE(tickUntil([&] {
    sensor.sim.sendData(500, 500);
    return fan.m_PurifierState == SFanCom::kOff;
  }));
  // The count is the live sensor's, far beyond the recording's 11.
  EXPECT_EQ(w.m_MinDataCount, w.LiveStore(0)->m_LastIndex);
  EXPECT_GT(w.m_MinDataCount, 20);
  ASSERT_TRUE(heardCount(4));
  EXPECT_EQ(heard[2].cmd, (Bytes{0x55, 0x01, 0x01, 0x01, 0x01, 0x00, 0x02, 0x5B}));
  std::vector<std::string> log;
  fan.CopyLog(log);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "关闭净化：mBDPM25Data=50.0;m_StateNo=0");

  // The multi-parameter view ("应用"): no average, so -1. The purifier,
  // switched on again by hand in a dusty chamber, is switched off by the
  // automatic all the same after its 21 ticks, and the off-count runs on.
  w.Button4Click();
  ASSERT_EQ(w.m_DisplayMode, 26);
  w.ButtonJHPowerClick();
  ASSERT_TRUE(heardCount(6));
  ASSERT_EQ(fan.m_PurifierState, SFanCom::kOn);
  ASSERT_TRUE(tickUntil([&] {
    sensor.sim.sendData(10000, 10000);
    return fan.m_PurifierState == SFanCom::kOff;
  }));
  ASSERT_TRUE(heardCount(8));
  EXPECT_EQ(heard[6].cmd, (Bytes{0x55, 0x01, 0x01, 0x01, 0x01, 0x00, 0x02, 0x5B}));
  fan.CopyLog(log);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "关闭净化：mBDPM25Data=-1.0;m_StateNo=0");
  const int offBefore = fan.m_TicksOff;
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(sensor.sim.sendData(10000, 10000));
    ASSERT_TRUE(tickUntil([] { return true; }, 1));
  }
  EXPECT_EQ(fan.m_TicksOff, offBefore + 3);
  EXPECT_EQ(w.StatusBar1->PanelText(5),
            "净化器已关闭=" + std::to_string(offBefore + 3) + ";mBDPM25Data=-1.0;m_StateNo=0");
}

}  // namespace
