// Devices keep their numbers, and every record stays with the sensor that
// sent it, through the operator's reconnect, close and open: simulated
// serial sensors on pseudo-terminals and ZigBee nodes behind a simulated
// coordinator, each sending values that name it.
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "app/chart_panel.h"
#include "app/modal_hook.h"
#include "form_main_fixture.h"

using testsupport::FormMainTest;
using testsupport::PtyPair;
using testsupport::PtySensor;
using testsupport::SimSensor;

namespace {

// Sensor k sends PM2.5 words k * 1000 + its frame number.
int SourceOf(uint16_t pm25) { return pm25 / 1000; }

// A coordinator frame carrying one data frame of the node at `address`.
testsupport::Bytes NodeFrame(uint16_t address, uint16_t pm25) {
  const testsupport::Bytes data = SimSensor::DataFrame(pm25, 0, 0, 0, 1, 0);
  testsupport::Bytes f{0x7E, uint8_t(data.size() + 4), uint8_t(address & 0xFF), uint8_t(address >> 8), 1};
  for (uint8_t b : data) f.push_back(b);
  f.push_back(0xCE);
  return f;
}

class DeviceNumbersTest : public FormMainTest {
 protected:
  struct Node {
    uint16_t address;
    int id;
  };

  // Every serial sensor and every node sends one frame; ticks until each
  // device that should hear one did. Returns false when one did not come.
  bool roundOfFrames() {
    SMonitorDevice& md = *form->m_MonitorDevice;
    std::map<int, uint16_t> want;  // id -> value sent
    for (auto& [id, s] : serial) {
      const uint16_t v = uint16_t(id * 1000 + ++sent[id]);
      if (!s->sim.sendData(v, 0)) return false;
      if (open[id]) want[id] = v;
    }
    for (const Node& n : nodes) {
      const uint16_t v = uint16_t(n.id * 1000 + ++sent[n.id]);
      if (!coordinator.write(NodeFrame(n.address, v))) return false;
      if (md.m_Zigbee.IsActive()) want[n.id] = v;
    }
    return tickUntil([&] {
      for (const auto& [id, v] : want)
        if (newest(id) != v) return false;
      return true;
    });
  }
  // The newest record of the device whose records come from sensor `id`.
  int newest(int id) {
    TFormMain& w = *form;
    for (int n = 0; n < w.m_MonitorDevice->GetDeviceCount(); ++n) {
      const SRecordData* s = w.LiveStore(n);
      if (s && s->m_LastIndex >= 0 && SourceOf(s->m_Records[s->m_LastIndex].m_PM25) == id)
        return s->m_Records[s->m_LastIndex].m_PM25;
    }
    return -1;
  }
  static std::vector<int> values(const SRecordData* s) { return testsupport::StoreValues(s); }
  static std::vector<int> run(int id, int from, int to) { return testsupport::ValueRun(id, from, to); }
  // The live store's values of device n, which must come from sensor `id` only.
  void expectDevice(int n, int transport, const std::vector<int>& want) {
    SCOPED_TRACE(n);
    EXPECT_EQ(form->m_MonitorDevice->GetDeviceComType(n), transport);
    EXPECT_EQ(values(form->LiveStore(n)), want);
  }

  PtySensor& serialSensor(int id, int port) {
    PtySensor& s = addSensor(port, 240);
    serial[id] = &s;
    open[id] = true;
    return s;
  }

