/*
 * Stores a calibration map as a file of exactly kCalMapBytes bytes and gives each map type code
 * its file extension. SaveMapFile converts the map with CalMap_ToBytes and writes it atomically.
 * LoadMapFile decodes into a local map first, so the caller's map changes only once the whole file
 * has been accepted.
 */
#include "model/map_file.h"

#include <cstdio>

#include "platform/files.h"

bool SaveMapFile(const std::string& fileName, const CalMap* map) {
  if (!map || fileName.empty()) return false;
  uint8_t bytes[kCalMapBytes];
  CalMap_ToBytes(*map, bytes);
  return platform::WriteFileAtomic(fileName, bytes, sizeof bytes);
}

bool LoadMapFile(const std::string& fileName, CalMap* map) {
  if (!map) return false;
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) return false;
  // One byte more than a map, so a longer file shows.
  uint8_t bytes[kCalMapBytes + 1];
  size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  // Because one byte too many was asked for, got equals kCalMapBytes only for a file of exactly
  // that size.
  if (got != kCalMapBytes || bytes[0] != kCalMapPoints) return false;
  CalMap loaded;
  CalMap_FromBytes(bytes, loaded);
  *map = loaded;
  return true;
}

const char* MapFileExtension(int code) {
  switch (code) {
    case kMapPM25: return ".PM25Map";
    case kMapPM10: return ".PM10Map";
    case kMapJQ: return ".JQMap";
    case kMapTVOC: return ".TVOCMap";
    case kMapTH: return ".THMap";
    case kMapCHC:
    case kMapRaw: return ".CHCMap";
    default: return "";
  }
}
