/*
 * Turns detector samples into PM2.5 and PM10 values. In modes 0..8 a threshold table sorts sample
 * levels into classes with per-class weights. Modes 9..18 give each level its own weight and
 * divisor. A close method turns the window's counts into weighted sums, and Publish divides them,
 * caps them at 65535, maps them through a five-point curve and smooths them into the outputs.
 * SetMode or SetThresholdBase sets up the table and weights; counts are then accumulated, and a
 * close method publishes them and clears them.
 */
#include "algorithms/my_laseralg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Class k starts this many levels above the threshold base: with base 20, class 0 starts at level
// 24.
constexpr uint16_t kThresholdSteps[myLaseralg::kClasses] = {4, 7, 12, 20, 30, 80, 100, 200, 300, 400};

// PM2.5 class weights of modes 0..8 (classes 1..9).
constexpr uint32_t kClassWeights25[9][9] = {
    {1, 2, 3, 6, 8, 15, 25, 60, 90}, {1, 2, 3, 6, 8, 15, 25, 60, 60},
    {1, 2, 3, 6, 8, 15, 25, 25, 25}, {1, 2, 3, 6, 8, 15, 15, 15, 15},
    {1, 2, 3, 6, 8, 8, 8, 8, 8},     {1, 2, 3, 4, 4, 4, 4, 4, 4},
    {1, 2, 3, 3, 3, 3, 3, 3, 3},     {1, 2, 2, 2, 2, 2, 2, 2, 2},
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
};
constexpr uint32_t kClassWeights10[9] = {1, 2, 6, 15, 27, 50, 90, 150, 200};

struct Divisors {
  uint32_t pm25, pm10;
};
// Divisors of the level modes 9..18.
constexpr Divisors kLevelDivisors[10] = {
    {3000, 6000},   {80, 160},       {80, 160},       {80, 160},     {80000, 160000},
    {80000, 160000}, {80000, 160000}, {200000, 400000}, {80000, 160000}, {20, 50},
};

// The floor square root comes from double precision and is then corrected in both directions.
// Level 10 gives root 3 and returns 27.
uint32_t IntSqrtCubed(uint32_t level) {
  auto r = static_cast<uint32_t>(std::sqrt(static_cast<double>(level)));
  while (r * r > level) --r;
  while ((r + 1) * (r + 1) <= level) ++r;
  return r * r * r;
}

// The product is truncated to 32 bits.
uint32_t Square(int64_t v) { return static_cast<uint32_t>(v * v); }

// The published raw values never exceed this 16-bit maximum.
constexpr uint32_t kRawCap = 65535;

}  // namespace

// Starts in mode 0 with threshold base 0 and identical PM2.5 and PM10 curves.
myLaseralg::myLaseralg() {
  SetThresholdBase(0);
  std::copy(std::begin(kClassWeights25[0]), std::end(kClassWeights25[0]), m_Weight25);
  std::copy(std::begin(kClassWeights10), std::end(kClassWeights10), m_Weight10);
  SetCurve(m_Curve25, 0, 0, 6175, 1000, 14175, 3000, 22175, 5000, 42135, 9990);
  SetCurve(m_Curve10, 0, 0, 6175, 1000, 14175, 3000, 22175, 5000, 42135, 9990);
  ResetSmoothing();
}

bool myLaseralg::SetThresholdBase(uint32_t base) {
  for (int k = 0; k < kClasses; ++k) m_Thre[k] = static_cast<uint16_t>(base + kThresholdSteps[k]);
  RebuildClassTable();
  return true;
}

// A level s belongs to the highest class k ≥ 1 whose threshold it strictly exceeds. Otherwise it
// falls in class 0 if it reaches threshold 0, or kNoClass. With base 0: 8 gives class 1, 7 gives
// class 0, 3 gives kNoClass.
uint16_t myLaseralg::ClassOfSlow(uint16_t s) const {
  for (int k = kClasses - 1; k >= 1; --k)
    if (s > m_Thre[k]) return static_cast<uint16_t>(k);
  return s >= m_Thre[0] ? 0 : kNoClass;
}

