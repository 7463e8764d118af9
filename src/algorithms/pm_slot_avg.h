// Second slot average of the sensors' firmware: twelve slots of slot-size
// values, the output being the count-weighted mean of the used slots.
#pragma once

#include <cstdint>

#include "model/slot_sum.h"

inline constexpr int kSlotAvgSlots = 12;

struct SlotAvg {
  uint8_t m_SlotSize;
  uint8_t m_Current;  // 0..11
  uint8_t m_Used;     // 1..12
  uint16_t m_Output;
  SlotSum m_Slots[kSlotAvgSlots];
  uint8_t m_Wrapped;  // set when slot 11 fills
  uint16_t m_Filled;  // slots filled so far
};

// Defaults; a slot size of 0 is taken as 1.
void SlotAvg_Init(SlotAvg* a, uint8_t slotSize);
void SlotAvg_Push(SlotAvg* a, uint16_t v);
