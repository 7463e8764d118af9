/*
 * Checks how SAirFile turns TSI text exports, saved record files and computed entries into devices
 * and records. ParseTsiLine reads the field between the first two commas. It scales that value by
 * 10000 into a saturated 16-bit word and writes the word to both PM2.5 and the 1 µm count.
 * AddTsiFile runs the parse over each data line into an SRecordData store, while AddDataFile loads
 * a file written by SRecordData_SaveToFile. Each added source becomes a device named by its last
 * path component, with the first nine characters as id text, numbered from the counter given to
 * SetDeviceCounter.
 */
#include "devices/air_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/message_recorder.h"
#include "platform/number_text.h"
#include "support/temp_dir.h"

namespace {

// Wraps a fresh store so each test releases it; an empty store reports m_LastIndex -1.
std::unique_ptr<SRecordData> NewStore() {
  return std::unique_ptr<SRecordData>(SRecordData_New());
}

// A TSI export: 20 header lines (some with commas and words), then the data lines.
std::vector<std::string> TsiLines(const std::vector<std::string>& values) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) lines.push_back(i % 3 ? "Model,8530,Serial,x" : "header text");
  // Each data line carries its value between the first and second comma, with a timestamp before
  // it and a unit after it.
  for (const std::string& v : values) lines.push_back("2015/1/10 15:50:00," + v + ",mg/m3");
  return lines;
}

TEST(AirFile, TsiValueScalesAndSaturates) {
  struct Case {
    const char* value;
    uint16_t expect;
  };
  // Each value is multiplied by 10000 and held in 0..65535. For example, 0.035 gives 350, 6.5535
  // gives exactly 65535 and 7.0 (70000) saturates at 65535. Any negative value gives 0, and
  // surrounding spaces and exponent notation are accepted.
  const Case cases[] = {
      {"0.035", 350}, {"0.0123", 123}, {"0", 0},          {"6.5535", 65535},
      {"7.0", 65535},  // would wrap to 4464 in 16 bits
      {"-0.001", 0},   // would wrap to ~65526
      {"1e-3", 10},   {" 0.5 ", 5000}, {"0.0001", 1},    {"-5", 0},
  };
  SAirFile files;
  for (const Case& c : cases) {
    SAirData s{};
    // A marker in PM10 shows that parsing writes only PM2.5, the 1 µm count and the new-sample
    // flag.
    s.m_PM10 = 77;
    EXPECT_TRUE(files.ParseTsiLine(std::string("t,") + c.value + ",u", 1, s));
    EXPECT_EQ(s.m_PM25, c.expect) << c.value;
    EXPECT_EQ(s.m_Count1um, c.expect) << c.value;
    EXPECT_EQ(s.m_NewFlag, 1) << c.value;
    EXPECT_EQ(s.m_PM10, 77) << "other words stay";
  }
}

