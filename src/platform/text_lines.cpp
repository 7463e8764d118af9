/*
 * Splits file bytes into lines and the end of each, joins them back byte for byte, and edits lines
 * while keeping the ends aligned with them. ends may be shorter than lines, so Insert, Erase and
 * Assign first pad it with added. LoadTextFile and SaveTextFile put parsing and joining around the
 * file calls.
 */
#include "platform/text_lines.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace platform {

TextLines ParseTextLines(std::string all) {
  TextLines t;
  size_t start = 0;
  // The mark is kept out of the first line and put back by TextLinesBytes.
  if (all.size() >= 3 && all.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    t.bom = true;
    start = 3;
  }
  bool seen[4] = {};  // by LineEnd
  // The next LF and the next CR, each looked for again only once the lines
  // passed it: a file is searched once for each, not once a line.
  constexpr size_t kNo = std::string::npos;
  size_t lf = all.find('\n', start), cr = all.find('\r', start);
  while (start < all.size()) {
    if (lf != kNo && lf < start) lf = all.find('\n', start);
    if (cr != kNo && cr < start) cr = all.find('\r', start);
    size_t end = all.size(), next = kNo;
    LineEnd e = LineEnd::kNone;
    // The nearer of CR and LF ends the line, and a CR right before the LF makes one CR LF end. For
    // "a\r\nb", cr is 1 and lf is 2, so line "a" ends in kCrLf and the next line starts at 3.
    if (cr != kNo && (lf == kNo || cr < lf)) {
      end = cr;
      e = cr + 1 == lf ? LineEnd::kCrLf : LineEnd::kCr;
      next = e == LineEnd::kCrLf ? lf + 1 : cr + 1;
    } else if (lf != kNo) {
      end = lf;
      e = LineEnd::kLf;
      next = lf + 1;
    }
    t.lines.push_back(all.substr(start, end - start));
    t.ends.push_back(e);
    seen[size_t(e)] = true;
    // Only the last line can lack an end. Text that ends in a line end adds no empty line: for
    // "a\n", start reaches the size and the loop stops with one line. Empty bytes give no lines.
    if (e == LineEnd::kNone) break;
    start = next;
  }
  t.added = seen[size_t(LineEnd::kCrLf)] ? LineEnd::kCrLf
            : seen[size_t(LineEnd::kLf)] ? LineEnd::kLf
            : seen[size_t(LineEnd::kCr)] ? LineEnd::kCr
                                          : LineEnd::kLf;
  return t;
}

std::string TextLinesBytes(const TextLines& t) {
  std::string out = t.bom ? "\xEF\xBB\xBF" : "";
  for (size_t i = 0; i < t.lines.size(); ++i) {
    out += t.lines[i];
    switch (i < t.ends.size() ? t.ends[i] : t.added) {
      case LineEnd::kNone: break;
      case LineEnd::kLf: out += '\n'; break;
      case LineEnd::kCrLf: out += "\r\n"; break;
      case LineEnd::kCr: out += '\r'; break;
    }
  }
  return out;
}

void TextLines::Insert(size_t at, std::string line) {
  ends.resize(lines.size(), added);
  at = std::min(at, lines.size());
  // Without this end, the new line's bytes would be joined to the unended last line when written.
  if (at == lines.size() && !ends.empty() && ends.back() == LineEnd::kNone) ends.back() = added;
  lines.insert(lines.begin() + static_cast<long>(at), std::move(line));
  ends.insert(ends.begin() + static_cast<long>(at), added);
}

void TextLines::Erase(size_t at) {
  if (at >= lines.size()) return;
  ends.resize(lines.size(), added);
  lines.erase(lines.begin() + static_cast<long>(at));
  ends.erase(ends.begin() + static_cast<long>(at));
}

void TextLines::Assign(std::vector<std::string> now) {
  ends.resize(lines.size(), added);
  const size_t before = lines.size(), after = now.size();
  size_t head = 0;
  while (head < before && head < after && lines[head] == now[head]) ++head;
  size_t tail = 0;
  while (tail < before - head && tail < after - head && lines[before - 1 - tail] == now[after - 1 - tail]) ++tail;
  std::vector<LineEnd> e(after, added);
  for (size_t i = 0; i < head; ++i) e[i] = ends[i];
  for (size_t i = 0; i < tail; ++i) e[after - 1 - i] = ends[before - 1 - i];
  // The changed part: line by line in place of the lines it replaced.
  for (size_t i = head; i < after - tail && i < before - tail; ++i) e[i] = ends[i];
  for (size_t i = 0; i + 1 < after; ++i)
    if (e[i] == LineEnd::kNone) e[i] = added;
  lines = std::move(now);
  ends = std::move(e);
}

bool LoadTextFile(const std::string& path, TextLines& text) {
  std::string all;
  if (!ReadWholeFile(path, all)) return false;
  text = ParseTextLines(std::move(all));
  return true;
}

bool SaveTextFile(const std::string& path, const TextLines& text) {
  return WriteFileAtomic(path, TextLinesBytes(text));
}

}  // namespace platform
