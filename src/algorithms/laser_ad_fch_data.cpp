/*
 * Keeps a value series and, beside it, a fluctuation series of the same capacity. SetSize must
 * come first. AddValue then appends values until the capacity is reached, optionally passing each
 * through the device record's PM2.5 map, and records each value's fluctuation from MeanOf over
 * earlier values. ShowValues charts the fluctuation array.
 */
#include "algorithms/laser_ad_fch_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

SFCHData::SFCHData() { m_Device.Reset(); }

bool SFCHData::SetSize(int64_t n) {
  FreeArrays();
  // The upper bound keeps the capacity representable in the 32-bit count.
  if (n < 0 || n > std::numeric_limits<uint32_t>::max()) return false;
  try {
    m_Values.assign(static_cast<size_t>(n), 0.0f);
    m_Fluct.assign(static_cast<size_t>(n), 0.0f);
  } catch (const std::bad_alloc&) {
    FreeArrays();
    return false;
  }
  m_Capacity = static_cast<uint32_t>(n);
  return true;
}

void SFCHData::FreeArrays() {
  // Swapping with an empty vector releases the storage, not just the size.
  std::vector<float>().swap(m_Values);
  std::vector<float>().swap(m_Fluct);
  m_Capacity = 0;
  m_Count = 0;
}

bool SFCHData::AddValue(int32_t v, bool mapped) {
  if (m_Count >= m_Capacity) return false;
  float value = static_cast<float>(v);
  if (mapped) {
    // The map's input is 16 bits: out-of-range values saturate rather than wrap.
    const int64_t x = std::clamp<int64_t>(int64_t{v} * 10, 0, 65535);
    value = CalMap_Interpolate(m_Device.GetMap(kMapPM25), static_cast<uint16_t>(x));
  }
  m_Values[m_Count] = value;
  const uint32_t w = m_Window;
  // With window 5, the fluctuation of value 12 compares the means of values 2..6 and 7..11. The
  // first 10 values get 0.
  if (w > 0 && m_Count >= 2 * w)
    m_Fluct[m_Count] = std::fabs(MeanOf(m_Count - 2 * w, w) - MeanOf(m_Count - w, w)) * 0.1f;
  else
    m_Fluct[m_Count] = 0;
  ++m_Count;
  return true;
}

float SFCHData::MeanOf(uint32_t start, uint32_t n) const {
  // The bound is the capacity, not the count, so entries not yet appended read as their zero fill.
  if (n == 0 || start >= m_Capacity || n > m_Capacity - start) return 0;
  float sum = 0;
  for (uint32_t i = start; i < start + n; ++i) sum += m_Values[i];
  return sum / static_cast<float>(n);
}

bool SFCHData::ShowValues(platform::ChartSeries* series, platform::Rgb colour) const {
  if (!series) return false;
  series->Clear();
  series->Reserve(m_Capacity);
  // Entries past the count are plotted as 0.
  for (uint32_t i = 0; i < m_Capacity; ++i) series->AddY(m_Fluct[i], "", colour);
  return true;
}

void SFCHData::SetMap(const CalMap& map) {
  // Nothing is stored when the device record has no PM2.5 map.
  if (CalMap* own = m_Device.GetMap(kMapPM25)) *own = map;
}