TEST(AirFile, TsiLineOfAnotherKindOrBadValue) {
  SAirFile files;
  SAirData s{};
  // A line of kind 2 is accepted without parsing, so even a non-numeric field leaves the sample
  // untouched.
  EXPECT_TRUE(files.ParseTsiLine("t,junk,u", 2, s));
  EXPECT_EQ(s.m_PM25, 0);
  EXPECT_EQ(s.m_NewFlag, 0);
  struct Case {
    const char* line;
    const char* message;
  };
  // Failures throw platform::ConvertError quoting the field as read. With fewer than two commas
  // that field is empty, and a semicolon is not read as a decimal point. The first line passes
  // because only "0" lies between its first two commas.
  const Case bad[] = {
      {"t,0,035,u", nullptr},  // "0" parses: fine
      {"t,abc,u", "'abc' is not a valid floating point value"},
      {"t,0.5", "'' is not a valid floating point value"},  // fewer than two commas
      {"no commas", "'' is not a valid floating point value"},
      {"t,0;5,u", "'0;5' is not a valid floating point value"},
  };
  for (const Case& c : bad) {
    if (!c.message) {
      EXPECT_NO_THROW(files.ParseTsiLine(c.line, 1, s));
      continue;
    }
    // The parse must throw; reaching ADD_FAILURE means it returned instead.
    try {
      files.ParseTsiLine(c.line, 1, s);
      ADD_FAILURE() << c.line;
    } catch (const platform::ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(AirFile, TsiFileGivesOneRecordPerDataLine) {
  TempDir dir;
  // A twelve-character name, so the nine-character id text differs from it.
  const std::string path = dir.file("ABCDEFGHIJKL.csv");
  ASSERT_TRUE(platform::SaveTextLines(path, TsiLines({"0.035", "0.0123", "0.001", "0.002", "0.5"})));
  // The new device takes number 4 from this shared counter and leaves 5 behind.
  int counter = 4;
  SAirFile files;
  files.SetDeviceCounter(&counter);
  auto store = NewStore();
  // Imported records start from m_Current, so the PM10 marker must appear in every one of them.
  store->m_Current.m_PM10 = 99;
  EXPECT_TRUE(files.AddTsiFile(path, store.get()));
  ASSERT_EQ(files.GetDeviceCount(), 1);
  const KVTDeviceInfo& d = files.GetDevice(0)->m_Info;
  EXPECT_EQ(d.m_DevName, "ABCDEFGHIJKL.csv");
  EXPECT_EQ(d.m_HwIdText, "ABCDEFGHI");
  EXPECT_EQ(d.m_Transport, kTransportFile);
  EXPECT_EQ(d.m_DevNo, 4);
  EXPECT_EQ(d.m_Slot, 0);
  EXPECT_EQ(d.m_Enabled, 1);
  // A TSI device keeps m_FrameSeen at 0, unlike a loaded data file, which sets it to 1.
  EXPECT_EQ(d.m_FrameSeen, 0);
  EXPECT_EQ(counter, 5);
  // Five data lines fill records 0..4; m_LastIndex is the index of the last record, not the count.
  ASSERT_EQ(store->m_LastIndex, 4);
  // 0.001 and 0.002 scale to 10 and 20.
  const uint16_t expect[] = {350, 123, 10, 20, 5000};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(store->m_Records[i].m_PM25, expect[i]) << i;
    EXPECT_EQ(store->m_Records[i].m_Count1um, expect[i]) << i;
    EXPECT_EQ(store->m_Records[i].m_PM10, 99) << i;
  }
}

TEST(AirFile, ShortMissingAndBrokenTsiFiles) {
  TempDir dir;
  platform::MessageRecorder rec;
  SAirFile files;

  // Only the header: a device and no record.
  std::vector<std::string> header = TsiLines({});
  // A header-only file still succeeds and adds a device, but no record.
  ASSERT_TRUE(platform::SaveTextLines(dir.file("h.csv"), header));
  auto s1 = NewStore();
  EXPECT_TRUE(files.AddTsiFile(dir.file("h.csv"), s1.get()));
  EXPECT_EQ(s1->m_LastIndex, -1);

  // Missing file: still a device, reported as a failure.
  auto s2 = NewStore();
  // An unreadable file returns false yet still adds a device, as the count of 3 at the end shows.
  EXPECT_FALSE(files.AddTsiFile(dir.file("none.csv"), s2.get()));
  EXPECT_EQ(s2->m_LastIndex, -1);

  // A bad value stops the import: the records before it stay.
  ASSERT_TRUE(platform::SaveTextLines(dir.file("bad.csv"), TsiLines({"0.1", "0.2", "oops", "0.3"})));
  auto s3 = NewStore();
  EXPECT_FALSE(files.AddTsiFile(dir.file("bad.csv"), s3.get()));
  EXPECT_EQ(s3->m_LastIndex, 1);
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].text, "'oops' is not a valid floating point value");
  EXPECT_EQ(rec.entries()[0].kind, platform::MsgKind::Stop);

  // All three calls added a device, and slots follow the order of adding.
  EXPECT_EQ(files.GetDeviceCount(), 3);
  EXPECT_EQ(files.GetDevice(2)->m_Info.m_Slot, 2);
}

