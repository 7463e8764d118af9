// The lines of a text file, each with the end it has: LF, CR LF or a lone
// CR (old Mac editors), mixed as they come. Lines are bytes, whatever the
// encoding. A file written back from them keeps every byte of the lines
// left as they were, their ends and a UTF-8 byte-order mark included;
// lines added end as the file's lines do.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class LineEnd : unsigned char { kNone, kLf, kCrLf, kCr };

struct TextLines {
  std::vector<std::string> lines;  // without their line ends
  std::vector<LineEnd> ends;       // of each line; a missing one is `added`
  // What lines added end in: CR LF when the file has any, else LF when it
  // has any, else CR when it has any (a file of lone CRs), else LF.
  LineEnd added = LineEnd::kLf;
  bool bom = false;  // a UTF-8 byte-order mark in front

  // Puts a line ending in `added` before line `at` (at the end for
  // lines.size()); a last line without its end gets one first when the
  // line goes behind it.
  void Insert(size_t at, std::string line);
  void Append(std::string line) { Insert(lines.size(), std::move(line)); }
  // Removes line `at` with its end.
  void Erase(size_t at);
  // Replaces the lines with `now` (an editor's lines): the lines before and
  // after the part that changed keep their ends, a line of that part takes
  // the end of the line it stands in place of, and lines beyond those end
  // in `added`; a line without its end that is no longer last gets one.
  void Assign(std::vector<std::string> now);
};

TextLines ParseTextLines(std::string bytes);
// The file bytes of the text: the bytes parsed, with the lines set since.
std::string TextLinesBytes(const TextLines& text);

// False when the file cannot be read (a missing one too); `text` is then
// left as it was.
bool LoadTextFile(const std::string& path, TextLines& text);
// Replaces the file whole (files.h, WriteFileAtomic).
bool SaveTextFile(const std::string& path, const TextLines& text);

}  // namespace platform
