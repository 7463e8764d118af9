// Windows-style profile (".ini") files: "[Section]" lines followed by
// "Key=Value" lines. Sections and keys compare case-insensitively and values
// are trimmed. A write replaces the key in place, or appends it to its
// section (created at the end when missing), keeping every other line and
// comment; the file is replaced atomically so a crash never leaves it cut.
#pragma once

#include <string>
#include <vector>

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
// The keys of one section, in file order (empty when there is none).
std::vector<std::string> ReadProfileKeys(const std::string& path, const std::string& section);

}  // namespace platform
