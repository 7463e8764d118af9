// Map files of simulated sensors on pseudo-terminals, written with
// "从目录中自动匹配标定文件": sensors whose ids share their first six bytes
// (the id text then names one set of files, depending on which reply set it
// last) never write over each other's files, and a device's files keep the
// name they got first while its id text changes length.
#include <QAction>
#include <QPushButton>
#include <QCheckBox>
#include <QListWidget>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "model/map_file.h"
#include "model/record_data.h"

using testsupport::FilesIn;
using testsupport::FormMainTest;

namespace {

constexpr const char* kSixBytes = "0A 1B 2C 3D 4E 5F ";  // the sensors' shared id bytes
constexpr const char* kExtensions[] = {".PM25Map", ".PM10Map", ".JQMap", ".TVOCMap", ".THMap", ".CHCMap"};

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string Bytes(const CalMap& m) { return std::string(reinterpret_cast<const char*>(&m), sizeof m); }

class MapFilesTest : public FormMainTest {
 protected:
  void TearDown() override {
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // `count` sensors on ports 40.. sharing the six id bytes of the info
  // reply, each with a seventh byte (0x71 + k, carried by the version
  // reply) and a PM2.5 map of its own; the window has read their info.
  TFormMain& bench(int count) {
    TFormMain& w = make();
    openReadSensors(std::vector<uint8_t>(size_t(count), 220), 40, 0x3C, 0x40);
    for (int k = 0; k < count; ++k) {
      testsupport::SimSensor& sim = sensors[size_t(k)]->sim;
      sim.hwId7 = uint8_t(0x71 + k);
      for (int p = 0; p < 5; ++p) sim.maps[2][size_t(p)] = {uint16_t(100 * p + k), uint16_t(90 * p + 7 * k)};
    }
    w.RefreshDeviceList();
    rec.clear();
    return w;
  }

  // Reads every sensor's PM2.5 map into its device record.
  void readMaps() {
    SMonitorDevice& md = *form->m_MonitorDevice;
    md.m_MapType = 2;
    for (int n = 0; n < md.GetDeviceCount(); ++n) {
      md.GetDevice(n)->SetMapStatus(2, 0);
      for (int p = 0; p < 5; ++p) ASSERT_TRUE(md.ReadMapPoint(n, p));
    }
    ASSERT_TRUE(tickUntil([&] {
      for (int n = 0; n < md.GetDeviceCount(); ++n)
        if (md.GetDevice(n)->GetMapStatusCount(2) < 5) return false;
      return true;
    }));
  }

  // Sensor k's map as the device record holds it once read.
  CalMap sensorMap(int k) const {
    CalMap m{};
    m.count = 5;
    for (int p = 0; p < 5; ++p) m.pt[p] = {uint16_t(100 * p + k), uint16_t(90 * p + 7 * k)};
    return m;
  }

  // The version replies: every id text grows to seven bytes.
  void readVersions() {
    SMonitorDevice& md = *form->m_MonitorDevice;
    for (int n = 0; n < md.GetDeviceCount(); ++n) ASSERT_TRUE(md.QueryVersion(n));
    ASSERT_TRUE(tickUntil([&] {
      for (int n = 0; n < md.GetDeviceCount(); ++n)
        if (md.GetDevice(n)->m_HwIdText.size() != 21) return false;
      return true;
    }));
  }

  // "从目录中自动匹配标定文件" from the menu.
  void saveMapFiles() { form->MnLoadBDFile->trigger(); }

  std::string dataDir() const { return platform::ProgramPath("PCUsbData") + "/"; }
  std::vector<std::string> messages() const {
    std::vector<std::string> v;
    for (const auto& e : rec.entries())
      if (!e.question) v.push_back(e.text);
    return v;
  }
};

TEST_F(MapFilesTest, SensorsSharingSixIdBytesNeverWriteOverEachOthersMapFiles) {
  TFormMain& w = bench(4);
  SMonitorDevice& md = *w.m_MonitorDevice;
  readMaps();
  for (int n = 0; n < 4; ++n) ASSERT_EQ(md.GetDevice(n)->m_HwIdText, kSixBytes) << n;
  ASSERT_TRUE(w.CheckBoxAllDevice->isChecked());

  // The first device's six files are written; the other three are refused
  // and named, all in one message.
  saveMapFiles();
  std::vector<std::string> expected;
  for (const char* ext : kExtensions) expected.push_back(dataDir() + kSixBytes + ext);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(dataDir()), expected);
  EXPECT_EQ(ReadAll(dataDir() + kSixBytes + ".PM25Map"), Bytes(sensorMap(0)));
  std::vector<std::string> texts = messages();
  ASSERT_EQ(texts.size(), 1u);
  for (int n = 1; n < 4; ++n) EXPECT_NE(texts[0].find(md.GetDeviceLabel(n)), std::string::npos) << n;
  EXPECT_NE(texts[0].find(kSixBytes), std::string::npos);

