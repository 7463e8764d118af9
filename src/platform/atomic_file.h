// A file that is replaced whole or not at all. The bytes go to a temporary
// beside the target ("<name>.tmp" and six characters), locked while it is
// written; Commit flushes it to the disk, gives it the target's mode (and
// owner, where the process may), renames it over the target and syncs the
// folder. Until then the target keeps every byte it had; a failed or
// abandoned file removes its temporary.
// A process killed mid-save leaves its temporary behind: the next save of
// the same name, and RemoveStaleTemporaries at start-up, remove it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

class AtomicFile {
 public:
  // Opens the temporary. Refused (IsOpen false) when the target exists but
  // is not a regular file, or the folder takes no new file. The folder is
  // not created. A target that is a symbolic link is written where the link
  // points, so the link stays, also when no file is there yet; a loop of
  // links is refused.
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();  // an uncommitted temporary is removed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool IsOpen() const { return m_Fd >= 0; }
  // Appends the bytes; false (and every later call false) once a write
  // failed, e.g. on a full disk.
  bool Write(const void* data, size_t size);
  // Puts the written bytes in the target's place; true only when they are
  // there and on the disk. On false the target is as it was, or, when only
  // the folder could not be synced after the rename, already the new bytes
  // (whole either way; a new save makes sure).
  bool Commit();

 private:
  void Abandon();

  std::string m_Target;
  std::string m_Temp;
  int m_Fd = -1;
  bool m_Failed = false;
  mode_t m_Mode = 0644;
  uid_t m_Owner = 0;
  gid_t m_Group = 0;
  bool m_KeepOwner = false;
};

// Replaces the file with the bytes through an AtomicFile (the folder must
// exist); true when they are all on the disk.
bool ReplaceFileWhole(const std::string& path, const void* data, size_t size);

// Removes, in `dir`, the temporaries of the pattern above that no running
// save holds; the number removed. Safe while other processes save there.
int RemoveStaleTemporaries(const std::string& dir);

}  // namespace platform
