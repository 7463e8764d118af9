// The bench's main routine: calibrate the sensor on a port, pull it out,
// plug the next one in, open the port again, calibrate again. An entry is a
// place; what the window knows of the sensor there comes from that sensor
// since the place opened. Simulated sensors on pseudo-terminals behind a
// stable name (pulled out and plugged in as an operator does), the
// engineering pages shown, scrambling switched on so the "用户标定" page
// offers calibration, PM2.5 shown.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>

#include "app/calibration_math.h"
#include "form_main_fixture.h"
#include "model/map_file.h"
#include "platform/number_text.h"

namespace {

using testsupport::Click;
using testsupport::ComPortSandbox;
using testsupport::FilesIn;
using testsupport::FormMainTest;
using testsupport::PtySensor;
using testsupport::WaitFor;

using SimMap = std::array<std::pair<uint16_t, uint16_t>, 5>;

// A sensor: its id, hardware id, scrambling key, PM2.5 map and the first
// PM2.5 word it reports (x10; later frames count up from it).
struct Spec {
  const char* name;  // the id as the list shows it
  std::array<uint8_t, 4> devId;
  std::array<uint8_t, 6> hwId;
  uint8_t key;
  SimMap map;
  uint16_t reading;
};

const Spec kA{"3A01-0000", {0x3A, 0x01, 0, 0}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 0x5C,
              SimMap{{{0, 0}, {200, 70}, {500, 300}, {1000, 800}, {3000, 2500}}}, 400};
const Spec kB{"7E77-0000", {0x7E, 0x77, 0, 0}, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16}, 0x33,
              SimMap{{{0, 0}, {200, 90}, {500, 400}, {1000, 900}, {3000, 2800}}}, 700};

constexpr int kPort = 3;
constexpr const char* kStable = "usb-a";

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

class SwapTest : public FormMainTest {
 protected:
  // `spec` plugged in behind the port's stable name.
  PtySensor& plug(const Spec& spec) {
    auto s = std::make_unique<PtySensor>();
    EXPECT_TRUE(s->pty.ok());
    s->sim.modelCode = 220;
    s->sim.devId = spec.devId;
    s->sim.hwId = spec.hwId;
    s->sim.scrambleKey = spec.key;
    s->sim.maps[2] = spec.map;
    EXPECT_TRUE(sandbox.link(kStable, s->pty.slavePath()));
    EXPECT_TRUE(sandbox.map(kPort, ComPortSandbox::linkPath(kStable)));
    now = s.get();
    nowSpec = &spec;
    sent = 0;
    sensors.push_back(std::move(s));
    return *now;
  }
  // Pulled out: the terminal hangs up and its stable name goes.
  void unplug() {
    std::erase_if(sensors, [this](const auto& p) { return p.get() == now; });
    now = nullptr;
    sandbox.unlink(kStable);
  }

