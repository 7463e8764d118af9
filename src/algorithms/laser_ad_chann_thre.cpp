/*
 * Counts the samples at each level 1..20 and sums those counts from level 20 downwards. The first
 * level v at which the sum reaches 10 per mille of all samples gives channel v - 1.
 */
#include "algorithms/laser_ad_chann_thre.h"

ChannThreResult LGetChannThre::GetChannThre(const uint16_t* samples, uint32_t count) const {
  ChannThreResult r;
  r.total = count;
  if (!samples || count == 0) return r;  // no samples: channel 0, no division
  uint32_t c[21] = {};
  for (uint32_t i = 0; i < count; ++i)
    if (samples[i] >= 1 && samples[i] <= 20) ++c[samples[i]];
  uint64_t running = 0;
  for (int v = 20; v >= 2; --v) {
    running += c[v];
    if (running * 1000 / count >= 10) {
      r.channel = v - 1;
      return r;
    }
  }
  return r;
}
