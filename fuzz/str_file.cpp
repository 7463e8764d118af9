// Bytes -> ".str" file -> load into a store that already holds a trace. A
// refused file must leave that trace exactly as it was; an accepted one must
// give a store whose counts agree with each other and with the file size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "memory_file.h"
#include "model/record_data.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckInvariants(const SRecordData* s) {
  Check(int64_t{s->m_Count} == int64_t{s->m_LastIndex} + 1);
  Check(s->m_Count <= s->m_Capacity);
  Check(s->m_StepSeconds != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  const std::string& path = file.Holding(data, size);

  SRecordData s;
  SRecordData_Init(&s);
  Check(SRecordData_Allocate(&s, 8));
  for (int i = 0; i < 5; ++i) {
    s.m_Current.m_PM25 = static_cast<uint16_t>(100 + i);
    s.m_Current.m_NewFlag = 1;
    Check(SRecordData_AddCurrentSample(&s, -1) == i);
  }
  s.m_StepSeconds = 4;
  std::vector<SAirData> before(s.m_Records, s.m_Records + 5);

  const int r = SRecordData_LoadFromFile(&s, path);
  CheckInvariants(&s);
  if (r < 0) {
    Check(r == -2 || r == -3);
    Check(s.m_LastIndex == 4 && s.m_Capacity == 8 && s.m_StepSeconds == 4);
    Check(std::memcmp(before.data(), s.m_Records, 5 * sizeof(SAirData)) == 0);
  } else {
    Check(r == 40 + 58 * static_cast<int64_t>(s.m_Capacity));
    Check(296 + 58 * uint64_t{s.m_Capacity} <= size);
    // Every reader over the loaded trace stays inside it.
    for (int ch = 0; ch < 26; ++ch) {
      SRecordData_GetAvg(&s, ch, 0, s.m_LastIndex, ch % 14);
      SRecordData_GetValue(&s, ch, s.m_LastIndex);
      SRecordData_GetNoise(&s, ch);
    }
    SRecordData_ScaleChannel(&s, 3, 50.0f, E_AIR_DATA_1UM_25UM);
    s.m_Current.m_NewFlag = 1;
    SRecordData_AddCurrentSample(&s, -1);
    CheckInvariants(&s);
    SRecordData_Clear(&s);
    CheckInvariants(&s);
  }
  SRecordData_FreeRecords(&s);
  return 0;
}
