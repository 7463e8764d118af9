// A saturating accumulator: the building block of the firmware's adaptive
// averages.
#pragma once

#include <cstdint>

struct SlotSum {
  uint8_t count;  // values added (wraps after 255)
  uint16_t sum;   // saturates at 65535
};

void SlotSum_Reset(SlotSum* slot);
void SlotSum_Add(SlotSum* slot, uint16_t v);
int SlotSum_Mean(const SlotSum* slot);
