// The main window's file commands against a temporary program directory:
// recordings saved and opened again, map files written and matched back to
// their devices, the CSV export, and failed saves that must be reported.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "app/data_files.h"
#include "app/modal_hook.h"
#include "form_main_fixture.h"
#include "model/map_file.h"
#include "platform/date_time.h"
#include "support/save_faults.h"

using testsupport::FilesIn;
using testsupport::FormMainTest;
namespace fs = std::filesystem;

namespace {

double At(int y, int mo, int d, int h, int mi, int s) {
  platform::DateTimeParts p;
  p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s;
  return platform::EncodeDateTime(p);
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class FormMainFilesTest : public FormMainTest {
 protected:
  void TearDown() override {
    app::ResetModalHooks();
    FormMainTest::TearDown();
  }

  // The window with `n` file devices whose live stores hold 10 + 5 k records.
  TFormMain& makeWithDevices(int n) {
    TFormMain& w = make();
    for (int k = 0; k < n; ++k) {
      w.m_MonitorDevice->m_AirFile.AddComputedDevice(k);
      fill(w.LiveStore(k), 10 + 5 * k, static_cast<uint16_t>(100 * (k + 1)));
    }
    return w;
  }

  static void fill(SRecordData* s, int count, uint16_t base) {
    for (int i = 0; i < count; ++i) {
      SAirData a{};
      a.m_PM25 = static_cast<uint16_t>(base + i);
      a.m_Count1um = static_cast<uint16_t>(base + 2 * i);
      a.m_Count25um = static_cast<uint16_t>(base / 2 + i);
      ASSERT_TRUE(SRecordData_AppendRecord(s, a));
    }
  }

  static std::string records(const SRecordData* s) {
    return std::string(reinterpret_cast<const char*>(s->m_Records), s->m_Count * sizeof(SAirData));
  }

  void chooseFiles(std::vector<std::string> files) {
    app::modalHooks().openFileNames = [files](const std::string&, const std::string&, const std::string&) {
      return files;
    };
  }
  void chooseSaveName(std::string name) {
    app::modalHooks().saveFileName = [name](const std::string&, const std::string&, const std::string&) {
      return name;
    };
  }

  std::string dataDir() { return platform::ProgramPath("PCUsbData"); }
  bool anyMessageStartsWith(const std::string& head) {
    for (const std::string& t : rec.texts())
      if (t.rfind(head, 0) == 0) return true;
    return false;
  }
};

TEST_F(FormMainFilesTest, SaveAllWritesOneStampedRecordingPerDeviceThatOpensBackByteForByte) {
  clock.set(At(2015, 8, 14, 10, 30, 45));
  TFormMain& w = makeWithDevices(3);
  w.m_MonitorDevice->GetDevice(1)->m_DevName = "a/b";  // would name a sub-folder
  ASSERT_FALSE(platform::FileExists(dataDir()));

  w.MnSaveAllFilesToParentFilesClick();

  EXPECT_TRUE(rec.texts().empty());
  EXPECT_FALSE(w.Timer1->Enabled());  // acquisition never started: the save leaves it so
  const std::vector<std::string> files = FilesIn(dataDir());
  ASSERT_EQ(files.size(), 3u);
  std::vector<std::string> expected;
  for (int n = 0; n < 3; ++n)
    expected.push_back(dataDir() + "/" + datafiles::SafeFileLabel(w.m_MonitorDevice->GetDeviceLabel(n)) +
                       "_150814_103045.str");
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(files, sorted);
  EXPECT_NE(expected[1].find("/a_b_"), std::string::npos);

  std::vector<std::string> saved;
  for (int n = 0; n < 3; ++n) {
    saved.push_back(records(w.LiveStore(n)));
    EXPECT_EQ(fs::file_size(expected[size_t(n)]), 296u + 58u * (10u + 5u * n));
    SRecordData_Clear(w.LiveStore(n));
  }

  // Opened again: each file as a replay device of its own, behind the
  // devices listed, with a store of its own.
  chooseFiles(expected);
  w.MnOpenStrFilesClick();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_FALSE(w.Timer1->Enabled());
  EXPECT_EQ(w.m_OpenedFiles.size(), 3u);
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 6);
  ASSERT_EQ(w.ListBoxUsbDeviceName->count(), 6);
  EXPECT_NE(w.ListBoxUsbDeviceName->item(4)->text().toStdString().find(datafiles::FileNameOf(expected[1])),
            std::string::npos);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(records(w.LiveStore(3 + n)), saved[size_t(n)]) << n;
    EXPECT_EQ(w.LiveStore(n)->m_Count, 0u) << n;
  }
  EXPECT_NE(w.StatusBar1->PanelText(4).find(";m_MinDataCount="), std::string::npos);

