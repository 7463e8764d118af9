// The main window in a sandbox: a temporary program directory (fresh
// settings file, no real serial port ever scanned), recorded operator
// messages, a fake clock (pauses cost nothing) and helpers to put simulated
// sensors on pseudo-terminals behind numbered ports.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/form_main.h"
#include "model/ini_file.h"
#include "platform/fake_clock.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/message_recorder.h"
#include "support/com_port_sandbox.h"
#include "support/pty_pair.h"
#include "support/sim_sensor.h"

namespace testsupport {

// The paths of the entries of a folder, sorted; none when it is missing.
inline std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

// The PM2.5 words of a store's records, oldest first.
inline std::vector<int> StoreValues(const SRecordData* s) {
  std::vector<int> v;
  for (int i = 0; s && i <= s->m_LastIndex; ++i) v.push_back(s->m_Records[i].m_PM25);
  return v;
}

// What sensor `id` sends when each frame carries id * 1000 + its number:
// frames `from` to `to`.
inline std::vector<int> ValueRun(int id, int from, int to) {
  std::vector<int> v;
  for (int k = from; k <= to; ++k) v.push_back(id * 1000 + k);
  return v;
}

// A click on `b` where the operator sees it: its page scrolled to it first.
inline void Click(QWidget* b) {
  for (QWidget* a = b->parentWidget(); a; a = a->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(a)) area->ensureWidgetVisible(b);
  QTest::mouseClick(b, Qt::LeftButton);
}

// A simulated sensor on its own pseudo-terminal.
struct PtySensor {
  PtyPair pty;
  SimSensor sim{FdLink(pty.master())};
};

class FormMainTest : public ::testing::Test {
 protected:
  void TearDown() override {
    form.reset();
    platform::ClearMessages();
  }

  void writeIni(const std::string& section, const std::string& key, int value) {
    SIniFile ini;
    ini.SetFileName(kSettingsFileName);
    ini.WriteInteger(section, key, value);
  }
  int readIni(const std::string& section, const std::string& key) {
    SIniFile ini;
    ini.SetFileName(kSettingsFileName);
    return ini.ReadInteger(section, key);
  }
  void writeComList(const std::vector<std::string>& lines) {
    ASSERT_TRUE(platform::SaveTextLines(platform::ProgramPath("KVTComList.txt"), lines));
  }

  // A sensor behind port `number`.
  PtySensor& addSensor(int number, uint8_t model = 120) {
    sensors.push_back(std::make_unique<PtySensor>());
    PtySensor& s = *sensors.back();
    EXPECT_TRUE(s.pty.ok());
    EXPECT_TRUE(sandbox.map(number, s.pty.slavePath()));
    s.sim.modelCode = model;
    return s;
  }

  // The window with only the serial transport on (no USB, no LAN);
  // `engineeringPages` as the command-line option gives it. Its LAN socket,
  // once a test opens it, takes a free port: port 6000 may be another
  // program's. `usbApi` stands in for the USB library (the USB flag stays
  // off until a test sets it).
  TFormMain& make(bool engineeringPages = false, UsbApi usbApi = RealUsbApi()) {
    form = std::make_unique<TFormMain>(nullptr, std::move(usbApi), engineeringPages);
    SMonitorDevice& md = *form->m_MonitorDevice;
    md.m_Ethernet.Lib().SetPort(0);
    md.m_UseUsb = 0;
    md.m_UseEthernet = 0;
    md.m_UseZigbee = 0;
    md.m_UseCloud = 0;
    md.m_UseSerial = 1;
    return *form;
  }

  // The window with only the LAN on, its socket open (on a free port).
  TFormMain& makeLan() {
    TFormMain& w = make();
    SMonitorDevice& md = *w.m_MonitorDevice;
    md.m_UseSerial = 0;
    md.m_UseEthernet = 1;
    md.m_Ethernet.Open();
    EXPECT_TRUE(md.m_Ethernet.IsReady()) << "no free UDP port for the LAN socket on 127.0.0.1";
    return w;
  }

  // Serial sensors of the given models behind ports firstPort, firstPort + 1,
  // ..., opened by the window (made first), with ids {id0, id1 + i} that
  // the window has read.
  void openReadSensors(const std::vector<uint8_t>& models, int firstPort, uint8_t id0, uint8_t id1) {
    SMonitorDevice& md = *form->m_MonitorDevice;
    const int before = md.GetDeviceCount();
    for (size_t i = 0; i < models.size(); ++i) {
      PtySensor& s = addSensor(firstPort + int(i), models[i]);
      s.sim.devId = {id0, uint8_t(id1 + i), 0x00, 0x00};
      EXPECT_TRUE(md.m_Coms.AddCom(firstPort + int(i), models[i], ""));
    }
    EXPECT_EQ(md.GetDeviceCount(), before + int(models.size()));
    for (int n = before; n < md.GetDeviceCount(); ++n) md.QueryDeviceInfo(n);
    EXPECT_TRUE(tickUntil([&] {
      for (int n = before; n < md.GetDeviceCount(); ++n)
        if (!md.HasDeviceId(n)) return false;
      return true;
    }));
  }

  // Every device's firmware version, id and map of the type in force read
  // as the window reads a sensor it opens (the id-and-version step); true
  // once every device's map is read.
  bool readSensors() {
    SMonitorDevice& md = *form->m_MonitorDevice;
    form->StartBatchStep(kStepReadIdVersion);
    md.RunStep();
    return tickUntil([&] {
      for (int n = 0; n < md.GetDeviceCount(); ++n)
        if (!md.GetDevice(n)->IsMapRead(md.m_MapType)) return false;
      return md.GetStep() == kStepNone;
    });
  }

  // Lets every sensor answer what it was sent.
  void pollSensors() {
    for (auto& s : sensors) s->sim.poll();
  }

  // Ticks (after letting the sensors answer) until `cond` holds; bounded.
  bool tickUntil(const std::function<bool()>& cond, int maxTicks = 200) {
    for (int k = 0; k < maxTicks; ++k) {
      pollSensors();
      form->Timer1Timer();
      platform::FlushMessages();
      if (cond()) return true;
      WaitFor([] { return false; }, 2);
    }
    return false;
  }

  ComPortSandbox sandbox;
  platform::MessageRecorder rec;
  platform::FakeClock clock;
  std::vector<std::unique_ptr<PtySensor>> sensors;
  std::unique_ptr<TFormMain> form;
};

}  // namespace testsupport
