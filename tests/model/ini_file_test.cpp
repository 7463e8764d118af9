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

// LF, CR LF and a lone CR (old Mac editors) each end a line: the keys read
// the same, and a save changes only the line of the key it writes, adding
// a new key with the file's own line end.
TEST_F(IniFileTest, EveryKindOfLineEndEndsALine) {
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
    auto lines = [&](std::initializer_list<const char*> l) {
      std::string s;
      for (const char* line : l) s += line + end;
      return s;
    };
    ASSERT_TRUE(platform::WriteFileAtomic(dir_.file(kSettingsFileName),
                                          lines({"; note", "[Axis]", "Max=2.5", "[Form]", "Caption=标定", "[Set]",
                                                 "m_DataNoOld=500"})));
    SIniFile ini;
    ini.SetFileName(kSettingsFileName);
    EXPECT_EQ(ini.ReadFloat("Axis", "Max"), 2.5f);
    EXPECT_EQ(ini.ReadString("Form", "Caption"), "标定");
    EXPECT_EQ(ini.ReadInteger("Set", "m_DataNoOld"), 500);
    EXPECT_TRUE(ini.WriteInteger("Set", "m_DataNoOld", 600));
    EXPECT_TRUE(ini.WriteInteger("Form", "mFormWidth", 800));
    EXPECT_EQ(Text(), lines({"; note", "[Axis]", "Max=2.5", "[Form]", "Caption=标定", "mFormWidth=800", "[Set]",
                             "m_DataNoOld=600"}));
  }
  EXPECT_TRUE(messages_.entries().empty());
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
    // Another save of the run (the port numbers) failing on the same file.
    TellSettingsSaveFailed(path);
    ASSERT_EQ(messages_.entries().size(), 2u);
    EXPECT_EQ(messages_.entries()[1].text, "设置文件无法保存：" + path);
    if (std::filesystem::is_regular_file(path)) {
      ::chmod(path.c_str(), 0640);
      EXPECT_EQ(Text(), old);
    }
    EXPECT_EQ(testsupport::NamesIn(dir_.path()), std::vector<std::string>{kSettingsFileName});
  }
}

// A settings file holding NUL bytes is some other file saved over it, not
// the program's to rewrite: a whole save leaves every byte and its keys
// read as missing. The operator is told at the first read, once for that
// file, and not again by the saves, its own or others'.
TEST_F(IniFileTest, FileWithNulBytesIsToldOnceAtTheFirstReadAndSurvivesTheSaves) {
  const std::string path = dir_.file(kSettingsFileName);
  const std::string told =
      "设置文件 " + path + " 不是文本文件（含 NUL 字节）：其中的设置未读取，程序也不会改写此文件。";
  const std::string contents[] = {
      std::string("[Set]\nm_DataNoOld=500\n\0\0\0\x01", 24),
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
        ASSERT_EQ(messages_.entries().size(), 1u);  // at once, before any save
        EXPECT_EQ(messages_.entries()[0].text, told);
        EXPECT_FALSE(ini.WriteInteger("DeviceTypeSelect", "m_DeviceTypeIndex", 3));
        EXPECT_FALSE(ini.WriteInteger("CommType", "m_CheckBoxNet", 1));
        EXPECT_FALSE(ini.WriteFloat("Axis", "m_AxisMax_E_AIR_SCALE_PM25", 0.5f));
        EXPECT_FALSE(ini.WriteString("Set", "m_DataNoOld", "600"));
        if (held) {
          EXPECT_TRUE(ini.Flush());  // nothing was taken
        }
      }
      {
        // Another load and save of the same file later in the run.
        SIniFile again;
        again.SetFileName(kSettingsFileName);
        EXPECT_EQ(again.ReadInteger("Set", "m_DataNoOld"), 0);
        EXPECT_FALSE(again.WriteInteger("Set", "m_DataNoOld", 7));
      }
      TellSettingsSaveFailed(path);  // a save past SIniFile (the port numbers)
      EXPECT_EQ(Text(), bytes);
      EXPECT_EQ(messages_.entries().size(), 1u);
      EXPECT_EQ(testsupport::NamesIn(dir_.path()), std::vector<std::string>{kSettingsFileName});
    }
  }
}

// A file a Chinese editor saved (GBK comments and values, or GB18030 bytes
// that pass for UTF-8) is read and written as bytes: every key reads, a
// value comes back as written, and a save keeps the other lines' bytes.
TEST_F(IniFileTest, KeysAndValuesAreBytesWhateverTheEncoding) {
  const std::string path = dir_.file(kSettingsFileName);
  const std::string gbkName = "\xB1\xEA\xB6\xA8\xCA\xD2";  // a GBK caption
  const std::string before = "; \xC9\xE8\xD6\xC3\xCE\xC4\xBC\xFE\r\n[DeviceTypeSelect]\r\nm_DeviceTypeIndex=7\r\n"
                             "[Cloud]\r\nCaption0=" + gbkName + "\r\nCaption1=\xE6\xA0\x87\r\n";
  ASSERT_TRUE(platform::WriteFileAtomic(path, before));
  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  EXPECT_EQ(ini.ReadInteger("DeviceTypeSelect", "m_DeviceTypeIndex"), 7);
  EXPECT_EQ(ini.ReadString("Cloud", "Caption0"), gbkName);
  EXPECT_EQ(ini.ReadString("Cloud", "Caption1"), "\xE6\xA0\x87");
  const std::string latin1 = "caf\xE9 \xFF";
  EXPECT_TRUE(ini.WriteString("Cloud", "Caption2", latin1));
  EXPECT_TRUE(ini.WriteInteger("DeviceTypeSelect", "m_DeviceTypeIndex", 3));
  EXPECT_EQ(ini.ReadString("Cloud", "Caption2"), latin1);
  std::string after = before;
  after.replace(after.find("m_DeviceTypeIndex=7"), 19, "m_DeviceTypeIndex=3");
  after += "Caption2=" + latin1 + "\r\n";
  EXPECT_EQ(Text(), after);
  // A long value that is not UTF-8 is cut at 99 bytes, never emptied.
  std::string longGbk;
  for (int i = 0; i < 60; ++i) longGbk += "\xB0\xA1";  // both bytes look like UTF-8 continuations
  EXPECT_TRUE(ini.WriteString("Cloud", "Caption3", longGbk));
  EXPECT_EQ(ini.ReadString("Cloud", "Caption3"), longGbk.substr(0, 99));
  EXPECT_TRUE(messages_.entries().empty());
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