  // Two recordings opened: saving all writes exactly those two, whatever
  // the device count, each under its own device's label.
  chooseFiles({expected[0], expected[2]});
  w.MnOpenStrFilesClick();
  EXPECT_EQ(w.m_OpenedFiles.size(), 2u);
  clock.set(At(2015, 8, 14, 10, 31, 0));
  EXPECT_TRUE(w.SaveAllRecordFiles(""));
  std::vector<std::string> newOnes;
  for (const std::string& f : FilesIn(dataDir()))
    if (EndsWith(f, "_150814_103100.str")) newOnes.push_back(f);
  ASSERT_EQ(newOnes.size(), 2u);
  for (int n : {6, 7}) {
    const std::string name =
        dataDir() + "/" + datafiles::SafeFileLabel(w.m_MonitorDevice->GetDeviceLabel(n)) + "_150814_103100.str";
    EXPECT_NE(std::find(newOnes.begin(), newOnes.end(), name), newOnes.end()) << name;
    EXPECT_EQ(ReadAll(name).substr(296), records(w.LiveStore(n)));
  }
}

// A file already under a recording's name (another program's, or a save
// earlier in the same second) keeps every byte: the recording lands under
// the next free name and the operator is told the name it got.
TEST_F(FormMainFilesTest, SaveAllNeverReplacesAFileItDidNotWrite) {
  clock.set(At(2015, 8, 14, 10, 30, 45));
  TFormMain& w = makeWithDevices(2);
  ASSERT_TRUE(platform::EnsureDir(dataDir()));
  const std::string base0 = dataDir() + "/" + datafiles::SafeFileLabel(w.m_MonitorDevice->GetDeviceLabel(0));
  const std::string base1 = dataDir() + "/" + datafiles::SafeFileLabel(w.m_MonitorDevice->GetDeviceLabel(1));
  const std::string other = "another program's recording";
  ASSERT_TRUE(platform::WriteFileAtomic(base0 + "_150814_103045.str", other));

  EXPECT_TRUE(w.SaveAllRecordFiles(""));
  EXPECT_EQ(ReadAll(base0 + "_150814_103045.str"), other);
  EXPECT_EQ(ReadAll(base0 + "_150814_103045_2.str").substr(296), records(w.LiveStore(0)));
  EXPECT_EQ(ReadAll(base1 + "_150814_103045.str").substr(296), records(w.LiveStore(1)));
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"同名文件已存在（未覆盖），已另存为：\n" + base0 +
                                                  "_150814_103045_2.str"});

  // Saved again in the same second: the first recordings stay too.
  rec.clear();
  const std::string first0 = ReadAll(base0 + "_150814_103045_2.str");
  fill(w.LiveStore(0), 5, 900);
  EXPECT_TRUE(w.SaveAllRecordFiles(""));
  EXPECT_EQ(ReadAll(base0 + "_150814_103045.str"), other);
  EXPECT_EQ(ReadAll(base0 + "_150814_103045_2.str"), first0);
  EXPECT_EQ(ReadAll(base0 + "_150814_103045_3.str").substr(296), records(w.LiveStore(0)));
  EXPECT_EQ(FilesIn(dataDir()).size(), 5u);
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"同名文件已存在（未覆盖），已另存为：\n" + base0 +
                                                  "_150814_103045_3.str\n" + base1 + "_150814_103045_2.str"});
}

TEST_F(FormMainFilesTest, SaveIntoTheChosenFolderCreatesIt) {
  clock.set(At(2015, 8, 14, 10, 30, 45));
  TFormMain& w = makeWithDevices(2);
  const std::string chosen = platform::ProgramPath("elsewhere/deeper");
  chooseSaveName(chosen + "/whatever.str");
  w.MnSaveStrFilesClick();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_EQ(FilesIn(chosen).size(), 2u);
  EXPECT_FALSE(w.Timer1->Enabled());
}

