#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr char kTempMark[] = ".tmp";
constexpr size_t kTempMarkLen = sizeof kTempMark - 1;
constexpr size_t kTempRandomLen = 6;  // what mkstemp fills in
constexpr int kCreateAttempts = 100;
constexpr int kMaxLinks = 40;  // as many as the kernel follows
constexpr int kMaxNewNames = 10000;

bool IsRandomChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "<target>.tmpXXXXXX": the target's name when `name` is one of ours.
bool TemporaryOf(const std::string& name, std::string& target) {
  const size_t suffix = kTempMarkLen + kTempRandomLen;
  if (name.size() <= suffix) return false;
  const size_t at = name.size() - suffix;
  if (name.compare(at, kTempMarkLen, kTempMark) != 0) return false;
  for (size_t i = at + kTempMarkLen; i < name.size(); ++i)
    if (!IsRandomChar(name[i])) return false;
  target = name.substr(0, at);
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the unheld temporaries in `dir`; only those of `target` when it
// is not empty. A save holds its temporary's lock until it is renamed, and
// a killed one holds nothing.
int RemoveTemporaries(const std::string& dir, const std::string& onlyFor) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  std::vector<std::string> candidates;
  std::string target;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (TemporaryOf(name, target) && (onlyFor.empty() || target == onlyFor)) candidates.push_back(name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& name : candidates) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

// The path a save replaces: the end of the chain of links from `path`,
// whether a file is there yet or not. False for a loop or a link that
// cannot be read.
bool FinalTarget(const std::string& path, std::string& target) {
  std::string p = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return true;
    }
    char to[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), to, sizeof to);
    if (n <= 0 || size_t(n) == sizeof to) return false;
    p = to[0] == '/' ? std::string(to, size_t(n)) : FolderOf(p) + "/" + std::string(to, size_t(n));
  }
  return false;
}

// Whether the locked descriptor is still the file under that name.
bool HoldsName(int fd, const std::string& name) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

mode_t NewFileMode() {
  // What a plain create would give: the umask is only readable by setting it.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

bool SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder; the rename itself is done.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path, Place place) : m_Place(place) {
  if (path.empty()) return;
  struct stat st;
  if (place == Place::kNew) {
    m_Target = path;
    m_Mode = NewFileMode();
  } else if (!FinalTarget(path, m_Target)) {
    return;
  } else if (::stat(m_Target.c_str(), &st) == 0) {
    // Never put a regular file in the place of a folder or a device.
    if (!S_ISREG(st.st_mode)) return;
    m_Mode = st.st_mode & 07777;
    m_Owner = st.st_uid;
    m_Group = st.st_gid;
    m_KeepOwner = true;
  } else {
    m_Mode = NewFileMode();
  }
  RemoveTemporaries(FolderOf(m_Target), NameOf(m_Target));
  // The temporary is unlocked from its creation to the flock, and a sweep
  // that comes in between takes it for a killed save's: then make another.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = m_Target + kTempMark + std::string(kTempRandomLen, 'X');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return;
    ::flock(fd, LOCK_EX);  // marks it as in use for RemoveStaleTemporaries
    if (HoldsName(fd, name)) {
      m_Fd = fd;
      m_Temp = name;
      return;
    }
    ::close(fd);
  }
}

AtomicFile::~AtomicFile() { Abandon(); }

void AtomicFile::Abandon() {
  if (m_Fd < 0) return;
  ::unlink(m_Temp.c_str());
  ::close(m_Fd);
  m_Fd = -1;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (m_Fd < 0 || m_Failed) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t w = ::write(m_Fd, p, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      m_Failed = true;
      return false;
    }
    p += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

bool AtomicFile::Ready() {
  if (m_Fd >= 0 && m_KeepOwner) {
    // Only a privileged process can give the owner back; a file of our own
    // stays ours either way.
    const int ignored = ::fchown(m_Fd, m_Owner, m_Group);
    (void)ignored;
  }
  return m_Fd >= 0 && !m_Failed && ::fchmod(m_Fd, m_Mode) == 0 && ::fsync(m_Fd) == 0;
}

bool AtomicFile::Commit() {
  if (m_Place == Place::kNew) {
    std::string saved;
    return CommitNew([this](int k) { return k == 1 ? m_Target : std::string(); }, saved);
  }
  if (!Ready() || ::rename(m_Temp.c_str(), m_Target.c_str()) != 0) {
    Abandon();
    return false;
  }
  // Renamed: the lock is given up only now, with the temporary's name gone.
  ::close(m_Fd);
  m_Fd = -1;
  return SyncFolder(FolderOf(m_Target));
}

bool AtomicFile::CommitNew(const std::function<std::string(int)>& nameFor, std::string& saved) {
  if (m_Place != Place::kNew || !Ready()) {
    Abandon();
    return false;
  }
  for (int k = 1; k <= kMaxNewNames; ++k) {
    const std::string name = nameFor(k);
    if (name.empty()) break;
    int error = RenameNoReplace(m_Temp, name);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) error = LinkNoReplace(m_Temp, name);
    if (error == EEXIST) continue;
    if (error != 0) break;
    // Under its name: the lock is given up only now, the temporary's gone.
    ::close(m_Fd);
    m_Fd = -1;
    saved = name;
    return SyncFolder(FolderOf(name));
  }
  Abandon();
  return false;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  const int r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#else
  const int r = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u));
#endif
  return r == 0 ? 0 : errno;
}

int LinkNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // Both names are the file now; `from` goes, whatever, so the file is
  // under `to` only. A failure there leaves a second name, not a loss.
  ::unlink(from.c_str());
  return 0;
}

bool ReplaceFileWhole(const std::string& path, const void* data, size_t size) {
  AtomicFile file(path);
  return file.Write(data, size) && file.Commit();
}

int RemoveStaleTemporaries(const std::string& dir) { return RemoveTemporaries(dir, ""); }

}  // namespace platform
