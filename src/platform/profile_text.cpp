#include "platform/profile_text.h"

#include <cctype>
#include <string_view>

#include "platform/files.h"

namespace platform {
namespace {

// Lines are looked at through views: a lookup copies only what it finds.
std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The section name when the line is a section header.
bool SectionOf(std::string_view line, std::string_view& name) {
  const std::string_view t = Trim(line);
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
// did.
template <typename Visit>
bool VisitSection(const ProfileText& t, const std::string& section, Visit&& visit) {
  bool inSection = false;
  std::string_view name, k, v;
  for (const auto& line : t.lines) {
    if (SectionOf(line, name)) {
      inSection = SameText(name, section);
      continue;
    }
    if (inSection && KeyOf(line, k, v) && visit(k, v)) return true;
  }
  return false;
}

}  // namespace

ProfileText ParseProfileText(std::string all) {
  ProfileText t;
  if (all.size() >= 3 && all.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    t.bom = true;
    all.erase(0, 3);
  }
  t.crlf = all.find("\r\n") != std::string::npos;
  t.lines = SplitLines(all);
  return t;
}

std::string ProfileTextBytes(const ProfileText& t) {
  std::string out = t.bom ? "\xEF\xBB\xBF" : "";
  const char* eol = t.crlf ? "\r\n" : "\n";
  for (const auto& l : t.lines) {
    out += l;
    out += eol;
  }
  return out;
}

bool FindProfileValue(const ProfileText& t, const std::string& section, const std::string& key,
                      std::string& value) {
  return VisitSection(t, section, [&](std::string_view k, std::string_view v) {
    if (!SameText(k, key)) return false;
    value = v;
    return true;
  });
}

std::vector<std::string> ProfileKeysOf(const ProfileText& t, const std::string& section) {
  std::vector<std::string> keys;
  VisitSection(t, section, [&](std::string_view k, std::string_view) {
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
    lines.insert(lines.begin() + static_cast<long>(insertAt), key + "=" + value);
  } else {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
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