TEST_F(FormMainFilesTest, EmptyStoresWriteNoFile) {
  TFormMain& w = makeWithDevices(2);
  SRecordData_Clear(w.LiveStore(1));
  EXPECT_TRUE(w.SaveAllRecordFiles(""));
  EXPECT_EQ(FilesIn(dataDir()).size(), 1u);
}

TEST_F(FormMainFilesTest, FailedSavesAreReportedNotSilent) {
  TFormMain& w = makeWithDevices(2);
  const std::string plainFile = platform::ProgramPath("plain.txt");
  ASSERT_TRUE(platform::WriteFileAtomic(plainFile, std::string("x")));
  // Folders nothing can be written into, root or not.
  for (const std::string& folder : {plainFile + "/", plainFile + "/sub/", std::string("/proc/")}) {
    SCOPED_TRACE(folder);
    rec.clear();
    EXPECT_FALSE(w.SaveAllRecordFiles(folder));
    ASSERT_EQ(rec.texts().size(), 1u);
    EXPECT_EQ(rec.texts()[0].rfind("Save File Error:", 0), 0u);
    EXPECT_NE(rec.texts()[0].find(datafiles::SafeFileLabel(w.m_MonitorDevice->GetDeviceLabel(1))),
              std::string::npos);
  }
  // The same through the menus: a data folder that is a file, a chosen
  // folder under a file.
  rec.clear();
  ASSERT_TRUE(platform::WriteFileAtomic(dataDir(), std::string("x")));
  w.MnSaveAllFilesToParentFilesClick();
  EXPECT_TRUE(anyMessageStartsWith("Save File Error:"));
  rec.clear();
  chooseSaveName(plainFile + "/x.str");
  w.MnSaveStrFilesClick();
  EXPECT_TRUE(anyMessageStartsWith("Save File Error:"));
}

TEST_F(FormMainFilesTest, ExportWritesUtf8CsvWithAColumnPerDevice) {
  TFormMain& w = makeWithDevices(2);
  w.CheckBoxAllDevice->setChecked(true);
  w.m_DisplayMode = 7;
  w.TimeOutUnitListBox->setCurrentRow(0);  // 1 s rows
  for (int n : {0, 1}) w.LiveStore(n)->m_StartTime = At(2015, 8, 14, 10, 0, 0);
  const std::string out = platform::ProgramPath("out");
  chooseSaveName(out);  // the default extension is added
  w.ButtonOutToExcelClick();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_FALSE(w.Timer1->Enabled());
  const std::string bytes = ReadAll(out + ".csv");
  // Store 1 holds the most records (15): rows 2 .. 12 (< 14 - 1); store 0
  // (10 records) fills those it holds. m_PM25 = base + i, so row 2 gives
  // 10.2 and 20.2.
  const std::string expectedHead =
      "\xEF\xBB\xBF"
      "PM2.5【ug/m^3】,PM2.5【ug/m^3】,时间\r\n"
      "10.2,20.2,2015-08-14 10:00:02\r\n"
      "10.3,20.3,2015-08-14 10:00:03\r\n";
  EXPECT_EQ(bytes.substr(0, expectedHead.size()), expectedHead);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 12);
  EXPECT_NE(bytes.find("\r\n,21.2,2015-08-14 10:00:12\r\n"), std::string::npos);

  // A file that cannot be written is reported.
  EXPECT_FALSE(w.ExportRecordsText("/dev/full"));
  EXPECT_TRUE(anyMessageStartsWith("Save File Error:"));
}

