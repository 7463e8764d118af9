#include "platform/profile_text.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// Blanks as the "C" locale has them, whatever locale the program runs in.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lines are looked at through views: a lookup copies only what it finds.
std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// ASCII letters only: other bytes compare as they are, whatever the locale
// or the encoding they belong to.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The section name when the line is a section header.
bool SectionOf(std::string_view line, std::string_view& name) {
  // Most lines are keys: look no further than their first character.
  size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  if (first == line.size() || line[first] != '[') return false;
  const std::string_view t = Trim(line.substr(first));
  if (t.size() < 2 || t.front() != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// Key and value when the line is "key=value" (comments are not).
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#') return false;
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  // Like the platform profile service: surrounding quotes are dropped.
  if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                            (value.front() == '\'' && value.back() == '\'')))
    value = value.substr(1, value.size() - 2);
  return !key.empty();
}

// Calls visit(key, value) for the key lines of every part of the file
// headed by the section, in file order, until it returns true; whether it
// did. `sectionLines` are the text's (ProfileSectionLines).
template <typename Visit>
bool VisitSection(const ProfileText& t, const std::vector<size_t>& sectionLines, const std::string& section,
                  Visit&& visit) {
  std::string_view name, k, v;
  for (size_t s = 0; s < sectionLines.size(); ++s) {
    if (!SectionOf(t.lines[sectionLines[s]], name) || !SameText(name, section)) continue;
    const size_t end = s + 1 < sectionLines.size() ? sectionLines[s + 1] : t.lines.size();
    for (size_t i = sectionLines[s] + 1; i < end; ++i)
      if (KeyOf(t.lines[i], k, v) && visit(k, v)) return true;
  }
  return false;
}

}  // namespace

bool IsProfileTextBytes(const std::string& bytes) {
  return std::memchr(bytes.data(), 0, bytes.size()) == nullptr;
}

bool IsUtf8(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  for (size_t i = 0; i < n;) {
    // Eight plain ASCII bytes at a time (no high bit, no zero byte).
    if (n - i >= 8) {
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      if (((v | ((v - kOnes) & ~v)) & kHighs) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = p[i];
    if (c == 0) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Lead byte: the length and the range of the first continuation byte,
    // which rules out overlong forms, surrogates and values past U+10FFFF.
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

bool FindProfileValue(const ProfileText& t, const std::string& section, const std::string& key,
                      std::string& value) {
  return FindProfileValue(t, ProfileSectionLines(t), section, key, value);
}

std::vector<size_t> ProfileSectionLines(const ProfileText& t) {
  std::vector<size_t> at;
  std::string_view name;
  for (size_t i = 0; i < t.lines.size(); ++i)
    if (SectionOf(t.lines[i], name)) at.push_back(i);
  return at;
}

bool FindProfileValue(const ProfileText& t, const std::vector<size_t>& sectionLines, const std::string& section,
                      const std::string& key, std::string& value) {
  return VisitSection(t, sectionLines, section, [&](std::string_view k, std::string_view v) {
    if (!SameText(k, key)) return false;
    value = v;
    return true;
  });
}

std::vector<std::string> ProfileKeysOf(const ProfileText& t, const std::string& section) {
  std::vector<std::string> keys;
  VisitSection(t, ProfileSectionLines(t), section, [&](std::string_view k, std::string_view) {
    keys.emplace_back(k);
    return false;
  });
  return keys;
}

bool SetProfileValue(ProfileText& t, const std::string& section, const std::string& key,
                     const std::string& value) {
  if (section.empty() || key.empty()) return false;
  // Keys and values are one line each; a newline would corrupt the file.
  for (char c : section + key + value)
    if (c == '\n' || c == '\r') return false;
  std::vector<std::string>& lines = t.lines;
  t.ends.resize(lines.size(), t.added);
  bool inSection = false, sectionFound = false;
  size_t insertAt = 0;
  std::string_view name, k, v;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (SectionOf(lines[i], name)) {
      if (inSection) break;  // end of our section: append the key there
      inSection = SameText(name, section);
      if (inSection) {
        sectionFound = true;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (KeyOf(lines[i], k, v) && SameText(k, key)) {
      lines[i] = std::string(k) + "=" + value;
      return true;
    }
    if (!Trim(lines[i]).empty()) insertAt = i + 1;
  }
  if (sectionFound) {
    t.Insert(insertAt, key + "=" + value);
  } else {
    if (!lines.empty() && !Trim(lines.back()).empty()) t.Append("");
    t.Append("[" + section + "]");
    t.Append(key + "=" + value);
  }
  return true;
}

int ProfileValueInt(const std::string& v) {
  size_t i = 0;
  bool neg = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
  long long n = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
    n = n * 10 + (v[i] - '0');
    if (n > 0x7fffffffLL) n = 0x7fffffffLL + 1;  // clamp, no overflow on long digit runs
    ++i;
  }
  if (neg) n = -n;
  if (n > 0x7fffffffLL) n = 0x7fffffffLL;
  return static_cast<int>(n);
}

}  // namespace platform
