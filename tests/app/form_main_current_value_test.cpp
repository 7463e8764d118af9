// The current value of the "用户标定" page is the reading of the sensor it
// came from. Three simulated sensors on pseudo-terminals (in some cases
// behind a USB sensor), the engineering pages shown, scrambling switched on
// so that the page offers calibration, PM2.5 shown. Sensor 1 reads 49.9,
// sensor 2 stays silent, sensor 3 reads 40.0: calibrating from 40.0 to 50
// scales a sensor's map by exactly 1.25.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <functional>

#include "app/calibration_math.h"
#include "devices/monitor_fake_usb.h"
#include "form_main_fixture.h"

namespace {

using testsupport::ComPortSandbox;
using testsupport::Click;
using testsupport::FormMainTest;
using testsupport::PtySensor;
using testsupport::WaitFor;

constexpr std::array<int, 3> kPorts = {3, 5, 6};
constexpr uint16_t kSensor1Reading = 499;  // 49.9
constexpr uint16_t kSensor3Reading = 400;  // 40.0

std::string StableName(int k) { return "usb-" + std::to_string(k + 1); }

class CurrentValueTest : public FormMainTest {
 protected:
  void plug(int k) {
    auto s = std::make_unique<PtySensor>();
    ASSERT_TRUE(s->pty.ok());
    s->sim.modelCode = 220;
    s->sim.devId = {0x3A, uint8_t(0x40 + k), 0x00, 0x00};
    ASSERT_TRUE(sandbox.link(StableName(k), s->pty.slavePath()));
    ASSERT_TRUE(sandbox.map(kPorts[size_t(k)], ComPortSandbox::linkPath(StableName(k))));
    sensor[size_t(k)] = s.get();
    sensors.push_back(std::move(s));
  }
  // Pulled out: the terminal hangs up and its stable name goes.
  void unplug(int k) {
    PtySensor* s = sensor[size_t(k)];
    std::erase_if(sensors, [s](const auto& p) { return p.get() == s; });
    sensor[size_t(k)] = nullptr;
    sandbox.unlink(StableName(k));
  }
  // The USB sensor is pulled out. Nothing may read it afterwards: the next
  // step must be "初始化".
  void pullUsb() {
    usb->in.clear();
    usb->out.clear();
  }

  // Sensors 1 to 3 (behind one USB sensor with `withUsb`) opened as the
  // window shows, scrambling on, PM2.5 shown, sensor 1's line clicked and
  // the "用户标定" page open: sensor 1's reading is shown.
  void start(bool withUsb) {
    for (int k = 0; k < 3; ++k) ASSERT_NO_FATAL_FAILURE(plug(k));
    writeComList({"//00,220,x", "03,220,VXL220激光检测仪", "05,220,VXL220激光检测仪", "06,220,VXL220激光检测仪"});
    if (withUsb) {
      usb = std::make_unique<monitortest::FakeUsbBench>(1);
      make(true, usb->api()).m_MonitorDevice->m_UseUsb = 1;
    } else {
      make(true);
    }
    first = withUsb ? 1 : 0;
    TFormMain& w = *form;
    SMonitorDevice& md = *w.m_MonitorDevice;
    w.show();  // opens the devices, USB first, and starts acquisition
    ASSERT_EQ(md.GetDeviceCount(), first + 3);
    ASSERT_TRUE(tickUntilEverySensor([](const KVTDeviceInfo& d) { return d.m_VersionKnown != 0; }));
    ASSERT_TRUE(scramblingOn());
    // PM10 and back to PM2.5: the sensors are asked for their PM2.5 maps.
    w.PM102->trigger();    // "显示PM10曲线"
    w.MnPM252->trigger();  // "显示PM2.5曲线"
    ASSERT_TRUE(tickUntilEverySensor([](const KVTDeviceInfo& d) { return d.IsMapComplete(2); }));
    clickLine(first);
    showPage(w.TabSheet26);
    ASSERT_TRUE(w.ButtonScaleCalibrate->isEnabled());
    ASSERT_TRUE(readings());
    ASSERT_EQ(field(), "49.9");
    rec.clear();
  }

  bool tickUntilEverySensor(const std::function<bool(const KVTDeviceInfo&)>& holds) {
    return tickUntil([&] {
      for (int k = 0; k < 3; ++k)
        if (!holds(*form->m_MonitorDevice->GetDevice(first + k))) return false;
      return true;
    });
  }
  bool scramblingOn() {
    form->MnSetCommJiaMi->trigger();  // "通讯加密"
    return tickUntilEverySensor([](const KVTDeviceInfo& d) { return d.m_ScrambleState == 255; });
  }

