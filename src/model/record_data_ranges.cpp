// Ranges of a record store: copied out into a store of their own, taken
// out, or emptied in place.
#include <algorithm>
#include <cstring>

#include "model/record_data.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The range cut to the records the store holds; false when nothing is left.
bool Held(const SRecordData* s, int& first, int& end) {
  if (!s || !s->m_Records) return false;
  first = std::max(first, 0);
  end = std::min(end, s->m_LastIndex + 1);
  return first < end;
}

}  // namespace

SRecordData* SRecordData_CopyRange(const SRecordData* s, int first, int end) {
  if (!Held(s, first, end)) return nullptr;
  SRecordData* out = SRecordData_New();
  if (!out) return nullptr;
  out->m_StepSeconds = s->m_StepSeconds;
  out->m_DeviceType = s->m_DeviceType;
  out->m_SensorType = s->m_SensorType;
  for (int i = first; i < end; ++i) {
    if (!SRecordData_AppendRecord(out, s->m_Records[i])) {
      SRecordData_Delete(&out);
      return nullptr;
    }
  }
  if (s->m_StartTime != 0) out->m_StartTime = s->m_StartTime + double(first) * s->m_StepSeconds / kSecondsPerDay;
  return out;
}

void SRecordData_RemoveRange(SRecordData* s, int first, int end) {
  if (!Held(s, first, end)) return;
  const int count = s->m_LastIndex + 1;
  const int removed = end - first;
  std::memmove(s->m_Records + first, s->m_Records + end, size_t(count - end) * sizeof(SAirData));
  std::memset(s->m_Records + count - removed, 0, size_t(removed) * sizeof(SAirData));
  s->m_LastIndex = count - removed - 1;
  s->m_Count = static_cast<uint32_t>(count - removed);
  // The trace starts later by what was taken from its front.
  if (first == 0 && s->m_StartTime != 0) s->m_StartTime += double(removed) * s->m_StepSeconds / kSecondsPerDay;
  if (s->m_Count == 0) s->m_StartTime = 0;
}

void SRecordData_ZeroRange(SRecordData* s, int first, int end) {
  if (!Held(s, first, end)) return;
  std::memset(s->m_Records + first, 0, size_t(end - first) * sizeof(SAirData));
}
