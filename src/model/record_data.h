// The record store: a growable trace of sample records for one device. It
// appends a sample when a new one has arrived, halves its time resolution
// when it runs full, answers per-channel questions, rewrites a channel in
// place and saves and loads itself as a ".str" file.
//
// The first 296 bytes of the store (header and parameter block) are the
// first 296 bytes of a ".str" file. The record array costs about 10.8 MB, so
// it is allocated only when the first record is stored and cleared only as
// far as it was ever written: a hundred stores exist from start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/air_channels.h"
#include "model/air_data.h"
#include "model/cal_map.h"

constexpr uint32_t kRecordDataCapacity = 186408;  // records of a new store
constexpr uint32_t kRecordDataCompactAt = 186400;  // a store this full halves itself
constexpr uint32_t kRecordDataVersion = 2;
constexpr int kStrHeaderBytes = 40;
constexpr int kStrParamBytes = 256;
constexpr int kStrPrefixBytes = kStrHeaderBytes + kStrParamBytes;  // 296

struct SRecordData {
  // Header (40 bytes).
  char m_Magic[4] = {'T', 'R', 'A', 'C'};
  uint32_t m_Version = kRecordDataVersion;
  uint32_t m_Capacity = kRecordDataCapacity;  // records the array holds
  uint32_t m_Count = 0;                       // records stored
  uint8_t m_HeaderReserved[24] = {};

  // Parameter block (256 bytes).
  uint32_t m_StepSeconds = 1;  // one-second slots per record; never 0
  uint8_t m_ParamReserved0 = 0;
  uint8_t m_DeviceType = 0;  // low 8 bits of the model code
  uint8_t m_SensorType = 0;  // sensor type of the newest stored sample
  uint8_t m_ParamReserved[249] = {};

  SAirData* m_Records = nullptr;  // m_Capacity records, null until needed
  SAirData m_Current = {};        // the device's newest decoded sample
  uint32_t m_Reserved = 0;
  int32_t m_LastIndex = -1;  // newest record, -1 when empty

  // Records [0, m_Dirty) may hold non-zero bytes; everything above is still
  // zero from the allocation. Clearing zeroes only this much.
  uint32_t m_Dirty = 0;

  // Local date-time at which record 0 was stored (days since 1899-12-30);
  // record r began m_StepSeconds x r seconds later. 0 when not known: a
  // trace loaded from a file or built by appending.
  double m_StartTime = 0;

  SRecordData() = default;
  ~SRecordData();
  SRecordData(const SRecordData&) = delete;  // owns its record array
  SRecordData& operator=(const SRecordData&) = delete;
};

// Lifecycle.
SRecordData* SRecordData_New();  // null when memory is exhausted
void SRecordData_Init(SRecordData* s);
void SRecordData_Delete(SRecordData** s);
void SRecordData_Free(SRecordData* s);
void SRecordData_FreeRecords(SRecordData* s);
bool SRecordData_Allocate(SRecordData* s, uint32_t n);

// Stores m_Current when its m_NewFlag is set. Returns the index of the stored
// record, -1 when full (or the array cannot be allocated), -2 when there is
// no new sample. `position` -1 appends; it is the only form in use and any
// other value appends too.
int SRecordData_AddCurrentSample(SRecordData* s, int position = -1);

// Divisor of the count compensation (channels 12 and 14) for one record.
uint16_t SRecordData_GetTypeDivisor(const SRecordData* s, int index);

// Mean of `channel` over records start .. end-1 (k: parameter word for
// channel 23). -1: start < 0 or no records; -2: end > m_LastIndex,
// end <= start, unknown channel or k outside 0..12.
float SRecordData_GetAvg(const SRecordData* s, int channel, int start, int end, int k = 0);
// The same mean over those of records start .. end-1 that the store holds,
// the newest included: a window that runs past the end of the trace gives
// the mean of its part. -1: start < 0 or no records; -2: no record of the
// window is held, or a channel or k refused as above.
float SRecordData_GetHeldAvg(const SRecordData* s, int channel, int start, int end, int k = 0);
// Value of one record: 0 without records, -1 for an index outside the trace.
float SRecordData_GetValue(const SRecordData* s, int channel, int index);
// Volatility of neighbouring values; -1 with fewer than 3 records.
float SRecordData_GetNoise(const SRecordData* s, int channel);

// Device-information reply: the step changes only while the store is empty,
// since it gives the time scale of the records already held.
void SRecordData_SetDeviceType(SRecordData* s, int modelCode);

// Empty rows: all-zero records standing for moments the trace has no
// sample of (a sample stored from a device keeps its m_NewFlag, so none is
// all zero). AddEmptyRecord puts one where the next sample would go, with
// the same compaction; the index, -1 when full (or no memory). PadTo grows
// the trace to `count` records with them and never shortens it; a trace
// that was empty then begins `count` steps before now. False, nothing
// changed, when count exceeds the capacity or there is no memory.
int SRecordData_AddEmptyRecord(SRecordData* s);
bool SRecordData_PadTo(SRecordData* s, uint32_t count);
// Record `index` of the trace is an empty row (false outside the trace).
bool SRecordData_IsEmptyRecord(const SRecordData* s, int index);

bool SRecordData_AppendRecord(SRecordData* s, SAirData record);
// Ranges of records [first, end) of a store, cut to what it holds.
// A new store holding copies of them, with the store's step, device and
// sensor type and the date-time its first copy was stored; null when the
// range is empty or memory ran out.
SRecordData* SRecordData_CopyRange(const SRecordData* s, int first, int end);
// Takes them out: the later records move down into their place.
void SRecordData_RemoveRange(SRecordData* s, int first, int end);
// Empties them where they are (all-zero records), so every later record
// keeps its index.
void SRecordData_ZeroRange(SRecordData* s, int first, int end);
bool SRecordData_AppendValue(SRecordData* s, uint16_t value, int channel);
void SRecordData_Clear(SRecordData* s);

bool SRecordData_SmoothChannel(SRecordData* s, const CalMap* map, int channel);
bool SRecordData_ScaleChannel(SRecordData* s, int offset, float target, int channel);

// ".str" files. Save: 296 + 58 n bytes written; -1 nothing stored or the
// file cannot be created (or the name is a folder or a device), -2 no
// record array, -3 a write failed. The file is replaced whole or not at
// all: on a failure an older file of that name keeps every byte. The store
// is unchanged on every outcome.
int SRecordData_SaveToFile(const SRecordData* s, const std::string& fileName);
// The same as a new file that replaces nothing: under the first of
// nameFor(1), nameFor(2), ... that no file holds (an empty name ends the
// list), `saved` getting it; -3 too when every name is taken.
int SRecordData_SaveToNewFile(const SRecordData* s, const std::function<std::string(int)>& nameFor,
                              std::string& saved);
// Load: 40 + 58 m (m = records in the file, its capacity field); a count
// field above m counts m. -1 the file cannot be opened; -2 header or
// parameter block short; -3 the file holds fewer records than its capacity
// field says, or no memory for them. On every refusal the store keeps its
// trace untouched.
int SRecordData_LoadFromFile(SRecordData* s, const std::string& fileName);
