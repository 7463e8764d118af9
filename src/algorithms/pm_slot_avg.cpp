/*
 * Pushes values into twelve ring slots. Each push recomputes the output as a count-weighted mean,
 * with non-current slots scaled by count over slot size, and at intervals it lowers the other
 * slots' counts so that newer data weighs more.
 */
#include "algorithms/pm_slot_avg.h"

#include <cstring>

void SlotAvg_Init(SlotAvg* a, uint8_t slotSize) {
  std::memset(a, 0, sizeof *a);
  a->m_Used = 1;
  a->m_SlotSize = slotSize == 0 ? 1 : slotSize;
}

void SlotAvg_Push(SlotAvg* a, uint16_t v) {
  if (a->m_Slots[a->m_Current].count >= a->m_SlotSize) {
    if (++a->m_Current >= kSlotAvgSlots) a->m_Current = 0;
    if (a->m_Used < kSlotAvgSlots) ++a->m_Used;
    SlotSum_Reset(&a->m_Slots[a->m_Current]);
  }
  SlotSum& cur = a->m_Slots[a->m_Current];
  SlotSum_Add(&cur, v);

  uint32_t sum = 0, weight = 0;
  for (uint8_t i = 0; i < a->m_Used; ++i) {
    const SlotSum& s = a->m_Slots[i];
    sum += i == a->m_Current ? s.sum : uint32_t{s.count} * s.sum / a->m_SlotSize;
    weight += s.count;
  }
  if (weight != 0) a->m_Output = static_cast<uint16_t>(sum / weight);

  // Fires when the count reaches 10, 21, 32 and so on; counts of 1 or below are left alone.
  if (cur.count % 11 == 10) {  // ageing of the other slots
    for (uint8_t i = 0; i < a->m_Used; ++i)
      if (i != a->m_Current && a->m_Slots[i].count > 1) --a->m_Slots[i].count;
  }
  if (cur.count >= a->m_SlotSize) {
    ++a->m_Filled;
    if (a->m_Current == kSlotAvgSlots - 1) a->m_Wrapped = 1;
  }
}