// The export replaces the file the operator chose in the dialog (which
// asked before replacing it); a name the dialog never showed, the one with
// the extension added, replaces nothing.
TEST_F(FormMainFilesTest, ExportReplacesOnlyTheFileTheDialogNamed) {
  TFormMain& w = makeWithDevices(2);
  w.CheckBoxAllDevice->setChecked(true);
  w.m_DisplayMode = 7;
  const std::string other = "another export";
  ASSERT_TRUE(platform::WriteFileAtomic(platform::ProgramPath("out.csv"), other));
  chooseSaveName(platform::ProgramPath("out"));
  w.ButtonOutToExcelClick();
  EXPECT_EQ(ReadAll(platform::ProgramPath("out.csv")), other);
  const std::string exported = ReadAll(platform::ProgramPath("out_2.csv"));
  EXPECT_EQ(exported.rfind("\xEF\xBB\xBFPM2.5【ug/m^3】,PM2.5【ug/m^3】,时间\r\n", 0), 0u);
  EXPECT_EQ(rec.texts(),
            std::vector<std::string>{"同名文件已存在（未覆盖），已另存为：\n" + platform::ProgramPath("out_2.csv")});

  rec.clear();
  chooseSaveName(platform::ProgramPath("out.csv"));
  w.ButtonOutToExcelClick();
  EXPECT_EQ(ReadAll(platform::ProgramPath("out.csv")), exported);
  EXPECT_TRUE(rec.texts().empty());
}

// Saving again over files of the same names while the disk is full: every
// old file keeps its bytes and the operator is told.
TEST_F(FormMainFilesTest, ResavesOnAFullDiskKeepTheOldFilesAndAreReported) {
  TFormMain& w = makeWithDevices(2);
  w.CheckBoxAllDevice->setChecked(true);
  w.m_DisplayMode = 7;
  const std::string csv = platform::ProgramPath("out.csv");
  struct Case {
    const char* what;
    std::function<bool()> save;
  };
  const Case cases[] = {
      {"recordings", [&] { return w.SaveAllRecordFiles(""); }},  // same clock, same names
      {"CSV export", [&] { return w.ExportRecordsText(csv); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.save());
    std::map<std::string, std::string> before;
    for (const std::string& f : FilesIn(dataDir())) before[f] = ReadAll(f);
    before[csv] = ReadAll(csv);
    fill(w.LiveStore(0), 5, 900);  // something new to write
    rec.clear();
    bool saved = true;
    testsupport::WithFileSizeLimit(100, [&] { saved = c.save(); });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(anyMessageStartsWith("Save File Error:"));
    for (const auto& [f, bytes] : before) EXPECT_TRUE(ReadAll(f) == bytes) << f;
    EXPECT_EQ(FilesIn(dataDir()).size(), 2u);  // no temporary left behind
  }
}

TEST_F(FormMainFilesTest, MapFilesGoOutAndComeBackToTheDeviceWithThatId) {
  TFormMain& w = makeWithDevices(2);
  KVTDeviceInfo* dev = w.m_MonitorDevice->GetDevice(0);
  const uint8_t id[6] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  ASSERT_TRUE(dev->SetHardwareId(id, 6));
  ASSERT_GE(dev->m_HwIdText.size(), 17u);
  for (int p = 0; p < 5; ++p) {
    dev->GetMap(2)->pt[p] = {uint16_t(100 * p + 1), uint16_t(100 * p + 7)};
    dev->GetMap(49)->pt[p] = {uint16_t(100 * p + 3), uint16_t(100 * p + 9)};
  }
  const CalMap pm25 = *dev->GetMap(2), pm10 = *dev->GetMap(49);

  // Only the selected device writes its six files.
  w.RefreshDeviceList();
  w.ListBoxUsbDeviceName->setCurrentRow(0);
  w.CheckBoxAllDevice->setChecked(false);
  w.MnLoadBDFileClick();
  const std::vector<std::string> files = FilesIn(dataDir());
  ASSERT_EQ(files.size(), 6u);
  for (const std::string& f : files)
    EXPECT_EQ(datafiles::FileNameOf(f).rfind(dev->m_HwIdText, 0), 0u) << f;

  w.CheckBoxAllDevice->setChecked(true);
  std::memset(dev->GetMap(2)->pt, 0, sizeof pm25.pt);
  std::memset(dev->GetMap(49)->pt, 0, sizeof pm10.pt);
  rec.clear();
  chooseFiles(files);
  w.ReadTheDevMapClick();
  EXPECT_EQ(std::memcmp(dev->GetMap(2), &pm25, sizeof pm25), 0);
  EXPECT_EQ(std::memcmp(dev->GetMap(49), &pm10, sizeof pm10), 0);
  EXPECT_FALSE(w.Timer1->Enabled());
  // The other device's id text ("AirFile1") is too short: one "Error!" per
  // file; the four known extensions of device 0 load.
  const std::vector<std::string> texts = rec.texts();
  ASSERT_EQ(texts.size(), 7u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(texts[i], "Error!  AirFile1");
  EXPECT_EQ(texts[6], "Read MappXY Count=4");
}

TEST_F(FormMainFilesTest, OpenMapFilesGivesFileKToDeviceKAndStopsPastTheLast) {
  TFormMain& w = makeWithDevices(2);
  const std::string a = platform::ProgramPath("a.PM25Map"), b = platform::ProgramPath("b.PM10Map");
  CalMap m{};
  m.count = 5;
  for (int p = 0; p < 5; ++p) m.pt[p] = {uint16_t(p + 1), uint16_t(p + 2)};
  ASSERT_TRUE(SaveMapFile(a, &m));
  ASSERT_TRUE(SaveMapFile(b, &m));
  chooseFiles({a, b});
  w.MnOpenMapFilesClick();
  EXPECT_EQ(std::memcmp(w.m_MonitorDevice->GetDevice(0)->GetMap(2), &m, sizeof m), 0);
  EXPECT_EQ(std::memcmp(w.m_MonitorDevice->GetDevice(1)->GetMap(49), &m, sizeof m), 0);
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"Read MappXY Count=2:m_Devices.m_CurDevIndex=0"});

  // A third file has no device 2: the first two still load, then the
  // command ends there without its count message.
  rec.clear();
  *w.m_MonitorDevice->GetDevice(0)->GetMap(2) = CalMap{};
  chooseFiles({a, b, a});
  w.MnOpenMapFilesClick();
  EXPECT_EQ(std::memcmp(w.m_MonitorDevice->GetDevice(0)->GetMap(2), &m, sizeof m), 0);
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_FALSE(w.Timer1->Enabled());
  // Files that failed before the end are still reported.
  const std::string bad0 = platform::ProgramPath("bad0.PM25Map");
  ASSERT_TRUE(platform::WriteFileAtomic(bad0, std::string("short")));
  chooseFiles({bad0, b, a});
  w.MnOpenMapFilesClick();
  ASSERT_EQ(rec.texts().size(), 1u);
  EXPECT_EQ(rec.texts()[0].rfind("Read File Error:", 0), 0u);

  // A file that is not a map is reported, not counted.
  rec.clear();
  const std::string bad = platform::ProgramPath("bad.PM25Map");
  ASSERT_TRUE(platform::WriteFileAtomic(bad, std::string("short")));
  chooseFiles({bad});
  w.MnOpenMapFilesClick();
  ASSERT_EQ(rec.texts().size(), 2u);
  EXPECT_EQ(rec.texts()[0].rfind("Read File Error:", 0), 0u);
  EXPECT_EQ(rec.texts()[1], "Read MappXY Count=0:m_Devices.m_CurDevIndex=0");
}