// Caches ClassOfSlow for every level, so classifying a sample is a single lookup.
void myLaseralg::RebuildClassTable() {
  for (int s = 0; s < kLevels; ++s) m_ClassOf[s] = ClassOfSlow(static_cast<uint16_t>(s));
}

// A negative low or high keeps the previous clip value. Modes 0..8 and modes above 18 use divisors
// 8 and 16.
bool myLaseralg::SetMode(uint16_t mode, int32_t low, int32_t high) {
  m_Mode = mode;
  if (low >= 0) m_Low = low;
  if (high >= 0) m_High = high;
  m_Div25 = 8;
  m_Div10 = 16;
  // Only the class weights change here. Thresholds left at 0..9 by a level mode stay until
  // SetThresholdBase is called.
  if (mode <= 8) {
    std::copy(std::begin(kClassWeights25[mode]), std::end(kClassWeights25[mode]), m_Weight25);
    return true;
  }

  for (int k = 0; k < kClasses; ++k) m_Thre[k] = static_cast<uint16_t>(k);
  RebuildClassTable();
  // Modes above 18 keep thresholds 0..9 but no level weights or divisors.
  if (mode > 18) return true;

  const int64_t lo = m_Low, hi = m_High;
  for (int64_t L = 0; L < kLevels; ++L) {
    int64_t w25 = L, w10 = L;
    switch (mode) {
      // With low 20 and high 100: level 150 weighs 100 for PM2.5 and 150 for PM10; level 5 weighs
      // 20 for both.
      case 9:
        if (w25 > hi) w25 = hi;
        if (w25 < lo) w25 = lo;
        if (w10 < lo) w10 = lo;
        break;
      // Levels above high fall back to low for PM2.5.
      case 10:
        if (w25 > hi) w25 = lo;
        if (w25 < lo) w25 = lo;
        if (w10 < lo) w10 = lo;
        break;
      case 11:
        if (w25 > hi) w25 = hi;
        break;
      case 12:
        if (w25 > hi) w25 = 0;
        break;
      case 13:
        // PM2.5 weights stop growing at high², while PM10 keeps squaring.
        w25 = L > hi ? Square(hi) : Square(L);
        w10 = Square(L);
        break;
      case 14:
        w25 = L > hi ? 0 : Square(L);
        w10 = Square(L);
        break;
      case 15: {
        // Above high the weights step down high², (high-3)², ... and stay at 3².
        int64_t base = L > hi ? std::max<int64_t>(hi - 3 * (L - hi - 1), 3) : L;
        w25 = Square(base);
        w10 = Square(L);
        break;
      }
      case 16: {
        // Above high: the weight of level high-3, high-6, ..., never below
        // level 3 (a small high must not reach below the table).
        int64_t from = L > hi ? std::max<int64_t>(hi - 3 * (L - hi), 3) : L;
        w25 = IntSqrtCubed(static_cast<uint32_t>(from));
        w10 = IntSqrtCubed(static_cast<uint32_t>(L));
        break;
      }
      case 17: {
        // With high 50, every level above 50 takes the PM2.5 weight of level 49.
        int64_t from = L > hi ? std::max<int64_t>(hi - 1, 0) : L;
        w25 = IntSqrtCubed(static_cast<uint32_t>(from));
        w10 = IntSqrtCubed(static_cast<uint32_t>(L));
        break;
      }
      case 18:
        // With low 10 and high 50, level 60 weighs 40 for PM2.5 and 50 for PM10.
        w25 = L < lo ? 0 : (L > hi ? hi - lo : L - lo);
        w10 = L < lo ? 0 : L - lo;
        // An inverted clip pair (high below low) gives no negative weights.
        w25 = std::max<int64_t>(w25, 0);
        break;
    }
    m_Weight25[L] = static_cast<uint32_t>(w25);
    m_Weight10[L] = static_cast<uint32_t>(w10);
  }
  // mode − 9 indexes the 10 divisor pairs for modes 9..18.
  m_Div25 = kLevelDivisors[mode - 9].pm25;
  m_Div10 = kLevelDivisors[mode - 9].pm10;
  return true;
}