TEST(AirFile, NamesComeFromThePlatformPath) {
  struct Case {
    const char* path;
    const char* name;
    const char* id;
  };
  // The name is everything after the last '/'. The id text is the first nine characters, counted
  // as whole UTF-8 characters, so four CJK characters plus five letters make nine. Names of nine
  // characters or fewer are kept whole.
  const Case cases[] = {
      {"/data/TSIData/ABCDEFGHIJKL.csv", "ABCDEFGHIJKL.csv", "ABCDEFGHI"},
      {"rel/dir/a:b.csv", "a:b.csv", "a:b.csv"},  // ':' is a legal name character here
      {"short.str", "short.str", "short.str"},
      {"/x/数据文件ABCDEFGH.csv", "数据文件ABCDEFGH.csv", "数据文件ABCDE"},  // whole characters
  };
  for (const Case& c : cases) {
    const std::string name = SAirFile::FileDeviceName(c.path);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(SAirFile::IdTextOf(name), c.id) << c.path;
  }
}

TEST(AirFile, DataFilesLoadIntoTheStore) {
  TempDir dir;
  auto src = NewStore();
  // Three samples with the new-sample flag set are appended and saved, so the file holds records
  // 0..2.
  for (uint16_t v : {11, 22, 33}) {
    src->m_Current.m_PM25 = v;
    src->m_Current.m_NewFlag = 1;
    ASSERT_GE(SRecordData_AddCurrentSample(src.get(), -1), 0);
  }
  const std::string path = dir.file("dev_150720_134501.str");
  ASSERT_GT(SRecordData_SaveToFile(src.get(), path), 0);

  SAirFile files;
  auto store = NewStore();
  EXPECT_TRUE(files.AddDataFile(path, store.get()));
  ASSERT_EQ(store->m_LastIndex, 2);
  EXPECT_EQ(store->m_Records[2].m_PM25, 33);
  const KVTDeviceInfo& d = files.GetDevice(0)->m_Info;
  EXPECT_EQ(d.m_DevName, "dev_150720_134501.str");
  // The id text is nine characters of the file name, as for TSI files.
  EXPECT_EQ(d.m_HwIdText, "dev_15072");
  EXPECT_EQ(d.m_FrameSeen, 1);

  // A file that does not load adds no device and leaves the store alone.
  for (const std::string& bad : {dir.file("missing.str"), dir.path()}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(files.AddDataFile(bad, store.get()));
    EXPECT_EQ(files.GetDeviceCount(), 1);
    EXPECT_EQ(store->m_LastIndex, 2);
    EXPECT_EQ(store->m_Records[2].m_PM25, 33);
  }
  // A null store is refused without adding a device.
  EXPECT_FALSE(files.AddDataFile(path, nullptr));
  EXPECT_EQ(files.GetDeviceCount(), 1);
}

TEST(AirFile, ComputedDevicesAndLookupByNumber) {
  int counter = 0;
  SAirFile files;
  files.SetDeviceCounter(&counter);
  // Computed devices are named AirFile followed by the given number, with the same text as id;
  // repeating a number adds a second device.
  EXPECT_TRUE(files.AddComputedDevice(0));
  EXPECT_TRUE(files.AddComputedDevice(3));
  EXPECT_TRUE(files.AddComputedDevice(3));
  ASSERT_EQ(files.GetDeviceCount(), 3);
  EXPECT_EQ(files.GetDevice(0)->m_Info.m_DevName, "AirFile0");
  EXPECT_EQ(files.GetDevice(1)->m_Info.m_HwIdText, "AirFile3");
  EXPECT_EQ(files.GetDevice(2)->m_Info.m_DevName, "AirFile3");
  EXPECT_EQ(files.GetDevice(2)->m_Info.m_FrameSeen, 1);
  EXPECT_FALSE(files.GetDevice(2)->m_Info.IsReportable());
  // FindDeviceById matches device numbers from the counter, here 0, 1 and 2, so 3 finds nothing.
  ASSERT_NE(files.FindDeviceById(1), nullptr);
  EXPECT_EQ(files.FindDeviceById(1)->m_Slot, 1);
  EXPECT_EQ(files.FindDeviceById(3), nullptr);
  // Out-of-range indexes, negative ones included, give null.
  EXPECT_EQ(files.GetDevice(3), nullptr);
  EXPECT_EQ(files.GetDevice(-1), nullptr);
  // ReadData on these devices returns 0 even with a null buffer.
  EXPECT_EQ(files.ReadData(0, nullptr), 0);
}

}  // namespace
