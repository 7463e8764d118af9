#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "support/save_faults.h"
#include "support/temp_dir.h"

using platform::AtomicFile;
using platform::ReadWholeFile;
using platform::RemoveStaleTemporaries;
using platform::WriteFileAtomic;
using testsupport::NamesIn;

namespace {

std::string Read(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AtomicFile, FullDiskLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("DravoCalibrate.ini");
  const std::string old(3000, 'o');
  ASSERT_TRUE(WriteFileAtomic(path, old));
  bool written = true;
  testsupport::WithFileSizeLimit(1000, [&] { written = WriteFileAtomic(path, std::string(5000, 'n')); });
  EXPECT_FALSE(written);
  EXPECT_EQ(Read(path), old);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"DravoCalibrate.ini"});
}

TEST(AtomicFile, KilledSaveLeavesTheOldOrTheNewFileWhole) {
  TempDir dir;
  const std::string path = dir.file("KVTComList.txt");
  // Big enough that a kill often lands inside the write.
  const std::string versions[] = {std::string(400000, 'a'), std::string(300000, 'b')};
  ASSERT_TRUE(WriteFileAtomic(path, versions[0]));
  testsupport::KillDuringSaves(
      100, 3000, [&](int k) { WriteFileAtomic(path, versions[k % 2]); },
      [&](int round) {
        const std::string now = Read(path);
        ASSERT_TRUE(now == versions[0] || now == versions[1]) << "round " << round << ": " << now.size() << " bytes";
      });
  // What the killed saves left behind goes at the next start.
  RemoveStaleTemporaries(dir.path());
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"KVTComList.txt"});
}

