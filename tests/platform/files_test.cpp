#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

using namespace platform;

TEST(Files, ProgramPathJoinsWithSlash) {
  std::string old = ProgramDir();
  SetProgramDir("/opt/bench/");
  EXPECT_EQ(ProgramPath("PCUsbData\\a.str"), "/opt/bench/PCUsbData/a.str");
  EXPECT_EQ(ProgramPath("KVTComList.txt"), "/opt/bench/KVTComList.txt");
  SetProgramDir(old);
}

TEST(Files, ProgramDirIsTheExecutablesFolder) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  std::string exe(buf, static_cast<size_t>(n));
  SetProgramDir("");
  if (!getenv("DRAVO_HOME")) {
    EXPECT_EQ(ProgramDir(), exe.substr(0, exe.find_last_of('/')));
  }
}

TEST(Files, TextLinesToleratesCrlfAndBom) {
  char tmpl[] = "/tmp/wblinesXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string p = dir + "/sub/KVTComList.txt";
  ASSERT_TRUE(WriteFileAtomic(p, std::string("\xEF\xBB\xBF" "00 140\r\n//comment\r\n03 140 A\n\nlast")));
  std::vector<std::string> lines;
  ASSERT_TRUE(LoadTextLines(p, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"00 140", "//comment", "03 140 A", "", "last"}));
  ASSERT_TRUE(SaveTextLines(p, {"a", "中文"}));
  ASSERT_TRUE(LoadTextLines(p, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "中文"}));
  EXPECT_FALSE(LoadTextLines(dir + "/missing.txt", lines));
  std::filesystem::remove_all(dir);
}

TEST(Files, AtomicWriteLeavesNoTemporaryOnFailure) {
  char tmpl[] = "/tmp/wbatomXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string p = dir + "/f.bin";
  ASSERT_TRUE(WriteFileAtomic(p, std::string("old")));
  // A directory where the file should be: rename fails, old content stays.
  std::filesystem::create_directory(dir + "/d");
  EXPECT_FALSE(WriteFileAtomic(dir + "/d", std::string("x")));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
  EXPECT_EQ(entries, 2);
  std::string s;
  ReadWholeFile(p, s);
  EXPECT_EQ(s, "old");
  std::filesystem::remove_all(dir);
}

// A settings file is rewritten from what was read: a file that opens but
// cannot be read through must not read as empty (or cut), or the rewrite
// would drop every key past the failure.
TEST(Files, ReadFailuresAreNotAnEmptyFile) {
  char tmpl[] = "/tmp/wbreadXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  struct Case {
    std::string path;
    const char* why;
  } cases[] = {
      {"/proc/self/mem", "a read error at the first byte"},
      {dir, "a folder in the file's place"},
  };
  for (const Case& c : cases) {
    std::string s = "before";
    EXPECT_FALSE(ReadWholeFile(c.path, s)) << c.why;
    std::vector<std::string> lines;
    EXPECT_FALSE(LoadTextLines(c.path, lines)) << c.why;
  }
  // A file that reads whole still does, however large.
  const std::string big(300000, 'x');
  ASSERT_TRUE(WriteFileAtomic(dir + "/big", big));
  std::string s;
  ASSERT_TRUE(ReadWholeFile(dir + "/big", s));
  EXPECT_EQ(s, big);
  ASSERT_TRUE(WriteFileAtomic(dir + "/empty", std::string()));
  s = "before";
  ASSERT_TRUE(ReadWholeFile(dir + "/empty", s));
  EXPECT_EQ(s, "");
  std::filesystem::remove_all(dir);
}
