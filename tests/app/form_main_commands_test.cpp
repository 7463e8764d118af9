// The device command handlers of the main window against simulated
// sensors on pseudo-terminals: which command byte reaches which devices,
// the refused inputs that send nothing, the sensor-type list, the relay
// frames of the fan and purifier buttons, and closing and reopening every
// device.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <set>

#include "form_main_fixture.h"

using testsupport::Click;
using testsupport::FormMainTest;
using testsupport::PtyPair;
using testsupport::PtySensor;
using testsupport::SimSensor;
using testsupport::WaitFor;

namespace {

using Frame = std::array<uint8_t, 19>;

class CommandTest : public FormMainTest {
 protected:
  // Three serial sensors (ports 30..32) whose ids the window has read;
  // device 1 is the current one and the only one in range unless
  // `allDevices`.
  TFormMain& bench(bool allDevices, bool engineeringPages = false) {
    TFormMain& w = make(engineeringPages);
    SMonitorDevice& md = *w.m_MonitorDevice;
    openReadSensors({220, 220, 220}, 30, 0x2A, 0x30);
    w.CheckBoxAllDevice->setChecked(allDevices);
    w.ListBoxUsbDeviceName->setCurrentRow(1);
    md.m_CurrentDevice = 1;
    rec.clear();
    return w;
  }

  std::vector<size_t> marks() const {
    std::vector<size_t> m;
    for (const auto& s : sensors) m.push_back(s->sim.commands().size());
    return m;
  }

