// Windows-style profile (".ini") files on disk, read and written by section
// and key with the rules of profile_text.h. Every write replaces the file
// whole (files.h), so a crash never leaves it cut.
#pragma once

#include <string>

namespace platform {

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