void myLaseralg::CloseBinsWindow() {
  m_Ready = 1;
  m_Counter = 0;
  uint64_t sum25 = 0, sum10 = 0;
  // Class k uses weight k − 1, so class 0 and kNoClass add nothing.
  for (int k = 1; k < kClasses; ++k) {
    sum25 += uint64_t{m_Counts[k]} * m_Weight25[k - 1];
    sum10 += uint64_t{m_Counts[k]} * m_Weight10[k - 1];
  }
  Publish(sum25, sum10);
  std::fill(m_Counts, m_Counts + kClasses, 0u);
  // kNoClass lies outside the first kClasses entries, so it is cleared on its own.
  m_Counts[kNoClass] = 0;
}

void myLaseralg::CloseHistogramWindow() {
  m_Ready = 1;
  m_Counter = 0;
  // 64-bit sums: squared weights times a full window pass 32 bits.
  uint64_t sum25 = 0, sum10 = 0;
  for (int L = 0; L < kLevels; ++L) {
    sum25 += uint64_t{m_Counts[L]} * m_Weight25[L];
    sum10 += uint64_t{m_Counts[L]} * m_Weight10[L];
  }
  // Mode 18 already subtracts low per level, so no floor is taken off.
  if (m_Mode != 18) {
    // The clip floor of a whole window; a smaller sum gives 0, not a wrap.
    const int64_t floor = int64_t{m_WindowLen - 1} * m_Low;
    auto lessFloor = [floor](uint64_t sum) -> uint64_t {
      const int64_t v = static_cast<int64_t>(sum) - floor;
      return v > 0 ? static_cast<uint64_t>(v) : 0;
    };
    sum25 = lessFloor(sum25);
    sum10 = lessFloor(sum10);
  }
  Publish(sum25, sum10);
  std::fill(std::begin(m_Counts), std::end(m_Counts), 0u);
}

void myLaseralg::Publish(uint64_t sum25, uint64_t sum10) {
  // A zero divisor publishes the cap instead of dividing by 0.
  const uint64_t r25 = m_Div25 ? sum25 / m_Div25 : kRawCap;
  const uint64_t r10 = m_Div10 ? sum10 / m_Div10 : kRawCap;
  m_Raw25 = static_cast<uint32_t>(std::min<uint64_t>(r25, kRawCap));
  m_Raw10 = static_cast<uint32_t>(std::min<uint64_t>(r10, kRawCap));
  Smooth(CurveLookup(m_Curve25, static_cast<uint16_t>(m_Raw25)),
         CurveLookup(m_Curve10, static_cast<uint16_t>(m_Raw10)));
  // The outputs are the smoothed means, not the curve values themselves.
  m_Out25 = m_Mean25;
  m_Out10 = m_Mean10;
}

// Feeds given raw values straight through the curves and smoothing, with no window sum. Only the
// first kClasses counts are cleared.
bool myLaseralg::PutRaw(uint16_t raw25, uint16_t raw10) {
  Smooth(CurveLookup(m_Curve25, raw25), CurveLookup(m_Curve10, raw10));
  m_Out25 = m_Mean25;
  m_Out10 = m_Mean10;
  std::fill(m_Counts, m_Counts + kClasses, 0u);
  return true;
}

// Mode, weights, thresholds and curves survive a reset; only counters, outputs and smoothing state
// are cleared.
bool myLaseralg::Reset() {
  m_Ready = 0;
  m_Raw25 = m_Raw10 = 0;
  m_Out25 = m_Out10 = 0;
  m_Counter = 0;
  std::fill(std::begin(m_Counts), std::end(m_Counts), 0u);
  ResetSmoothing();
  return true;
}

uint16_t myLaseralg::CurveLookup(const CalMap& curve, uint16_t x) {
  // The curve is a calibration map; equal x values give 0, never a division by 0.
  return CalMap_Interpolate(&curve, x);
}