  // `spec` on the port, opened as the window shows, scrambling on, the
  // names read ("读取所有设备名"), with `mapsByHand` PM10 shown and PM2.5
  // again (the sensors asked for their maps), the "用户标定" page open and
  // the sensor's reading shown.
  void start(const Spec& spec = kA, bool mapsByHand = true) {
    plug(spec);
    writeComList({"//00,220,x", "03,220,VXL220激光检测仪"});
    TFormMain& w = make(true);
    w.show();
    ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 1);
    w.MnSetCommJiaMi->trigger();  // "通讯加密"
    ASSERT_TRUE(rounds([&] { return dev().m_ScrambleState == 255; }));
    w.N21->trigger();  // "读取所有设备名"
    if (mapsByHand) {
      w.PM102->trigger();    // "显示PM10曲线"
      w.MnPM252->trigger();  // "显示PM2.5曲线"
    }
    ASSERT_TRUE(rounds([&] {
      return named(spec) && dev().m_VersionKnown && (!mapsByHand || dev().GetMapStatusCount(2) == 5) &&
             w.m_MonitorDevice->GetStep() == kStepNone;
    })) << line();
    w.PanelRight->setCurrentWidget(w.TabSheet26);
    ASSERT_TRUE(w.ButtonScaleCalibrate->isEnabled());
    ASSERT_TRUE(reading());
  }

  const KVTDeviceInfo& dev() const { return *form->m_MonitorDevice->GetDevice(0); }
  std::string line() const {
    const QListWidgetItem* it = form->ListBoxUsbDeviceName->item(0);
    return it ? it->text().toStdString() : "";
  }
  std::string field() const { return form->EditOldPM25->text().toStdString(); }
  // The line names the sensor.
  bool named(const Spec& s) const { return Contains(line(), std::string(":*") + s.name + "_"); }
  // ... whose version and map have been read.
  bool known(const Spec& s) const {
    return named(s) && dev().m_VersionKnown && dev().IsMapRead(2) && form->m_MonitorDevice->GetStep() == kStepNone;
  }

  // Rounds as the running program sees them: the sensor plugged in sends a
  // measurement (its reading, counting up), a few ticks read it and the
  // answers, a second passes. Until `cond` holds; bounded.
  bool rounds(const std::function<bool()>& cond, int maxRounds = 60) {
    for (int k = 0; k < maxRounds; ++k) {
      if (now) now->sim.sendData(uint16_t(nowSpec->reading + (steady ? 0 : sent++)), 0);
      for (int t = 0; t < 3; ++t) {
        WaitFor([] { return false; }, 2);
        if (now) now->sim.poll();
        WaitFor([] { return false; }, 2);
        form->Timer1Timer();
        platform::FlushMessages();
      }
      if (cond()) return true;
      clock.advanceMs(1100);
    }
    return false;
  }
  // The sensor's reading (its first word, sent again and again) reaches
  // the field.
  bool reading() {
    steady = true;
    const bool shown = rounds([&] { return field() == platform::FormatFixed(nowSpec->reading * 0.1, 1); });
    steady = false;
    return shown;
  }

  // "标定为：" with the reference typed; Yes to the question.
  void calibrateTo(const char* reference) {
    rec.clear();
    rec.defaultAnswer = true;
    form->EditNewPM25->clear();
    QTest::keyClicks(form->EditNewPM25, reference);
    Click(form->ButtonScaleCalibrate);
    platform::FlushMessages();
  }
  // The calibration asked about `spec` and ended with its message.
  void expectCalibrated(const Spec& spec, const char* reference) {
    ASSERT_FALSE(rec.entries().empty());
    EXPECT_TRUE(rec.entries()[0].question);
    EXPECT_EQ(rec.entries()[0].text, calmath::ConfirmText(spec.name, std::stod(reference)));
    ASSERT_TRUE(rounds([&] { return rec.entries().size() > 1; }));
    EXPECT_EQ(rec.texts().back(), "PM2.5标定设置完成！");
  }

  // `map` scaled as a calibration from `reading` (x10) to `reference`.
  static SimMap Scaled(const SimMap& map, uint16_t reading, const char* reference) {
    CalMap m{};
    m.count = 5;
    for (int p = 0; p < 5; ++p) m.pt[p] = {map[size_t(p)].first, map[size_t(p)].second};
    const calmath::RefResult ref = calmath::CheckReference(reference, reading * 0.1);
    EXPECT_EQ(ref.check, calmath::RefCheck::kOk);
    EXPECT_TRUE(CalMap_ScaleY(&m, ref.ratio));
    SimMap out;
    for (int p = 0; p < 5; ++p) out[size_t(p)] = {m.pt[p].x, m.pt[p].y};
    return out;
  }
  // The map-write frames a sensor received.
  static std::vector<std::array<uint8_t, 19>> writes(const PtySensor& s) {
    std::vector<std::array<uint8_t, 19>> out;
    for (const auto& c : s.sim.commands())
      if (c[1] == 0xA8) out.push_back(c);
    return out;
  }

  PtySensor* now = nullptr;
  const Spec* nowSpec = nullptr;
  int sent = 0;         // measurements sent since it was plugged in
  bool steady = false;  // each sends the first word again
};

struct Road {
  const char* name;
  std::function<void(TFormMain&)> run;
};
void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

const Road kRoads[] = {
    {"reconnect", [](TFormMain& w) { w.MnReconnectDevice->trigger(); }},  // "重新连接所有设备"
    {"initialise", [](TFormMain& w) { w.MnUsbLibInit->trigger(); }},      // "初始化"
    {"close_and_open",
     [](TFormMain& w) {
       Click(w.ButtonCloseAllDevice);  // "关闭设备"
       Click(w.ButtonCloseAllDevice);  // "打开设备"
     }},
};

class SwapRoadTest : public SwapTest, public ::testing::WithParamInterface<Road> {};