TEST_F(FormMainFilesTest, MapFilesAmongOpenedRecordingsGoToTheLaserStatistics) {
  TFormMain& w = make();
  CalMap m25{}, m10{};
  m25.count = m10.count = 5;
  for (int p = 0; p < 5; ++p) {
    m25.pt[p] = {uint16_t(10 * p), uint16_t(10 * p + 1)};
    m10.pt[p] = {uint16_t(20 * p), uint16_t(20 * p + 3)};
  }
  const std::string a = platform::ProgramPath("AA BB CC DD EE FF .PM25Map");
  const std::string b = platform::ProgramPath("AA BB CC DD EE FF .PM10Map");
  ASSERT_TRUE(SaveMapFile(a, &m25));
  ASSERT_TRUE(SaveMapFile(b, &m10));
  chooseFiles({a, b});
  w.MnOpenStrFilesClick();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_EQ(std::memcmp(w.m_FCHData->m_Device.GetMap(2), &m25, sizeof m25), 0);
  EXPECT_EQ(std::memcmp(w.m_FCHData->m_Device.GetMap(49), &m10, sizeof m10), 0);
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 0);  // no replay device for a map file
  // The window's own laser algorithm works with the maps just opened.
  const myLaseralg& alg = w.m_LaserPMDataAD->m_Alg;
  EXPECT_EQ(std::memcmp(&alg.m_Curve25, &m25, sizeof m25), 0);
  EXPECT_EQ(std::memcmp(&alg.m_Curve10, &m10, sizeof m10), 0);
}

