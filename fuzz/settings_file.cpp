// Settings files of any bytes: reading keys (as text, integer and number),
// the serial-port section, and a write that must read back while every
// other key keeps its value and leaves a text file text. The bytes are
// checked too: the lines are those the file's LF, CR LF and lone CR make,
// each with its end, and the write changes nothing but the written key's
// line, or adds its lines, each ending as the file's lines do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/com_port_map.h"
#include "platform/number_text.h"
#include "platform/profile_text.h"

namespace {

using platform::LineEnd;

// A failed check names its line, then stops the run.
void Check(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define CHECK(ok) Check(ok, __LINE__)

const char* const kKeys[][2] = {
    {"Form", "Left"}, {"Axis", "Max"}, {"main", "M_DATANOOLD"}, {"CommType", "a"}, {"", ""}, {"Net", "BindAddress"}};

constexpr const char* kWrittenLine = "m_DataNoOld=4242";

struct Line {
  std::string text;
  LineEnd end;
  bool operator==(const Line&) const = default;
};

// The lines the bytes hold, split here byte by byte: what the parser must
// find, and what the write is compared with.
std::vector<Line> SplitHere(const std::string& bytes, bool& bom) {
  std::vector<Line> out;
  bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::string text;
  for (size_t i = bom ? 3 : 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      text += c;
      continue;
    }
    LineEnd end = LineEnd::kLf;
    if (c == '\r') {
      end = i + 1 < bytes.size() && bytes[i + 1] == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
      if (end == LineEnd::kCrLf) ++i;
    }
    out.push_back({text, end});
    text.clear();
  }
  if (!text.empty()) out.push_back({text, LineEnd::kNone});
  return out;
}

// The lines of a parsed text with their ends (a missing end is the added one).
std::vector<Line> LinesOf(const platform::ProfileText& t) {
  std::vector<Line> out;
  for (size_t i = 0; i < t.lines.size(); ++i) out.push_back({t.lines[i], i < t.ends.size() ? t.ends[i] : t.added});
  return out;
}

// The bytes the lines make, joined here.
std::string BytesOf(const std::vector<Line>& lines, bool bom) {
  std::string out = bom ? "\xEF\xBB\xBF" : "";
  for (const Line& l : lines) {
    out += l.text;
    if (l.end == LineEnd::kCr || l.end == LineEnd::kCrLf) out += '\r';
    if (l.end == LineEnd::kLf || l.end == LineEnd::kCrLf) out += '\n';
  }
  return out;
}

// What lines added to the file end in: as its lines do, CR LF first.
LineEnd AddedEnd(const std::string& bytes) {
  if (bytes.find("\r\n") != std::string::npos) return LineEnd::kCrLf;
  if (bytes.find('\n') != std::string::npos) return LineEnd::kLf;
  if (bytes.find('\r') != std::string::npos) return LineEnd::kCr;
  return LineEnd::kLf;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// "m_DataNoOld" in any case, blanks around it, then "=".
bool IsWrittenKeyLine(const std::string& s) {
  const std::string key = "m_datanoold";
  size_t i = s.find_first_not_of(" \t\v\f");
  if (i == std::string::npos || s.size() - i < key.size()) return false;
  for (size_t k = 0; k < key.size(); ++k)
    if (Lower(s[i + k]) != key[k]) return false;
  i = s.find_first_not_of(" \t\v\f", i + key.size());
  return i != std::string::npos && s[i] == '=';
}

// Lines [at, at + n) of `after` are what the write adds: the key line,
// behind its section's header (and an empty line) when it made one.
bool IsAddedBlock(const std::vector<Line>& after, size_t at, size_t n, LineEnd added) {
  static const std::vector<std::vector<std::string>> kBlocks = {
      {kWrittenLine}, {"[Main]", kWrittenLine}, {"", "[Main]", kWrittenLine}};
  for (size_t k = 0; k < n; ++k)
    if (after[at + k].end != added) return false;
  for (const auto& block : kBlocks) {
    if (block.size() != n) continue;
    bool same = true;
    for (size_t k = 0; k < n && same; ++k) same = after[at + k].text == block[k];
    if (same) return true;
  }
  return false;
}

// Whether `after` is `before` with the written key's line replaced (its
// end kept) or with the lines the write adds put in one place; a last
// line without its end gets the added end when lines go behind it.
bool OnlyTheWrittenLinesChanged(const std::vector<Line>& before, const std::vector<Line>& after, LineEnd added) {
  const size_t nb = before.size(), na = after.size();
  if (na == nb) {
    size_t changed = 0;
    for (size_t i = 0; i < nb; ++i) {
      if (before[i] == after[i]) continue;
      if (++changed > 1 || before[i].end != after[i].end || !IsWrittenKeyLine(before[i].text) ||
          !IsWrittenKeyLine(after[i].text) || after[i].text.substr(after[i].text.find('=')) != "=4242")
        return false;
    }
    return true;
  }
  if (na < nb || na - nb > 3) return false;
  const size_t n = na - nb;
  size_t head = 0, tail = 0;
  while (head < nb && before[head] == after[head]) ++head;
  while (tail < nb && before[nb - 1 - tail] == after[na - 1 - tail]) ++tail;
  // Lines put in at `at`: before it all alike, from it on all alike.
  for (size_t at = nb - tail; at <= head && at <= nb; ++at)
    if (IsAddedBlock(after, at, n, added)) return true;
  // Put last behind a last line that had no end.
  if (nb > 0 && before.back().end == LineEnd::kNone && head >= nb - 1 &&
      after[nb - 1] == Line{before.back().text, added})
    return IsAddedBlock(after, nb, n, added);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool isText = platform::IsProfileTextBytes(bytes);
  const platform::ProfileText text = platform::ParseProfileText(bytes);

  // Every LF, CR LF and lone CR ends a line, and the lines make the bytes.
  bool bom = false;
  const std::vector<Line> lines = SplitHere(bytes, bom);
  CHECK(text.bom == bom && text.lines.size() == lines.size() && text.ends.size() == lines.size());
  for (size_t i = 0; i < lines.size(); ++i) CHECK(text.lines[i] == lines[i].text && text.ends[i] == lines[i].end);
  CHECK(text.added == AddedEnd(bytes));
  CHECK(platform::ProfileTextBytes(text) == bytes && BytesOf(lines, bom) == bytes);

  std::string values[std::size(kKeys)];
  bool found[std::size(kKeys)];
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    found[i] = platform::FindProfileValue(text, kKeys[i][0], kKeys[i][1], values[i]);
    (void)platform::ProfileValueInt(values[i]);
    double number = 0;
    (void)platform::TryStrToFloat(values[i], number);
  }

  const std::map<int, std::string> ports = platform::ComPortEntriesOf(text);
  for (const auto& [n, path] : ports) CHECK(n >= platform::kMinComPort && n <= platform::kMaxComPort && !path.empty());

  platform::ProfileText written = text;
  if (!platform::SetProfileValue(written, "Main", "m_DataNoOld", "4242")) return 0;
  const std::string writtenBytes = platform::ProfileTextBytes(written);
  if (isText) CHECK(platform::IsProfileTextBytes(writtenBytes));
  // Compared line by line as written: read back, a lone CR before an added
  // empty line ending in LF would make one CR LF.
  const std::vector<Line> writtenLines = LinesOf(written);
  CHECK(OnlyTheWrittenLinesChanged(lines, writtenLines, AddedEnd(bytes)));
  CHECK(written.bom == bom && writtenBytes == BytesOf(writtenLines, bom));

  const platform::ProfileText back = platform::ParseProfileText(writtenBytes);
  std::string v;
  CHECK(platform::FindProfileValue(back, "Main", "m_DataNoOld", v) && v == "4242");
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    std::string after;
    const bool there = platform::FindProfileValue(back, kKeys[i][0], kKeys[i][1], after);
    const bool same = std::string(kKeys[i][0]) == "main";  // the key written, in another case
    if (!same) CHECK(there == found[i] && after == values[i]);
  }
  return 0;
}
