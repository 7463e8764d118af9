/*
 * Chains the composite filter: each raw value, less a share of the floor, feeds the adaptive
 * average, full slots feed the second average, and every result passes through the five-sample
 * mean.
 */
#include "algorithms/pm_filter.h"

void PMFilter_Init(PMFilter* f) {
  DynAvg_Init(&f->m_Dyn, 30);
  SlotAvg_Init(&f->m_Second, 10);
  Mean5_Init(&f->m_Mean5);
  f->m_PrevOutput = 0;
  f->m_SecondOutput = 0;
}

void PMFilter_Free(PMFilter*) {}

uint16_t PMFilter_Push(PMFilter* f, uint16_t raw, uint16_t bottom) {
  // Noise floor, weighed less as the concentration rises.
  uint16_t x = 0;
  // Subtracts bottom*10/(prev/50+10): raw 300, bottom 100 and prev 500 give 300-1000/20 = 250.
  if (bottom < raw) x = static_cast<uint16_t>(raw - uint32_t{bottom} * 10 / (f->m_PrevOutput / 50u + 10u));
  DynAvg_Push(&f->m_Dyn, x);
  f->m_PrevOutput = f->m_Dyn.m_Output;
  if (f->m_Dyn.m_Slots[f->m_Dyn.m_Current].count == f->m_Dyn.m_SlotSize) {
    SlotAvg_Push(&f->m_Second, f->m_Dyn.m_Output);
    f->m_SecondOutput = f->m_Second.m_Output;
  }
  f->m_PrevOutput = Mean5_Push(&f->m_Mean5, f->m_PrevOutput);
  return f->m_PrevOutput;
}

uint16_t PMFilter_SlotMean(const PMFilter* f, int slot) {
  if (slot < 0 || slot >= kSlotAvgSlots) return 0;
  return static_cast<uint16_t>(f->m_Second.m_Slots[slot].sum / f->m_Second.m_SlotSize);
}
