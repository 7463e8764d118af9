// A file that is replaced whole or not at all. The bytes go to a temporary
// beside the target ("<name>.tmp" and six characters), locked while it is
// written; Commit flushes it to the disk, gives it the target's mode (and
// owner, where the process may), renames it over the target and syncs the
// folder. Until then the target keeps every byte it had; a failed or
// abandoned file removes its temporary.
// A process killed mid-save leaves its temporary behind: the next save of
// the same name, and RemoveStaleTemporaries at start-up, remove it.
// A new file (Place::kNew) never takes the place of anything: it goes under
// the first name that nothing holds, whoever else saves there meanwhile.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

class AtomicFile {
 public:
  // kReplace: the file replaces whatever file holds its name. kNew: it
  // replaces nothing; the temporary goes beside `path` (a link there is not
  // followed) and the file gets the mode of a plain create.
  enum class Place { kReplace, kNew };

  // Opens the temporary. Refused (IsOpen false) when the target exists but
  // is not a regular file, or the folder takes no new file. The folder is
  // not created. A target that is a symbolic link is written where the link
  // points, so the link stays, also when no file is there yet; a loop of
  // links is refused. A new file is refused only when the folder takes no
  // new file.
  explicit AtomicFile(const std::string& path, Place place = Place::kReplace);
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
  // (whole either way; a new save makes sure). A new file is put under
  // its path only while nothing holds that name.
  bool Commit();
  // A new file: puts the bytes under the first of nameFor(1), nameFor(2),
  // ... (names in the same file system; an empty name ends the list) that
  // nothing holds, never replacing what holds one; `saved` gets it. False,
  // with nothing left behind, when a write failed, every name was taken or
  // a name could not be given.
  bool CommitNew(const std::function<std::string(int)>& nameFor, std::string& saved);

 private:
  void Abandon();
  // Gives the temporary its owner and mode and puts it on the disk.
  bool Ready();

  std::string m_Target;
  std::string m_Temp;
  int m_Fd = -1;
  bool m_Failed = false;
  mode_t m_Mode = 0644;
  uid_t m_Owner = 0;
  gid_t m_Group = 0;
  bool m_KeepOwner = false;
  Place m_Place = Place::kReplace;
};

// Replaces the file with the bytes through an AtomicFile (the folder must
// exist); true when they are all on the disk.
bool ReplaceFileWhole(const std::string& path, const void* data, size_t size);

// Put the file `from` under the name `to` only while nothing holds that
// name: 0, or the error (EEXIST when the name is taken). RenameNoReplace
// renames in one step; LinkNoReplace links and then unlinks `from`, for
// file systems that have no such rename.
int RenameNoReplace(const std::string& from, const std::string& to);
int LinkNoReplace(const std::string& from, const std::string& to);

// Removes, in `dir`, the temporaries of the pattern above that no running
// save holds; the number removed. Safe while other processes save there.
int RemoveStaleTemporaries(const std::string& dir);

}  // namespace platform
