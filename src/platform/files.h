// Files and folders beside the program, and small whole-file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The directory of the running executable, without a trailing "/". Tests and
// read-only installs can point it elsewhere with SetProgramDir.
const std::string& ProgramDir();
void SetProgramDir(const std::string& dir);

// ProgramDir() + "/" + relative, with any "\" in `relative` turned into "/".
std::string ProgramPath(const std::string& relative);

// Creates the folder and its parents; true when it exists afterwards.
bool EnsureDir(const std::string& dir);
// Creates the folder that will hold `path`.
bool EnsureParentDir(const std::string& path);

bool FileExists(const std::string& path);
// Closes the descriptor when the scope ends.
struct FdCloser {
  explicit FdCloser(int d) : fd(d) {}
  ~FdCloser();
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  const int fd;
};
// Reads from `fd` until `n` bytes are in, the file ends or a read fails;
// the bytes read. `failed` (when given) tells a failed read from the end.
size_t ReadFull(int fd, void* to, size_t n, bool* failed = nullptr);
bool ReadWholeFile(const std::string& path, std::string& out);
// Replaces the file whole (see AtomicFile), creating its folder first. On
// any failure the old file is untouched and the temporary removed.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
bool WriteFileAtomic(const std::string& path, const std::string& data);

// Text line lists: load a text file into lines (LF, CR LF or lone CR, a
// UTF-8 byte-order mark dropped; text_lines.h keeps the ends) and save
// lines (LF, atomically).
bool LoadTextLines(const std::string& path, std::vector<std::string>& lines);
bool SaveTextLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace platform