// A calibrated, pulled out; B in its place; the port opened again: the line
// forgets A at once, B is read (its name, version and map), the reading
// field waits for B's own reading, and "标定为：" writes B's own map scaled
// by B's reading, under B's id.
TEST_P(SwapRoadTest, TheNewcomerIsReadAndCalibratedUnderItsOwnIdAndMap) {
  ASSERT_NO_FATAL_FAILURE(start());
  TFormMain& w = *form;
  calibrateTo("50");
  ASSERT_NO_FATAL_FAILURE(expectCalibrated(kA, "50"));
  ASSERT_TRUE(reading());
  ASSERT_EQ(field(), "40.0");

  unplug();
  PtySensor& b = plug(kB);
  GetParam().run(w);
  platform::FlushMessages();
  EXPECT_FALSE(Contains(line(), kA.name)) << line();
  EXPECT_EQ(field(), "");
  EXPECT_EQ(dev().m_HwIdText, "");
  // Before B said anything, nothing is written to it.
  calibrateTo("80");
  EXPECT_TRUE(std::none_of(rec.entries().begin(), rec.entries().end(), [](const auto& e) { return e.question; }));
  EXPECT_TRUE(writes(b).empty());

  ASSERT_TRUE(rounds([&] { return known(kB); })) << line();
  EXPECT_EQ(dev().m_HwIdText.substr(0, 18), "11 12 13 14 15 16 ");
  ASSERT_TRUE(w.ButtonScaleCalibrate->isEnabled());
  ASSERT_TRUE(reading());
  ASSERT_EQ(field(), "70.0");
  calibrateTo("80");
  ASSERT_NO_FATAL_FAILURE(expectCalibrated(kB, "80"));
  EXPECT_EQ(b.sim.maps[2], Scaled(kB.map, kB.reading, "80"));
  ASSERT_EQ(writes(b).size(), 5u);
  for (const auto& f : writes(b)) EXPECT_EQ((std::array<uint8_t, 2>{f[13], f[14]}), (std::array<uint8_t, 2>{0x7E, 0x77}));
}

INSTANTIATE_TEST_SUITE_P(Operator, SwapRoadTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& i) { return std::string(i.param.name); });

// The PM2.5 words of a saved recording.
std::vector<int> SavedValues(const std::string& file) {
  SRecordData s;
  EXPECT_GT(SRecordData_LoadFromFile(&s, file), 0) << file;
  std::vector<int> v;
  for (int i = 0; i <= s.m_LastIndex; ++i) v.push_back(s.m_Records[i].m_PM25);
  return v;
}

std::string Bytes(const SimMap& m) {
  CalMap c{};
  c.count = 5;
  for (int p = 0; p < 5; ++p) c.pt[p] = {m[size_t(p)].first, m[size_t(p)].second};
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

std::string ReadAll(const std::string& path) {
  std::string out;
  EXPECT_TRUE(platform::ReadWholeFile(path, out)) << path;
  return out;
}

// After the swap, "读取所有设备名", "保存所有到文件数据目录" and
// "从目录中自动匹配标定文件": each sensor's records are in a file named
// after it and hold only what it sent, none lost; each sensor's map file
// holds its own map.
TEST_F(SwapTest, RecordsAndMapFilesStayWithTheSensorThatSentThem) {
  ASSERT_NO_FATAL_FAILURE(start());
  TFormMain& w = *form;
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(rounds([] { return true; }));
  w.MnLoadBDFile->trigger();  // A's map files
  const std::string dir = platform::ProgramPath("PCUsbData") + "/";
  const std::string aMaps = dir + dev().GetMapFileId();
  ASSERT_EQ(ReadAll(aMaps + ".PM25Map"), Bytes(kA.map));

  unplug();
  plug(kB);
  w.MnReconnectDevice->trigger();
  ASSERT_TRUE(rounds([&] { return known(kB); })) << line();
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(rounds([] { return true; }));
  w.N21->trigger();  // "读取所有设备名"
  ASSERT_TRUE(rounds([] { return true; }));
  rec.clear();
  w.MnSaveAllFilesToParentFiles->trigger();
  w.MnLoadBDFile->trigger();
  platform::FlushMessages();
  EXPECT_TRUE(rec.texts().empty()) << rec.texts()[0];

  std::vector<int> a, b;
  for (const std::string& f : FilesIn(dir)) {
    const std::string name = f.substr(dir.size());
    if (name.rfind(std::string("*") + kA.name + "_C3", 0) == 0) a = SavedValues(f);
    if (name.rfind(std::string("*") + kB.name + "_C3", 0) == 0) b = SavedValues(f);
  }
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](int v) { return v >= kA.reading && v < kB.reading; }));
  EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](int v) { return v >= kB.reading; }));
  // Every measurement is in one of them.
  EXPECT_EQ(a.size() + b.size(), size_t(w.m_DeviceStates->At(0)->measureCount));

  EXPECT_EQ(ReadAll(aMaps + ".PM25Map"), Bytes(kA.map));
  EXPECT_EQ(dev().GetMapFileId().substr(0, 18), "11 12 13 14 15 16 ");
  EXPECT_EQ(ReadAll(dir + dev().GetMapFileId() + ".PM25Map"), Bytes(kB.map));
}

