/*
 * Keeps one profile file in memory and uses stat to decide whether the disk copy changed, so
 * repeated reads parse it once. Look is the entry point for every public call: it loads on first
 * use and reloads when presence, identity, size or times differ from m_Seen. Set edits m_Text and
 * queues the change in m_Pending, so Load can replay it onto a freshly read file. Save writes the
 * whole text with one replace and clears the queue. The free functions use a new ProfileFile for
 * each call.
 */
#include "platform/profile_file.h"

#include <cerrno>
#include <utility>

#include "platform/files.h"

namespace platform {
namespace {

// Whether two looks at the path saw the same file. A save puts a new file
// in place (a new inode); an edit in place changes the size or the times.
bool SameFile(const struct stat& a, const struct stat& b) {
  // Nanosecond times are compared as well as seconds, so two edits within one second still differ.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

const ProfileText& EmptyText() {
  static const ProfileText empty;
  return empty;
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : m_Path(std::move(path)) {}

void ProfileFile::Load() {
  m_Loaded = true;
  m_SectionLinesValid = false;
  m_Text = ProfileText();
  struct stat st {};
  // A missing file reads as empty text that keys can still be set into; any other stat failure
  // counts as unreadable.
  if (::stat(m_Path.c_str(), &st) != 0) {
    m_Seen = {};
    m_State = errno == ENOENT ? State::kMissing : State::kUnreadable;
  } else {
    // Taken before the read: a change during it shows at the next look.
    m_Seen = st;
    std::string bytes;
    if (!ReadWholeFile(m_Path, bytes)) {
      m_State = State::kUnreadable;
    } else if (!IsProfileTextBytes(bytes)) {
      m_State = State::kNotText;
    } else {
      m_State = State::kText;
      m_Text = ParseProfileText(std::move(bytes));
    }
  }
  // Pending keys are dropped when the file is unreadable or not text, because Set and Save refuse
  // such a file.
  if (m_State != State::kText && m_State != State::kMissing) {
    m_Pending.clear();
    return;
  }
  // Keys set before the file changed go onto what is there now.
  for (const auto& [section, key, value] : m_Pending) SetProfileValue(m_Text, section, key, value);
}

ProfileFile::State ProfileFile::Look() {
  if (!m_Loaded) {
    Load();
    return m_State;
  }
  struct stat st {};
  const bool there = ::stat(m_Path.c_str(), &st) == 0;
  const bool wasThere = m_State != State::kMissing;
  // A stat error other than ENOENT forces a reload even when the file was already missing, so the
  // state becomes kUnreadable.
  if (there != wasThere || (there && !SameFile(st, m_Seen)) || (!there && errno != ENOENT)) Load();
  return m_State;
}

const ProfileText& ProfileFile::Text() {
  const State s = Look();
  return s == State::kText || s == State::kMissing ? m_Text : EmptyText();
}

bool ProfileFile::Find(const std::string& section, const std::string& key, std::string& value) {
  const State s = Look();
  if (s != State::kText && s != State::kMissing) return false;
  // Section line positions are computed only when needed and invalidated by Load and Set, since
  // both change m_Text.
  if (!m_SectionLinesValid) {
    m_SectionLines = ProfileSectionLines(m_Text);
    m_SectionLinesValid = true;
  }
  return FindProfileValue(m_Text, m_SectionLines, section, key, value);
}

bool ProfileFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  const State s = Look();
  if (s != State::kText && s != State::kMissing) return false;
  if (!SetProfileValue(m_Text, section, key, value)) return false;
  m_SectionLinesValid = false;
  m_Pending.push_back({section, key, value});
  return true;
}

bool ProfileFile::Save() {
  // With nothing pending nothing is written, even when the file is missing.
  if (m_Pending.empty()) return true;
  const State s = Look();
  // Look picks up another writer's change here, and Load replays m_Pending onto it before the
  // write.
  const bool ok = (s == State::kText || s == State::kMissing) && WriteFileAtomic(m_Path, ProfileTextBytes(m_Text));
  m_Pending.clear();
  struct stat st {};
  // After a failed write, or when the new file cannot be stat'ed, m_Loaded is cleared so the next
  // Look rereads the disk rather than trusting m_Text.
  if (!ok || ::stat(m_Path.c_str(), &st) != 0) {
    m_Loaded = false;  // read again: the file is as it was
    return ok;
  }
  m_State = State::kText;
  // Recording the written file as seen keeps the next Look from rereading it.
  m_Seen = st;
  return true;
}

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& def) {
  std::string v;
  return ProfileFile(path).Find(section, key, v) ? v : def;
}

int ReadProfileInt(const std::string& path, const std::string& section, const std::string& key, int def) {
  std::string v;
  // A value without leading digits gives 0; def applies only when the key is absent.
  return ProfileFile(path).Find(section, key, v) ? ProfileValueInt(v) : def;
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
  ProfileFile file(path);
  return file.Set(section, key, value) && file.Save();
}

}  // namespace platform
