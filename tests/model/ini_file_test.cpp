#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/ini_file.h"
#include "platform/files.h"
#include "platform/message_recorder.h"
#include "platform/number_text.h"
#include "support/file_events.h"
#include "support/save_faults.h"
#include "support/temp_dir.h"

namespace {

// Points the program directory at a fresh folder for one test.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::ProgramDir();
    platform::SetProgramDir(dir_.path());
  }
  void TearDown() override { platform::SetProgramDir(saved_); }

  std::string Text() const {
    std::string s;
    platform::ReadWholeFile(dir_.file(kSettingsFileName), s);
    return s;
  }

  TempDir dir_;
  std::string saved_;
  platform::MessageRecorder messages_;
};

}  // namespace

TEST_F(IniFileTest, FileLivesInTheProgramDirectory) {
  SIniFile ini;
  EXPECT_TRUE(ini.FileName().empty());
  EXPECT_TRUE(ini.SetFileName(kSettingsFileName));
  EXPECT_EQ(ini.FileName(), dir_.file("DravoCalibrate.ini"));
  EXPECT_TRUE(messages_.entries().empty());

  EXPECT_FALSE(ini.SetFileName("other.ini", true));
  ASSERT_EQ(messages_.entries().size(), 1u);
  EXPECT_EQ(messages_.entries()[0].text, "Not Find " + dir_.file("other.ini"));
}

TEST_F(IniFileTest, RoundTripsAndMissingKeys) {
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  EXPECT_EQ(ini.ReadInteger("Main", "Missing"), 0);
  EXPECT_EQ(ini.ReadFloat("Axis", "Missing"), 0.0f);
  EXPECT_EQ(ini.ReadString("Form", "Missing"), "");

  EXPECT_TRUE(ini.WriteInteger("Main", "m_DataNoOld", -1234));
  EXPECT_TRUE(ini.WriteFloat("Axis", "Max", 2.5f));
  EXPECT_TRUE(ini.WriteFloat("Axis", "Tenth", 0.1f));
  EXPECT_TRUE(ini.WriteString("Form", "Caption", "标定 ok"));
  EXPECT_EQ(ini.ReadInteger("main", "M_DATANOOLD"), -1234);
  EXPECT_EQ(ini.ReadFloat("Axis", "Max"), 2.5f);
  EXPECT_EQ(ini.ReadFloat("Axis", "Tenth"), 0.1f);
  EXPECT_EQ(ini.ReadString("Form", "Caption"), "标定 ok");
  // 15 significant digits of the widened float, as the class library writes it.
  EXPECT_NE(Text().find("Tenth=0.100000001490116"), std::string::npos) << Text();
  EXPECT_TRUE(messages_.entries().empty());
}

TEST_F(IniFileTest, WritesKeepOtherSectionsAndComments) {
  const std::string before =
      "; kept comment\n[Form]\nLeft=10\nTop=20\n[Set]\nMode=7\n[Axis]\nMax=100\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir_.file(kSettingsFileName), before));
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  EXPECT_TRUE(ini.WriteInteger("Set", "Mode", 9));
  EXPECT_TRUE(ini.WriteInteger("CommType", "Usb", 1));
  const std::string after = Text();
  for (const char* kept : {"; kept comment", "[Form]", "Left=10", "Top=20", "[Axis]", "Max=100"})
    EXPECT_NE(after.find(kept), std::string::npos) << kept;
  EXPECT_EQ(ini.ReadInteger("Set", "Mode"), 9);
  EXPECT_EQ(ini.ReadInteger("CommType", "Usb"), 1);
  EXPECT_EQ(ini.ReadInteger("Form", "Top"), 20);
}

