// Map-file loader over arbitrary file contents: a refused file must leave
// the map untouched, an accepted one must be a 22-byte map with count 5
// that saves back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "memory_file.h"
#include "model/cal_map.h"
#include "model/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  const std::string& path = file.Holding(data, size);

  CalMap map{};
  CalMap_Init(&map);
  const CalMap before = map;
  bool ok = LoadMapFile(path, &map);
  if (!ok) {
    if (std::memcmp(&map, &before, sizeof map) != 0) std::abort();
    return 0;
  }
  if (size != kCalMapBytes || map.count != 5) std::abort();
  uint8_t back[kCalMapBytes];
  CalMap_ToBytes(map, back);
  if (std::memcmp(back, data, kCalMapBytes) != 0) std::abort();
  for (uint16_t x : {0, 1, 100, 3380, 65535}) (void)CalMap_Interpolate(&map, x);
  CalMap scaled = map;
  if (!CalMap_ScaleY(&scaled, 1.1f) && std::memcmp(&scaled, &map, sizeof map) != 0) std::abort();
  return 0;
}