  // Saved again, all together or one of the others alone: the first
  // device's files stay as they are.
  struct Again {
    const char* what;
    bool all;
    int row;
  };
  for (const Again& a : {Again{"all devices", true, 0}, Again{"the second device alone", false, 1}}) {
    SCOPED_TRACE(a.what);
    rec.clear();
    w.CheckBoxAllDevice->setChecked(a.all);
    w.ListBoxUsbDeviceName->setCurrentRow(a.row);
    saveMapFiles();
    EXPECT_EQ(FilesIn(dataDir()), expected);
    EXPECT_EQ(ReadAll(dataDir() + kSixBytes + ".PM25Map"), Bytes(sensorMap(0)));
    texts = messages();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(md.GetDeviceLabel(1)), std::string::npos);
  }

  // Once the version replies gave every id its seventh byte, the three
  // others write files of their own; the first keeps its name.
  readVersions();
  rec.clear();
  w.CheckBoxAllDevice->setChecked(true);
  saveMapFiles();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(FilesIn(dataDir()).size(), 24u);
  EXPECT_EQ(ReadAll(dataDir() + kSixBytes + ".PM25Map"), Bytes(sensorMap(0)));
  for (int n = 1; n < 4; ++n) {
    const std::string name = md.GetDevice(n)->m_HwIdText;
    EXPECT_EQ(name, std::string(kSixBytes) + char('7') + char('1' + n) + " ");
    EXPECT_EQ(ReadAll(dataDir() + name + ".PM25Map"), Bytes(sensorMap(n))) << n;
  }

  // "读取设备对应的参数文件..." with all 24 files: each device reads its own
  // sensor's files back, though the first one's name begins every other's.
  for (int n = 0; n < 4; ++n) *md.GetDevice(n)->GetMap(2) = CalMap{};
  const std::vector<std::string> all = FilesIn(dataDir());
  app::modalHooks().openFileNames = [all](const std::string&, const std::string&, const std::string&) {
    return all;
  };
  rec.clear();
  w.ReadTheDevMapClick();
  for (int n = 0; n < 4; ++n) EXPECT_EQ(Bytes(*md.GetDevice(n)->GetMap(2)), Bytes(sensorMap(n))) << n;
  EXPECT_TRUE(rec.contains("Read MappXY Count=16"));
}

