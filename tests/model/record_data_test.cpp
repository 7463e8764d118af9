#include "model/record_data.h"
#include "platform/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct StoreDeleter {
  void operator()(SRecordData* s) const { SRecordData_Delete(&s); }
};
using Store = std::unique_ptr<SRecordData, StoreDeleter>;

Store NewStore() { return Store(SRecordData_New()); }

// A sample whose identity survives in two parameter words (indexes exceed 16 bits).
SAirData Tagged(uint32_t tag) {
  SAirData a{};
  a.m_Param[0] = static_cast<uint16_t>(tag);
  a.m_Param[1] = static_cast<uint16_t>(tag >> 16);
  a.m_PM25 = static_cast<uint16_t>(tag);
  return a;
}

uint32_t TagOf(const SAirData& a) { return a.m_Param[0] | uint32_t{a.m_Param[1]} << 16; }

int AddSample(SRecordData* s, SAirData a) {
  a.m_NewFlag = 1;
  s->m_Current = a;
  return SRecordData_AddCurrentSample(s, -1);
}

void ExpectInvariants(const SRecordData* s) {
  EXPECT_EQ(static_cast<int64_t>(s->m_Count), int64_t{s->m_LastIndex} + 1);
  EXPECT_LE(s->m_Count, s->m_Capacity);
}

TEST(RecordStore, NewStoreHoldsNoRecordArray) {
  Store s = NewStore();
  ASSERT_TRUE(s);
  EXPECT_EQ(0, std::memcmp(s->m_Magic, "TRAC", 4));
  EXPECT_EQ(2u, s->m_Version);
  EXPECT_EQ(186408u, s->m_Capacity);
  EXPECT_EQ(0u, s->m_Count);
  EXPECT_EQ(-1, s->m_LastIndex);
  EXPECT_EQ(1u, s->m_StepSeconds);
  // A hundred stores exist from start-up: none may cost its 10.8 MB yet.
  EXPECT_EQ(nullptr, s->m_Records);
}

TEST(RecordStore, AddCurrentSampleStoresOnlyNewSamples) {
  Store s = NewStore();
  s->m_Current.m_PM25 = 123;
  EXPECT_EQ(-2, SRecordData_AddCurrentSample(s.get(), -1));
  EXPECT_EQ(-1, s->m_LastIndex);
  EXPECT_EQ(nullptr, s->m_Records);

  SAirData a{};
  a.m_PM25 = 321;
  a.m_SensorType = 0x0102;
  EXPECT_EQ(0, AddSample(s.get(), a));
  EXPECT_EQ(1, AddSample(s.get(), a));
  EXPECT_EQ(1, s->m_Records[1].m_NewFlag);  // the record keeps the flag
  EXPECT_EQ(0, s->m_Current.m_NewFlag);    // the slot is marked as stored
  EXPECT_EQ(321, s->m_Records[1].m_PM25);
  EXPECT_EQ(2, s->m_SensorType);  // low byte of the newest sample's sensor type
  EXPECT_EQ(-2, SRecordData_AddCurrentSample(s.get(), -1));
  EXPECT_EQ(1, s->m_LastIndex);
  ExpectInvariants(s.get());
}

TEST(RecordStore, FullStoreCompactsToEveryOtherRecord) {
  Store s = NewStore();
  for (uint32_t i = 0; i < 186400; ++i) ASSERT_EQ(static_cast<int>(i), AddSample(s.get(), Tagged(i)));
  EXPECT_EQ(1u, s->m_StepSeconds);

  EXPECT_EQ(93200, AddSample(s.get(), Tagged(999999)));
  EXPECT_EQ(93200, s->m_LastIndex);
  EXPECT_EQ(93201u, s->m_Count);
  EXPECT_EQ(2u, s->m_StepSeconds);
  for (uint32_t j : {0u, 1u, 2u, 46600u, 93199u}) EXPECT_EQ(2 * j, TagOf(s->m_Records[j])) << j;
  EXPECT_EQ(999999u, TagOf(s->m_Records[93200]));
  EXPECT_EQ(93201u, TagOf(s->m_Records[93201]));  // beyond the trace: leftovers stay
  ExpectInvariants(s.get());

  // The next compaction doubles the step again.
  for (uint32_t i = 93201; i < 186400; ++i) ASSERT_EQ(static_cast<int>(i), AddSample(s.get(), Tagged(i)));
  EXPECT_EQ(93200, AddSample(s.get(), Tagged(7)));
  EXPECT_EQ(4u, s->m_StepSeconds);
}

