// Recordings opened and saved while simulated sensors on pseudo-terminals
// are being recorded: every opened recording gets a device and a store of
// its own, a file that cannot be read changes nothing, and every saved file
// holds one device's records under that device's name.
#include <QCheckBox>
#include <QListWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/data_files.h"
#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "platform/date_time.h"

using testsupport::FilesIn;
using testsupport::FormMainTest;
using testsupport::PtySensor;
namespace fs = std::filesystem;

namespace {

// Sensor k sends PM2.5 words k * 1000 + its frame number; recordings made
// by the test itself hold words of source 7.
int SourceOf(int pm25) { return pm25 / 1000; }

std::vector<int> Values(const SRecordData* s) {
  std::vector<int> v;
  for (int i = 0; s && s->m_Records && i <= s->m_LastIndex; ++i) v.push_back(s->m_Records[i].m_PM25);
  return v;
}

std::vector<int> Frames(int id, int from, int to) {
  std::vector<int> v;
  for (int k = from; k <= to; ++k) v.push_back(id * 1000 + k);
  return v;
}

std::vector<int> FileValues(const std::string& path) {
  std::unique_ptr<SRecordData> s(SRecordData_New());
  if (SRecordData_LoadFromFile(s.get(), path) < 0) return {};
  return Values(s.get());
}

class OpenRecordingsTest : public FormMainTest {
 protected:
  void TearDown() override {
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // Three sensors behind ports 3, 5 and 6 (names 1A2B-0000, 1A2C-0000,
  // 1A2D-0000), opened by the window and recording.
  TFormMain& start() {
    const int ports[3] = {3, 5, 6};
    for (int k = 0; k < 3; ++k) {
      PtySensor& s = addSensor(ports[k], 240);
      s.sim.devId = {0x1A, uint8_t(0x2B + k), 0x00, 0x00};
    }
    writeComList({"//00,240,x", "03,240,VXL240激光检测仪", "05,240,VXL240激光检测仪",
                  "06,240,VXL240激光检测仪"});
    TFormMain& w = make();
    w.MnUsbLibInitClick();
    SMonitorDevice& md = *w.m_MonitorDevice;
    EXPECT_EQ(md.GetDeviceCount(), 3);
    for (int n = 0; n < 3; ++n) md.QueryDeviceInfo(n);
    EXPECT_TRUE(tickUntil([&] { return md.HasDeviceId(0) && md.HasDeviceId(1) && md.HasDeviceId(2); }));
    return w;
  }

  // Every sensor sends its next frame; ticks until each device stored it.
  // `asTheTimerRuns`: ticks come only while the acquisition timer is on,
  // as they do in the running program.
  bool roundOfFrames(bool asTheTimerRuns = false) {
    for (size_t k = 0; k < sensors.size(); ++k) {
      const int id = int(k) + 1;
      if (!sensors[k]->sim.sendData(uint16_t(id * 1000 + ++sent[id]), 0)) return false;
    }
    auto stored = [&] {
      for (int n = 0; n < 3; ++n) {
        const std::vector<int> v = Values(form->LiveStore(n));
        if (v.empty() || v.back() != (n + 1) * 1000 + sent[n + 1]) return false;
      }
      return true;
    };
    if (!asTheTimerRuns) return tickUntil(stored);
    for (int k = 0; k < 200; ++k) {
      pollSensors();
      if (form->Timer1->Enabled()) form->Timer1Timer();
      platform::FlushMessages();
      if (stored()) return true;
      testsupport::WaitFor([] { return false; }, 2);
    }
    return false;
  }

  // Every sensor's device holds exactly the frames that sensor sent.
  void expectLiveStoresOwnFrames() {
    for (int n = 0; n < 3; ++n) EXPECT_EQ(Values(form->LiveStore(n)), Frames(n + 1, 1, sent[n + 1])) << "device " << n;
  }

  // A recording of `count` records of source `id`, written as `name` in the
  // data folder.
  std::string recording(const std::string& name, int id, int count) {
    SRecordData s;
    for (int k = 1; k <= count; ++k) {
      SAirData a{};
      a.m_PM25 = uint16_t(id * 1000 + k);
      EXPECT_TRUE(SRecordData_AppendRecord(&s, a));
    }
    const std::string path = dataDir() + name;
    platform::EnsureDir(dataDir());
    EXPECT_GT(SRecordData_SaveToFile(&s, path), 0);
    return path;
  }

  void chooseFiles(std::vector<std::string> files) {
    app::modalHooks().openFileNames = [files](const std::string&, const std::string&, const std::string&) {
      return files;
    };
  }

  // The device whose label (with the stamp) names the file; -1 when none.
  int ownerOf(const std::string& file, const std::string& stamp) {
    SMonitorDevice& md = *form->m_MonitorDevice;
    const std::string name = fs::path(file).filename().string();
    for (int n = 0; n < md.GetDeviceCount(); ++n)
      if (name == datafiles::SafeFileLabel(md.GetDeviceLabel(n)) + stamp + ".str") return n;
    return -1;
  }
  // Every file in `dir` holds one source's records, all of one device's
  // live store, and is named after that device.
  void expectFilesNamedAfterTheirDevices(const std::string& dir, const std::string& stamp) {
    for (const std::string& f : FilesIn(dir)) {
      SCOPED_TRACE(f);
      const std::vector<int> v = FileValues(f);
      ASSERT_FALSE(v.empty());
      for (int x : v) EXPECT_EQ(SourceOf(x), SourceOf(v[0]));
      const int n = ownerOf(f, stamp);
      ASSERT_GE(n, 0);
      EXPECT_EQ(v, Values(form->LiveStore(n)));
    }
  }

  std::string dataDir() { return platform::ProgramPath("PCUsbData") + "/"; }

  std::map<int, int> sent;
};

double At(int y, int mo, int d, int h, int mi, int s) {
  platform::DateTimeParts p;
  p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s;
  return platform::EncodeDateTime(p);
}

TEST_F(OpenRecordingsTest, FilesThatCannotBeReadChangeNothing) {
  TFormMain& w = start();
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(roundOfFrames());
  SMonitorDevice& md = *w.m_MonitorDevice;
  const std::string name2 = md.GetDeviceName(2);  // in every file name, for the matching command

  // A good recording cut short, a header that promises two billion
  // records, a file too short for a header, a folder, a missing file.
  const std::string good = recording(name2 + "_good.str", 7, 20);
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(dataDir() + name, std::ios::binary) << content;
    return dataDir() + name;
  };
  std::string hostile = bytes.substr(0, 296 + 58);
  const uint32_t huge = 0x7FFFFFF0u;
  std::memcpy(&hostile[8], &huge, 4);
  std::memcpy(&hostile[12], &huge, 4);
  const std::string dir = dataDir() + name2 + "_folder.str";
  fs::create_directories(dir);
  const std::vector<std::string> unreadable = {
      write(name2 + "_cut.str", bytes.substr(0, 296 + 58 * 7 + 11)),
      write(name2 + "_hostile.str", hostile),
      write(name2 + "_short.str", "TRAC"),
      dir,
      dataDir() + name2 + "_missing.str",
  };