TEST_F(MapFilesTest, ADeviceKeepsItsMapFileNameWhenItsIdTextChangesLength) {
  struct Case {
    const char* what;
    bool versionFirst;  // the version reply (seven bytes) set the id text before the first save
  };
  for (const Case& c : {Case{"six bytes, then seven", false}, Case{"seven bytes, then six", true}}) {
    SCOPED_TRACE(c.what);
    TFormMain& w = bench(1);
    SMonitorDevice& md = *w.m_MonitorDevice;
    KVTDeviceInfo& dev = *md.GetDevice(0);
    if (c.versionFirst) readVersions();
    readMaps();
    const std::string name = dev.m_HwIdText;
    saveMapFiles();
    ASSERT_EQ(FilesIn(dataDir()).size(), 6u);

    // The other reply sets the id text to the other length; the sensor's
    // map changed meanwhile.
    if (c.versionFirst) {
      ASSERT_TRUE(md.QueryDeviceInfo(0));
      ASSERT_TRUE(tickUntil([&] { return dev.m_HwIdText.size() == 18; }));
    } else {
      readVersions();
    }
    sensors[0]->sim.maps[2][3] = {333, 444};
    readMaps();
    saveMapFiles();
    EXPECT_TRUE(messages().empty());
    std::vector<std::string> expected;
    for (const char* ext : kExtensions) expected.push_back(dataDir() + name + ext);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dataDir()), expected);
    CalMap onDisk{};
    ASSERT_TRUE(LoadMapFile(dataDir() + name + ".PM25Map", &onDisk));
    EXPECT_EQ(onDisk.pt[3].x, 333);
    EXPECT_EQ(onDisk.pt[3].y, 444);

    // "读取设备对应的参数文件..." finds them under that name.
    *dev.GetMap(2) = CalMap{};
    app::modalHooks().openFileNames = [expected](const std::string&, const std::string&, const std::string&) {
      return expected;
    };
    w.ReadTheDevMapClick();
    EXPECT_EQ(dev.GetMap(2)->pt[3].y, 444);
    EXPECT_TRUE(rec.contains("Read MappXY Count=4"));

    form.reset();
    sensors.clear();
    std::filesystem::remove_all(dataDir());
  }
}

