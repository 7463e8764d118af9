// The short fixed moving means of the sensors' firmware.
#pragma once

#include <cstdint>

// Mean of the newest five values (unfilled values count as 0).
struct Mean5 {
  uint8_t m_Position;
  uint16_t m_Values[5];
};

void Mean5_Init(Mean5* m);
uint16_t Mean5_Push(Mean5* m, uint16_t v);

// Mean of the newest ten values. The sum is 32-bit: ten values up to 9999
// do not fit 16 bits.
struct MovingAvg10 {
  uint8_t m_Position;  // next value written
  uint16_t m_Values[10];
  uint32_t m_Sum;
};

void MovingAvg10_Init(MovingAvg10* m);
void MovingAvg10_Push(MovingAvg10* m, uint16_t v);
// Sum / 10.
uint16_t MovingAvg10_Mean(const MovingAvg10* m);
