#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/profile_text.h"
#include "support/file_events.h"

using namespace platform;

namespace {
struct TmpFile {
  std::string dir, path;
  TmpFile() {
    char tmpl[] = "/tmp/wbprofXXXXXX";
    dir = mkdtemp(tmpl);
    path = dir + "/DravoCalibrate.ini";
  }
  ~TmpFile() { std::filesystem::remove_all(dir); }
  void write(const std::string& bytes) const { ASSERT_TRUE(WriteFileAtomic(path, bytes)); }
  std::string read() const {
    std::string s;
    ReadWholeFile(path, s);
    return s;
  }
};
// Bytes with NULs in them, as written.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}
}  // namespace

TEST(ProfileFile, ReadsCaseInsensitiveTrimmedAndDefaults) {
  TmpFile f;
  WriteFileAtomic(f.path, std::string("; comment\r\n[Form]\r\n  Left = 120 \r\nName=\"quoted\"\r\n[Set]\r\nLeft=7\r\n"));
  EXPECT_EQ(ReadProfileString(f.path, "form", "LEFT"), "120");
  EXPECT_EQ(ReadProfileString(f.path, "Form", "Name"), "quoted");
  EXPECT_EQ(ReadProfileInt(f.path, "Set", "Left"), 7);
  EXPECT_EQ(ReadProfileInt(f.path, "Set", "Missing", 0), 0);
  EXPECT_EQ(ReadProfileString(f.path, "Nope", "Left", "d"), "d");
  EXPECT_EQ(ReadProfileString(f.path + ".none", "Form", "Left"), "");
}

TEST(ProfileFile, IntegerTakesTheLeadingNumber) {
  TmpFile f;
  WriteFileAtomic(f.path, std::string("[A]\na=12abc\nb=abc\nc=-5\nd=99999999999999\n"));
  EXPECT_EQ(ReadProfileInt(f.path, "A", "a"), 12);
  EXPECT_EQ(ReadProfileInt(f.path, "A", "b"), 0);
  EXPECT_EQ(ReadProfileInt(f.path, "A", "c"), -5);
  EXPECT_EQ(ReadProfileInt(f.path, "A", "d"), 2147483647);
}

TEST(ProfileFile, WriteKeepsEveryOtherLine) {
  TmpFile f;
  WriteFileAtomic(f.path, std::string("; keep me\n[Form]\nLeft=1\n\n[Axis]\nMax=5\n"));
  ASSERT_TRUE(WriteProfileString(f.path, "form", "left", "2"));
  ASSERT_TRUE(WriteProfileString(f.path, "Form", "Top", "3"));
  ASSERT_TRUE(WriteProfileString(f.path, "Main", "Type", "140"));
  EXPECT_EQ(f.read(), "; keep me\n[Form]\nLeft=2\nTop=3\n\n[Axis]\nMax=5\n\n[Main]\nType=140\n");
}

TEST(ProfileFile, WriteCreatesTheFileAndKeepsCrlf) {
  TmpFile f;
  ASSERT_TRUE(WriteProfileString(f.path, "Set", "m_DataNoOld", "500"));
  EXPECT_EQ(f.read(), "[Set]\nm_DataNoOld=500\n");
  WriteFileAtomic(f.path, std::string("[Set]\r\na=1\r\n"));
  ASSERT_TRUE(WriteProfileString(f.path, "Set", "b", "2"));
  EXPECT_EQ(f.read(), "[Set]\r\na=1\r\nb=2\r\n");
  EXPECT_EQ(ProfileKeysOf(ParseProfileText(f.read()), "set"), (std::vector<std::string>{"a", "b"}));
}

TEST(ProfileFile, RefusesLineBreaksAndUnwritableFolders) {
  TmpFile f;
  EXPECT_FALSE(WriteProfileString(f.path, "Set", "k", "a\nb"));
  EXPECT_FALSE(WriteProfileString("/proc/no/such/DravoCalibrate.ini", "Set", "k", "v"));
}

