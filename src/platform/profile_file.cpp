#include "platform/profile_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/profile_text.h"

namespace platform {
namespace {

bool Load(const std::string& path, ProfileText& out) {
  std::string all;
  if (!ReadWholeFile(path, all)) return false;
  out = ParseProfileText(std::move(all));
  return true;
}

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& def) {
  ProfileText t;
  std::string v;
  if (!Load(path, t) || !FindProfileValue(t, section, key, v)) return def;
  return v;
}

int ReadProfileInt(const std::string& path, const std::string& section, const std::string& key, int def) {
  ProfileText t;
  std::string v;
  if (!Load(path, t) || !FindProfileValue(t, section, key, v)) return def;
  return ProfileValueInt(v);
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
  ProfileText t;
  // A missing file starts empty; one that is there but cannot be read is
  // never replaced by a file holding only this key.
  struct stat st;
  if (!Load(path, t) && (::stat(path.c_str(), &st) == 0 || errno != ENOENT)) return false;
  return SetProfileValue(t, section, key, value) && WriteFileAtomic(path, ProfileTextBytes(t));
}

}  // namespace platform
