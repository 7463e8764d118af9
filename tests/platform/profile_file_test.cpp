#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/profile_text.h"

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
  std::string read() const {
    std::string s;
    ReadWholeFile(path, s);
    return s;
  }
};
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
