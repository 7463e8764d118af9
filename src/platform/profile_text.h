// The text of a Windows-style profile (".ini") file in memory: "[Section]"
// lines followed by "Key=Value" lines. Sections and keys compare
// case-insensitively and values are trimmed (surrounding quotes dropped).
// Setting a key replaces it in place, or appends it to its section
// (created at the end when missing), keeping every other line and comment.
// Lines are bytes: whatever encoding a line is in, the keys of the others
// read, and a line no key is set on keeps every byte, its line end too.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/text_lines.h"

namespace platform {

// A profile's text is its lines, each with its own end (text_lines.h).
using ProfileText = TextLines;

// Whether file bytes can be a profile text: no NUL bytes. A file with them
// (a file of another kind saved over it, UTF-16) holds no settings, and
// writing it back would change it. Any other bytes are text in some
// encoding, empty or comments only included.
bool IsProfileTextBytes(const std::string& bytes);
// Whether the bytes are UTF-8.
bool IsUtf8(const std::string& bytes);

inline ProfileText ParseProfileText(std::string bytes) { return ParseTextLines(std::move(bytes)); }
// The file bytes of the text: the bytes parsed, with the lines set since.
inline std::string ProfileTextBytes(const ProfileText& text) { return TextLinesBytes(text); }

// False when the key is missing.
bool FindProfileValue(const ProfileText& text, const std::string& section, const std::string& key,
                      std::string& value);
// The indexes of the section lines, in file order: with them a lookup reads
// only the lines of its section, not the whole text.
std::vector<size_t> ProfileSectionLines(const ProfileText& text);
// FindProfileValue with the section lines of the text as it is now.
bool FindProfileValue(const ProfileText& text, const std::vector<size_t>& sectionLines,
                      const std::string& section, const std::string& key, std::string& value);
// The keys of one section, in file order (empty when there is none).
std::vector<std::string> ProfileKeysOf(const ProfileText& text, const std::string& section);
// False, with the text unchanged, for an empty section or key or a line
// break anywhere in them or the value.
bool SetProfileValue(ProfileText& text, const std::string& section, const std::string& key,
                     const std::string& value);

// The leading integer of a value (optional sign and digits), clamped to
// 32 bits; 0 when it does not start with a number.
int ProfileValueInt(const std::string& value);

}  // namespace platform
