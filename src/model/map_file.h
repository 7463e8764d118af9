// Map files: exactly the 22 bytes of one calibration map.
#pragma once

#include <string>

#include "model/cal_map.h"

// Writes the 22 bytes (replacing the file atomically). False on any error.
bool SaveMapFile(const std::string& fileName, const CalMap* map);
// Reads the file (read-only) into the map. Only a file of exactly 22 bytes
// holding count 5 is taken; on any failure (missing, short, long, bad count)
// the map keeps its old points and the result is false.
bool LoadMapFile(const std::string& fileName, CalMap* map);

// The file extension of a map type: ".PM25Map", ".PM10Map", ".JQMap",
// ".TVOCMap", ".THMap", ".CHCMap" (97 and 98); "" for any other code.
const char* MapFileExtension(int code);