// Two sensors whose ids share all seven bytes, A on port 3 and B on port 4,
// opened from the port list: B writes its files first. Whatever the
// operator does then, A never writes over them, and B still may.
struct KeepCase {
  const char* name;
  void (*act)(TFormMain& w);
  bool replugB = false;  // B is pulled out (and the loss told), then plugged back on its port first
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class MapFilesKeepTest : public MapFilesTest, public ::testing::WithParamInterface<KeepCase> {
 protected:
  // Waits for the start-up step to have read every sensor's id and
  // version (seven id bytes), then reads the maps.
  void readIdsAndMaps() {
    SMonitorDevice& md = *form->m_MonitorDevice;
    ASSERT_TRUE(tickUntil([&] {
      if (md.GetDeviceCount() != 2 || md.GetStep() != kStepNone) return false;
      for (int n = 0; n < 2; ++n)
        if (md.GetDevice(n)->m_HwIdText.size() != 21) return false;
      return true;
    }));
    readMaps();
  }
  // A simulated sensor with A's and B's seven id bytes and sensor k's map,
  // behind port 3 + k through a stable name (a terminal's own name may go
  // to another test's terminal once this one is pulled out).
  std::unique_ptr<testsupport::PtySensor> sensor(int k) {
    auto s = std::make_unique<testsupport::PtySensor>();
    EXPECT_TRUE(s->pty.ok());
    const std::string name = "usb-sensor" + std::to_string(k);
    EXPECT_TRUE(sandbox.link(name, s->pty.slavePath()));
    EXPECT_TRUE(sandbox.map(3 + k, testsupport::ComPortSandbox::linkPath(name)));
    s->sim.modelCode = 220;
    s->sim.devId = {0x1A, uint8_t(0x40 + k), 0x00, 0x00};
    s->sim.hwId7 = 0x71;
    for (int p = 0; p < 5; ++p) s->sim.maps[2][size_t(p)] = {uint16_t(100 * p + k), uint16_t(90 * p + 7 * k)};
    return s;
  }
  // A and B opened from the port list, their ids, versions and maps read;
  // B's files are written.
  void start() {
    for (int k = 0; k < 2; ++k) sensors.push_back(sensor(k));
    writeComList({"//00,220,x", "03,220,VXL220", "04,220,VXL220"});
    SMonitorDevice& md = *make().m_MonitorDevice;
    form->MnUsbLibInitClick();
    ASSERT_NO_FATAL_FAILURE(readIdsAndMaps());
    name = md.GetDevice(1)->m_HwIdText;
    ASSERT_EQ(md.GetDevice(0)->m_HwIdText, name);
    pm25 = dataDir() + name + ".PM25Map";
    rec.clear();
    saveOnly(1);
    ASSERT_EQ(ReadAll(pm25), Bytes(sensorMap(1)));
    ASSERT_TRUE(messages().empty());
  }
  // B pulled out: its terminal hangs up and its stable name goes.
  void unplugB() {
    sensors.pop_back();
    sandbox.unlink("usb-sensor1");
  }
  void saveOnly(int row) {
    form->CheckBoxAllDevice->setChecked(false);
    form->ListBoxUsbDeviceName->setCurrentRow(row);
    saveMapFiles();
  }

  std::string name;  // the id text both sensors' files are named by
  std::string pm25;  // B's PM2.5 map file
};

TEST_P(MapFilesKeepTest, NoSensorWritesOverAnothersMapFilesWhateverHappensInBetween) {
  ASSERT_NO_FATAL_FAILURE(start());
  TFormMain& w = *form;
  SMonitorDevice& md = *w.m_MonitorDevice;

  if (GetParam().replugB) {
    unplugB();
    ASSERT_TRUE(tickUntil([&] { return md.IsDeviceLost(1); }));
    sensors.push_back(sensor(1));
  }
  GetParam().act(w);
  ASSERT_NO_FATAL_FAILURE(readIdsAndMaps());
  ASSERT_EQ(md.GetDeviceCount(), 2);
  ASSERT_EQ(md.GetDevice(0)->m_TransportKey, 3u);

  // A save of every map: A is refused and named, B's files stay.
  rec.clear();
  w.CheckBoxAllDevice->setChecked(true);
  saveMapFiles();
  EXPECT_EQ(ReadAll(pm25), Bytes(sensorMap(1)));
  EXPECT_EQ(FilesIn(dataDir()).size(), 6u);
  EXPECT_EQ(messages(), std::vector<std::string>{"标定文件未保存，同名文件属于其他设备：\n" + md.GetDeviceLabel(0) + "：\"" +
                                                  name + "\"属于 " + md.GetDeviceLabel(1)});

  // B, the same sensor on the same port, still writes its own files.
  md.GetDevice(1)->GetMap(2)->pt[3] = {333, 444};
  rec.clear();
  saveOnly(1);
  EXPECT_TRUE(messages().empty());
  CalMap onDisk{};
  ASSERT_TRUE(LoadMapFile(pm25, &onDisk));
  EXPECT_EQ(onDisk.pt[3].y, 444);
  // And A alone is refused again.
  rec.clear();
  saveOnly(0);
  EXPECT_EQ(messages().size(), 1u);
  ASSERT_TRUE(LoadMapFile(pm25, &onDisk));
  EXPECT_EQ(onDisk.pt[3].y, 444);
}

// B is not back after "打开设备": A is still refused, and the message names
// B as its device was called.
TEST_F(MapFilesKeepTest, AGoneSensorsFilesStayItsOwnAndTheRefusalNamesIt) {
  ASSERT_NO_FATAL_FAILURE(start());
  TFormMain& w = *form;
  SMonitorDevice& md = *w.m_MonitorDevice;
  const std::string labelB = md.GetDeviceLabel(1);
  w.ButtonCloseAllDevice->click();
  unplugB();
  w.ButtonCloseAllDevice->click();
  ASSERT_TRUE(tickUntil([&] { return md.GetDeviceCount() == 1 && md.GetDevice(0)->m_HwIdText.size() == 21; }));
  readMaps();
  rec.clear();
  w.CheckBoxAllDevice->setChecked(true);
  saveMapFiles();
  EXPECT_EQ(ReadAll(pm25), Bytes(sensorMap(1)));
  EXPECT_EQ(messages(), std::vector<std::string>{"标定文件未保存，同名文件属于其他设备：\n" + md.GetDeviceLabel(0) + "：\"" +
                                                  name + "\"属于 " + labelB});
}

INSTANTIATE_TEST_SUITE_P(
    Operator, MapFilesKeepTest,
    ::testing::Values(KeepCase{"close_and_open",
                               [](TFormMain& w) {
                                 w.ButtonCloseAllDevice->click();  // "关闭设备"
                                 w.ButtonCloseAllDevice->click();  // "打开设备"
                               }},
                      KeepCase{"close_open_twice",
                               [](TFormMain& w) {
                                 for (int k = 0; k < 4; ++k) w.ButtonCloseAllDevice->click();
                               }},
                      KeepCase{"initialise", [](TFormMain& w) { w.MnUsbLibInitClick(); }},
                      KeepCase{"reconnect", [](TFormMain& w) { w.MnReconnectDeviceClick(); }},
                      KeepCase{"replugged_then_initialise", [](TFormMain& w) { w.MnUsbLibInitClick(); }, true},
                      KeepCase{"replugged_then_reconnect", [](TFormMain& w) { w.MnReconnectDeviceClick(); }, true},
                      KeepCase{"replugged_then_close_and_open",
                               [](TFormMain& w) {
                                 w.ButtonCloseAllDevice->click();
                                 w.ButtonCloseAllDevice->click();
                               },
                               true}),
    [](const ::testing::TestParamInfo<KeepCase>& i) { return std::string(i.param.name); });

// Opening a recording writes its replay device's (factory) maps beside it,
// named after the first characters of the file name: two recordings of one
// sensor name the same files.
TEST_F(MapFilesTest, AnOpenedRecordingNeverWritesOverMapFilesAnotherDeviceHolds) {
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  SRecordData s;
  for (int i = 0; i < 12; ++i) {
    SAirData a{};
    a.m_PM25 = uint16_t(100 + i);
    ASSERT_TRUE(SRecordData_AppendRecord(&s, a));
  }
  platform::EnsureDir(dataDir());
  const std::string first = dataDir() + "1A2B-0000_C5_220_150814_103045.str";
  const std::string second = dataDir() + "1A2B-0000_C5_220_150815_090000.str";
  for (const std::string& f : {first, second}) ASSERT_GT(SRecordData_SaveToFile(&s, f), 0);
  auto open = [&](const std::string& f) {
    app::modalHooks().openFileNames = [f](const std::string&, const std::string&, const std::string&) {
      return std::vector<std::string>{f};
    };
    w.MnOpenStrFilesClick();
  };

  // The first recording's device gets a map of its own, saved beside it.
  open(first);
  ASSERT_EQ(md.GetDeviceCount(), 1);
  KVTDeviceInfo& dev = *md.GetDevice(0);
  for (int p = 0; p < 5; ++p) dev.GetMap(2)->pt[p] = {uint16_t(10 * p + 1), uint16_t(20 * p + 3)};
  const CalMap mine = *dev.GetMap(2);
  const std::string name = dev.GetMapFileId();
  saveMapFiles();
  const std::string pm25 = dataDir() + name + ".PM25Map";
  ASSERT_EQ(ReadAll(pm25), Bytes(mine));

  // The second recording of that sensor leaves those files alone.
  rec.clear();
  open(second);
  ASSERT_EQ(md.GetDeviceCount(), 2);
  EXPECT_EQ(md.GetDevice(1)->GetMapFileId(), name);
  EXPECT_EQ(ReadAll(pm25), Bytes(mine));
  EXPECT_TRUE(messages().empty());
}

}  // namespace
