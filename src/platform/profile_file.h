// Windows-style profile (".ini") files on disk, read and written by section
// and key with the rules of profile_text.h. Every write replaces the file
// whole (files.h), so a crash never leaves it cut. A file holding NUL bytes
// (IsProfileTextBytes) is treated as one that cannot be read: its keys read
// as missing and it is never rewritten.
#pragma once

#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "platform/profile_text.h"

namespace platform {

// One profile file, read once and kept while it stays the same on disk, so
// an operation reading many keys reads the file once. Set gathers keys in
// memory and Save writes them all with one replace of the file.
class ProfileFile {
 public:
  enum class State { kMissing, kText, kUnreadable, kNotText };

  explicit ProfileFile(std::string path);

  const std::string& Path() const { return m_Path; }
  // What is on disk now; the file is read again only when it changed.
  State Look();
  // The text as on disk now with the keys set since the last Save; empty
  // when the file is missing, unreadable or not text.
  const ProfileText& Text();
  // False when the key is missing (or the file cannot be read).
  bool Find(const std::string& section, const std::string& key, std::string& value);
  // Sets the key for the next Save; its own reads see it at once. False,
  // with nothing set, for what SetProfileValue refuses and for a file that
  // is there but cannot be read or is not text.
  bool Set(const std::string& section, const std::string& key, const std::string& value);
  // Writes every key set since the last Save onto the file as it is then
  // (a change another writer made meanwhile stays), with one replace of the
  // file; true when they are on the disk or none waited. On false the file
  // is as it was and the keys are dropped.
  bool Save();

 private:
  void Load();

  std::string m_Path;
  State m_State = State::kMissing;
  bool m_Loaded = false;
  struct stat m_Seen {};  // the file m_Text was read from
  ProfileText m_Text;
  std::vector<size_t> m_SectionLines;  // of m_Text, when m_SectionLinesValid
  bool m_SectionLinesValid = false;
  std::vector<std::array<std::string, 3>> m_Pending;  // section, key, value
};

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& def = "");
// The leading integer of the value (optional sign and digits); `def` when the
// key is missing, 0 when the value does not start with a number.
int ReadProfileInt(const std::string& path, const std::string& section, const std::string& key,
                   int def = 0);
// False, with the file untouched, when it exists but cannot be read or the
// new file cannot be written whole.
bool WriteProfileString(const std::string& path, const std::string& section,
                        const std::string& key, const std::string& value);

}  // namespace platform
