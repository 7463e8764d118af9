// Block filter of the formaldehyde view: means of 8-sample blocks mapped
// through a calibration map and clamped, a 10-value moving average of them,
// and a second slot average fed with the mean of three 10-value averages.
// As on the devices, the sample that finds its block full only closes the
// block and is not counted.
#pragma once

#include <cstdint>

#include "algorithms/pm_short_means.h"
#include "algorithms/pm_slot_avg.h"
#include "model/cal_map.h"
#include "model/slot_sum.h"

struct SPMFilter {
  // Upper limit of a mapped block value: the 9999 of the devices' own
  // arithmetic (a limit of 0 would keep every average at 0).
  static constexpr uint16_t kClamp = 9999;

  // Must run before the first AddSample; the caller copies the device's
  // map into m_Map before each run.
  void Init();
  // Nothing to release: the map is held by value.
  void Free();
  void AddSample(uint16_t v);
  // Second-filter slot i's mean, mapped; 0 for an index outside 0..11.
  uint16_t SlotMean(int i) const;

  SlotSum m_Block;
  uint8_t m_BlockSize;
  uint16_t m_Clamp;
  uint16_t m_Mapped;         // newest mapped block value
  uint16_t m_Avg10;          // newest 10-value average
  uint16_t m_LastBlockMean;  // newest block mean before mapping
  MovingAvg10 m_Moving;
  SlotSum m_AvgSum;          // 10-value averages waiting for the slot average
  SlotAvg m_Slots;           // slot size 10
  CalMap m_Map;              // identity table
};