  void showPage(QWidget* page) { form->PanelRight->setCurrentWidget(page); }

  void clickLine(int row) {
    QListWidget* list = form->ListBoxUsbDeviceName;
    ASSERT_LT(row, list->count());
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    ASSERT_EQ(form->m_MonitorDevice->m_CurrentDevice, row);
  }

  // Sensors 1 and 3 (when plugged) send a measurement; ticks until the
  // window handled each. Only while acquisition runs.
  bool readings() {
    SMonitorDevice& md = *form->m_MonitorDevice;
    std::vector<std::pair<int, int>> counted;  // device, measurements before
    for (int k : {0, 2}) {
      PtySensor* s = sensor[size_t(k)];
      if (!s) continue;
      const int n = first + k;
      if (md.GetDevice(n) == nullptr || !s->sim.sendData(k == 0 ? kSensor1Reading : kSensor3Reading, 0))
        return false;
      counted.push_back({n, form->m_DeviceStates->At(n)->measureCount});
    }
    return tickUntil([&] {
      for (const auto& [n, before] : counted)
        if (form->m_DeviceStates->At(n)->measureCount <= before) return false;
      return true;
    });
  }

  std::string field() const { return form->EditOldPM25->text().toStdString(); }

  void type(QLineEdit* edit, const char* text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }

  // "标定为：" with the reference typed; Yes to any question.
  void calibrateTo(const char* reference) {
    rec.clear();
    rec.defaultAnswer = true;
    type(form->EditNewPM25, reference);
    Click(form->ButtonScaleCalibrate);
    platform::FlushMessages();
  }

  // The map-write frames each sensor received, once the lines are quiet.
  std::vector<int> mapWrites() {
    int quiet = 0;
    WaitFor([&] {
      int moved = 0;
      for (PtySensor* s : sensor) moved += s ? s->sim.poll() : 0;
      quiet = moved ? 0 : quiet + 1;
      return quiet >= 10;
    });
    std::vector<int> count(3, 0);
    for (size_t k = 0; k < 3; ++k)
      for (const auto& c : sensor[k] ? sensor[k]->sim.commands() : std::vector<std::array<uint8_t, 19>>{})
        count[k] += c[1] == 0xA8 ? 1 : 0;
    return count;
  }

  // "标定为：50" is refused for want of a reading: no question, no map
  // write, no frame to any sensor.
  void expectNoReadingRefusal() {
    EXPECT_EQ(field(), "");
    calibrateTo("50");
    ASSERT_EQ(rec.entries().size(), 1u) << (rec.entries().empty() ? "" : rec.entries()[0].text);
    EXPECT_FALSE(rec.entries()[0].question) << rec.entries()[0].text;
    EXPECT_EQ(rec.entries()[0].text, calmath::kMsgNoReading);
    EXPECT_NE(form->m_MonitorDevice->GetStep(), kStepWriteMaps);
    EXPECT_EQ(mapWrites(), (std::vector<int>{0, 0, 0}));
  }

  // "标定为：50" from a current value of 40: sensor k is asked for, written
  // 1.25 times the map it had, and the write ends with its message; no
  // other sensor gets a map.
  void expectWrittenFromForty(int k) {
    SMonitorDevice& md = *form->m_MonitorDevice;
    calibrateTo("50");
    ASSERT_FALSE(rec.entries().empty());
    EXPECT_TRUE(rec.entries()[0].question);
    EXPECT_EQ(rec.entries()[0].text, calmath::ConfirmText(md.GetDeviceName(first + k), 50));
    ASSERT_TRUE(tickUntil([&] { return rec.entries().size() > 1; }));
    EXPECT_EQ(rec.texts()[1], "PM2.5标定设置完成！");
    const auto& written = sensor[size_t(k)]->sim.maps[2];
    for (int p = 0; p < 5; ++p) {
      EXPECT_EQ(written[size_t(p)].first, 100 * p) << p;
      EXPECT_EQ(written[size_t(p)].second, 125 * p) << p;
    }
    std::vector<int> want(3, 0);
    want[size_t(k)] = 5;
    EXPECT_EQ(mapWrites(), want);
  }