TEST(AtomicFile, RewriteKeepsTheModeAndSymbolicLinks) {
  TempDir dir;
  for (mode_t mode : {0600, 0640, 0604, 0755}) {
    const std::string path = dir.file("m" + std::to_string(mode));
    ASSERT_TRUE(WriteFileAtomic(path, std::string("old")));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(WriteFileAtomic(path, std::string("new")));
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    EXPECT_EQ(Read(path), "new");
  }
  // A new file gets what a plain create gives.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(WriteFileAtomic(dir.file("fresh"), std::string("x")));
  EXPECT_EQ(ModeOf(dir.file("fresh")), 0666 & ~mask);

  // A privileged process gives a file back to its owner.
  if (::geteuid() == 0) {
    const std::string owned = dir.file("owned.ini");
    ASSERT_TRUE(WriteFileAtomic(owned, std::string("old")));
    ASSERT_EQ(::chown(owned.c_str(), 1234, 2345), 0);
    ASSERT_TRUE(WriteFileAtomic(owned, std::string("new")));
    struct stat st {};
    ASSERT_EQ(::stat(owned.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
  }

  ASSERT_TRUE(WriteFileAtomic(dir.file("real.ini"), std::string("old")));
  std::filesystem::create_symlink("real.ini", dir.file("link.ini"));
  ASSERT_TRUE(WriteFileAtomic(dir.file("link.ini"), std::string("new")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
  EXPECT_EQ(Read(dir.file("real.ini")), "new");
}

// A link whose file is not there yet is saved through, like any other: the
// file appears where the link points and the link stays a link.
TEST(AtomicFile, DanglingLinkGetsItsFileAndStays) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  struct Case {
    const char* link;
    std::string pointsTo;  // as written in the link
    std::string file;      // where the bytes must land
  } cases[] = {
      {"same.ini", "later.ini", dir.file("later.ini")},
      {"down.ini", "sub/down.ini", dir.file("sub/down.ini")},
      {"absolute.ini", dir.file("sub/absolute.ini"), dir.file("sub/absolute.ini")},
      {"up.ini", "../" + std::filesystem::path(dir.path()).filename().string() + "/up-real.ini",
       dir.file("up-real.ini")},
      {"chain.ini", "same2.ini", dir.file("end.ini")},
  };
  std::filesystem::create_symlink("end.ini", dir.file("same2.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string link = dir.file(c.link);
    std::filesystem::create_symlink(c.pointsTo, link);
    ASSERT_FALSE(std::filesystem::exists(link));  // dangling
    ASSERT_TRUE(WriteFileAtomic(link, std::string("[Set]\nm_DataNoOld=7\n")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.pointsTo);
    EXPECT_EQ(Read(c.file), "[Set]\nm_DataNoOld=7\n");
    EXPECT_EQ(Read(link), "[Set]\nm_DataNoOld=7\n");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("same2.ini")));

  // A link into a folder that is not there, or a loop of links: nothing is
  // written and the link is left as it was.
  std::filesystem::create_symlink("nowhere/x.ini", dir.file("lost.ini"));
  std::filesystem::create_symlink("loop-b.ini", dir.file("loop-a.ini"));
  std::filesystem::create_symlink("loop-a.ini", dir.file("loop-b.ini"));
  for (const char* name : {"lost.ini", "loop-a.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::ReplaceFileWhole(dir.file(name), "x", 1));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name)));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
}

TEST(AtomicFile, NoFileTakesThePlaceOfAFolderOrADevice) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  for (const char* name : {"folder", "pipe"}) {
    SCOPED_TRACE(name);
    AtomicFile f(dir.file(name));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Commit());
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"folder", "pipe"}));
}

TEST(AtomicFile, UncommittedFileChangesNothing) {
  TempDir dir;
  const std::string path = dir.file("a.csv");
  ASSERT_TRUE(WriteFileAtomic(path, std::string("old")));
  {
    AtomicFile f(path);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.Write("new", 3));
  }
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.csv"});
}

TEST(AtomicFile, StaleTemporariesGoButASaveInProgressAndOtherFilesStay) {
  TempDir dir;
  const std::vector<std::string> stale = {"a.str.tmpAb12Cd", "DravoCalibrate.ini.tmpzzzzzz"};
  const std::vector<std::string> kept = {"a.str", "a.tmp", "b.tmpABC", "c.tmpABCDE!", "notes.txt", ".tmp123456"};
  for (const auto& n : kept) ASSERT_TRUE(WriteFileAtomic(dir.file(n), std::string("x")));
  for (const auto& n : stale) ASSERT_TRUE(WriteFileAtomic(dir.file(n), std::string("x")));
  std::filesystem::create_directory(dir.file("d.tmpQWERTY"));
  AtomicFile inProgress(dir.file("live.csv"));
  ASSERT_TRUE(inProgress.IsOpen());

  EXPECT_EQ(RemoveStaleTemporaries(dir.path()), int(stale.size()));
  std::vector<std::string> left = NamesIn(dir.path());
  ASSERT_EQ(left.size(), kept.size() + 2);  // the folder and the save in progress
  for (const auto& n : kept) EXPECT_NE(std::find(left.begin(), left.end(), n), left.end()) << n;
  EXPECT_TRUE(inProgress.Write("y", 1));
  EXPECT_TRUE(inProgress.Commit());
  EXPECT_EQ(Read(dir.file("live.csv")), "y");
}

// Programs saving one map file at once, while another clears away the
// temporaries of killed saves: every save lands, none is lost on the way.
TEST(AtomicFile, ConcurrentSavesOfOneFileAllLandWhileTemporariesAreSwept) {
  TempDir dir;
  const std::string name = "01 02 03 04 05 06 .PM25Map";
  const std::string path = dir.file(name);
  constexpr int kSavers = 4, kSaves = 150;
  const pid_t sweeper = ::fork();
  ASSERT_GE(sweeper, 0);
  if (sweeper == 0)
    for (;;) RemoveStaleTemporaries(dir.path());
  const int failed = testsupport::FailuresInProcesses(kSavers, [&](int i) {
    int failures = 0;
    for (int k = 0; k < kSaves; ++k)
      if (!WriteFileAtomic(path, std::string(22, char('a' + i)))) ++failures;
    return failures;
  });
  ::kill(sweeper, SIGKILL);
  ::waitpid(sweeper, nullptr, 0);
  EXPECT_EQ(failed, 0) << "of " << kSavers * kSaves << " saves";
  const std::string now = Read(path);
  ASSERT_EQ(now.size(), 22u);
  EXPECT_EQ(now, std::string(22, now[0]));
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{name});
}

}  // namespace

namespace {

// "rec.str", "rec_2.str", ... up to `last`, then no more names.
std::function<std::string(int)> NumberedNames(const TempDir& dir, int last) {
  return [&dir, last](int k) {
    if (k > last) return std::string();
    return dir.file(k == 1 ? "rec.str" : "rec_" + std::to_string(k) + ".str");
  };
}

}  // namespace

