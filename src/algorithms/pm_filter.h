// The sensors' composite PM filter: noise-floor compensation, the adaptive
// slot average, a second slot average fed once per full slot, and a
// five-sample mean. Output is PM x10.
#pragma once

#include <cstdint>

#include "algorithms/pm_dyn_avg.h"
#include "algorithms/pm_short_means.h"
#include "algorithms/pm_slot_avg.h"

struct PMFilter {
  DynAvg m_Dyn;        // slot size 30
  SlotAvg m_Second;    // slot size 10
  Mean5 m_Mean5;
  uint16_t m_PrevOutput;
  uint16_t m_SecondOutput;
};

void PMFilter_Init(PMFilter* f);
// Nothing to release; kept for symmetry with Init.
void PMFilter_Free(PMFilter* f);
uint16_t PMFilter_Push(PMFilter* f, uint16_t raw, uint16_t bottom);
// Slot sum / slot size of the second filter; 0 for an index outside 0..11.
uint16_t PMFilter_SlotMean(const PMFilter* f, int slot);