TEST(RecordStore, StoreAsFullAsItsCapacityRefusesSamples) {
  Store s = NewStore();
  ASSERT_TRUE(SRecordData_Allocate(s.get(), 2));
  EXPECT_EQ(0, AddSample(s.get(), Tagged(1)));
  EXPECT_EQ(1, AddSample(s.get(), Tagged(2)));
  EXPECT_EQ(-1, AddSample(s.get(), Tagged(3)));
  EXPECT_EQ(1, s->m_Current.m_NewFlag);  // not stored, still waiting
  EXPECT_EQ(1, s->m_LastIndex);
  EXPECT_EQ(2u, TagOf(s->m_Records[1]));

  EXPECT_FALSE(SRecordData_AppendRecord(s.get(), Tagged(4)));
  EXPECT_FALSE(SRecordData_AppendValue(s.get(), 5, E_AIR_DATA_PM25));
  EXPECT_EQ(1, s->m_LastIndex);
  ExpectInvariants(s.get());
}

TEST(RecordStore, AllocateAndFreeRecords) {
  Store s = NewStore();
  AddSample(s.get(), Tagged(1));
  ASSERT_TRUE(SRecordData_Allocate(s.get(), 10));
  EXPECT_EQ(10u, s->m_Capacity);
  EXPECT_EQ(-1, s->m_LastIndex);
  EXPECT_EQ(0u, TagOf(s->m_Records[0]));  // zeroed

  s->m_StepSeconds = 3;
  SRecordData_FreeRecords(s.get());
  EXPECT_EQ(nullptr, s->m_Records);
  EXPECT_EQ(0u, s->m_Capacity);
  EXPECT_EQ(0u, s->m_Count);
  EXPECT_EQ(-1, s->m_LastIndex);
  EXPECT_EQ(3u, s->m_StepSeconds);  // the parameter block stays
  EXPECT_EQ(-1, AddSample(s.get(), Tagged(2)));

  SRecordData* raw = SRecordData_New();
  SRecordData_Delete(&raw);
  EXPECT_EQ(nullptr, raw);
  SRecordData_Delete(&raw);  // twice is harmless
}

TEST(RecordStore, ClearEmptiesTheTraceAndZeroesWhatWasWritten) {
  Store s = NewStore();
  for (uint32_t i = 1; i <= 5; ++i) AddSample(s.get(), Tagged(i));
  SRecordData_Clear(s.get());
  EXPECT_EQ(-1, s->m_LastIndex);
  EXPECT_EQ(0u, s->m_Count);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0u, TagOf(s->m_Records[i])) << i;
  EXPECT_EQ(0, AddSample(s.get(), Tagged(9)));
  EXPECT_EQ(9u, TagOf(s->m_Records[0]));
  EXPECT_EQ(0u, TagOf(s->m_Records[1]));

  // A compaction leaves leftovers above the trace; clearing zeroes them too.
  Store big = NewStore();
  for (uint32_t i = 0; i <= 186400; ++i) AddSample(big.get(), Tagged(i + 1));
  SRecordData_Clear(big.get());
  for (int i : {0, 93200, 93201, 186399}) EXPECT_EQ(0u, TagOf(big->m_Records[i])) << i;
}

TEST(RecordStore, SetDeviceTypeChangesTheStepOnlyWhileEmpty) {
  struct Case {
    int code;
    uint32_t step;
    uint8_t type;
  };
  for (const Case& c : {Case{20, 2, 20}, Case{132, 2, 132}, Case{30, 1, 30}, Case{0, 1, 0}, Case{276, 1, 20}}) {
    Store s = NewStore();
    s->m_StepSeconds = 7;
    SRecordData_SetDeviceType(s.get(), c.code);
    EXPECT_EQ(c.step, s->m_StepSeconds) << c.code;
    EXPECT_EQ(c.type, s->m_DeviceType) << c.code;
  }
  // With records held the step is the time scale of those records.
  Store s = NewStore();
  AddSample(s.get(), Tagged(1));
  SRecordData_SetDeviceType(s.get(), 20);
  EXPECT_EQ(1u, s->m_StepSeconds);
  EXPECT_EQ(20, s->m_DeviceType);
}

