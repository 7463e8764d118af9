/*
 * Fixed-length ring means. Mean5 re-sums its five entries on each push, while MovingAvg10 keeps a
 * running sum.
 */
#include "algorithms/pm_short_means.h"

#include <cstring>

void Mean5_Init(Mean5* m) { std::memset(m, 0, sizeof *m); }

uint16_t Mean5_Push(Mean5* m, uint16_t v) {
  if (m->m_Position >= 5) m->m_Position = 0;
  m->m_Values[m->m_Position++] = v;
  uint32_t sum = 0;
  for (uint16_t x : m->m_Values) sum += x;
  return static_cast<uint16_t>(sum / 5);
}

void MovingAvg10_Init(MovingAvg10* m) { std::memset(m, 0, sizeof *m); }

void MovingAvg10_Push(MovingAvg10* m, uint16_t v) {
  if (m->m_Position >= 10) m->m_Position = 0;
  // Removing the overwritten value first keeps m_Sum equal to the ten stored values.
  m->m_Sum -= m->m_Values[m->m_Position];
  m->m_Values[m->m_Position] = v;
  m->m_Sum += v;
  if (++m->m_Position >= 10) m->m_Position = 0;
}

uint16_t MovingAvg10_Mean(const MovingAvg10* m) { return static_cast<uint16_t>(m->m_Sum / 10); }