// The five points go in order into the map and fill all kCalMapPoints entries.
void myLaseralg::SetCurve(CalMap& curve, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                          uint16_t x2, uint16_t y2, uint16_t x3, uint16_t y3, uint16_t x4,
                          uint16_t y4) {
  curve.count = kCalMapPoints;
  curve.spare = 0;
  curve.pt[0] = {x0, y0};
  curve.pt[1] = {x1, y1};
  curve.pt[2] = {x2, y2};
  curve.pt[3] = {x3, y3};
  curve.pt[4] = {x4, y4};
}

void myLaseralg::ResetSmoothing() {
  m_HistIndex = 0;
  m_Calls = 0;
  m_Sum25 = m_Sum10 = 0;
  m_AvgCount = 0;
  m_Mean25 = m_Mean10 = 0;
  std::fill(std::begin(m_Hist25), std::end(m_Hist25), uint16_t{0});
  std::fill(std::begin(m_Hist10), std::end(m_Hist10), uint16_t{0});
  std::fill(std::begin(m_Ring), std::end(m_Ring), uint16_t{0});
  m_RingIndex = 0;
}

// The ring holds only PM2.5 curve values. Jump detection therefore reacts to PM2.5 alone, and a
// jump resets both averages.
void myLaseralg::Smooth(uint16_t a, uint16_t b) {
  if (m_Calls < kHistory) ++m_Calls;
  const int newest = m_RingIndex;
  m_Ring[newest] = a;
  m_RingIndex = static_cast<uint8_t>((m_RingIndex + 1) % kJumpRing);

  // Up to the tenth call the output is the input itself, and averaging restarts from it.
  if (m_Calls <= 10) {
    m_AvgCount = 1;
    m_Sum25 = a;
    m_Sum10 = b;
    m_Mean25 = a;
    m_Mean10 = b;
  } else {
    // Five ring slots each, counted forward from the newest; the sums are
    // 16-bit as in the firmware.
    uint16_t sumA = 0, sumB = 0;
    for (int k = 0; k < 5; ++k) {
      sumA = static_cast<uint16_t>(sumA + m_Ring[(newest + k) % kJumpRing]);
      sumB = static_cast<uint16_t>(sumB + m_Ring[(newest + 5 + k) % kJumpRing]);
    }
    const int A = sumA / 5, B = sumB / 5;
    const int diff = A > B ? A - B : B - A;
    // Example: ring means 1000 and 600 differ by 400, above 1600 / 20 + 150 = 230. That counts as
    // a jump, and the average restarts from this value and the two before it.
    if (diff > (A + B) / 20 + 150) {
      const int prev1 = (m_HistIndex + kHistory - 1) % kHistory;
      const int prev2 = (m_HistIndex + kHistory - 2) % kHistory;
      m_AvgCount = 3;
      m_Sum25 = uint32_t{a} + m_Hist25[prev1] + m_Hist25[prev2];
      m_Sum10 = uint32_t{b} + m_Hist10[prev1] + m_Hist10[prev2];
    } else if (m_AvgCount < kHistory) {
      m_Sum25 += a;
      m_Sum10 += b;
      ++m_AvgCount;
    } else {
      // Once full, the slot about to be overwritten holds the oldest value, which leaves the sum.
      m_Sum25 = m_Sum25 + a - m_Hist25[m_HistIndex];
      m_Sum10 = m_Sum10 + b - m_Hist10[m_HistIndex];
    }
    const uint32_t n = m_AvgCount ? m_AvgCount : 1;
    m_Mean25 = static_cast<uint16_t>(m_Sum25 / n);
    m_Mean10 = static_cast<uint16_t>(m_Sum10 / n);
  }
  // The history is written after the sums, so the reads above still saw the old slot.
  m_Hist25[m_HistIndex] = a;
  m_Hist10[m_HistIndex] = b;
  m_HistIndex = static_cast<uint8_t>((m_HistIndex + 1) % kHistory);
}
