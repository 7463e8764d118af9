/*
 * Implements the record store: records sit in a calloc'd array of m_Capacity records, created at
 * the first store through EnsureRecords. Appends and loads move m_LastIndex through SetLast, so
 * m_Count and the m_Dirty high-water mark follow it. StoreRecord halves a trace that reaches
 * kRecordDataCompactAt. The readers average, pick or difference channel words, while SmoothChannel
 * and ScaleChannel rewrite one 16-bit word per record in place. A file is a little-endian 296-byte
 * prefix followed by the records; it is written through an atomic file and read whole into a fresh
 * array before the store takes it over.
 */
#include "model/record_data.h"

#include "model/byte_read.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/hooks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// The file is little-endian on any host.

void PutU32(uint8_t* p, uint32_t v) {
  // Lowest byte first, whatever the host order: 0x12345678 is stored as 78 56 34 12.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// ---- the 296-byte file prefix ----

void EncodePrefix(const SRecordData& s, uint32_t n, uint8_t* out) {
  // Layout: magic at 0, version at 4, capacity at 8, count at 12 and reserved bytes 16..39; then,
  // from 40, the step, three single bytes and 249 reserved bytes.
  std::memset(out, 0, kStrPrefixBytes);
  std::memcpy(out, s.m_Magic, 4);
  PutU32(out + 4, s.m_Version);
  PutU32(out + 8, n);  // a saved trace is exactly as big as it is full
  PutU32(out + 12, n);
  std::memcpy(out + 16, s.m_HeaderReserved, sizeof s.m_HeaderReserved);
  uint8_t* b = out + kStrHeaderBytes;
  PutU32(b, s.m_StepSeconds);
  b[4] = s.m_ParamReserved0;
  b[5] = s.m_DeviceType;
  b[6] = s.m_SensorType;
  std::memcpy(b + 7, s.m_ParamReserved, sizeof s.m_ParamReserved);
}

// The 40-byte header as read from a file, before any of it is checked.
struct FileHeader {
  char magic[4];
  uint32_t version, capacity, count;
  uint8_t reserved[24];
};

// Reads the fields back from the same offsets that EncodePrefix writes them to.
FileHeader DecodeHeader(const uint8_t* p) {
  FileHeader h;
  std::memcpy(h.magic, p, 4);
  h.version = GetU32(p + 4);
  h.capacity = GetU32(p + 8);
  h.count = GetU32(p + 12);
  std::memcpy(h.reserved, p + 16, sizeof h.reserved);
  return h;
}

void DecodeParamBlock(const uint8_t* b, SRecordData& s) {
  // A step of 0 in a file is read as 1, which keeps the rule that m_StepSeconds is never 0.
  s.m_StepSeconds = std::max<uint32_t>(1, GetU32(b));
  s.m_ParamReserved0 = b[4];
  s.m_DeviceType = b[5];
  s.m_SensorType = b[6];
  std::memcpy(s.m_ParamReserved, b + 7, sizeof s.m_ParamReserved);
}

// ---- records ----

SAirData* CallocRecords(uint32_t n) {
  // calloc hands back untouched zero pages for a big block, so a store
  // costs resident memory only for the records it really writes.
  return static_cast<SAirData*>(std::calloc(n == 0 ? 1 : n, sizeof(SAirData)));
}

// A fresh array is all zero, so nothing in it is dirty yet.
bool EnsureRecords(SRecordData* s) {
  if (s->m_Records) return true;
  SAirData* r = CallocRecords(s->m_Capacity);
  if (!r) return false;
  s->m_Records = r;
  s->m_Dirty = 0;
  return true;
}

// The newest index, the count and the dirty mark move together here: last 9 gives count 10 and
// raises m_Dirty to at least 10. It never lowers m_Dirty, because the bytes above a shortened
// trace are still written.
void SetLast(SRecordData* s, int32_t last) {
  s->m_LastIndex = last;
  s->m_Count = static_cast<uint32_t>(last + 1);
  s->m_Dirty = std::max(s->m_Dirty, s->m_Count);
}

// Clamps a computed value into a 16-bit word: negatives and NaN give 0, 70000.0 gives 65535 and
// 123.9 truncates to 123.
uint16_t SaturateU16(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

// The 1 um count less a share of the 2.5 um count, in integer arithmetic: divisor 10 with counts
// 1000 and 200 gives 1000 - 2000 / 10 = 800. Divisor 0 leaves the 1 um count unchanged and so
// avoids dividing by zero. The result can be negative.
int CompensatedCount(const SRecordData* s, int index) {
  const SAirData& r = s->m_Records[index];
  const int d = SRecordData_GetTypeDivisor(s, index);
  if (d == 0) return r.m_Count1um;
  return r.m_Count1um - (r.m_Count25um * 10) / d;
}

// Sums `value(record index)` over [start, end) in single precision, a value
// below 0 counting as 0.
template <typename F>
float SumRange(int start, int end, F value) {
  float sum = 0;
  for (int i = start; i < end; ++i) {
    const auto v = value(i);
    if (v > 0) sum += v;
  }
  return sum;
}

}  // namespace

// free accepts null, so a store that never allocated is destroyed the same way.
SRecordData::~SRecordData() { std::free(m_Records); }

// ---- lifecycle ----

SRecordData* SRecordData_New() {
  // With std::nothrow, a failed allocation gives null instead of throwing.
  SRecordData* s = new (std::nothrow) SRecordData;
  if (s) SRecordData_Init(s);
  return s;
}

void SRecordData_Init(SRecordData* s) {
  if (!s) return;
  // Init can run on a store already in use, so its array is freed first. Capacity returns to
  // kRecordDataCapacity, but the array is only allocated at the next store.
  std::free(s->m_Records);
  s->m_Records = nullptr;
  std::memcpy(s->m_Magic, "TRAC", 4);
  s->m_Version = kRecordDataVersion;
  s->m_Capacity = kRecordDataCapacity;
  s->m_Count = 0;
  std::memset(s->m_HeaderReserved, 0, sizeof s->m_HeaderReserved);
  s->m_StepSeconds = 1;
  s->m_ParamReserved0 = 0;
  s->m_DeviceType = 0;
  s->m_SensorType = 0;
  std::memset(s->m_ParamReserved, 0, sizeof s->m_ParamReserved);
  s->m_Current = SAirData{};
  s->m_Reserved = 0;
  s->m_LastIndex = -1;
  s->m_Dirty = 0;
  s->m_StartTime = 0;
}

// The caller's pointer is set to null, so a second Delete of it does nothing.
void SRecordData_Delete(SRecordData** s) {
  if (!s || !*s) return;
  delete *s;  // the destructor frees the record array
  *s = nullptr;
}

void SRecordData_FreeRecords(SRecordData* s) {
  if (!s) return;
  std::free(s->m_Records);
  s->m_Records = nullptr;
  // Capacity 0 makes StoreRecord and the appends refuse until Allocate or Init sets a capacity
  // again: for an empty store i + 1 = 1 already exceeds 0.
  s->m_Capacity = 0;
  s->m_Count = 0;
  s->m_LastIndex = -1;
  s->m_Dirty = 0;
  s->m_StartTime = 0;
}

void SRecordData_Free(SRecordData* s) { SRecordData_FreeRecords(s); }

bool SRecordData_Allocate(SRecordData* s, uint32_t n) {
  if (!s) return false;
  // Freeing first drops the old trace whatever happens next; an n above the int32 maximum leaves
  // the store with capacity 0 and no array.
  SRecordData_FreeRecords(s);
  // Indexes are signed 32-bit.
  if (n > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  // On failure the store stays empty with capacity n and no array, so the
  // next storing operation tries again.
  s->m_Capacity = n;
  // Capacity 0 still allocates one record, so Allocate(s, 0) succeeds with a store that can hold
  // nothing.
  return EnsureRecords(s);
}

// ---- storing ----

namespace {

// Stores `r` after the newest record, compacting a full trace first; the
// index, or -1 when full or without memory.
int StoreRecord(SRecordData* s, const SAirData& r) {
  if (!EnsureRecords(s)) return -1;
  // The slot is computed in 64 bits so that m_LastIndex + 1 and the comparison with the capacity
  // cannot overflow.
  int64_t i = int64_t{s->m_LastIndex} + 1;
  // The capacity check comes before compaction, so a store whose capacity is at most
  // kRecordDataCompactAt never compacts and just runs full.
  if (i + 1 > s->m_Capacity) return -1;
  if (i + 1 > kRecordDataCompactAt) {
    // Keep every second record: the trace covers the same time at half the
    // resolution and makes room for as many records again.
    SAirData* rec = s->m_Records;
    // At i = 186400, records 0..186399 are held: j runs over 1..93199 and copies records 2, 4,
    // ..., 186398 down, record 0 stays, and 93200 records are kept.
    for (uint32_t j = 1; 2 * j < kRecordDataCompactAt; ++j) rec[j] = rec[2 * j];
    const uint32_t kept = kRecordDataCompactAt / 2;
    // m_Count drops to 93200 while m_Dirty stays at 186400, so Clear and PadTo still reach the
    // stale upper half.
    SetLast(s, static_cast<int32_t>(kept) - 1);
    // Record j used to be record 2j, so doubling the step keeps record r at m_StepSeconds x r
    // seconds after the start. At the largest uint32 the step saturates instead of wrapping.
    s->m_StepSeconds = s->m_StepSeconds > std::numeric_limits<uint32_t>::max() / 2
                           ? std::numeric_limits<uint32_t>::max()
                           : s->m_StepSeconds * 2;
    i = kept;
  }
  // Compaction keeps record 0, so the trace keeps its start.
  if (i == 0) s->m_StartTime = platform::Now();
  s->m_Records[i] = r;
  SetLast(s, static_cast<int32_t>(i));
  return static_cast<int>(i);
}

}  // namespace

int SRecordData_AddCurrentSample(SRecordData* s, int /*position*/) {
  if (!s) return -1;
  if (s->m_Current.m_NewFlag == 0) return -2;
  const int i = StoreRecord(s, s->m_Current);
  if (i < 0) return i;
  // The store's sensor type follows the stored sample, and GetTypeDivisor compares each record
  // against it. Clearing the flag keeps the same sample from being stored twice; a refused store
  // leaves the flag set.
  s->m_SensorType = static_cast<uint8_t>(s->m_Current.m_SensorType);
  s->m_Current.m_NewFlag = 0;
  return i;
}

// Goes through StoreRecord, so it gets the same compaction and sets m_StartTime when it becomes
// record 0.
int SRecordData_AddEmptyRecord(SRecordData* s) { return s ? StoreRecord(s, SAirData{}) : -1; }

bool SRecordData_PadTo(SRecordData* s, uint32_t count) {
  // A count above the capacity is refused before anything changes; a count not above m_Count is
  // already met.
  if (!s || count > s->m_Capacity) return false;
  if (count <= s->m_Count) return true;
  if (!EnsureRecords(s)) return false;
  // Above the trace a compaction (or an older trace) may have left records.
  const uint32_t from = s->m_Count;
  const uint32_t dirty = std::min(s->m_Dirty, count);
  // Only [from, min(m_Dirty, count)) can hold old bytes. After a compaction and one store (m_Count
  // 93201, m_Dirty 186400), padding to 100000 zeroes records 93201..99999.
  if (dirty > from) std::memset(s->m_Records + from, 0, size_t{dirty - from} * sizeof(SAirData));
  // The step is in seconds and the time in days: 10 records at a 2-second step start the trace 20
  // / 86400 ≈ 0.00023 days before now.
  if (from == 0) s->m_StartTime = platform::Now() - double(count) * s->m_StepSeconds / 86400.0;
  SetLast(s, static_cast<int32_t>(count) - 1);
  return true;
}

bool SRecordData_IsEmptyRecord(const SRecordData* s, int index) {
  // Compares every byte of the slot with a static all-zero record.
  if (!s || !s->m_Records || index < 0 || index > s->m_LastIndex) return false;
  static const SAirData zero{};
  return std::memcmp(&s->m_Records[index], &zero, sizeof zero) == 0;
}

bool SRecordData_AppendRecord(SRecordData* s, SAirData record) {
  if (!s || !EnsureRecords(s)) return false;
  // Widened to 64 bits so that capacity 0 gives a limit of -1 and refuses an empty store. Unlike
  // StoreRecord, this append never compacts and never sets m_StartTime.
  if (int64_t{s->m_LastIndex} >= int64_t{s->m_Capacity} - 1) return false;
  s->m_Records[s->m_LastIndex + 1] = record;
  SetLast(s, s->m_LastIndex + 1);
  return true;
}

bool SRecordData_AppendValue(SRecordData* s, uint16_t value, int channel) {
  if (!s || !EnsureRecords(s)) return false;
  if (int64_t{s->m_LastIndex} >= int64_t{s->m_Capacity} - 1) return false;
  // The index moves first, then only the chosen word is written; the slot's other words stay as
  // the array held them.
  SetLast(s, s->m_LastIndex + 1);
  SAirData& r = s->m_Records[s->m_LastIndex];
  switch (channel) {
    case E_AIR_DATA_PM25: r.m_PM25 = value; break;
    case E_AIR_DATA_PM10: r.m_PM10 = value; break;
    case E_AIR_DATA_1UM: r.m_Count1um = value; break;
    case E_AIR_DATA_25UM: r.m_Count25um = value; break;
    case E_AIR_DATA_DOTS: r.m_Dots = value; break;
    case E_AIR_DATA_JQAD: r.m_JqAD = value; break;
    case E_AIR_DATA_JQ5SEC: r.m_Jq = value; break;
    default: break;  // the record keeps what it held
  }
  return true;
}

void SRecordData_Clear(SRecordData* s) {
  if (!s) return;
  // The array stays allocated for the next trace, and m_Dirty 0 matches an array that is all zero
  // again.
  if (s->m_Records && s->m_Dirty > 0)
    std::memset(s->m_Records, 0, size_t{s->m_Dirty} * sizeof(SAirData));
  s->m_Dirty = 0;
  s->m_LastIndex = -1;
  s->m_Count = 0;
  s->m_StartTime = 0;
}

void SRecordData_SetDeviceType(SRecordData* s, int modelCode) {
  if (!s) return;
  // Model codes 20 and 132 get a step of 2 and any other code gets 1. m_DeviceType keeps only the
  // low 8 bits, so code 260 is stored as 4.
  if (s->m_LastIndex < 0) s->m_StepSeconds = (modelCode == 20 || modelCode == 132) ? 2 : 1;
  s->m_DeviceType = static_cast<uint8_t>(modelCode);
}

// ---- readers ----

uint16_t SRecordData_GetTypeDivisor(const SRecordData* s, int index) {
  // Returns 65529 for an index outside the trace or a record whose sensor type differs from the
  // store's. By type: 2 gives m_PM25 / 50 + 10 (PM25 500 gives 20), 6 gives 0, 0 gives 10, and any
  // other type gives 65528.
  if (!s || !s->m_Records || index < 0 || index > s->m_LastIndex) return 65529;
  const SAirData& r = s->m_Records[index];
  const unsigned t = s->m_SensorType;
  if (r.m_SensorType != t) return 65529;
  switch (t) {
    case 2: return static_cast<uint16_t>(r.m_PM25 / 50 + 10);
    case 6: return 0;
    case 0: return 10;
    default: return 65528;
  }
}

namespace {

// Mean of `channel` over records start .. end-1, all of them held.
float MeanOver(const SRecordData* s, int channel, int start, int end, int k) {
  const SAirData* r = s->m_Records;
  float sum = 0;
  double factor = 1;
  switch (channel) {
    case E_AIR_DATA_PM25:
    case 9: sum = SumRange(start, end, [r](int i) { return r[i].m_PM25; }); break;
    case E_AIR_DATA_PM10: sum = SumRange(start, end, [r](int i) { return r[i].m_PM10; }); break;
    case E_AIR_DATA_1UM: sum = SumRange(start, end, [r](int i) { return r[i].m_Count1um; }); break;
    case E_AIR_DATA_25UM: sum = SumRange(start, end, [r](int i) { return r[i].m_Count25um; }); break;
    case E_AIR_DATA_1UM_25UM:
    case E_AIR_DATA_1UM_AND_25UM:
      sum = SumRange(start, end, [s](int i) { return CompensatedCount(s, i); });
      break;
    case E_AIR_DATA_DOTS: sum = SumRange(start, end, [r](int i) { return r[i].m_Dots; }); break;
    case E_AIR_DATA_JQAD:
      sum = SumRange(start, end, [r](int i) { return r[i].m_JqAD; });
      factor = 0.1;
      break;
    case E_AIR_DATA_JQ5SEC:
      sum = SumRange(start, end, [r](int i) { return r[i].m_Jq; });
      factor = 0.1;
      break;
    case E_AIR_DATA_TVOCAD:
      sum = SumRange(start, end, [r](int i) { return r[i].m_TvocAD; });
      factor = 0.1;
      break;
    case E_AIR_DATA_TVOC5SEC:
      sum = SumRange(start, end, [r](int i) { return r[i].m_Tvoc; });
      factor = 0.1;
      break;
    case E_AIR_DATA_TEMPERATURE:
      // Whole units plus hundredths: 23 and 45 give 23.45.
      sum = SumRange(start, end, [r](int i) { return r[i].m_TempInt + r[i].m_TempFrac * 0.01; });
      break;
    case E_AIR_DATA_HUMIDITY:
      sum = SumRange(start, end, [r](int i) { return r[i].m_HumiInt + r[i].m_HumiFrac * 0.01; });
      break;
    case 23:
      // Channel 23 averages m_Param[k]; a k outside 0..12 returns -2 before any record is read.
      if (k < 0 || k >= 13) return -2;
      sum = SumRange(start, end, [r, k](int i) { return r[i].m_Param[k]; });
      factor = 0.1;
      break;
    default: return -2;
  }
  // The divisor is end - start even where SumRange skipped values at or below 0, so those values
  // count as 0: 4, -2 and 6 average to 10 / 3.
  return static_cast<float>(sum / static_cast<float>(end - start) * factor);
}

}  // namespace

float SRecordData_GetAvg(const SRecordData* s, int channel, int start, int end, int k) {
  // The checks run in this order, so an end past the trace gives -2 even for a store without
  // records. With m_LastIndex 9, start 0 and end 9 average records 0..8, while end 10 gives -2.
  if (!s || start < 0) return -1;
  if (end > s->m_LastIndex) return -2;  // the newest record is never averaged
  if (!s->m_Records) return -1;
  if (end <= start) return -2;
  return MeanOver(s, channel, start, end, k);
}

float SRecordData_GetHeldAvg(const SRecordData* s, int channel, int start, int end, int k) {
  if (!s || start < 0 || !s->m_Records) return -1;
  // end is cut to m_LastIndex + 1: a window 5..20 over a trace ending at 9 averages records 5..9.
  end = static_cast<int>(std::min<int64_t>(end, int64_t{s->m_LastIndex} + 1));
  if (end <= start) return -2;
  return MeanOver(s, channel, start, end, k);
}

float SRecordData_GetValue(const SRecordData* s, int channel, int index) {
  if (!s || !s->m_Records) return 0;
  // PM words are tenths, so 253 reads as 25.3. Count channels come back as stored, and any channel
  // not listed reads 0.
  if (index < 0 || index > s->m_LastIndex) return -1;
  const SAirData& r = s->m_Records[index];
  switch (channel) {
    case E_AIR_DATA_PM25: return static_cast<float>(r.m_PM25 * 0.1);
    case E_AIR_DATA_PM10: return static_cast<float>(r.m_PM10 * 0.1);
    case E_AIR_DATA_1UM: return r.m_Count1um;
    case E_AIR_DATA_25UM: return r.m_Count25um;
    case E_AIR_DATA_1UM_25UM:
    case E_AIR_DATA_1UM_AND_25UM: return static_cast<float>(CompensatedCount(s, index));
    case E_AIR_DATA_DOTS: return r.m_Dots;
    case E_AIR_DATA_JQ5SEC: return static_cast<float>(r.m_Jq * 0.1);
    case E_AIR_DATA_TVOC5SEC: return static_cast<float>(r.m_Tvoc * 0.1);
    default: return 0;
  }
}

float SRecordData_GetNoise(const SRecordData* s, int channel) {
  // Root mean square of successive differences over records 0..m_LastIndex-1, leaving out the
  // newest. Values 1, 3, 2 and then any newest give differences 2 and -1, and sqrt(5 / 2) ≈ 1.58.
  if (!s || s->m_LastIndex < 2) return -1;
  float sum = 0;
  float prev = SRecordData_GetValue(s, channel, 0);
  for (int i = 1; i <= s->m_LastIndex - 1; ++i) {
    const float v = SRecordData_GetValue(s, channel, i);
    const float d = v - prev;
    sum += d * d;
    prev = v;
  }
  return std::sqrt(sum / static_cast<float>(s->m_LastIndex - 1));
}

// ---- rewriting a channel ----

bool SRecordData_SmoothChannel(SRecordData* s, const CalMap* map, int channel) {
  // Without a store, records or map, or for a channel other than these four, it returns true and
  // changes nothing.
  if (!s || !s->m_Records || !map) return true;
  int source;
  uint16_t SAirData::*target;
  if (channel == E_AIR_DATA_PM25 || channel == E_AIR_DATA_1UM_25UM) {
    source = E_AIR_DATA_1UM_25UM;
    target = &SAirData::m_PM25;
  } else if (channel == E_AIR_DATA_PM10 || channel == E_AIR_DATA_25UM) {
    source = E_AIR_DATA_25UM;
    target = &SAirData::m_PM10;
  } else {
    return true;
  }
  // Record i takes the mapped mean of records i..i+29, so only records 0..m_LastIndex-31 are
  // rewritten and each window ends before the newest record, as GetAvg requires. Going upwards,
  // record i is rewritten only after the last window that reads it. This matters because for
  // sensor type 2 the divisor reads m_PM25.
  for (int i = 0; i < s->m_LastIndex - 30; ++i) {
    // The product stays a float, so a mean such as 0.7 (0.69999999f) gives
    // 7 and not 6. A mean above the map's 16-bit input range saturates
    // instead of wrapping.
    const float tenths = SRecordData_GetAvg(s, source, i, i + 30) * 10.0f;
    s->m_Records[i].*target = CalMap_Interpolate(map, SaturateU16(std::trunc(tenths)));
  }
  return true;
}

bool SRecordData_ScaleChannel(SRecordData* s, int offset, float target, int channel) {
  if (!s) return false;
  uint16_t SAirData::*word;
  // Any other channel returns true before the array or the target is checked.
  if (channel == E_AIR_DATA_PM25)
    word = &SAirData::m_PM25;
  else if (channel == E_AIR_DATA_1UM_25UM)
    word = &SAirData::m_Count1um;
  else
    return true;
  if (!s->m_Records || !std::isfinite(target)) return false;
  float sum = 0;
  int n = 0;
  for (int i = 0; i <= s->m_LastIndex; ++i) {
    const int w = s->m_Records[i].*word;
    // Zero words are left out of the mean and stay zero below, so empty rows are not scaled.
    if (w == 0) continue;
    sum += static_cast<float>(std::max<int64_t>(0, int64_t{w} - offset));
    ++n;
  }
  if (n == 0) return false;
  const float mean = sum / static_cast<float>(n);
  // A mean under 0.1 gives false before anything is written, so the factor never comes from a
  // near-zero divisor.
  if (mean < 0.1f) return false;
  const float factor = target / mean;
  for (int i = 0; i <= s->m_LastIndex; ++i) {
    uint16_t& w = s->m_Records[i].*word;
    if (w == 0) continue;
    const int64_t above = int64_t{w} - offset;
    // Each word becomes (word - offset) x target / mean, rounded half up. Words 110 and 130 with
    // offset 10 and target 50 give mean 110 and become 45 and 55; a word at or below the offset
    // becomes 0.
    w = above <= 0 ? 0 : SaturateU16(std::trunc(static_cast<float>(above) * factor + 0.5));
  }
  return true;
}

// ---- ".str" files ----

namespace {

// Writes the store's file into `f`; false when a write failed.
bool WriteStoreFile(const SRecordData& s, platform::AtomicFile& f) {
  // n is m_Count, so the file holds only the trace and its capacity field equals its count.
  const uint32_t n = s.m_Count;
  uint8_t prefix[kStrPrefixBytes];
  EncodePrefix(s, n, prefix);
  bool ok = f.Write(prefix, sizeof prefix);
  // On a little-endian host the array is already in file order and goes out in one write.
  // Otherwise up to 4096 records at a time are converted into a buffer, and the loop stops at the
  // first failed write.
  if constexpr (std::endian::native == std::endian::little) {
    ok = ok && f.Write(s.m_Records, size_t{n} * sizeof(SAirData));
  } else {
    std::vector<uint8_t> chunk(4096 * sizeof(SAirData));
    for (uint32_t done = 0; ok && done < n;) {
      const uint32_t m = std::min<uint32_t>(n - done, 4096);
      SAirData_ToLE(s.m_Records + done, m, chunk.data());
      ok = f.Write(chunk.data(), size_t{m} * sizeof(SAirData));
      done += m;
    }
  }
  return ok;
}

int StoreFileBytes(const SRecordData& s) {
  // 58 bytes per record after the 296-byte prefix: 1000 records give 58296. The sum is taken in 64
  // bits before narrowing to int.
  return static_cast<int>(kStrPrefixBytes + int64_t{s.m_Count} * static_cast<int64_t>(sizeof(SAirData)));
}

}  // namespace

int SRecordData_SaveToFile(const SRecordData* s, const std::string& fileName) {
  // An empty trace gives -1 before the array is looked at; the store is only read.
  if (!s || s->m_Count < 1) return -1;
  if (!s->m_Records) return -2;
  // A recording saved again under its name is replaced whole or not at all.
  platform::AtomicFile f(fileName);
  if (!f.IsOpen()) return -1;
  // A failed write and a failed Commit both give -3.
  if (!WriteStoreFile(*s, f) || !f.Commit()) return -3;
  return StoreFileBytes(*s);
}

int SRecordData_SaveToNewFile(const SRecordData* s, const std::function<std::string(int)>& nameFor,
                              std::string& saved) {
  if (!s || s->m_Count < 1) return -1;
  if (!s->m_Records) return -2;
  // Written the same way as SaveToFile; the final name is settled only at CommitNew, which is
  // handed nameFor and `saved`.
  platform::AtomicFile f(nameFor(1), platform::AtomicFile::Place::kNew);
  if (!f.IsOpen()) return -1;
  if (!WriteStoreFile(*s, f) || !f.CommitNew(nameFor, saved)) return -3;
  return StoreFileBytes(*s);
}

int SRecordData_LoadFromFile(SRecordData* s, const std::string& fileName) {
  if (!s) return -1;
  // O_CLOEXEC keeps the descriptor out of any child process started later.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const platform::FdCloser closer{fd};

  uint8_t prefix[kStrPrefixBytes];
  // Header and parameter block: either short is the same refusal.
  if (platform::ReadFull(fd, prefix, kStrPrefixBytes) != size_t{kStrPrefixBytes}) return -2;
  const FileHeader h = DecodeHeader(prefix);

  // The header is not trusted: the file must really hold the records its
  // capacity field announces before anything is allocated for them.
  struct stat st;
  // Only a regular file has a size to check the capacity against, so a pipe or device is refused
  // with -3.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -3;
  const uint64_t recordBytes = st.st_size > kStrPrefixBytes ? uint64_t(st.st_size) - kStrPrefixBytes : 0;
  // A file of 296 + 580 bytes holds 10 records: capacity 10 passes, and 11 is refused before any
  // allocation.
  if (h.capacity > recordBytes / sizeof(SAirData)) return -3;
  // m_LastIndex is a signed 32-bit index and results are int.
  if (h.capacity > (uint32_t{std::numeric_limits<int32_t>::max()} - kStrHeaderBytes) / sizeof(SAirData))
    return -3;

  // Every record of the array is read over, so it needs no zeroing first.
  const size_t bytes = size_t{h.capacity} * sizeof(SAirData);
  // Capacity 0 asks for 1 byte, because malloc(0) may give null, and then loads as an empty store.
  SAirData* records = static_cast<SAirData*>(std::malloc(bytes == 0 ? 1 : bytes));
  if (!records) return -3;
  if (platform::ReadFull(fd, records, bytes) != bytes) {
    std::free(records);
    return -3;
  }
  if constexpr (std::endian::native != std::endian::little) {
    for (uint32_t i = 0; i < h.capacity; ++i) SAirData_SwapWords(reinterpret_cast<uint8_t*>(records + i));
  }

  // Everything was read whole: only now does the store take it over.
  std::free(s->m_Records);
  s->m_Records = records;
  std::memcpy(s->m_Magic, h.magic, 4);
  s->m_Version = h.version;
  s->m_Capacity = h.capacity;
  std::memcpy(s->m_HeaderReserved, h.reserved, sizeof h.reserved);
  DecodeParamBlock(prefix + kStrHeaderBytes, *s);
  // Every record was read from the file, so the whole array counts as dirty for Clear and PadTo.
  s->m_Dirty = h.capacity;
  // A count above the capacity names records the file does not hold.
  SetLast(s, static_cast<int32_t>(std::min(h.count, h.capacity)) - 1);
  s->m_StartTime = 0;  // a ".str" file keeps no times
  // Counts the 40-byte header plus the records: 10 records give 40 + 580 = 620.
  return static_cast<int>(kStrHeaderBytes + int64_t{h.capacity} * static_cast<int64_t>(sizeof(SAirData)));
}