  std::unique_ptr<monitortest::FakeUsbBench> usb;
  std::array<PtySensor*, 3> sensor{};
  int first = 0;  // flat number of sensor 1
};

struct Lead {
  const char* name;
  bool withUsb;
  std::function<void()> run;
};

// However another device became current, or the devices were numbered
// anew, the value shown is no longer the current device's: "标定为："
// says so and nothing is written.
TEST_F(CurrentValueTest, WithoutAReadingOfTheCurrentSensorNothingIsWritten) {
  const Lead leads[] = {
      {"停止采集, then sensor 3's line", false,
       [this] {
         form->N13->trigger();  // "停止采集"
         clickLine(first + 2);
       }},
      {"the silent sensor's line while acquisition runs", false,
       [this] {
         clickLine(first + 1);
         for (int k = 0; k < 3; ++k) ASSERT_TRUE(readings());
       }},
      {"a pulled-out sensor's line", false,
       [this] {
         unplug(1);
         ASSERT_TRUE(tickUntil([this] { return form->m_MonitorDevice->IsDeviceLost(first + 1); }));
         clickLine(first + 1);
         for (int k = 0; k < 2; ++k) ASSERT_TRUE(readings());
       }},
      {"page opened before 通讯加密, then 停止采集", false,
       [this] {
         TFormMain& w = *form;
         w.MnSetCommNoJiaMi->trigger();  // "通讯不加密"
         ASSERT_TRUE(tickUntilEverySensor([](const KVTDeviceInfo& d) { return d.m_ScrambleState == 0; }));
         showPage(w.TabSheet2);
         showPage(w.TabSheet26);
         ASSERT_FALSE(w.ButtonScaleCalibrate->isEnabled());
         ASSERT_TRUE(scramblingOn());
         w.N13->trigger();
         showPage(w.TabSheet2);
         showPage(w.TabSheet26);
         ASSERT_TRUE(w.ButtonScaleCalibrate->isEnabled());
       }},
      {"关闭设备", false,
       [this] {
         showPage(form->TabSheet2);
         Click(form->ButtonCloseAllDevice);
         showPage(form->TabSheet26);
       }},
      {"关闭设备, a value typed, 打开设备", false,
       [this] {
         showPage(form->TabSheet2);
         Click(form->ButtonCloseAllDevice);
         showPage(form->TabSheet26);
         type(form->EditOldPM25, "49.9");
         showPage(form->TabSheet2);
         Click(form->ButtonCloseAllDevice);
         ASSERT_EQ(form->m_MonitorDevice->GetDeviceCount(), 3);
         // The sensors opened again are offered calibration once more.
         ASSERT_TRUE(scramblingOn());
         showPage(form->TabSheet26);
         ASSERT_TRUE(form->ButtonScaleCalibrate->isEnabled());
       }},
      {"the USB sensor ahead of sensor 3 pulled out, 初始化", true,
       [this] {
         clickLine(first + 2);
         ASSERT_TRUE(readings());
         ASSERT_EQ(field(), "40.0");
         pullUsb();
         form->MnUsbLibInit->trigger();
         ASSERT_EQ(form->m_MonitorDevice->GetDeviceCount(), 3);
         first = 0;
       }},
      {"the current USB sensor, a value typed, pulled out, 初始化", true,
       [this] {
         clickLine(0);
         type(form->EditOldPM25, "49.9");
         pullUsb();
         form->MnUsbLibInit->trigger();
         ASSERT_EQ(form->m_MonitorDevice->GetDeviceCount(), 3);
         first = 0;
       }},
  };
  for (const Lead& lead : leads) {
    SCOPED_TRACE(lead.name);
    ASSERT_NO_FATAL_FAILURE(start(lead.withUsb));
    lead.run();
    expectNoReadingRefusal();
    form.reset();
    sensors.clear();
    sensor = {};
    usb.reset();
  }
}

// The value that "标定为：" divides by is the current sensor's own reading
// (also the last one once acquisition stopped) or what the operator typed.
TEST_F(CurrentValueTest, TheWriteScalesByTheCurrentSensorsOwnValue) {
  struct Case {
    Lead lead;
    int written;  // the sensor whose map is written
  };
  const Case cases[] = {
      {{"sensor 3's line, its reading", false,
        [this] {
          clickLine(first + 2);
          EXPECT_EQ(field(), "");
          ASSERT_TRUE(readings());
          EXPECT_EQ(field(), "40.0");
        }},
       2},
      {{"sensor 3's reading, then 停止采集", false,
        [this] {
          clickLine(first + 2);
          ASSERT_TRUE(readings());
          form->N13->trigger();
          EXPECT_EQ(field(), "40.0");
        }},
       2},
      {{"the silent sensor's line, a value typed", false,
        [this] {
          clickLine(first + 1);
          type(form->EditOldPM25, "40");
          ASSERT_TRUE(readings());
          EXPECT_EQ(field(), "40");
        }},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lead.name);
    ASSERT_NO_FATAL_FAILURE(start(c.lead.withUsb));
    c.lead.run();
    expectWrittenFromForty(c.written);
    form.reset();
    sensors.clear();
    sensor = {};
  }
}

}  // namespace