  using Handler = void (TFormMain::*)();
  const struct {
    const char* name;
    Handler open;
  } commands[] = {
      {"打开文件...", &TFormMain::MnOpenStrFilesClick},
      {"打开str文件到设备..", &TFormMain::MnOpenDataToDeviceClick},
      {"读取设备对应的数据记录文件...", &TFormMain::N19Click},
      {"打开KVT文件...", &TFormMain::MnOpenKVTFilesClick},
  };
  w.CheckBoxAllDevice->setChecked(true);
  w.setWindowTitle("live");
  auto listTexts = [&w] {
    std::vector<std::string> v;
    for (int r = 0; r < w.ListBoxUsbDeviceName->count(); ++r)
      v.push_back(w.ListBoxUsbDeviceName->item(r)->text().toStdString());
    return v;
  };
  const std::vector<std::string> list = listTexts();
  for (const auto& c : commands) {
    for (const std::string& file : unreadable) {
      SCOPED_TRACE(std::string(c.name) + " " + file);
      const std::vector<int> next = Values(w.LiveStore(3));
      rec.clear();
      chooseFiles({file});
      (w.*c.open)();
      EXPECT_EQ(md.GetDeviceCount(), 3);
      EXPECT_EQ(listTexts(), list);
      EXPECT_TRUE(w.Timer1->Enabled());
      EXPECT_EQ(w.windowTitle().toStdString(), "live");
      EXPECT_TRUE(w.m_OpenedFiles.empty());
      EXPECT_EQ(Values(w.LiveStore(3)), next);
      bool told = false;
      for (const std::string& t : rec.texts())
        told = told || (t.rfind("Read File Error:", 0) == 0 && t.find(file) != std::string::npos);
      EXPECT_TRUE(told);
      if (c.open == &TFormMain::N19Click) {
        EXPECT_TRUE(rec.contains("Read DataXY Count=0"));
      }
      ASSERT_TRUE(roundOfFrames());
      expectLiveStoresOwnFrames();
    }
  }