TEST_F(FormMainFilesTest, OpenedMapFileReachesTheLaserCurvesOnlyWhenRead) {
  TFormMain& w = make();
  const myLaseralg& alg = w.m_LaserPMDataAD->m_Alg;
  CalMap m25{};
  m25.count = 5;
  for (int p = 0; p < 5; ++p) m25.pt[p] = {uint16_t(30 * p), uint16_t(40 * p + 7)};
  const std::string good = platform::ProgramPath("g.PM25Map");
  const std::string bad = platform::ProgramPath("b.PM10Map");
  ASSERT_TRUE(SaveMapFile(good, &m25));
  ASSERT_TRUE(platform::WriteFileAtomic(bad, std::string("short")));
  const CalMap pm10Before = *w.m_FCHData->m_Device.GetMap(49);

  // A PM2.5 file alone: both curves follow the record, PM10 as it was.
  chooseFiles({good});
  w.MnOpenStrFilesClick();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_EQ(std::memcmp(&alg.m_Curve25, &m25, sizeof m25), 0);
  EXPECT_EQ(std::memcmp(&alg.m_Curve10, &pm10Before, sizeof pm10Before), 0);

  // A file that is no map is reported and leaves both curves alone.
  const CalMap c25 = alg.m_Curve25, c10 = alg.m_Curve10;
  chooseFiles({bad});
  w.MnOpenStrFilesClick();
  EXPECT_TRUE(anyMessageStartsWith("Read File Error:"));
  EXPECT_EQ(std::memcmp(&alg.m_Curve25, &c25, sizeof c25), 0);
  EXPECT_EQ(std::memcmp(&alg.m_Curve10, &c10, sizeof c10), 0);
}

TEST_F(FormMainFilesTest, MapFilesThatCannotBeWrittenAreReported) {
  TFormMain& w = makeWithDevices(1);
  const uint8_t id[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(w.m_MonitorDevice->GetDevice(0)->SetHardwareId(id, 6));
  ASSERT_TRUE(platform::WriteFileAtomic(dataDir(), std::string("x")));  // the folder is a file
  w.CheckBoxAllDevice->setChecked(true);
  w.MnLoadBDFileClick();
  EXPECT_TRUE(anyMessageStartsWith("Save File Error:"));
}

TEST_F(FormMainFilesTest, RecordingsGoToTheDeviceWhoseNameTheyCarry) {
  TFormMain& w = makeWithDevices(2);
  w.m_MonitorDevice->GetDevice(0)->m_DevName = "1A2B";
  w.m_MonitorDevice->GetDevice(1)->m_DevName = "AB";  // too short to match
  SRecordData src;
  fill(&src, 12, 500);
  const std::string mine1 = platform::ProgramPath("x_1A2B_C3_150814_103045.str");
  const std::string mine2 = platform::ProgramPath("y_1A2B_C3_150814_103046.str");
  const std::string other = platform::ProgramPath("z_9999_C3_150814_103045.str");
  const std::string notStr = platform::ProgramPath("x_1A2B_C3.PM25Map");
  for (const std::string& f : {mine1, mine2, other}) ASSERT_GT(SRecordData_SaveToFile(&src, f), 0);
  w.CheckBoxAllDevice->setChecked(true);
  const std::string before0 = records(w.LiveStore(0)), before1 = records(w.LiveStore(1));
  chooseFiles({mine1, other, mine2, notStr});
  w.N19Click();
  // Each file of 1A2B opens beside it as a device of its own; no device's
  // own records are replaced.
  ASSERT_EQ(w.m_MonitorDevice->GetDeviceCount(), 4);
  EXPECT_EQ(records(w.LiveStore(0)), before0);
  EXPECT_EQ(records(w.LiveStore(1)), before1);
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceName(2), datafiles::FileNameOf(mine1));
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceName(3), datafiles::FileNameOf(mine2));
  EXPECT_EQ(records(w.LiveStore(2)), records(&src));
  EXPECT_EQ(records(w.LiveStore(3)), records(&src));
  EXPECT_EQ(w.ListBoxUsbDeviceName->count(), 4);
  const std::vector<std::string> texts = rec.texts();
  ASSERT_EQ(texts.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(texts[i], "Error!  AB");
  EXPECT_EQ(texts[4], "Read DataXY Count=2");
  EXPECT_FALSE(w.Timer1->Enabled());
}

