// Channel-threshold estimate of a raw laser recording: the lowest level
// among 2..20 from which upwards at least 1 % of all samples lie.
#pragma once

#include <cstdint>

struct ChannThreResult {
  int channel = 0;     // 0..19
  uint32_t total = 0;  // samples examined
};

class LGetChannThre {
 public:
  ChannThreResult GetChannThre(const uint16_t* samples, uint32_t count) const;
};