TEST(RecordStore, TypeDivisorFollowsTheNewestSensorType) {
  struct Case {
    uint8_t storeType;
    uint16_t recordType;
    uint16_t pm25;
    uint16_t divisor;
  };
  const Case cases[] = {
      {2, 2, 500, 20},      // PM2.5 / 50 + 10
      {2, 2, 49, 10},       // integer division
      {2, 2, 65535, 1320},  // largest PM2.5
      {6, 6, 500, 0},
      {0, 0, 500, 10},
      {5, 5, 500, 65528},   // another sensor type
      {2, 0, 500, 65529},   // record of another sensor type
      {2, 0x0102, 500, 65529},
  };
  for (const Case& c : cases) {
    Store s = NewStore();
    SAirData a{};
    a.m_SensorType = c.recordType;
    a.m_PM25 = c.pm25;
    SRecordData_AppendRecord(s.get(), a);
    s->m_SensorType = c.storeType;
    EXPECT_EQ(c.divisor, SRecordData_GetTypeDivisor(s.get(), 0)) << int{c.storeType} << "/" << c.recordType;
  }
  Store s = NewStore();
  EXPECT_EQ(65529, SRecordData_GetTypeDivisor(s.get(), 0));  // no such record
}

TEST(RecordStore, CompensatedCountOfChannels12And14) {
  struct Case {
    uint8_t storeType;
    uint16_t recordType, count1, count25, pm25;
    float value;  // GetValue: not clamped
    float avg;    // GetAvg: a negative value counts as 0
  };
  const Case cases[] = {
      {0, 0, 1000, 50, 0, 950, 950},     // d = 10
      {6, 6, 1000, 50, 0, 1000, 1000},   // d = 0: the 1 um count itself
      {2, 2, 1000, 50, 500, 975, 975},   // d = 500 / 50 + 10 = 20
      {2, 0, 1000, 50, 0, 1000, 1000},   // d = 65529 leaves counts below 6553
      {2, 0, 7000, 65535, 0, 6990, 6990},
      {0, 0, 10, 100, 0, -90, 0},
  };
  for (const Case& c : cases) {
    Store s = NewStore();
    SAirData a{};
    a.m_SensorType = c.recordType;
    a.m_Count1um = c.count1;
    a.m_Count25um = c.count25;
    a.m_PM25 = c.pm25;
    SRecordData_AppendRecord(s.get(), a);
    SRecordData_AppendRecord(s.get(), a);
    s->m_SensorType = c.storeType;
    for (int ch : {E_AIR_DATA_1UM_25UM, E_AIR_DATA_1UM_AND_25UM}) {
      EXPECT_FLOAT_EQ(c.value, SRecordData_GetValue(s.get(), ch, 0)) << ch << " " << c.count1;
      EXPECT_FLOAT_EQ(c.avg, SRecordData_GetAvg(s.get(), ch, 0, 1)) << ch << " " << c.count1;
    }
  }
}

// Four records; averages cover 0..2 because the newest is never included.
Store AverageFixture() {
  Store s = NewStore();
  const uint16_t base[4] = {10, 20, 60, 9999};
  for (uint16_t b : base) {
    SAirData a{};
    a.m_PM25 = b;
    a.m_PM10 = b * 2;
    a.m_Count1um = b * 3;
    a.m_Count25um = b;
    a.m_Dots = b * 4;
    a.m_JqAD = b * 5;
    a.m_Jq = b * 6;
    a.m_TvocAD = b * 7;
    a.m_Tvoc = b * 8;
    a.m_CO2 = b;
    a.m_TempInt = static_cast<uint8_t>(b);
    a.m_TempFrac = 50;
    a.m_HumiInt = static_cast<uint8_t>(b / 2);
    a.m_HumiFrac = 25;
    a.m_Param[4] = b * 9;
    SRecordData_AppendRecord(s.get(), a);
  }
  return s;
}

