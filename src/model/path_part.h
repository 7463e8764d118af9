// File lengths and path pieces.
#pragma once

#include <cstdio>
#include <string>

// Length of an open file, leaving the read position where it was; -1 for a
// null or unseekable stream.
long GetFileLength(std::FILE* stream);

// Part 0 the drive ("C:"), 1 the drive and directories, 2 the file name, 3
// the name without its last extension, 4 the last extension without the
// dot; "" for any other part. Splits on "\" and on "/".
std::string GetPathPart(const std::string& path, int part);
