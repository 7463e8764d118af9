/*
 * Updates the adaptive slot average. Each push adds a sample to the current slot, stores the
 * slot's mapped mean back as a sum, adapts how many slots stay live, and recomputes the output
 * over the live span. m_Oldest and m_Live mark that span of the ring. Push widens it by one slot
 * for each new slot, while Adapt and DropToNewest narrow it by advancing m_Oldest.
 */
#include "algorithms/pm_dyn_avg.h"

#include <algorithm>
#include <cstring>

namespace {

// Ring successor over the ten slots, where 9 wraps to 0.
constexpr uint8_t Next(uint8_t i) { return static_cast<uint8_t>((i + 1) % kDynAvgSlots); }

}  // namespace

void DynAvg_Init(DynAvg* d, uint8_t slotSize) {
  std::memset(d, 0, sizeof *d);
  d->m_Used = 1;
  d->m_SlotSize = slotSize == 0 ? 1 : slotSize;
  d->m_UpperThreshold = 600;
  d->m_LowerThreshold = 100;
  d->m_MaxLive = 10;
  d->m_MinLive = 2;
  d->m_Live = 1;
  CalMap_Init(&d->m_Map);
}

void DynAvg_Push(DynAvg* d, uint16_t v) {
  // A full slot opens the next one. If that lands on the oldest live slot, the oldest moves on, so
  // the live count never passes the ring size.
  if (d->m_Slots[d->m_Current].count >= d->m_SlotSize) {
    d->m_Current = Next(d->m_Current);
    SlotSum_Reset(&d->m_Slots[d->m_Current]);
    d->m_RunSum = 0;
    ++d->m_Live;
    if (d->m_Current == d->m_Oldest) {
      d->m_Oldest = Next(d->m_Oldest);
      --d->m_Live;
    }
    if (d->m_Used < kDynAvgSlots) ++d->m_Used;
  }
  SlotSum& slot = d->m_Slots[d->m_Current];
  if (d->m_RunSum < 15000) d->m_RunSum = static_cast<uint16_t>(d->m_RunSum + v);
  SlotSum_Add(&slot, 0);

  const uint32_t s = d->m_RunSum;
  const uint32_t c = slot.count;
  if (c != 0) {  // a count that wrapped to 0 after 255 samples adds nothing
    // Ten times the mean, multiplying first only while s*10 fits 16 bits: s 100, c 3 gives 1000/3
    // = 333, and s 7000, c 3 gives 2333*10 = 23330.
    const uint16_t x = static_cast<uint16_t>(s < 6553 ? s * 10 / c : (s / c) * 10);
    const uint32_t mapped = std::min<uint32_t>(CalMap_Interpolate(&d->m_Map, x), 9999);
    // The slot sum becomes the mapped value over 10 times the count, so mapped 345 with count 3
    // gives 34*3 = 102.
    slot.sum = static_cast<uint16_t>(mapped / 10 * c);
  }

  DynAvg_Adapt(d);
  DynAvg_Mean(d);

  if (c % 8 == 7) {  // ageing of the older slots
    for (uint8_t i = 0; i < d->m_Used && i < kDynAvgSlots; ++i)
      if (i != d->m_Current && d->m_Slots[i].count > 1) --d->m_Slots[i].count;
  }
}

void DynAvg_Adapt(DynAvg* d) {
  const uint8_t cur = d->m_Current;
  const uint8_t prev = cur == 0 ? kDynAvgSlots - 1 : cur - 1;
  const uint32_t s = uint32_t{d->m_Slots[cur].sum} + d->m_Slots[prev].sum;
  const uint32_t n = uint32_t{d->m_Slots[cur].count} + d->m_Slots[prev].count;
  uint32_t recent = 0;
  if (n != 0) recent = s <= 6553 ? s * 10 / n : (s / n) * 10;
  d->m_Deviation = static_cast<uint16_t>(d->m_Deviation + d->m_Output - recent);
  ++d->m_SinceAdapt;

  uint32_t target = d->m_MaxLive;
  // Every sixth call the averaged deviation sets the target. With thresholds 600/100 and live
  // limits 10/2, dev 350 gives (600-350)*8/500+2 = 6.
  if (d->m_SinceAdapt >= 6) {
    uint16_t mag = d->m_Deviation;
    // The deviation is a 16-bit two's-complement value, and this takes its magnitude.
    if (mag & 0x8000u) mag = static_cast<uint16_t>(-mag);
    const uint32_t dev = mag / 6u;
    const uint32_t hi = d->m_UpperThreshold, lo = d->m_LowerThreshold;
    if (dev > hi) target = d->m_MinLive;
    else if (dev < lo) target = d->m_MaxLive;
    else if (hi > lo) target = (hi - dev) * (d->m_MaxLive - d->m_MinLive) / (hi - lo) + d->m_MinLive;
    d->m_Deviation = 0;
    d->m_SinceAdapt = 0;
  }
  // Only shrinks the span, dropping oldest slots until the target is reached but keeping at least
  // one.
  while (target < d->m_Live && d->m_Live > 1) {
    --d->m_Live;
    d->m_Oldest = Next(d->m_Oldest);
  }
}

void DynAvg_Mean(DynAvg* d) {
  uint32_t sum = 0, weight = 0;
  uint8_t i = d->m_Oldest;
  // Older live slots are weighted by count over slot size. If adding a slot would pass 65535, the
  // walk stops there, and that slot is added unscaled below.
  for (int steps = 0; i != d->m_Current && steps < kDynAvgSlots; ++steps, i = Next(i)) {
    const SlotSum& s = d->m_Slots[i];
    const uint32_t term = uint32_t{s.sum} * s.count / d->m_SlotSize;
    if (sum + term > 65535) break;
    sum += term;
    weight += s.count;
  }
  sum += d->m_Slots[i].sum;
  weight += d->m_Slots[i].count;
  d->m_Output = weight == 0 ? 0 : static_cast<uint16_t>(sum * 10 / weight);
}

void DynAvg_DropToNewest(DynAvg* d) {
  while (d->m_Live > 1) {
    --d->m_Live;
    d->m_Oldest = Next(d->m_Oldest);
  }
}
