/*
 * Resets, adds to and averages a SlotSum; each call does nothing, or gives 0, for a null slot.
 */
#include "model/slot_sum.h"

void SlotSum_Reset(SlotSum* slot) {
  if (!slot) return;
  slot->count = 0;
  slot->sum = 0;
}

void SlotSum_Add(SlotSum* slot, uint16_t v) {
  if (!slot) return;
  // The test subtracts rather than adds, so it cannot overflow: a sum of 65000 plus 535 gives
  // 65535.
  if (65535u - slot->sum <= v)
    slot->sum = 65535;
  else
    slot->sum = uint16_t(slot->sum + v);
  slot->count = uint8_t(slot->count + 1);
}

int SlotSum_Mean(const SlotSum* slot) {
  if (!slot || slot->count == 0) return 0;
  return slot->sum / slot->count;
}
