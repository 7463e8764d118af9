// Adaptive slot average of the sensors' firmware: ten slots of slot-size
// samples, each holding its samples' mean mapped through a calibration map
// (PM x10, limited to 9999). The number of live slots grows by one per new
// slot and is cut back when the output keeps away from the newest slots,
// so the average follows steps quickly and stays smooth otherwise. The
// 16-bit wraps are the devices' own and are kept.
#pragma once

#include <cstdint>

#include "model/cal_map.h"
#include "model/slot_sum.h"

inline constexpr int kDynAvgSlots = 10;

struct DynAvg {
  uint8_t m_SlotSize;  // samples per slot
  uint8_t m_Current;   // 0..9
  uint8_t m_Used;      // slots used, 1..10
  uint16_t m_Output;   // PM x10
  SlotSum m_Slots[kDynAvgSlots];  // count of samples, mapped value x count
  uint16_t m_RunSum;   // raw sum of the current slot
  uint8_t m_Oldest;    // oldest live slot
  uint16_t m_Deviation;      // accumulated output - recent, 16-bit
  uint16_t m_SinceAdapt;     // samples since the last adaptation
  uint16_t m_UpperThreshold; // 600
  uint16_t m_LowerThreshold; // 100
  uint8_t m_MaxLive;   // 10
  uint8_t m_MinLive;   // 2
  uint8_t m_Live;      // live slots, 1 at start
  CalMap m_Map;        // factory table
};

// Defaults; a slot size of 0 is taken as 1.
void DynAvg_Init(DynAvg* d, uint8_t slotSize);
void DynAvg_Push(DynAvg* d, uint16_t v);
void DynAvg_Adapt(DynAvg* d);
void DynAvg_Mean(DynAvg* d);
// Live slots := 1 (the newest).
void DynAvg_DropToNewest(DynAvg* d);
