/*
 * Resolves paths under the program's folder and reads and writes whole files. The folder is found
 * once, from DRAVO_HOME or else the executable's own path, and kept until SetProgramDir replaces
 * it; ProgramPath joins relative paths onto it. Reads go through ReadFull, which retries
 * interrupted reads, and ReadWholeFile grows its buffer until a short read ends it. Writes go
 * through WriteFileAtomic, which makes the parent folder before replacing the file, and the
 * text-line helpers build on these two.
 */
#include "platform/files.h"
#include "platform/text_lines.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"

namespace platform {
namespace {

// Empty means the folder has not been found yet, so ProgramDir detects it on first use.
std::string& DirStore() {
  static std::string dir;
  return dir;
}

std::string DetectProgramDir() {
  if (const char* env = std::getenv("DRAVO_HOME"); env && *env) return env;
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the length n.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // An executable at the root, e.g. /prog, gives slash 0 and the folder "/".
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

}  // namespace

const std::string& ProgramDir() {
  std::string& d = DirStore();
  if (d.empty()) d = DetectProgramDir();
  return d;
}

void SetProgramDir(const std::string& dir) {
  // Trailing slashes go so ProgramPath never doubles them; a lone "/" stays, e.g. "a//" becomes
  // "a".
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  DirStore() = d;
}

std::string ProgramPath(const std::string& relative) {
  std::string rel = relative;
  for (char& c : rel)
    if (c == '\\') c = '/';
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  const std::string& dir = ProgramDir();
  // Leading slashes were stripped so the path stays under the folder; with folder "/" and rel
  // "x/y" the result is "/x/y", not "//x/y".
  return dir == "/" ? "/" + rel : dir + "/" + rel;
}

bool EnsureDir(const std::string& dir) {
  // An empty name asks for nothing and counts as success.
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Creation errors are not checked; success is whether a folder stands there now, so one that
  // already existed counts.
  return std::filesystem::is_directory(dir, ec);
}

bool EnsureParentDir(const std::string& path) {
  std::filesystem::path p(path);
  // A bare name such as "a.txt" has no parent and needs no folder.
  return !p.has_parent_path() || EnsureDir(p.parent_path().string());
}

bool FileExists(const std::string& path) {
  struct stat st;
  // Only regular files count; a folder at the path gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FdCloser::~FdCloser() { ::close(fd); }

size_t ReadFull(int fd, void* to, size_t n, bool* failed) {
  char* p = static_cast<char*>(to);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, p + done, n - done);
    // Interrupted by a signal: ask again for the same bytes.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A result of 0 is the end of the file and sets failed to false; only a negative result is a
      // failure.
      if (failed) *failed = got < 0;
      return done;
    }
    done += static_cast<size_t>(got);
  }
  if (failed) *failed = false;
  return done;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const FdCloser closer(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  // The size is only a hint (files under /proc say 0): read on to the end.
  // A failed read fails the whole, so a caller that rewrites the file from
  // what it read never writes a cut copy.
  std::string all;
  // One byte past the size, so a file that is exactly st_size long ends with a short read in the
  // first pass; e.g. 100 bytes asks for 101 and gets 100.
  size_t want = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
  for (;;) {
    const size_t had = all.size();
    all.resize(had + want);
    bool failed = false;
    const size_t got = ReadFull(fd, all.data() + had, want, &failed);
    all.resize(had + got);
    if (failed) return false;
    if (got < want) break;
    // Later passes ask for at least 64 KiB, so an unsized or growing file takes few rounds.
    want = std::max<size_t>(want, 1 << 16);
  }
  out = std::move(all);
  return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  return EnsureParentDir(path) && ReplaceFileWhole(path, data, size);
}

bool WriteFileAtomic(const std::string& path, const std::string& data) {
  return WriteFileAtomic(path, data.data(), data.size());
}

bool LoadTextLines(const std::string& path, std::vector<std::string>& lines) {
  std::string all;
  if (!ReadWholeFile(path, all)) return false;
  // The settings file's reader: LF, CR LF and lone CR end lines alike.
  lines = ParseTextLines(std::move(all)).lines;
  return true;
}

bool SaveTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string all;
  // Every line, the last too, gets an LF; an empty list writes an empty file.
  for (const auto& l : lines) {
    all += l;
    all += '\n';
  }
  return WriteFileAtomic(path, all);
}

}  // namespace platform
