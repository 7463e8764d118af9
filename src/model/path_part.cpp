/*
 * Measures an open stream by seeking to its end and back. Cuts a path into drive, directories,
 * file name, name and extension by repeated searches for separators and dots.
 */
#include "model/path_part.h"

long GetFileLength(std::FILE* stream) {
  if (!stream) return -1;
  long pos = std::ftell(stream);
  if (pos < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long len = std::ftell(stream);
  std::fseek(stream, pos, SEEK_SET);
  return len;
}

std::string GetPathPart(const std::string& path, int part) {
  std::string drive, rest = path;
  size_t colon = path.find(":\\");
  if (colon == std::string::npos) colon = path.find(":/");
  if (colon != std::string::npos) {
    drive = path.substr(0, colon + 1);
    rest = path.substr(colon + 2);
  }
  if (part == 0) return drive;

  // For "C:\a\b.txt" the drive "C:" gains "\a", so part 1 is "C:\a" and part 2 is "b.txt".
  for (size_t sep; (sep = rest.find_first_of("\\/")) != std::string::npos;) {
    // A leading "/" of an absolute path is not doubled before the next name.
    if (drive.empty() || (drive.back() != '\\' && drive.back() != '/')) drive += rest[sep];
    drive += rest.substr(0, sep);
    rest = rest.substr(sep + 1);
  }
  if (part == 1) return drive;
  if (part == 2) return rest;

  std::string name;
  // For "a.tar.gz" the name gathers "a.tar." and then drops its last dot, giving part 3 "a.tar"
  // and part 4 "gz"; a name without a dot gives "" for part 3.
  for (size_t dot; (dot = rest.find('.')) != std::string::npos;) {
    name += rest.substr(0, dot + 1);
    rest = rest.substr(dot + 1);
  }
  if (!name.empty()) name.pop_back();
  if (part == 3) return name;
  if (part == 4) return rest;
  return "";
}