TEST_F(FormMainFilesTest, RecordingsOpenAsDevicesBehindTheListedOnes) {
  TFormMain& w = makeWithDevices(2);
  SRecordData src;
  fill(&src, 7, 300);
  const std::string f1 = platform::ProgramPath("one.str"), f2 = platform::ProgramPath("two.str");
  ASSERT_GT(SRecordData_SaveToFile(&src, f1), 0);
  ASSERT_GT(SRecordData_SaveToFile(&src, f2), 0);
  chooseFiles({f1, platform::ProgramPath("missing.str"), f2});
  w.MnOpenDataToDeviceClick();
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 4);  // none for the missing one
  EXPECT_EQ(records(w.LiveStore(2)), records(&src));
  EXPECT_EQ(records(w.LiveStore(3)), records(&src));
  EXPECT_EQ(w.LiveStore(4)->m_Count, 0u);
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceName(2), "one.str");
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceName(3), "two.str");
  ASSERT_EQ(rec.texts().size(), 1u);  // the missing one
  EXPECT_NE(rec.texts()[0].find("missing.str"), std::string::npos);
  EXPECT_TRUE(w.m_OpenedFiles.empty());
}

TEST_F(FormMainFilesTest, ReferenceLogAgainstARecording) {
  TFormMain& w = makeWithDevices(1);
  // Line fit and scatter plot with nothing loaded: refused with a message,
  // no point drawn.
  w.Series[1].AddY(42);
  w.N5Click();
  EXPECT_EQ(rec.texts().size(), 1u);
  EXPECT_EQ(w.Series[1].count(), 1u);
  w.XY1Click();
  EXPECT_EQ(w.Series[5].count(), 0u);

  const std::string log = platform::ProgramPath("dylos.txt");
  ASSERT_TRUE(platform::SaveTextLines(log, {"12/01/14 10:00, 1234, 56", "12/01/14 10:01, 2345, 67",
                                            "12/01/14 10:02, 3456, 78", "12/01/14 10:03, 4567, 89"}));
  chooseFiles({log});
  w.MnOpenDylosFileClick();
  EXPECT_EQ(w.ListBoxReadState->count(), 4);
  w.N3Click();
  EXPECT_EQ(w.Series[1].count(), 4u);
  EXPECT_EQ(w.Series[1].y(0), 12.0);
  EXPECT_EQ(w.Series[2].y(3), 8.0);

  SRecordData src;
  fill(&src, 3, 10);
  const std::string str = platform::ProgramPath("dev.str");
  ASSERT_GT(SRecordData_SaveToFile(&src, str), 0);
  chooseFiles({str});
  w.MnOpenKVTFilesClick();
  EXPECT_EQ(w.windowTitle().toStdString(), str);
  EXPECT_EQ(w.m_PMData2->m_Count, 3);
  EXPECT_EQ(w.Series[3].count(), 3u);
  EXPECT_EQ(w.Series[3].y(2), 14.0);  // m_Count1um of record 2

  w.XY1Click();
  ASSERT_EQ(w.Series[5].count(), 3u);  // the shorter of 3 and 4
  EXPECT_EQ(w.Series[5].x(1), 12.0);
  EXPECT_EQ(w.Series[5].y(1), 23.0);
  rec.clear();
  w.N5Click();
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_EQ(w.Series[1].count(), 100u);
}

