#include "algorithms/laser_ad_record.h"

size_t DecodeLaserRecords(const uint8_t* bytes, size_t size, uint16_t* out) {
  const size_t records = size / kLaserRecordBytes;
  for (size_t i = 0; i < records; ++i) DecodeLaserRecord(bytes + 4 * i, out + 3 * i);
  return records * kLaserRecordSamples;
}