  // Saving afterwards writes every sensor's records, as before the opens.
  const std::string out = platform::ProgramPath("saved/");
  clock.set(At(2015, 8, 14, 15, 51, 20));
  ASSERT_TRUE(w.SaveAllRecordFiles(out));
  EXPECT_EQ(FilesIn(out).size(), 3u);
  expectFilesNamedAfterTheirDevices(out, "_150814_155120");
}

TEST_F(OpenRecordingsTest, OpenedRecordingsGetDevicesOfTheirOwnAndSavedFilesTheirNames) {
  TFormMain& w = start();
  SMonitorDevice& md = *w.m_MonitorDevice;
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(roundOfFrames());

  // Each sensor's recording, named after it.
  clock.set(At(2015, 8, 14, 15, 50, 15));
  ASSERT_TRUE(w.SaveAllRecordFiles(""));
  std::vector<std::string> saved = FilesIn(dataDir());
  ASSERT_EQ(saved.size(), 3u);
  expectFilesNamedAfterTheirDevices(dataDir(), "_150814_155015");
  std::map<int, std::string> recordingOf;  // sensor -> its recording
  for (const std::string& f : saved) recordingOf[SourceOf(FileValues(f)[0])] = f;
  ASSERT_NE(fs::path(recordingOf[3]).filename().string().find("_C6_"), std::string::npos);

  // "打开文件..." with the recording of the sensor on port 6: a device of its
  // own behind the sensors, acquisition going on.
  chooseFiles({recordingOf[3]});
  w.MnOpenStrFilesClick();
  EXPECT_TRUE(rec.texts().empty());
  ASSERT_EQ(md.GetDeviceCount(), 4);
  EXPECT_EQ(md.GetDeviceComType(3), kTransportFile);
  EXPECT_EQ(Values(w.LiveStore(3)), Frames(3, 1, 3));
  expectLiveStoresOwnFrames();
  EXPECT_TRUE(w.Timer1->Enabled());
  EXPECT_EQ(w.m_OpenedFiles.size(), 1u);
  ASSERT_EQ(w.ListBoxUsbDeviceName->count(), 4);
  EXPECT_NE(w.ListBoxUsbDeviceName->item(3)->text().toStdString().find(md.GetDeviceName(3)), std::string::npos);

  // "开始采集" (acquisition is on already): the sensors go on into their
  // own stores.
  w.N18Click();
  EXPECT_TRUE(w.Timer1->Enabled());
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(roundOfFrames());
  expectLiveStoresOwnFrames();
  EXPECT_EQ(Values(w.LiveStore(3)), Frames(3, 1, 3));

  // Saving writes the recording opened under its own device's name (the
  // file it came from, port 6), never under a sensor's; and every sensor's
  // records, the ones recorded after the open included.
  const std::string after = platform::ProgramPath("after/");
  clock.set(At(2015, 8, 14, 15, 51, 20));
  ASSERT_TRUE(w.SaveAllRecordFiles(after));
  expectFilesNamedAfterTheirDevices(after, "_150814_155120");
  std::map<int, std::string> writtenOf;
  for (const std::string& f : FilesIn(after)) writtenOf[ownerOf(f, "_150814_155120")] = f;
  ASSERT_EQ(writtenOf.size(), 4u);
  EXPECT_NE(writtenOf[3].find("_C6_"), std::string::npos);
  EXPECT_EQ(writtenOf[3].find("_C5_"), std::string::npos);
  EXPECT_EQ(FileValues(writtenOf[3]), Frames(3, 1, 3));
  for (int n = 0; n < 3; ++n) EXPECT_EQ(FileValues(writtenOf[n]), Values(w.LiveStore(n))) << n;
  EXPECT_EQ(Values(w.LiveStore(0)).size(), 5u);

  // "打开str文件到设备..", "读取设备对应的数据记录文件..." and "打开KVT文件...":
  // each recording read becomes a device of its own too.
  chooseFiles({recordingOf[1]});
  w.MnOpenDataToDeviceClick();
  ASSERT_EQ(md.GetDeviceCount(), 5);
  EXPECT_EQ(Values(w.LiveStore(4)), Frames(1, 1, 3));

  w.N18Click();
  ASSERT_TRUE(roundOfFrames());
  w.CheckBoxAllDevice->setChecked(true);
  rec.clear();
  chooseFiles(saved);
  w.N19Click();
  // Each file carries one sensor's name (and the port-6 file also that of
  // the device opened from it): read once each.
  EXPECT_TRUE(rec.contains("Read DataXY Count=3"));
  ASSERT_EQ(md.GetDeviceCount(), 8);
  std::vector<std::vector<int>> read;
  for (int n = 5; n < 8; ++n) read.push_back(Values(w.LiveStore(n)));
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<std::vector<int>>{Frames(1, 1, 3), Frames(2, 1, 3), Frames(3, 1, 3)}));
  EXPECT_TRUE(w.Timer1->Enabled());

  w.N18Click();
  ASSERT_TRUE(roundOfFrames());
  w.CheckBoxAllDevice->setChecked(false);
  w.ListBoxUsbDeviceName->setCurrentRow(1);
  chooseFiles({recordingOf[2]});
  w.MnOpenKVTFilesClick();
  ASSERT_EQ(md.GetDeviceCount(), 9);
  EXPECT_EQ(Values(w.LiveStore(8)), Frames(2, 1, 3));
  EXPECT_EQ(w.m_PMData2->m_Count, 3);
  EXPECT_EQ(w.windowTitle().toStdString(), recordingOf[2]);
  ASSERT_TRUE(roundOfFrames());
  expectLiveStoresOwnFrames();
}