  // Commands each sensor received after `from`, once the line is quiet.
  std::vector<std::vector<Frame>> received(const std::vector<size_t>& from) {
    int quiet = 0;
    WaitFor(
        [&] {
          int moved = 0;
          for (auto& s : sensors) moved += s->sim.poll();
          quiet = moved ? 0 : quiet + 1;
          return quiet >= 10;
        },
        1000);
    std::vector<std::vector<Frame>> out;
    for (size_t i = 0; i < sensors.size(); ++i) {
      const auto& all = sensors[i]->sim.commands();
      out.emplace_back(all.begin() + long(from[i]), all.end());
    }
    return out;
  }
};

TEST_F(CommandTest, HandlerSendsItsCommandToItsDevices) {
  struct Case {
    const char* name;
    bool allDevices;
    std::function<void(TFormMain&)> run;
    uint8_t cmd;
    std::vector<std::pair<int, uint8_t>> bytes;  // (index, value) every frame holds
    std::set<int> targets;
  };
  auto radio = [](app::VclRadioGroup* TFormMain::*g, int i, void (TFormMain::*h)()) {
    return [g, i, h](TFormMain& w) {
      (w.*g)->SetItemIndex(i);
      (w.*h)();
    };
  };
  auto call = [](void (TFormMain::*h)()) { return [h](TFormMain& w) { (w.*h)(); }; };
  auto withText = [](QLineEdit* TFormMain::*e, const char* text, void (TFormMain::*h)()) {
    return [e, text, h](TFormMain& w) {
      (w.*e)->setText(text);
      (w.*h)();
    };
  };
  const Case cases[] = {
      {"读当前设备名", false, call(&TFormMain::MnReadDeviceNameClick), 0xA6, {}, {1}},
      {"读当前设备的附加信息", false, call(&TFormMain::N20Click), 0xB4, {{2, 7}}, {1}},
      {"读取所有设备名", false, call(&TFormMain::N21Click), 0xA6, {}, {0, 1, 2}},
      {"读取剩余的设备名", false, call(&TFormMain::MnReadNameLeaveClick), 0xA6, {}, {0, 1, 2}},
      {"所有设备转换到长协议", false, call(&TFormMain::usb1Click), 0xB4, {{2, 1}}, {0, 1, 2}},
      {"所有设备转换到短报文", false, call(&TFormMain::N17Click), 0xB4, {{2, 2}}, {0, 1, 2}},
      {"退出标定状态", false, call(&TFormMain::Button13Click), 0xB4, {{2, 2}}, {0, 1, 2}},
      {"当前设备转换到长协议", false, call(&TFormMain::N14Click), 0xB4, {{2, 1}}, {1}},
      {"当前设备切换至短报文", false, call(&TFormMain::N9Click), 0xB4, {{2, 2}}, {1}},
      {"通讯加密", false, call(&TFormMain::MnSetCommJiaMiClick), 0xC6, {{2, 1}, {3, 1}}, {0, 1, 2}},
      // A device not known to have scrambling off is asked to switch it off.
      {"通讯不加密", false, call(&TFormMain::MnSetCommNoJiaMiClick), 0xC6, {{2, 1}, {3, 0}}, {0, 1, 2}},
      {"420设备开机 (all)", true, call(&TFormMain::Mn420PowerOnClick), 0xBC, {{3, 1}, {4, 1}}, {0, 1, 2}},
      {"420设备开机 (current)", false, call(&TFormMain::Mn420PowerOnClick), 0xBC, {{3, 1}}, {1}},
      {"420设备关机", true, call(&TFormMain::Mn420PowerOffClick), 0xBC, {{3, 0}, {4, 1}}, {0, 1, 2}},
      {"探测底噪", true, call(&TFormMain::MnGetBottomClick), 0xBE, {{2, 2}}, {0, 1, 2}},
      {"探测信号强度", false, call(&TFormMain::MnAskSignalStrengthClick), 0xCB, {{2, 1}}, {1}},
      {"数据上报模式 设置", false,
       radio(&TFormMain::RadioGroupReportMode188, 1, &TFormMain::ButtonSetReportMode188Click), 0xB4,
       {{2, 2}, {3, 1}, {4, 1}}, {1}},
      {"数据上报模式 查询", false, call(&TFormMain::ButtonGetReportMode188Click), 0xB4, {{2, 2}, {3, 0}}, {1}},
      {"工作状态 设置", false,
       radio(&TFormMain::RadioGroupSetSleepState188, 0, &TFormMain::ButtonSetSleepState188Click), 0xB4,
       {{2, 6}, {3, 1}, {4, 0}}, {1}},
      {"工作状态 查询", false, call(&TFormMain::ButtonGetSleepState188Click), 0xB4, {{2, 6}, {3, 0}}, {1}},
      {"工作周期 0", false, withText(&TFormMain::EditCycleMinutes, "0", &TFormMain::ButtonSetCycleMinutesClick),
       0xB4, {{2, 8}, {3, 1}, {4, 0}}, {1}},
      {"工作周期 30", false, withText(&TFormMain::EditCycleMinutes, "30", &TFormMain::ButtonSetCycleMinutesClick),
       0xB4, {{2, 8}, {3, 1}, {4, 30}}, {1}},
      {"工作周期 查询", false, call(&TFormMain::ButtonGetCycleMinutesClick), 0xB4, {{2, 8}, {3, 0}}, {1}},
      {"查询测量数据", false, call(&TFormMain::ButtonAskData188Click), 0xB4, {{2, 4}}, {1}},
      {"设置 ID", false, withText(&TFormMain::EditDevName, "1A2B", &TFormMain::ButtonSetDevNameClick), 0xB4,
       {{2, 5}, {13, 0x1A}, {14, 0x2B}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormMain& w = bench(c.allDevices);
    const std::vector<size_t> from = marks();
    c.run(w);
    const auto got = received(from);
    // Scrambling off is skipped only for a device known to have it off.
    if (std::string(c.name) == "通讯不加密") {
      for (int n = 0; n < 3; ++n) ASSERT_NE(w.m_MonitorDevice->GetDevice(n)->m_ScrambleState, 0);
    }
    for (int i = 0; i < 3; ++i) {
      int hits = 0;
      for (const Frame& f : got[size_t(i)]) {
        if (f[1] != c.cmd) continue;
        ++hits;
        for (auto [at, v] : c.bytes) EXPECT_EQ(f[size_t(at)], v) << "device " << i << " byte " << at;
      }
      EXPECT_EQ(hits > 0, c.targets.count(i) == 1) << "device " << i;
    }
    EXPECT_TRUE(rec.entries().empty()) << rec.texts()[0];
    form.reset();
    sensors.clear();
  }
}

TEST_F(CommandTest, RefusedInputsSendNothing) {
  struct Case {
    const char* cycleText;       // null: not this handler
    const char* devName;         // null: not this handler
    int radio;                   // -2: not this handler; else the report-mode choice
    const char* message;
  };
  const Case cases[] = {
      {"31", nullptr, -2, "Please Input Integer : 0-30"},
      {"abc", nullptr, -2, "Please Input Integer : 0-30"},
      {"-1", nullptr, -2, "Please Input Integer : 0-30"},
      {"", nullptr, -2, "Please Input Integer : 0-30"},
      {nullptr, "0A0B-0203", -2, "The number of characters should be equal to 4"},
      {nullptr, "1A2", -2, "The number of characters should be equal to 4"},
      {nullptr, nullptr, -1, "Please Select State!"},
  };
  TFormMain& w = bench(false);
  EXPECT_EQ(w.EditDevName->text().toStdString().size() > 0, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    rec.clear();
    const std::vector<size_t> from = marks();
    if (c.cycleText) {
      w.EditCycleMinutes->setText(c.cycleText);
      w.ButtonSetCycleMinutesClick();
    } else if (c.devName) {
      w.EditDevName->setText(c.devName);
      w.ButtonSetDevNameClick();
    } else {
      w.RadioGroupReportMode188->SetItemIndex(c.radio);
      w.ButtonSetReportMode188Click();
      rec.clear();
      w.RadioGroupSetSleepState188->SetItemIndex(c.radio);
      w.ButtonSetSleepState188Click();
    }
    EXPECT_EQ(rec.texts(), std::vector<std::string>{c.message});
    for (const auto& frames : received(from)) EXPECT_TRUE(frames.empty());
  }
}

// "设置 ID" as typed into the current-device page: text the device cannot
// take is refused with a message naming what it needs, and nothing is sent.
TEST_F(CommandTest, SetIdSaysWhyItRefusesTheTypedText) {
  const std::string hex = "ID必须是4位十六进制数字（0-9, A-F）";
  const std::string four = "The number of characters should be equal to 4";
  struct Case {
    const char* typed;
    std::string message;                 // empty: accepted
    std::vector<uint8_t> idBytes;        // bytes 13 and 14 of the frame sent
  };
  const Case cases[] = {
      {"GHIJ", hex, {}},
      {"1A2G", hex, {}},
      {"12 4", hex, {}},
      {"-123", hex, {}},
      {"１２３４", hex, {}},  // four full-width digits
      {"0A0B-0203", four, {}},
      {"1A2", four, {}},
      {"1a2b", "", {0x1A, 0x2B}},
      {"FFFE", "", {0xFF, 0xFE}},
  };
  TFormMain& w = bench(false);
  w.show();
  w.ListBoxUsbDeviceName->setCurrentRow(1);
  w.PanelRight->setCurrentWidget(w.TabSheet25);
  ASSERT_EQ(w.m_MonitorDevice->m_CurrentDevice, 1);
  // The page enables its buttons for firmware that takes the newer
  // commands (model 120 or 160, version read); these sensors stand in.
  w.ButtonSetDevName->setEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    rec.clear();
    const std::vector<size_t> from = marks();
    w.EditDevName->selectAll();
    QTest::keyClick(w.EditDevName, Qt::Key_Backspace);
    for (QChar ch : QString::fromUtf8(c.typed)) {
      // Characters beyond ASCII come as an input method gives them.
      if (ch.unicode() < 0x80)
        QTest::keyClick(w.EditDevName, ch.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, w.EditDevName, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    ASSERT_EQ(w.EditDevName->text().toStdString(), c.typed);
    Click(w.ButtonSetDevName);
    platform::FlushMessages();
    EXPECT_EQ(rec.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    const auto got = received(from);
    std::vector<std::vector<uint8_t>> sent(3);
    for (int i = 0; i < 3; ++i)
      for (const Frame& f : got[size_t(i)])
        if (f[1] == 0xB4 && f[2] == 5) sent[size_t(i)] = {f[13], f[14]};
    EXPECT_TRUE(sent[0].empty());
    EXPECT_EQ(sent[1], c.idBytes);
    EXPECT_TRUE(sent[2].empty());
  }
  w.hide();
}

// The device list shows what a command changed at once: the model code of
// the devices "设置选定传感器为：" retyped, and the scrambling mark "*" as
// soon as the sensors answer "通讯加密" (gone again after "通讯不加密").
TEST_F(CommandTest, ListLinesFollowTypeAndScramblingCommands) {
  TFormMain& w = bench(false, true);
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.show();
  auto line = [&w](int n) { return w.ListBoxUsbDeviceName->item(n)->text().toStdString(); };
  for (int n = 0; n < 3; ++n) ASSERT_NE(line(n).find("_220_"), std::string::npos) << line(n);

  w.CheckBoxShowSelected->setChecked(true);  // several rows can be selected
  w.ListBoxUsbDeviceName->clearSelection();
  w.ListBoxUsbDeviceName->item(0)->setSelected(true);
  w.ListBoxUsbDeviceName->item(2)->setSelected(true);
  w.ListBoxDeviceMode2->setCurrentRow(10);
  Click(w.Button12);
  EXPECT_EQ(md.GetDeviceModel(0), 2191);
  EXPECT_NE(line(0).find("_2191_"), std::string::npos) << line(0);
  EXPECT_NE(line(1).find("_220_"), std::string::npos) << line(1);
  EXPECT_NE(line(2).find("_2191_"), std::string::npos) << line(2);
  // The operator's selection stays.
  EXPECT_TRUE(w.ListBoxUsbDeviceName->item(0)->isSelected());
  EXPECT_TRUE(w.ListBoxUsbDeviceName->item(2)->isSelected());

  // Back to one model for the scrambling commands (2191 gets 5-byte frames).
  w.ListBoxDeviceMode2->setCurrentRow(2);
  Click(w.Button12);
  ASSERT_EQ(md.GetDeviceModel(0), 131);

  struct Case {
    QAction* TFormMain::*item;
    uint8_t state;
    bool star;
  };
  const Case cases[] = {{&TFormMain::MnSetCommJiaMi, 255, true}, {&TFormMain::MnSetCommNoJiaMi, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE((w.*c.item)->text().toStdString());
    (w.*c.item)->trigger();
    ASSERT_TRUE(tickUntil([&] {
      for (int n = 0; n < 3; ++n)
        if (md.GetDevice(n)->m_ScrambleState != c.state) return false;
      return true;
    }));
    for (int n = 0; n < 3; ++n) {
      const std::string prefix = std::to_string(n + 1) + ":";
      EXPECT_EQ(line(n).rfind(prefix + "*", 0) == 0, c.star) << line(n);
      EXPECT_EQ(line(n).rfind(prefix, 0), 0u) << line(n);
    }
  }
  w.hide();
}

TEST_F(CommandTest, SensorTypeGoesToEverySelectedDevice) {
  TFormMain& w = bench(false);
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.CheckBoxShowSelected->setChecked(true);  // several rows can be selected
  w.ListBoxUsbDeviceName->clearSelection();
  w.ListBoxUsbDeviceName->item(0)->setSelected(true);
  w.ListBoxUsbDeviceName->item(2)->setSelected(true);
  ASSERT_EQ(w.ListBoxDeviceMode2->count(), 12);
  EXPECT_EQ(w.ListBoxDeviceMode2->item(11)->text().toStdString(), "PM100传感器VXA160");

  // Without a chosen type nothing changes.
  w.ListBoxDeviceMode2->setCurrentRow(-1);
  w.Button12Click();
  for (int n = 0; n < 3; ++n) EXPECT_EQ(md.GetDeviceModel(n), 220) << n;

  w.ListBoxDeviceMode2->setCurrentRow(10);
  w.Button12Click();
  EXPECT_EQ(md.GetDeviceModel(0), 2191);
  EXPECT_EQ(md.GetDeviceModel(1), 220);
  EXPECT_EQ(md.GetDeviceModel(2), 2191);
}

TEST_F(CommandTest, FanAndPurifierButtonsSendRelayFrames) {
  TFormMain& w = make();
  PtyPair relay;
  ASSERT_TRUE(relay.ok());
  ASSERT_TRUE(sandbox.map(40, relay.slavePath()));
  SFanCom& fan = w.m_MonitorDevice->m_Coms.m_Fan;
  ASSERT_TRUE(fan.OpenFanCom(40));

  using B = std::vector<uint8_t>;
  EXPECT_EQ(w.ButtonFan->text().toStdString(), "开风扇");
  w.ButtonFanClick();
  EXPECT_EQ(relay.readExactly(8), (B{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x00, 0x5B}));
  EXPECT_EQ(w.ButtonFan->text().toStdString(), "关风扇");
  w.ButtonFanClick();
  EXPECT_EQ(relay.readExactly(8), (B{0x55, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x59}));
  EXPECT_EQ(w.ButtonFan->text().toStdString(), "开风扇");

  // The purifier key: pressed and released, the caption shows the next action.
  w.ButtonJHPowerClick();
  EXPECT_EQ(relay.readExactly(16), (B{0x55, 0x01, 0x01, 0x01, 0x01, 0x00, 0x02, 0x5B,  //
                                      0x55, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x5A}));
  EXPECT_EQ(w.ButtonJHPower->text().toStdString(), "关净化");
  w.ButtonJHPowerClick();
  relay.readExactly(16);
  EXPECT_EQ(w.ButtonJHPower->text().toStdString(), "开净化");

  w.ButtonControlClick();
  std::vector<std::string> log;
  fan.CopyLog(log);
  EXPECT_EQ(app::MemoLineCount(w.MemoCommMonitor), int(log.size()));
}

TEST_F(CommandTest, CloseAndReopenAllDevicesKeepsThemReachable) {
  addSensor(50, 220);
  addSensor(51, 220);
  writeComList({"//00,220,VXL220激光检测仪", "50,220,VXL220激光检测仪", "51,220,VXL220激光检测仪"});
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.MnUsbLibInitClick();
  ASSERT_EQ(md.GetDeviceCount(), 2);
  EXPECT_EQ(w.ButtonCloseAllDevice->text().toStdString(), "关闭设备");

  w.ButtonCloseAllDeviceClick();
  EXPECT_EQ(md.GetDeviceCount(), 0);
  EXPECT_EQ(w.ListBoxUsbDeviceName->count(), 0);
  EXPECT_EQ(w.ButtonCloseAllDevice->text().toStdString(), "打开设备");

  w.ButtonCloseAllDeviceClick();
  EXPECT_EQ(w.ButtonCloseAllDevice->text().toStdString(), "关闭设备");
  ASSERT_EQ(md.GetDeviceCount(), 2);
  EXPECT_EQ(w.ListBoxUsbDeviceName->count(), 2);
  // Numbered from 0 again: every device can be reached and commanded.
  for (int n = 0; n < 2; ++n) {
    ASSERT_NE(md.GetDevice(n), nullptr) << n;
    EXPECT_EQ(md.GetDevice(n)->m_DevNo, n);
  }
  const std::vector<size_t> from = marks();
  EXPECT_TRUE(md.QueryDeviceInfo(1));
  const auto got = received(from);
  EXPECT_TRUE(std::any_of(got[1].begin(), got[1].end(), [](const Frame& f) { return f[1] == 0xA6; }));
  EXPECT_TRUE(rec.entries().empty());
}

TEST_F(CommandTest, SmallHandlers) {
  TFormMain& w = bench(false);
  SMonitorDevice& md = *w.m_MonitorDevice;

  // Reference-standard mark of the current device.
  w.MnSwitchBZClick();
  EXPECT_TRUE(md.IsStandardDevice(1));
  w.MnSwitchBZClick();
  EXPECT_FALSE(md.IsStandardDevice(1));

  // Auto-add flags of the ZigBee and LAN parts follow the box.
  EXPECT_TRUE(w.CheckBoxAutoAdd->isChecked());
  w.CheckBoxAutoAdd->setChecked(false);
  EXPECT_EQ(md.m_Zigbee.m_AutoAdd, 0);
  EXPECT_EQ(md.m_Ethernet.m_AutoAdd, 0);
  w.CheckBoxAutoAdd->setChecked(true);
  EXPECT_EQ(md.m_Zigbee.m_AutoAdd, 1);
  EXPECT_EQ(md.m_Ethernet.m_AutoAdd, 1);

  // A history read stops the acquisition timer, and it stays off.
  w.Timer1->SetEnabled(true);
  w.MnReadHistoryDataClick();
  EXPECT_FALSE(w.Timer1->Enabled());

  // Batch step handlers.
  md.SetStep(kStepWriteMaps, StepDevices::kKeep);
  w.N15Click();
  EXPECT_EQ(md.GetStep(), 0);
  w.MnGetBottomClick();
  EXPECT_EQ(md.GetStep(), 3);
  EXPECT_EQ(md.GetStepText(), "探测底噪...");

  // The signal-strength query clears what an earlier step left on the
  // devices in range (not their done mark).
  KVTDeviceInfo* d1 = md.GetDevice(1);
  d1->m_StepDone = 1;
  d1->m_StepRetry = 3;
  d1->m_Done = 1;
  md.SetStep(kStepNone, StepDevices::kKeep);
  w.MnAskSignalStrengthClick();
  EXPECT_EQ(md.GetStep(), 3);
  EXPECT_EQ(d1->m_StepDone, 0);
  EXPECT_EQ(d1->m_StepRetry, 0);
  EXPECT_EQ(d1->m_Done, 1);

  // The ZigBee coordinator on port 12.
  PtyPair coordinator;
  ASSERT_TRUE(coordinator.ok());
  ASSERT_TRUE(sandbox.map(12, coordinator.slavePath()));
  w.Zigbee121Click();
  EXPECT_TRUE(md.m_Zigbee.IsActive());
  EXPECT_EQ(md.m_Zigbee.PortNumber(), 12);

  // Network device map into the memo.
  w.Button11Click();
  std::vector<std::string> lines;
  md.PrintNetDeviceMap(lines);
  EXPECT_EQ(app::MemoLineCount(w.MemoCommMonitor), int(lines.size()));
}

}  // namespace