TEST_F(IniFileTest, BadNumbersReadAsZero) {
  const std::string text =
      "[Axis]\nA=abc\nB=1.5x\nC=nan\nD=1e39\nE= 3.25 \nF=-0.5\n[Main]\nI=12abc\nJ=x12\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir_.file(kSettingsFileName), text));
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  struct Case {
    const char* key;
    float want;
    bool reported;
  } cases[] = {
      {"A", 0, true}, {"B", 0, true}, {"C", 0, true}, {"D", 0, true}, {"E", 3.25f, false}, {"F", -0.5f, false},
  };
  for (const auto& c : cases) {
    messages_.clear();
    EXPECT_EQ(ini.ReadFloat("Axis", c.key), c.want) << c.key;
    EXPECT_EQ(messages_.entries().size(), c.reported ? 1u : 0u) << c.key;
  }
  messages_.clear();
  ini.ReadFloat("Axis", "A");
  ASSERT_EQ(messages_.entries().size(), 1u);
  EXPECT_EQ(messages_.entries()[0].text, platform::InvalidFloatMessage("abc"));

  EXPECT_EQ(ini.ReadInteger("Main", "I"), 12);
  EXPECT_EQ(ini.ReadInteger("Main", "J"), 0);
}

TEST_F(IniFileTest, LongValuesAreCutTo99BytesOnACharacterBoundary) {
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  ini.WriteString("Form", "Ascii", std::string(150, 'x'));
  EXPECT_EQ(ini.ReadString("Form", "Ascii"), std::string(99, 'x'));
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "标";  // 3 bytes each
  ini.WriteString("Form", "Wide", wide);
  EXPECT_EQ(ini.ReadString("Form", "Wide"), wide.substr(0, 99));  // 33 whole characters
  ini.WriteString("Form", "Wide", "x" + wide);
  EXPECT_EQ(ini.ReadString("Form", "Wide"), "x" + wide.substr(0, 96));
}

TEST(IniFileNoName, ReadsGiveDefaultsAndWritesFail) {
  SIniFile ini;
  EXPECT_FALSE(ini.WriteString("Main", "K", "1"));
  EXPECT_EQ(ini.ReadInteger("Main", "K"), 0);
  EXPECT_EQ(ini.ReadFloat("Main", "K"), 0.0f);
}

// A settings file that exists but cannot be read is never replaced by one
// holding only the keys written now; a write that cannot reach the disk
// keeps the old file. Either way the operator is told once per save.
TEST_F(IniFileTest, FailedSavesKeepTheFileAndAreReportedOnce) {
  const std::string path = dir_.file(kSettingsFileName);
  const std::string old = "[Main]\nLast=7\n[Axis]\n" + std::string(3000, ';') + "\n";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::function<void(SIniFile&)> save;
    bool skip;
  };
  auto writeTwice = [](SIniFile& ini) {
    EXPECT_FALSE(ini.WriteInteger("Main", "Last", 1));
    EXPECT_FALSE(ini.WriteString("Form", "Top", "2"));
  };
  auto holdThenWrite = [](SIniFile& ini) {
    ini.HoldWrites();
    EXPECT_TRUE(ini.WriteInteger("Main", "Last", 1));
    EXPECT_TRUE(ini.WriteString("Form", "Top", "2"));
    testsupport::WithFileSizeLimit(1000, [&] { EXPECT_FALSE(ini.Flush()); });
    EXPECT_TRUE(ini.Flush());  // what failed is not tried again
  };
  const Case cases[] = {
      {"no read permission", [&] { ::chmod(path.c_str(), 0200); }, writeTwice, ::geteuid() == 0},
      {"a folder in its place",
       [&] {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       writeTwice, false},
      {"the disk is full", [] {},
       [&](SIniFile& ini) { testsupport::WithFileSizeLimit(1000, [&] { writeTwice(ini); }); }, false},
      {"the disk is full at the end of a held save", [] {}, holdThenWrite, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.skip) continue;  // root reads every file
    std::filesystem::remove_all(path);
    ASSERT_TRUE(platform::WriteFileAtomic(path, old));
    ::chmod(path.c_str(), 0640);
    c.prepare();
    messages_.clear();
    SIniFile ini;
    ini.SetFileName(kSettingsFileName);
    c.save(ini);
    ASSERT_EQ(messages_.entries().size(), 1u);
    EXPECT_NE(messages_.entries()[0].text.find(path), std::string::npos);
    if (std::filesystem::is_regular_file(path)) {
      ::chmod(path.c_str(), 0640);
      EXPECT_EQ(Text(), old);
    }
    EXPECT_EQ(testsupport::NamesIn(dir_.path()), std::vector<std::string>{kSettingsFileName});
  }
}