// A settings file is read as bytes: lines in another encoding (a GBK or
// GB18030 comment as a Chinese editor saves it, Latin-1, bytes that are no
// text at all) never hide its keys, and a save changes the key it writes and
// no other byte. Only NUL bytes mark a file that is no settings file: its
// keys read as missing and no save rewrites it.
TEST(ProfileFile, KeysAreReadWhateverBytesTheOtherLinesHoldAndOnlyNulBytesRefuseAFile) {
  struct Case {
    const char* what;
    std::string bytes;
    bool settings;
  } cases[] = {
      {"NUL bytes", Bytes("[Set]\nm_DataNoOld=5\n\0\0\x01\x02\0"), false},
      {"UTF-16 with its mark", Bytes("\xFF\xFE[\0S\0e\0t\0]\0\r\0\n\0"), false},
      {"one NUL in a comment", Bytes("; a\0b\r\n[Set]\r\nm_DataNoOld=5\r\n"), false},
      // "; 标定设置" in GBK, as a Chinese Windows editor saves it.
      {"a GBK comment", "; \xB1\xEA\xB6\xA8\xC9\xE8\xD6\xC3\r\n[Set]\r\nm_DataNoOld=5\r\n", true},
      // Four-byte GB18030 characters, whose second byte is a digit.
      {"a GB18030 comment", "; \x81\x30\x89\x38\x95\x32\x82\x36\n[Set]\nm_DataNoOld=5\n", true},
      // GB18030 bytes that also form valid UTF-8: still not rewritten.
      {"GB18030 that is valid UTF-8", "; \xE6\xA0\x87\xE5\xAE\x9A\n[Set]\nm_DataNoOld=5\n", true},
      {"Latin-1", "; caf\xE9 cr\xE8me\n[Set]\nm_DataNoOld=5\n", true},
      {"a picture's bytes", "[Set]\nm_DataNoOld=5\n\xFF\xD8\xFF\xE0\n", true},
      {"a character cut at the end", "[Set]\nm_DataNoOld=5\nk=\xE6\xA0", true},
      {"an overlong character", "[Set]\nm_DataNoOld=5\nk=\xC0\xAF\n", true},
      {"a surrogate half", "[Set]\nm_DataNoOld=5\nk=\xED\xA0\x80\n", true},
      {"UTF-8 with mark and CRLF", "\xEF\xBB\xBF[Set]\r\nm_DataNoOld=5\r\n名称=标定\xF0\x9F\x98\x80\r\n", true},
      {"tabs, blanks, no last line end", "[Set]\nm_DataNoOld=5\n\n; note\x7F", true},
      {"lone CR line ends (an old Mac editor)", "; note\r[Set]\rm_DataNoOld=5\r", true},
      {"lone CR, no last line end", "[Set]\rm_DataNoOld=5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmpFile f;
    f.write(c.bytes);
    EXPECT_EQ(ProfileFile(f.path).Look(), c.settings ? ProfileFile::State::kText : ProfileFile::State::kNotText);
    EXPECT_EQ(ReadProfileInt(f.path, "Set", "m_DataNoOld", -1), c.settings ? 5 : -1);
    EXPECT_EQ(WriteProfileString(f.path, "Set", "m_DataNoOld", "6"), c.settings);
    std::string expected = c.bytes;
    if (c.settings) expected.replace(expected.find("m_DataNoOld=5"), 13, "m_DataNoOld=6");
    EXPECT_EQ(f.read(), expected);
  }
}

// Whatever the file holds around them, the lines a save does not write keep
// every byte: their line ends (LF, CR LF, lone CR, mixed, none at the end),
// blanks, comments, sections of any case and their order.
TEST(ProfileFile, ASaveKeepsEveryByteItDoesNotWrite) {
  struct Case {
    const char* what;
    std::string before;
    std::vector<std::array<const char*, 3>> keys;
    std::string after;
  } cases[] = {
      {"mixed line ends",
       "; \xB1\xEA\xB6\xA8\n[Form]\r\nmFormWidth=800\n  \t\r\n[Set]\r\nm_DataNoOld=5\n",
       {{"Set", "m_DataNoOld", "6"}, {"Form", "mFormHeight", "600"}},
       "; \xB1\xEA\xB6\xA8\n[Form]\r\nmFormWidth=800\nmFormHeight=600\r\n  \t\r\n[Set]\r\nm_DataNoOld=6\n"},
      {"the written key is the last line, without a line end",
       "[Set]\nm_DataNoOld=5",
       {{"Set", "m_DataNoOld", "6"}},
       "[Set]\nm_DataNoOld=6"},
      {"a key added behind a last line without a line end",
       "[Set]\r\na=1",
       {{"Set", "b", "2"}},
       "[Set]\r\na=1\r\nb=2\r\n"},
      {"a lone CR and a double CR stay", "; a\rb\r\r\n[Set]\r\nx=1\r\n", {{"Set", "x", "2"}},
       "; a\rb\r\r\n[Set]\r\nx=2\r\n"},
      {"lone CR line ends: keys added end in CR",
       "; \xB1\xEA\r[Set]\rx=1\r[Form]\rw=2",
       {{"Set", "x", "2"}, {"Set", "y", "3"}, {"Form", "h", "4"}, {"Axis", "Max", "5"}},
       "; \xB1\xEA\r[Set]\rx=2\ry=3\r[Form]\rw=2\rh=4\r\r[Axis]\rMax=5\r"},
      {"a lone CR in a comment of an LF file: keys added end in LF", "; a\rb\n[Set]\nx=1\n",
       {{"Set", "y", "2"}}, "; a\rb\n[Set]\nx=1\ny=2\n"},
      {"empty", "", {{"Set", "x", "1"}}, "[Set]\nx=1\n"},
      {"comments only", "; \xC4\xE3\xBA\xC3\r\n", {{"Set", "x", "1"}}, "; \xC4\xE3\xBA\xC3\r\n\r\n[Set]\r\nx=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmpFile f;
    f.write(c.before);
    EXPECT_EQ(ProfileFile(f.path).Look(), ProfileFile::State::kText);
    ProfileFile p(f.path);
    for (const auto& k : c.keys) ASSERT_TRUE(p.Set(k[0], k[1], k[2]));
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(f.read(), c.after);
  }
}

// A value is bytes: whatever encoding wrote it, it comes back as written,
// and it reaches the file as it is.
TEST(ProfileFile, ValuesComeBackByteForByte) {
  const std::string values[] = {
      "\xB1\xEA\xB6\xA8",           // GBK
      "\x81\x30\x89\x38\xB1\xEA",   // GB18030, four bytes then two
      "caf\xE9",                    // Latin-1
      "\xE6\xA0\x87\xE5\xAE\x9A",   // UTF-8 (and GB18030 too)
      "\xC0\xAF\xED\xA0\x80\xFF",   // no encoding at all
  };
  TmpFile f;
  f.write("; \xB1\xEA\xB6\xA8\r\n[Cloud]\r\n");
  for (size_t i = 0; i < std::size(values); ++i)
    ASSERT_TRUE(WriteProfileString(f.path, "Cloud", "Caption" + std::to_string(i), values[i]));
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(ReadProfileString(f.path, "Cloud", "Caption" + std::to_string(i)), values[i]) << i;
    EXPECT_NE(f.read().find("Caption" + std::to_string(i) + "=" + values[i] + "\r\n"), std::string::npos) << i;
  }
}

// However many keys an operation reads and writes, the file is read once
// and replaced once; the object's own reads see what it set.
TEST(ProfileFile, AWholeSaveIsOneReadAndOneReplace) {
  TmpFile f;
  f.write("[Form]\nmFormWidth=800\n[Axis]\nk0=9\n");
  testsupport::FileEvents file(f.dir, "DravoCalibrate.ini");
  ProfileFile p(f.path);
  std::string v;
  for (int i = 0; i < 24; ++i) p.Find("Axis", "k" + std::to_string(i), v);
  EXPECT_EQ(file.opens(), 1);
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(p.Set("Axis", "k" + std::to_string(i), std::to_string(i * 10)));
  ASSERT_TRUE(p.Find("Axis", "k23", v));
  EXPECT_EQ(v, "230");
  EXPECT_EQ(file.replaces(), 0);
  EXPECT_EQ(ReadProfileString(f.path, "Axis", "k0"), "9");  // nothing on the disk before the save
  file.reset();

  ASSERT_TRUE(p.Save());
  EXPECT_EQ(file.opens(), 0);
  EXPECT_EQ(file.replaces(), 1);
  ASSERT_TRUE(p.Find("Axis", "k5", v));
  EXPECT_EQ(v, "50");
  EXPECT_TRUE(p.Save());  // nothing left to write
  EXPECT_EQ(file.opens(), 0);
  EXPECT_EQ(file.replaces(), 1);
  EXPECT_EQ(ReadProfileString(f.path, "Axis", "k23"), "230");
  EXPECT_EQ(ReadProfileString(f.path, "Form", "mFormWidth"), "800");
}

// A change another writer made between an object's reads and its save is
// kept: the save goes onto the file as it is then.
TEST(ProfileFile, ChangesMadeMeanwhileByAnotherWriterStay) {
  TmpFile f;
  f.write("[Form]\nmFormWidth=800\n");
  ProfileFile p(f.path);
  std::string v;
  ASSERT_TRUE(p.Find("Form", "mFormWidth", v));
  ASSERT_TRUE(p.Set("Form", "mFormWidth", "900"));
  ASSERT_TRUE(WriteProfileString(f.path, "ComPorts", "COM1", "/dev/ttyUSB0"));
  ASSERT_TRUE(p.Find("ComPorts", "COM1", v));
  EXPECT_EQ(v, "/dev/ttyUSB0");
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(f.read(), "[Form]\nmFormWidth=900\n\n[ComPorts]\nCOM1=/dev/ttyUSB0\n");

  // Taken away meanwhile: the save creates it again with what was set.
  ASSERT_TRUE(p.Set("Set", "m_DataNoOld", "7"));
  std::filesystem::remove(f.path);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(f.read(), "[Set]\nm_DataNoOld=7\n");

  // Turned into something that is not text: the save is refused.
  ASSERT_TRUE(p.Set("Set", "m_DataNoOld", "8"));
  f.write(Bytes("\0\0"));
  EXPECT_FALSE(p.Save());
  EXPECT_EQ(f.read(), Bytes("\0\0"));
}

// One save of many keys writes the bytes that saving them one by one wrote.
TEST(ProfileFile, GatheredSaveWritesTheBytesOfKeyByKeySaves) {
  const char* starts[] = {
      nullptr,  // no file yet
      "",
      "; kept\n[Form]\nmFormWidth=800\n\n[Axis]\nm_AxisMax_E_AIR_DATA_PM25=1000\n",
      "[CommType]\r\nm_CheckBoxNet=1\r\n[Main]\r\n",
      "\xEF\xBB\xBF[DeviceTypeSelect]\r\nm_DeviceTypeIndex=3\r\n\r\n",
      "[Axis]\na=1\n[Form]\n[axis]\nb=2\n\n\n",
      "[Set]\nm_DataNoOld=5",
  };
  const std::vector<std::array<const char*, 3>> keys = {
      {"DeviceTypeSelect", "m_DeviceTypeIndex", "7"},  {"CommType", "m_CheckBoxNet", "0"},
      {"CommType", "m_CheckBoxCom", "1"},              {"Main", "m_CheckBoxSetToLongReport", "1"},
      {"Axis", "m_AxisMax_E_AIR_DATA_PM25", "688"},    {"Axis", "b", "3"},
      {"Form", "mFormWidth", "1024"},                  {"Set", "m_DataNoOld", "600"},
      {"DeviceTypeSelect", "m_DeviceTypeIndex", "2"},
  };
  for (const char* start : starts) {
    SCOPED_TRACE(start ? start : "(no file)");
    TmpFile one, all;
    if (start) {
      one.write(start);
      all.write(start);
    }
    for (const auto& k : keys) ASSERT_TRUE(WriteProfileString(one.path, k[0], k[1], k[2]));
    ProfileFile p(all.path);
    for (const auto& k : keys) ASSERT_TRUE(p.Set(k[0], k[1], k[2]));
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(all.read(), one.read());
  }
}