  std::map<int, PtySensor*> serial;
  std::map<int, bool> open;
  std::map<int, int> sent;
  std::vector<Node> nodes;
  PtyPair coordinator;
};

TEST_F(DeviceNumbersTest, ReconnectDuringAcquisitionKeepsEveryRecordWithItsSensor) {
  serialSensor(1, 3);
  serialSensor(2, 5);
  serialSensor(3, 6);
  writeComList({"//00,240,x", "03,240,VXL240激光检测仪", "05,240,VXL240激光检测仪", "06,240,VXL240激光检测仪"});
  TFormMain& w = make();
  w.MnUsbLibInitClick();
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(roundOfFrames());
  w.MnReconnectDeviceClick();  // every device: "所有设备" is checked
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(roundOfFrames());
  for (int n = 0; n < 3; ++n) expectDevice(n, kTransportSerial, run(n + 1, 1, 8));
}

TEST_F(DeviceNumbersTest, CloseOpenAndReopenedCoordinatorKeepRecordsWithTheirSensors) {
  ASSERT_TRUE(coordinator.ok());
  ASSERT_TRUE(sandbox.map(12, coordinator.slavePath()));
  serialSensor(1, 3);
  serialSensor(2, 5);
  writeComList({"//00,240,x", "03,240,VXL240激光检测仪", "05,240,VXL240激光检测仪"});
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  md.m_UseZigbee = 1;
  w.MnUsbLibInitClick();
  w.Zigbee121Click();
  nodes = {{0x1111, 3}, {0x2222, 4}, {0x3333, 5}};
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(roundOfFrames());
  ASSERT_EQ(md.GetDeviceCount(), 5);
  const std::string nodeLabel = md.GetDeviceLabel(2);
  // Device 2 is the current one and carries colour 2.
  w.SelectCurrentDevice(2);
  EXPECT_EQ(w.m_DeviceStates->ColourOf(2), 2);
  // A serial sensor and two nodes being written.
  md.StartMapWrite({1, 2, 4});
  for (int n : {1, 2, 4}) md.WriteMap(n);

  // "关闭设备": the serial sensors go, the nodes stay and close up.
  w.ButtonCloseAllDeviceClick();
  open[1] = open[2] = false;
  ASSERT_EQ(md.GetDeviceCount(), 3);
  for (int n = 0; n < 3; ++n) expectDevice(n, kTransportZigbee, run(n + 3, 1, 3));
  EXPECT_EQ(md.GetDeviceLabel(0), nodeLabel);
  EXPECT_EQ(md.m_CurrentDevice, 0);
  EXPECT_EQ(w.ListBoxUsbDeviceName->currentRow(), 0);
  EXPECT_EQ(w.m_DeviceStates->ColourOf(0), 2);
  EXPECT_EQ(w.Series[1].colour(), TFormMain::SeriesColor(2));
  EXPECT_EQ(md.GetMapWriteReport().written, (std::vector<int>{0, 2}));
  ASSERT_EQ(w.m_DeviceStates->Departed().size(), 2u);

  // "打开设备" brings the ports back as new devices with stores of their own;
  // "打开Zigbee串口12" brings the nodes' frames back.
  w.ButtonCloseAllDeviceClick();
  open[1] = open[2] = true;
  w.Zigbee121Click();
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(roundOfFrames());
  ASSERT_EQ(md.GetDeviceCount(), 5);
  for (int n = 0; n < 3; ++n) expectDevice(n, kTransportZigbee, run(n + 3, 1, 5));
  expectDevice(3, kTransportSerial, run(1, 4, 5));
  expectDevice(4, kTransportSerial, run(2, 4, 5));

  // Saving writes every device's records, and those of the departed ones,
  // each file holding one sensor's records under that device's label.
  const std::string dir = platform::ProgramPath("saved/");
  ASSERT_TRUE(w.SaveAllRecordFiles(dir));
  std::map<int, std::vector<int>> byId;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::unique_ptr<SRecordData> s(SRecordData_New());
    ASSERT_GE(SRecordData_LoadFromFile(s.get(), e.path().string()), 0) << e.path();
    const std::vector<int> v = values(s.get());
    ASSERT_FALSE(v.empty());
    const int id = SourceOf(uint16_t(v[0]));
    for (int x : v) EXPECT_EQ(SourceOf(uint16_t(x)), id) << e.path();
    const std::string name = e.path().filename().string();
    EXPECT_NE(name.find(id <= 2 ? "_C" : "_Z"), std::string::npos) << name;
    byId[id].insert(byId[id].end(), v.begin(), v.end());
  }
  ASSERT_EQ(byId.size(), 5u);
  for (int id = 1; id <= 2; ++id) {
    std::sort(byId[id].begin(), byId[id].end());
    EXPECT_EQ(byId[id], run(id, 1, 5)) << id;
  }
  for (int id = 3; id <= 5; ++id) EXPECT_EQ(byId[id], run(id, 1, 5)) << id;
}