// Opening, saving and exporting leave acquisition as the operator set it:
// running, it goes on and no frame a sensor sends is left unrecorded; after
// "停止采集" it stays stopped. A map write needs the tick for the device's
// echoes: it goes on running, and switches acquisition on when stopped.
TEST_F(OpenRecordingsTest, FileCommandsAndMapWritesLeaveAcquisitionAsTheOperatorSetIt) {
  TFormMain& w = start();
  ASSERT_TRUE(w.Timer1->Enabled());
  ASSERT_TRUE(roundOfFrames(true));
  SMonitorDevice& md = *w.m_MonitorDevice;
  const std::string other = recording("other_7.str", 7, 20);
  const std::string belonging = recording(md.GetDeviceName(0) + "_own.str", 7, 12);
  auto saveName = [](const std::string& name) {
    app::modalHooks().saveFileName = [name](const std::string&, const std::string&, const std::string&) {
      return name;
    };
  };
  struct Command {
    const char* name;
    std::function<void()> run;
    bool startsAcquisition;  // when it was stopped
  };
  const Command commands[] = {
      {"打开文件...", [&] { chooseFiles({other}); w.MnOpenStrFilesClick(); }, false},
      {"打开str文件到设备..", [&] { chooseFiles({other}); w.MnOpenDataToDeviceClick(); }, false},
      {"读取设备对应的数据记录文件...", [&] { chooseFiles({belonging}); w.N19Click(); }, false},
      {"保存到文件...", [&] { saveName(platform::ProgramPath("chosen/x.str")); w.MnSaveStrFilesClick(); }, false},
      {"保存所有到文件数据目录", [&] { w.MnSaveAllFilesToParentFilesClick(); }, false},
      {"导出到Excel文件", [&] { saveName(platform::ProgramPath("out.csv")); w.MnSaveToTxtClick(); }, false},
      {"map write", [&] { w.ButtonScaleBDClick(); }, true},
  };
  w.CheckBoxAllDevice->setChecked(true);
  for (const Command& c : commands) {
    SCOPED_TRACE(std::string("running: ") + c.name);
    c.run();
    EXPECT_TRUE(w.Timer1->Enabled());
    ASSERT_TRUE(roundOfFrames(true));
  }
  expectLiveStoresOwnFrames();

  for (const Command& c : commands) {
    SCOPED_TRACE(std::string("stopped: ") + c.name);
    w.N13Click();  // "停止采集"
    c.run();
    EXPECT_EQ(w.Timer1->Enabled(), c.startsAcquisition);
  }
  app::ResetModalHooks();
}

}  // namespace