// The map a sensor holds from an earlier calibration (its factory map x
// 1.25) is what "标定为：" scales, read from it as it was opened.
TEST_F(SwapTest, TheMapScaledIsTheOneTheSensorHolds) {
  CalMap factory{};
  CalMap_Init(&factory);
  ASSERT_TRUE(CalMap_ScaleY(&factory, 1.25f));
  Spec earlier = kA;
  for (int p = 0; p < 5; ++p) earlier.map[size_t(p)] = {factory.pt[p].x, factory.pt[p].y};
  earlier.reading = 991;  // 99.1
  ASSERT_NO_FATAL_FAILURE(start(earlier, false));
  calibrateTo("120");
  ASSERT_NO_FATAL_FAILURE(expectCalibrated(earlier, "120"));
  EXPECT_EQ(now->sim.maps[2], Scaled(earlier.map, earlier.reading, "120"));
}

// A write the sensor did not answer ("无应答") leaves the record holding
// what the sensor holds: the retry scales the sensor's own map once
// (400 at point 4, from 40 to 50: 500, never 625).
TEST_F(SwapTest, ARetryAfterAFailedWriteScalesTheSensorsMapOnce) {
  Spec spec = kA;
  spec.map[4] = {3000, 400};
  ASSERT_NO_FATAL_FAILURE(start(spec));
  PtySensor& a = *now;
  ASSERT_EQ(dev().GetMap(2)->pt[4].y, 400);

  a.sim.behaviour = testsupport::SimSensor::Behaviour::Silent;
  calibrateTo("50");
  ASSERT_TRUE(rec.entries()[0].question);
  ASSERT_TRUE(rounds([&] { return rec.entries().size() > 1; }));
  EXPECT_TRUE(Contains(rec.texts().back(), "：无应答")) << rec.texts().back();
  EXPECT_EQ(a.sim.maps[2][4].second, 400);

  // Answering again: the click before the map is read again writes
  // nothing and says so.
  a.sim.behaviour = testsupport::SimSensor::Behaviour::Normal;
  ASSERT_TRUE(reading());
  calibrateTo("50");
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].text, calmath::kMsgMapBeingRead);
  ASSERT_TRUE(rounds([&] { return dev().IsMapRead(2); }));
  ASSERT_TRUE(reading());
  calibrateTo("50");
  ASSERT_NO_FATAL_FAILURE(expectCalibrated(spec, "50"));
  EXPECT_EQ(a.sim.maps[2][4].second, 500);
}

// A sensor whose map is not read ("标定为：" before its answers came) is
// written nothing; a sensor not connected is said to be so.
TEST_F(SwapTest, BeforeTheMapIsReadNothingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(start());
  PtySensor& a = *now;
  a.sim.onCommand = [](const std::array<uint8_t, 19>& cmd) -> std::optional<testsupport::Bytes> {
    if (cmd[1] == 0xA9) return testsupport::Bytes{};
    return std::nullopt;
  };
  form->MnReconnectDevice->trigger();
  ASSERT_TRUE(rounds([&] { return dev().m_ScrambleState == 255 && dev().HasDeviceId(); }));
  ASSERT_TRUE(reading());
  calibrateTo("50");
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].text, calmath::kMsgMapBeingRead);
  EXPECT_TRUE(writes(a).empty());

  unplug();
  ASSERT_TRUE(rounds([&] { return form->m_MonitorDevice->IsDeviceLost(0); }));
  calibrateTo("50");
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].text, calmath::kMsgMapUnreadable);
}

// Two sensors whose hardware ids are the same bytes name the same map
// files: the one that wrote them first keeps them, also when the other
// takes its place on the port, and the refusal names both.
TEST_F(SwapTest, AMapFileNamedAfterOneSensorIsNeverWrittenWithAnothersMap) {
  ASSERT_NO_FATAL_FAILURE(start());
  TFormMain& w = *form;
  w.MnLoadBDFile->trigger();
  const std::string dir = platform::ProgramPath("PCUsbData") + "/";
  const std::string files = dir + dev().GetMapFileId();
  const std::string aLabel = form->m_MonitorDevice->GetDeviceLabel(0);
  ASSERT_EQ(ReadAll(files + ".PM25Map"), Bytes(kA.map));

  Spec twin = kB;
  twin.hwId = kA.hwId;
  unplug();
  plug(twin);
  w.MnReconnectDevice->trigger();
  ASSERT_TRUE(rounds([&] { return known(twin); })) << line();
  w.N21->trigger();  // "读取所有设备名": the id text is six bytes again
  ASSERT_TRUE(rounds([&] { return dir + dev().GetMapFileId() == files; }));
  rec.clear();
  w.MnLoadBDFile->trigger();
  platform::FlushMessages();
  EXPECT_EQ(ReadAll(files + ".PM25Map"), Bytes(kA.map));
  ASSERT_EQ(rec.texts().size(), 1u);
  EXPECT_TRUE(Contains(rec.texts()[0], form->m_MonitorDevice->GetDeviceLabel(0))) << rec.texts()[0];
  EXPECT_TRUE(Contains(rec.texts()[0], aLabel)) << rec.texts()[0];
}

}  // namespace