// The name the device list gives a curve's colour (from its RGB) and
// marker; "?" for anything else.
std::string ColourName(platform::Rgb c) {
  for (int k = 0; k < 10; ++k)
    if (TFormMain::SeriesColor(k) == c) return TFormMain::SeriesColorName(k);
  return "?";
}
std::string MarkerName(platform::MarkerShape m) {
  using platform::MarkerShape;
  const std::map<MarkerShape, std::string> names = {{MarkerShape::Square, "方"},       {MarkerShape::Circle, "圆"},
                                                    {MarkerShape::Triangle, "三角"},   {MarkerShape::DownTriangle, "倒三角"},
                                                    {MarkerShape::Star, "*"}};
  const auto it = names.find(m);
  return it == names.end() ? "?" : it->second;
}

// Every line of the device list ends in the colour and marker its
// device's curve is drawn in, and no two curves look alike, also after
// "关闭设备" and "打开设备" renumbered the devices (a device keeps its look).
TEST_F(DeviceNumbersTest, ListLinesNameHowTheirCurvesAreDrawnThroughRenumbering) {
  serialSensor(1, 3);
  writeComList({"//00,240,x", "03,240,VXL240激光检测仪"});
  TFormMain& w = make(true);
  SMonitorDevice& md = *w.m_MonitorDevice;
  w.show();
  w.MnUsbLibInitClick();
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(roundOfFrames());

  // Eleven recordings open behind the sensor: devices 1 to 11.
  const std::string dir = platform::ProgramPath("PCUsbData") + "/";
  platform::EnsureDir(dir);
  std::vector<std::string> files;
  for (int f = 0; f < 11; ++f) {
    SRecordData s;
    for (int i = 0; i < 20; ++i) {
      SAirData a{};
      a.m_PM25 = uint16_t(100 * (f + 1) + i);
      ASSERT_TRUE(SRecordData_AppendRecord(&s, a));
    }
    files.push_back(dir + "rec" + std::to_string(f) + ".str");
    ASSERT_GT(SRecordData_SaveToFile(&s, files.back()), 0);
  }
  app::modalHooks().openFileNames = [files](const std::string&, const std::string&, const std::string&) {
    return files;
  };
  w.MnOpenStrFiles->trigger();
  app::ResetModalHooks();
  ASSERT_EQ(md.GetDeviceCount(), 12);

  auto listAndCurvesAgree = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(w.ListBoxUsbDeviceName->count(), md.GetDeviceCount());
    std::set<std::string> looks;
    for (int n = 0; n < md.GetDeviceCount(); ++n) {
      const platform::ChartSeries& s = w.Series[size_t(n + 1)];
      const std::string line = w.ListBoxUsbDeviceName->item(n)->text().toStdString();
      const std::string look = ColourName(s.colour()) + " " + MarkerName(s.markerShape());
      EXPECT_EQ(line.substr(line.rfind('-') + 1), look) << line;
      for (platform::Rgb c : w.DBChartData->drawnColours(&s)) EXPECT_EQ(ColourName(c), ColourName(s.colour())) << line;
      EXPECT_TRUE(looks.insert(look).second) << "two curves drawn as " << look;
    }
  };
  listAndCurvesAgree("recordings opened");

  // "关闭设备": the sensor goes, the recordings move up to 0..10.
  w.PanelRight->setCurrentWidget(w.TabSheet2);
  QTest::mouseClick(w.ButtonCloseAllDevice, Qt::LeftButton);
  ASSERT_EQ(md.GetDeviceCount(), 11);
  EXPECT_GT(w.DBChartData->drawnColours(&w.Series[10]).size(), 0u);
  listAndCurvesAgree("closed");

  // "打开设备": the sensor comes back first, the recordings move down again.
  QTest::mouseClick(w.ButtonCloseAllDevice, Qt::LeftButton);
  ASSERT_EQ(md.GetDeviceCount(), 12);
  listAndCurvesAgree("reopened");
  w.hide();
}

}  // namespace