// A settings file that is not text is not the program's to rewrite: a
// whole save leaves every byte, its keys read as missing, and the operator
// is told why, once for the save.
TEST_F(IniFileTest, FileThatIsNotTextSurvivesAWholeSaveAndTheOperatorIsTold) {
  const std::string path = dir_.file(kSettingsFileName);
  const std::string contents[] = {
      std::string("[Set]\nm_DataNoOld=500\n\0\0\0\x01", 24),
      "[Set]\nm_DataNoOld=500\n\xFF\xFE\xFD\n",
      std::string("\xFF\xFE[\0S\0e\0t\0]\0", 12),
  };
  for (const std::string& bytes : contents) {
    for (bool held : {false, true}) {
      SCOPED_TRACE(held ? "held" : "key by key");
      ASSERT_TRUE(platform::WriteFileAtomic(path, bytes));
      messages_.clear();
      {
        SIniFile ini;
        ini.SetFileName(kSettingsFileName);
        if (held) ini.HoldWrites();
        EXPECT_EQ(ini.ReadInteger("Set", "m_DataNoOld"), 0);
        EXPECT_FALSE(ini.WriteInteger("DeviceTypeSelect", "m_DeviceTypeIndex", 3));
        EXPECT_FALSE(ini.WriteInteger("CommType", "m_CheckBoxNet", 1));
        EXPECT_FALSE(ini.WriteFloat("Axis", "m_AxisMax_E_AIR_SCALE_PM25", 0.5f));
        EXPECT_FALSE(ini.WriteString("Set", "m_DataNoOld", "600"));
        if (held) {
          EXPECT_TRUE(ini.Flush());  // nothing was taken
        }
      }
      EXPECT_EQ(Text(), bytes);
      ASSERT_EQ(messages_.entries().size(), 1u);
      EXPECT_EQ(messages_.entries()[0].text, "设置文件不是文本文件，其中的设置未读取，也不会被改写：" + path);
      EXPECT_EQ(testsupport::NamesIn(dir_.path()), std::vector<std::string>{kSettingsFileName});
    }
  }
}

// Held writes reach the disk together, at Flush or when the object goes;
// until then the object's reads see them, and nothing is read twice.
TEST_F(IniFileTest, HeldWritesReachTheDiskTogether) {
  ASSERT_TRUE(platform::WriteFileAtomic(dir_.file(kSettingsFileName), std::string("[Form]\nmFormWidth=800\n")));
  testsupport::FileEvents file(dir_.path(), kSettingsFileName);
  {
    SIniFile ini;
    ini.SetFileName(kSettingsFileName);
    ini.HoldWrites();
    EXPECT_EQ(ini.ReadInteger("Form", "mFormWidth"), 800);
    for (int i = 0; i < 24; ++i) EXPECT_TRUE(ini.WriteInteger("Axis", "k" + std::to_string(i), i));
    EXPECT_EQ(ini.ReadInteger("Axis", "k23"), 23);
    EXPECT_EQ(file.replaces(), 0);
    EXPECT_TRUE(ini.Flush());
    EXPECT_EQ(file.replaces(), 1);
    EXPECT_TRUE(ini.WriteInteger("Form", "mFormHeight", 600));
    EXPECT_TRUE(ini.WriteInteger("Form", "mFormWidth", 1024));
  }
  EXPECT_EQ(file.replaces(), 2);
  EXPECT_EQ(file.opens(), 1);
  EXPECT_EQ(Text(), "[Form]\nmFormWidth=1024\nmFormHeight=600\n\n[Axis]\n" + [] {
    std::string keys;
    for (int i = 0; i < 24; ++i) keys += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    return keys;
  }());
  EXPECT_TRUE(messages_.entries().empty());
}