// A file saved as new never takes the place of what holds its name (a file
// another program wrote, a link, a folder): it lands under the first free
// name and says which.
TEST(AtomicFile, ANewFileNeverReplacesWhatHoldsItsName) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomic(dir.file("rec.str"), std::string("another program's")));
  std::filesystem::create_symlink("elsewhere.str", dir.file("rec_2.str"));
  std::filesystem::create_directory(dir.file("rec_3.str"));
  AtomicFile f(dir.file("rec.str"), AtomicFile::Place::kNew);
  ASSERT_TRUE(f.IsOpen());
  ASSERT_TRUE(f.Write("mine", 4));
  std::string saved;
  ASSERT_TRUE(f.CommitNew(NumberedNames(dir, 9), saved));
  EXPECT_EQ(saved, dir.file("rec_4.str"));
  EXPECT_EQ(Read(saved), "mine");
  EXPECT_EQ(Read(dir.file("rec.str")), "another program's");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("rec_2.str")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("rec_3.str")));
  const std::vector<std::string> names = {"rec.str", "rec_2.str", "rec_3.str", "rec_4.str"};
  EXPECT_EQ(NamesIn(dir.path()), names);

  // Every name taken: nothing saved, nothing left behind. Commit of a new
  // file tries its own name only.
  AtomicFile full(dir.file("rec.str"), AtomicFile::Place::kNew);
  ASSERT_TRUE(full.Write("lost", 4));
  EXPECT_FALSE(full.CommitNew(NumberedNames(dir, 4), saved));
  AtomicFile own(dir.file("rec.str"), AtomicFile::Place::kNew);
  ASSERT_TRUE(own.Write("lost", 4));
  EXPECT_FALSE(own.Commit());
  EXPECT_EQ(NamesIn(dir.path()), names);
  AtomicFile fresh(dir.file("new.str"), AtomicFile::Place::kNew);
  ASSERT_TRUE(fresh.Write("n", 1));
  EXPECT_TRUE(fresh.Commit());
  EXPECT_EQ(Read(dir.file("new.str")), "n");
}

// Both ways of putting a file under a name only while none holds it: the
// rename that refuses to replace, and a link then an unlink where a file
// system has no such rename.
TEST(AtomicFile, MovesWithoutReplacingRefuseATakenName) {
  using Move = int (*)(const std::string&, const std::string&);
  const std::pair<const char*, Move> moves[] = {{"rename", platform::RenameNoReplace},
                                                {"link", platform::LinkNoReplace}};
  for (const auto& [what, move] : moves) {
    SCOPED_TRACE(what);
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.file("from"), std::string("new")));
    ASSERT_TRUE(WriteFileAtomic(dir.file("taken"), std::string("old")));
    EXPECT_EQ(move(dir.file("from"), dir.file("taken")), EEXIST);
    EXPECT_EQ(Read(dir.file("taken")), "old");
    EXPECT_EQ(Read(dir.file("from")), "new");
    EXPECT_EQ(move(dir.file("from"), dir.file("free")), 0);
    EXPECT_EQ(Read(dir.file("free")), "new");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"free", "taken"}));
  }
}

// Programs saving new files of one name at once: every file lands under a
// name of its own and none is lost.
TEST(AtomicFile, ConcurrentNewFilesOfOneNameAllLand) {
  TempDir dir;
  constexpr int kSavers = 4, kSaves = 40;
  const int failed = testsupport::FailuresInProcesses(kSavers, [&](int i) {
    int failures = 0;
    for (int k = 0; k < kSaves; ++k) {
      AtomicFile f(dir.file("rec.str"), AtomicFile::Place::kNew);
      const std::string bytes = std::to_string(i) + "-" + std::to_string(k);
      std::string saved;
      if (!f.Write(bytes.data(), bytes.size()) || !f.CommitNew(NumberedNames(dir, 1000), saved)) ++failures;
    }
    return failures;
  });
  EXPECT_EQ(failed, 0);
  std::vector<std::string> contents;
  for (const std::string& name : NamesIn(dir.path())) contents.push_back(Read(dir.file(name)));
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kSavers; ++i)
    for (int k = 0; k < kSaves; ++k) expected.push_back(std::to_string(i) + "-" + std::to_string(k));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(contents, expected);
}