TEST(RecordStore, GetAvgPerChannel) {
  Store s = AverageFixture();
  struct Case {
    int channel, k;
    float mean;
  };
  const Case cases[] = {
      {7, 0, 30},  // tenths, as stored
      {9, 0, 30},
      {8, 0, 60},
      {10, 0, 90},
      {11, 0, 30},
      {12, 0, 60},  // 3b - 10b / 10 with d = 10
      {14, 0, 60},
      {13, 0, 120},
      {16, 0, 15},  // factor 0.1
      {17, 0, 18},
      {18, 0, 21},
      {19, 0, 24},
      {21, 0, 30.5f},
      {22, 0, 15.25f},
      {23, 4, 27},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.mean, SRecordData_GetAvg(s.get(), c.channel, 0, 3, c.k), 1e-4) << c.channel;
  EXPECT_FLOAT_EQ(20, SRecordData_GetAvg(s.get(), 7, 1, 2));
}

TEST(RecordStore, GetAvgRefusals) {
  Store s = AverageFixture();
  struct Case {
    int channel, start, end, k;
    float result;
  };
  const Case cases[] = {
      {7, -1, 2, 0, -1},
      {7, 0, 4, 0, -2},  // end = m_LastIndex + 1
      {7, 0, 5, 0, -2},
      {7, 2, 2, 0, -2},  // empty range: never divide by zero
      {7, 2, 1, 0, -2},
      {15, 0, 3, 0, -2},
      {20, 0, 3, 0, -2},
      {99, 0, 3, 0, -2},
      {23, 0, 3, 13, -2},  // parameter word outside the record
      {23, 0, 3, -1, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, SRecordData_GetAvg(s.get(), c.channel, c.start, c.end, c.k))
        << c.channel << " [" << c.start << "," << c.end << ") k=" << c.k;
  Store empty = NewStore();
  EXPECT_EQ(-2, SRecordData_GetAvg(empty.get(), 7, 0, 0));
}

TEST(RecordStore, HeldAvgTakesThePartOfTheWindowTheTraceHolds) {
  Store s = AverageFixture();  // PM2.5 10, 20, 60, 9999
  struct Case {
    int channel, start, end, k;
    float result;
  };
  const Case cases[] = {
      {7, 0, 3, 0, 30},       // a window inside the trace: as GetAvg
      {7, 2, 4, 0, 5029.5f},  // the newest record counts
      {7, 2, 60, 0, 5029.5f},
      {7, 3, 4, 0, 9999},
      {7, 4, 60, 0, -2},  // nothing held
      {7, 2, 2, 0, -2},
      {7, -1, 2, 0, -1},
      {20, 0, 3, 0, -2},
      {23, 0, 3, 13, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, SRecordData_GetHeldAvg(s.get(), c.channel, c.start, c.end, c.k))
        << c.channel << " [" << c.start << "," << c.end << ") k=" << c.k;
  Store empty = NewStore();
  EXPECT_EQ(-1, SRecordData_GetHeldAvg(empty.get(), 7, 0, 5));
}

TEST(RecordStore, StartTimeIsTheTimeOfRecordZero) {
  platform::FakeClock clock(45000.25);
  Store s = NewStore();
  EXPECT_EQ(0, s->m_StartTime);
  ASSERT_EQ(0, AddSample(s.get(), Tagged(1)));
  EXPECT_EQ(45000.25, s->m_StartTime);
  clock.set(45000.5);
  ASSERT_EQ(1, AddSample(s.get(), Tagged(2)));
  EXPECT_EQ(45000.25, s->m_StartTime);  // later records keep it

  // A trace that no longer holds its records has no start; the next first
  // record sets a new one.
  SRecordData_Clear(s.get());
  EXPECT_EQ(0, s->m_StartTime);
  ASSERT_EQ(0, AddSample(s.get(), Tagged(3)));
  EXPECT_EQ(45000.5, s->m_StartTime);
  SRecordData_FreeRecords(s.get());
  EXPECT_EQ(0, s->m_StartTime);
}

TEST(RecordStore, CompactionKeepsTheStartTime) {
  platform::FakeClock clock(45000.25);
  Store s = NewStore();
  for (uint32_t i = 0; i < 186400; ++i) ASSERT_EQ(static_cast<int>(i), AddSample(s.get(), Tagged(i)));
  clock.set(45003);
  EXPECT_EQ(93200, AddSample(s.get(), Tagged(7)));
  EXPECT_EQ(45000.25, s->m_StartTime);
}

// Empty rows: all-zero records that stand for a moment a trace has no
// sample of. Padding adds them after what the trace holds and never cuts;
// leftovers a compaction left above the trace are zeroed first.
TEST(RecordStore, PadToAddsEmptyRowsAndNeverCuts) {
  Store s = NewStore();
  for (uint32_t i = 1; i <= 3; ++i) AddSample(s.get(), Tagged(i));
  ASSERT_TRUE(SRecordData_PadTo(s.get(), 6));
  EXPECT_EQ(5, s->m_LastIndex);
  ExpectInvariants(s.get());
  EXPECT_EQ(3u, TagOf(s->m_Records[2]));
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(SRecordData_IsEmptyRecord(s.get(), i)) << i;
  EXPECT_FALSE(SRecordData_IsEmptyRecord(s.get(), 2));
  EXPECT_FALSE(SRecordData_IsEmptyRecord(s.get(), 6));  // beyond the trace

  // Shorter or equal: nothing changes.
  for (uint32_t n : {0u, 2u, 6u}) {
    ASSERT_TRUE(SRecordData_PadTo(s.get(), n)) << n;
    EXPECT_EQ(5, s->m_LastIndex) << n;
  }
  // Past the capacity: refused, nothing changes.
  EXPECT_FALSE(SRecordData_PadTo(s.get(), kRecordDataCapacity + 1));
  EXPECT_EQ(5, s->m_LastIndex);
  EXPECT_EQ(6, AddSample(s.get(), Tagged(7)));

  Store big = NewStore();
  for (uint32_t i = 0; i <= 186400; ++i) AddSample(big.get(), Tagged(i + 1));
  ASSERT_EQ(93200, big->m_LastIndex);
  ASSERT_NE(0u, TagOf(big->m_Records[93201]));  // a leftover above the trace
  ASSERT_TRUE(SRecordData_PadTo(big.get(), 93210));
  for (int i = 93201; i < 93210; ++i) EXPECT_TRUE(SRecordData_IsEmptyRecord(big.get(), i)) << i;
  ExpectInvariants(big.get());
}

// A trace that begins with empty rows begins that many steps before now,
// so its first sample, stored now, is stamped now.
TEST(RecordStore, PaddingAnEmptyTraceSetsItsStart) {
  platform::FakeClock clock(45000.5);
  Store s = NewStore();
  s->m_StepSeconds = 2;
  ASSERT_TRUE(SRecordData_PadTo(s.get(), 3));
  EXPECT_DOUBLE_EQ(45000.5 - 6 / 86400.0, s->m_StartTime);
  clock.set(45001);
  ASSERT_TRUE(SRecordData_PadTo(s.get(), 5));
  EXPECT_DOUBLE_EQ(45000.5 - 6 / 86400.0, s->m_StartTime);  // it had one
}

// An empty row added where a sample would go: the same place, the same
// compaction, the store's sensor type kept.
TEST(RecordStore, AddEmptyRecordGoesWhereASampleWould) {
  Store s = NewStore();
  SAirData a = Tagged(5);
  a.m_SensorType = 2;
  AddSample(s.get(), a);
  s->m_Current = Tagged(9);  // waiting, not stored
  s->m_Current.m_NewFlag = 1;
  EXPECT_EQ(1, SRecordData_AddEmptyRecord(s.get()));
  EXPECT_TRUE(SRecordData_IsEmptyRecord(s.get(), 1));
  EXPECT_EQ(2, s->m_SensorType);
  EXPECT_EQ(1, s->m_Current.m_NewFlag);
  ExpectInvariants(s.get());

  Store full = NewStore();
  for (uint32_t i = 0; i < 186400; ++i) AddSample(full.get(), Tagged(i + 1));
  EXPECT_EQ(93200, SRecordData_AddEmptyRecord(full.get()));
  EXPECT_EQ(2u, full->m_StepSeconds);
  EXPECT_TRUE(SRecordData_IsEmptyRecord(full.get(), 93200));
  EXPECT_EQ(3u, TagOf(full->m_Records[1]));

  Store tight = NewStore();
  ASSERT_TRUE(SRecordData_Allocate(tight.get(), 1));
  EXPECT_EQ(0, SRecordData_AddEmptyRecord(tight.get()));
  EXPECT_EQ(-1, SRecordData_AddEmptyRecord(tight.get()));
  EXPECT_EQ(0, tight->m_LastIndex);
}

TEST(RecordStore, GetValuePerChannel) {
  Store s = AverageFixture();
  struct Case {
    int channel;
    float value;
  };
  const Case cases[] = {
      {7, 2},  // ug/m3, where the average gives tenths
      {8, 4}, {10, 60}, {11, 20}, {13, 80}, {17, 12}, {19, 16},
      {9, 0}, {16, 0}, {18, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.value, SRecordData_GetValue(s.get(), c.channel, 1), 1e-5) << c.channel;
  EXPECT_EQ(-1, SRecordData_GetValue(s.get(), 7, -1));
  EXPECT_EQ(-1, SRecordData_GetValue(s.get(), 7, 4));
  EXPECT_FLOAT_EQ(999.9f, SRecordData_GetValue(s.get(), 7, 3));
  Store empty = NewStore();
  EXPECT_EQ(0, SRecordData_GetValue(empty.get(), 7, 0));
}

TEST(RecordStore, NoiseLeavesOutTheNewestPair) {
  Store s = NewStore();
  EXPECT_EQ(-1, SRecordData_GetNoise(s.get(), 10));
  for (uint16_t v : {0, 3, 7}) SRecordData_AppendValue(s.get(), v, 10);
  // Differences 3 and 4: the pair (1, 2) is left out, so only 3 counts.
  EXPECT_FLOAT_EQ(3, SRecordData_GetNoise(s.get(), 10));
  SRecordData_AppendValue(s.get(), 1000, 10);
  EXPECT_FLOAT_EQ(std::sqrt(25.0f / 2), SRecordData_GetNoise(s.get(), 10));

  Store two = NewStore();
  SRecordData_AppendValue(two.get(), 5, 10);
  SRecordData_AppendValue(two.get(), 9, 10);
  EXPECT_EQ(-1, SRecordData_GetNoise(two.get(), 10));
}

TEST(RecordStore, AppendValueWritesTheChannelWord) {
  struct Case {
    int channel;
    uint16_t SAirData::*word;
  };
  const Case cases[] = {
      {7, &SAirData::m_PM25},       {8, &SAirData::m_PM10},   {10, &SAirData::m_Count1um},
      {11, &SAirData::m_Count25um}, {13, &SAirData::m_Dots},  {16, &SAirData::m_JqAD},
      {17, &SAirData::m_Jq},
  };
  for (const Case& c : cases) {
    Store s = NewStore();
    ASSERT_TRUE(SRecordData_AppendValue(s.get(), 4321, c.channel));
    EXPECT_EQ(4321, s->m_Records[0].*c.word) << c.channel;
    EXPECT_EQ(0, s->m_LastIndex);
  }
  // Any other channel writes nothing but still takes a record.
  Store s = NewStore();
  ASSERT_TRUE(SRecordData_AppendValue(s.get(), 4321, E_AIR_DATA_TEMPERATURE));
  EXPECT_EQ(0, s->m_LastIndex);
  const SAirData zero{};
  EXPECT_EQ(0, std::memcmp(&zero, &s->m_Records[0], sizeof zero));
  ExpectInvariants(s.get());
}

Store CountStore(const std::vector<uint16_t>& words) {
  Store s = NewStore();
  for (uint16_t w : words) SRecordData_AppendValue(s.get(), w, E_AIR_DATA_1UM);
  return s;
}

std::vector<uint16_t> Counts(const SRecordData* s) {
  std::vector<uint16_t> out;
  for (int i = 0; i <= s->m_LastIndex; ++i) out.push_back(s->m_Records[i].m_Count1um);
  return out;
}

TEST(RecordStore, ScaleChannelRescalesNonZeroWords) {
  struct Case {
    std::vector<uint16_t> in;
    int offset;
    float target;
    std::vector<uint16_t> out;
  };
  const Case cases[] = {
      {{0, 100, 300}, 0, 1000, {0, 500, 1500}},
      // mean of max(0, w - 100) over non-zero words = (0 + 50 + 150) / 3
      {{50, 150, 250}, 100, 200, {0, 150, 450}},
      {{10, 20}, 0, 15, {10, 20}},                 // factor 1
      {{1, 2}, 0, 1.5f, {1, 2}},                   // rounds half up: 0.5 x 2 + 0.5
      {{100, 60000}, 0, 60000, {200, 65535}},      // saturates instead of wrapping
      {{100, 200}, 0, -50, {0, 0}},                // a negative target gives 0, not a wrap
  };
  for (const Case& c : cases) {
    Store s = CountStore(c.in);
    EXPECT_TRUE(SRecordData_ScaleChannel(s.get(), c.offset, c.target, E_AIR_DATA_1UM_25UM));
    EXPECT_EQ(c.out, Counts(s.get())) << c.target;
  }
}

TEST(RecordStore, ScaleChannelRefusals) {
  struct Case {
    std::vector<uint16_t> in;
    int offset;
    float target;
  };
  const Case cases[] = {
      {{0, 0}, 0, 100},          // no non-zero word
      {{}, 0, 100},              // empty
      {{5, 10}, 10, 100},        // mean 0 after the offset
      {{5, 10}, 0, NAN},         // not a number
      {{5, 10}, 0, INFINITY},
  };
  for (const Case& c : cases) {
    Store s = CountStore(c.in);
    EXPECT_FALSE(SRecordData_ScaleChannel(s.get(), c.offset, c.target, E_AIR_DATA_1UM_25UM));
    EXPECT_EQ(c.in, Counts(s.get()));
  }
  // Channels other than 7 and 12 are left alone.
  Store s = CountStore({5, 10});
  EXPECT_TRUE(SRecordData_ScaleChannel(s.get(), 0, 100, E_AIR_DATA_1UM));
  EXPECT_EQ((std::vector<uint16_t>{5, 10}), Counts(s.get()));
  // Channel 7 works on PM2.5.
  SRecordData_AppendValue(s.get(), 40, E_AIR_DATA_PM25);
  EXPECT_TRUE(SRecordData_ScaleChannel(s.get(), 0, 20, E_AIR_DATA_PM25));
  EXPECT_EQ(20, s->m_Records[2].m_PM25);
}

TEST(RecordStore, SmoothChannelMapsTheForwardMean) {
  CalMap map{};
  CalMap_SetDefaults(&map, kCalMapIdentity);
  Store s = NewStore();
  for (int i = 0; i < 40; ++i) {
    SAirData a{};
    a.m_Count1um = static_cast<uint16_t>(i < 20 ? 100 : 200);  // sensor type 0: d = 10
    a.m_Count25um = 10;                                      // compensated: 90 or 190
    a.m_PM25 = 7;
    a.m_PM10 = 8;
    SRecordData_AppendRecord(s.get(), a);
  }
  ASSERT_TRUE(SRecordData_SmoothChannel(s.get(), &map, E_AIR_DATA_PM25));
  // Record i takes the mean of records i .. i + 29, times 10, through the
  // map; only records below m_LastIndex - 30 are rewritten.
  EXPECT_EQ(1233, s->m_Records[0].m_PM25);  // (20 x 90 + 10 x 190) / 30 = 123.33
  EXPECT_EQ(1500, s->m_Records[8].m_PM25);  // (12 x 90 + 18 x 190) / 30 = 150
  for (int i = 9; i < 40; ++i) EXPECT_EQ(7, s->m_Records[i].m_PM25) << i;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(8, s->m_Records[i].m_PM10) << i;

  ASSERT_TRUE(SRecordData_SmoothChannel(s.get(), &map, E_AIR_DATA_PM10));
  EXPECT_EQ(100, s->m_Records[0].m_PM10);  // mean 2.5 um count 10, times 10
  EXPECT_EQ(100, s->m_Records[8].m_PM10);
  EXPECT_EQ(8, s->m_Records[9].m_PM10);

  // Other channels, and a trace of 31 records or fewer, change nothing.
  EXPECT_TRUE(SRecordData_SmoothChannel(s.get(), &map, E_AIR_DATA_DOTS));
  EXPECT_EQ(1233, s->m_Records[0].m_PM25);
  Store shortTrace = CountStore(std::vector<uint16_t>(31, 500));
  EXPECT_TRUE(SRecordData_SmoothChannel(shortTrace.get(), &map, E_AIR_DATA_PM25));
  EXPECT_EQ(0, shortTrace->m_Records[0].m_PM25);
}

// The forward mean is a float and is scaled as one: means that are not
// exact binary fractions still give their whole tenths.
TEST(RecordStore, SmoothChannelKeepsWholeTenthsOfFloatMeans) {
  CalMap map{};
  CalMap_SetDefaults(&map, kCalMapIdentity);
  struct Case {
    int ones;       // records 0..ones-1 hold a count of 1, the rest 0
    uint16_t want;  // record 0 after smoothing: mean of records 0..29, times 10
  } cases[] = {{21, 7}, {27, 9}, {9, 3}, {17, 5}, {3, 1}, {30, 10}};
  for (const Case& c : cases) {
    std::vector<uint16_t> counts(40, 0);
    for (int i = 0; i < c.ones; ++i) counts[i] = 1;
    Store s = CountStore(counts);
    ASSERT_TRUE(SRecordData_SmoothChannel(s.get(), &map, E_AIR_DATA_1UM_25UM));
    EXPECT_EQ(c.want, s->m_Records[0].m_PM25) << c.ones << " of 30";
  }
}

}  // namespace

namespace {

std::vector<int> Pm25Of(const SRecordData* s) {
  std::vector<int> v;
  for (int i = 0; s && i <= s->m_LastIndex; ++i) v.push_back(s->m_Records[i].m_PM25);
  return v;
}

}  // namespace

// A store's ranges copied out, taken out and emptied in place; ranges past
// what the store holds are cut to it.
TEST(RecordDataRanges, CopyRemoveAndEmptyKeepEveryOtherRecord) {
  struct Case {
    const char* what;
    int first, end;
    std::vector<int> copied, afterRemove, afterZero;
  } cases[] = {
      {"front", 0, 2, {1, 2}, {3, 4, 5}, {0, 0, 3, 4, 5}},
      {"middle", 1, 3, {2, 3}, {1, 4, 5}, {1, 0, 0, 4, 5}},
      {"past the end", 3, 9, {4, 5}, {1, 2, 3}, {1, 2, 3, 0, 0}},
      {"empty", 2, 2, {}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
  };
  platform::FakeClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store a = NewStore(), b = NewStore();
    a->m_StepSeconds = b->m_StepSeconds = 2;
    a->m_DeviceType = 220;
    for (int v = 1; v <= 5; ++v) {
      AddSample(a.get(), Tagged(uint32_t(v)));
      AddSample(b.get(), Tagged(uint32_t(v)));
    }
    const double start = a->m_StartTime;
    ASSERT_NE(start, 0);
    Store copy(SRecordData_CopyRange(a.get(), c.first, c.end));
    EXPECT_EQ(Pm25Of(copy.get()), c.copied);
    if (copy) {
      EXPECT_EQ(copy->m_StepSeconds, 2u);
      EXPECT_EQ(copy->m_DeviceType, 220);
      EXPECT_DOUBLE_EQ(copy->m_StartTime, start + 2.0 * c.first / 86400.0);
      ExpectInvariants(copy.get());
    }
    SRecordData_RemoveRange(a.get(), c.first, c.end);
    EXPECT_EQ(Pm25Of(a.get()), c.afterRemove);
    ExpectInvariants(a.get());
    SRecordData_ZeroRange(b.get(), c.first, c.end);
    EXPECT_EQ(Pm25Of(b.get()), c.afterZero);
    EXPECT_DOUBLE_EQ(b->m_StartTime, start);
  }
  // Taken from the front, the trace starts later; a new record follows on.
  Store a = NewStore();
  for (int v = 1; v <= 3; ++v) AddSample(a.get(), Tagged(uint32_t(v)));
  const double start = a->m_StartTime;
  SRecordData_RemoveRange(a.get(), 0, 2);
  EXPECT_DOUBLE_EQ(a->m_StartTime, start + 2.0 / 86400.0);
  EXPECT_EQ(AddSample(a.get(), Tagged(9)), 1);
  EXPECT_EQ(Pm25Of(a.get()), (std::vector<int>{3, 9}));
}
