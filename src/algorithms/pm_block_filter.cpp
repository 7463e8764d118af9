/*
 * Averages samples in blocks of m_BlockSize, maps each block mean through m_Map, caps it at
 * m_Clamp and feeds the result into a ten-value moving average. On one block in ten, that average
 * goes into m_AvgSum, and each group of three becomes one value for the slot average.
 */
#include "algorithms/pm_block_filter.h"

#include <algorithm>

void SPMFilter::Init() {
  SlotSum_Reset(&m_Block);
  SlotSum_Reset(&m_AvgSum);
  MovingAvg10_Init(&m_Moving);
  SlotAvg_Init(&m_Slots, 10);
  m_Map = CalMap{};
  CalMap_SetDefaults(&m_Map, kCalMapIdentity);
  m_BlockSize = 8;
  m_Clamp = kClamp;
  m_Mapped = 0;
  m_Avg10 = 0;
  m_LastBlockMean = 0;
}

void SPMFilter::Free() {}

void SPMFilter::AddSample(uint16_t v) {
  if (m_Block.count < m_BlockSize) {
    SlotSum_Add(&m_Block, v);
    return;
  }
  // Reached only when the block is full, so with the default size of 8 each block takes 9 calls.
  const uint16_t m = static_cast<uint16_t>(SlotSum_Mean(&m_Block));
  m_Mapped = std::min(CalMap_Interpolate(&m_Map, m), m_Clamp);
  m_LastBlockMean = m;
  MovingAvg10_Push(&m_Moving, m_Mapped);
  m_Avg10 = MovingAvg10_Mean(&m_Moving);
  SlotSum_Reset(&m_Block);

  if (m_Moving.m_Position == 9) {  // once every 10 blocks
    SlotSum_Add(&m_AvgSum, m_Avg10);
    if (m_AvgSum.count == 3) {
      SlotAvg_Push(&m_Slots, static_cast<uint16_t>(SlotSum_Mean(&m_AvgSum)));
      SlotSum_Reset(&m_AvgSum);
    }
  }
}

uint16_t SPMFilter::SlotMean(int i) const {
  if (i < 0 || i >= kSlotAvgSlots) return 0;
  return CalMap_Interpolate(&m_Map, static_cast<uint16_t>(m_Slots.m_Slots[i].sum / m_Slots.m_SlotSize));
}
