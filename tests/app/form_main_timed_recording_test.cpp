// Timed recording ("同步记录数据间隔") with simulated sensors on listed
// serial ports: it keeps every sensor's store on one index, waits for each
// new entry's first sample, marks no device, and leaves later map writes
// whole.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "form_main_fixture.h"

using testsupport::FormMainTest;
using testsupport::PtySensor;
using testsupport::StoreValues;

namespace {

int CountCommands(const testsupport::SimSensor& sim, uint8_t cmd) {
  int c = 0;
  for (const auto& f : sim.commands()) c += f[1] == cmd ? 1 : 0;
  return c;
}

class TimedRecordingTest : public FormMainTest {
 protected:
  // Sensors of model 220 behind the listed ports 20, 21, ...; the window
  // opens them ("初始化") and reads their ids and versions.
  TFormMain& start(int count) {
    std::vector<std::string> lines = {"//00,220,x"};
    for (int k = 0; k < count; ++k) {
      PtySensor& s = addSensor(20 + k, 220);
      s.sim.devId = {0x1A, uint8_t(0x20 + k), 0x00, 0x00};
      lines.push_back(std::to_string(20 + k) + ",220,VXL220");
    }
    writeComList(lines);
    TFormMain& w = make(true);
    w.MnUsbLibInitClick();
    EXPECT_TRUE(tickUntil([&] { return w.m_MonitorDevice->GetStep() == 0; }, 400));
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
  TFormMain& w = start(2);
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_FALSE(md.GetDevice(1)->HasDeviceId());  // opened by "初始化": no id read yet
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

// After "关闭设备" and "打开设备" the new entries hold timed recording shut
// until each has sent a sample of its own, and the status bar says which
// one it waits for; no record of a sensor that has not spoken.
TEST_F(TimedRecordingTest, NewEntriesHoldItUntilEachHasSpoken) {
  TFormMain& w = start(2);
  SMonitorDevice& md = *w.m_MonitorDevice;
  for (int r = 1; r <= 3; ++r) ASSERT_TRUE(speak(r));
  timedRecording(true);
  w.TimerRecordTimer();
  EXPECT_EQ(StoreValues(w.LiveStore(0)).back(), 1003);
  EXPECT_EQ(StoreValues(w.LiveStore(1)).back(), 2003);
  EXPECT_EQ(w.LabelTimedRecording->text().toStdString(), "");

  w.ButtonCloseAllDeviceClick();  // "关闭设备"
  w.ButtonCloseAllDeviceClick();  // "打开设备"
  ASSERT_EQ(md.GetDeviceCount(), 2);
  for (int k = 0; k < 3; ++k) w.TimerRecordTimer();
  EXPECT_TRUE(StoreValues(w.LiveStore(0)).empty());
  EXPECT_TRUE(StoreValues(w.LiveStore(1)).empty());
  EXPECT_EQ(w.LabelTimedRecording->text().toStdString(),
            "同步记录等待设备1（" + md.GetDeviceLabel(0) + "）等2个设备的第一个数据");

  // One has spoken: the other still holds it.
  ASSERT_TRUE(sensors[0]->sim.sendData(1004, 0));
  ASSERT_TRUE(tickUntil([&] { return w.LiveStore(0)->m_Current.m_PM25 == 1004; }));
  w.TimerRecordTimer();
  EXPECT_TRUE(StoreValues(w.LiveStore(0)).empty());
  EXPECT_EQ(w.LabelTimedRecording->text().toStdString(),
            "同步记录等待设备2（" + md.GetDeviceLabel(1) + "）的第一个数据");

  ASSERT_TRUE(speak(5));
  w.TimerRecordTimer();
  w.TimerRecordTimer();
  EXPECT_EQ(StoreValues(w.LiveStore(0)), (std::vector<int>{1005, 1005}));
  EXPECT_EQ(StoreValues(w.LiveStore(1)), (std::vector<int>{2005, 2005}));
  EXPECT_EQ(w.LabelTimedRecording->text().toStdString(), "");
}

}  // namespace