// "Dylos-X-Y散点图" puts each point at the device's 1 um count, about 1200
// in real air: the bottom axis spans the points and they reach the screen.
// Going back to the device curves brings back their axis.
TEST_F(FormMainFilesTest, TheScatterPlotsBottomAxisSpansItsPoints) {
  struct Case {
    const char* name;
    std::vector<uint16_t> counts;  // the device's 1 um counts
  };
  const Case cases[] = {
      {"real air", {1180, 1215, 1262, 1233, 1199, 1241}},
      {"one point", {1207}},
      {"every x the same", {1200, 1200, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFormMain& w = makeWithDevices(1);
    w.DBChartData->resize(800, 500);
    w.DBChartData->show();
    std::vector<std::string> lines;
    for (size_t i = 0; i < c.counts.size(); ++i)
      lines.push_back("12/01/14 10:0" + std::to_string(i) + ", " + std::to_string(900 + 37 * i) + ", 56");
    const std::string log = platform::ProgramPath("dylos.txt");
    ASSERT_TRUE(platform::SaveTextLines(log, lines));
    chooseFiles({log});
    w.MnOpenDylosFile->trigger();
    w.N3->trigger();
    SRecordData src;
    for (uint16_t count : c.counts) {
      SAirData a{};
      a.m_Count1um = count;
      ASSERT_TRUE(SRecordData_AppendRecord(&src, a));
    }
    const std::string str = platform::ProgramPath("dev.str");
    ASSERT_GT(SRecordData_SaveToFile(&src, str), 0);
    chooseFiles({str});
    w.MnOpenKVTFiles->trigger();

    w.XY1->trigger();
    const platform::ChartSeries& dots = w.Series[5];
    ASSERT_EQ(dots.count(), c.counts.size());
    const double lo = *std::min_element(c.counts.begin(), c.counts.end());
    const double hi = *std::max_element(c.counts.begin(), c.counts.end());
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    EXPECT_LE(w.DBChartData->xMin(), lo);
    EXPECT_GE(w.DBChartData->xMax(), hi);
    EXPECT_LE(w.DBChartData->xMax() - w.DBChartData->xMin(), std::max(2.0, hi - lo));
    const QImage img = w.DBChartData->grabImage();
    int red = 0;
    for (int py = 0; py < img.height(); ++py)
      for (int px = 0; px < img.width(); ++px) {
        const QColor q = img.pixelColor(px, py);
        red += q.red() > 200 && q.green() < 60 && q.blue() < 60;
      }
    EXPECT_GT(red, 10);

    // The PM2.5 curves: point numbers again, up to the longest curve.
    w.MnPM252->trigger();
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    size_t longest = 0;
    for (int k = 1; k <= 50; ++k) longest = std::max(longest, w.Series[size_t(k)].count());
    ASSERT_GT(longest, 1u);
    EXPECT_EQ(w.DBChartData->xMin(), 0.0);
    EXPECT_EQ(w.DBChartData->xMax(), double(longest - 1));
    form.reset();
  }
}

TEST_F(FormMainFilesTest, ScaleTrackBarsCopyTheScalePosition) {
  TFormMain& w = make();
  ASSERT_NE(w.TrackBarScale, nullptr);
  EXPECT_EQ(w.EditScale->text().toStdString(), "100");
  w.TrackBarScale->setValue(150);
  EXPECT_EQ(w.EditScale->text().toStdString(), "150");
  w.EditScale->setText("7");
  w.TrackBarStart->setValue(w.TrackBarStart->value() + 1);
  EXPECT_EQ(w.EditScale->text().toStdString(), "150");
}

TEST_F(FormMainFilesTest, CancelledDialogsChangeNothing) {
  TFormMain& w = makeWithDevices(1);
  chooseFiles({});
  chooseSaveName("");
  using Handler = void (TFormMain::*)();
  for (Handler h : {&TFormMain::MnOpenDylosFileClick, &TFormMain::MnOpenKVTFilesClick,
                    &TFormMain::MnSaveStrFilesClick, &TFormMain::MnOpenStrFilesClick,
                    &TFormMain::MnOpenDataToDeviceClick, &TFormMain::N19Click, &TFormMain::ReadTheDevMapClick,
                    &TFormMain::MnOpenMapFilesClick, &TFormMain::ButtonOutToExcelClick,
                    &TFormMain::MnSaveToTxtClick, &TFormMain::MnSaveADFileToOneClick}) {
    w.Timer1->SetEnabled(true);
    (w.*h)();
    EXPECT_TRUE(w.Timer1->Enabled());
  }
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_EQ(w.m_MonitorDevice->GetDeviceCount(), 1);
  EXPECT_TRUE(w.m_OpenedFiles.empty());
  EXPECT_EQ(w.LiveStore(0)->m_Count, 10u);
}

}  // namespace
