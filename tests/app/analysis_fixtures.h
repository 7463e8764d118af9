// Fixtures of the analysis tool tests: raw ".bin" recordings and record
// stores filled with chosen values.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/record_data.h"
#include "support/laser_samples.h"

namespace analysis_test {

// A detector trace with a pulse of height `peak` every `every` samples.
inline std::vector<uint16_t> PulseTrace(size_t n, uint16_t peak, size_t every) {
  std::vector<uint16_t> s(n, 2);
  for (size_t i = 0; i + 3 < n; i += every) {
    s[i] = static_cast<uint16_t>(peak / 2);
    s[i + 1] = peak;
    s[i + 2] = static_cast<uint16_t>(peak / 3);
  }
  return s;
}

inline void WriteLaserFile(const std::string& path, const std::vector<uint16_t>& samples) {
  const std::string bytes = EncodeLaserSamples(samples);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends one record per value, the value in the word `field` names.
inline void FillStore(SRecordData* s, const std::vector<uint16_t>& values, uint16_t SAirData::*field) {
  for (uint16_t v : values) {
    SAirData r{};
    r.*field = v;
    SRecordData_AppendRecord(s, r);
  }
}

}  // namespace analysis_test
