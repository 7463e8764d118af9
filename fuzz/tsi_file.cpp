// Reference-instrument exports (TSI CSV files) of any bytes, added as a
// file device: one record per data line until a value is not a number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/air_file.h"
#include "fuzz_input.h"
#include "memory_file.h"
#include "model/record_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static MemoryFile file;
  // One store for the run: clearing it costs only what the last input wrote.
  static SRecordData store;
  SRecordData_Clear(&store);
  store.m_Current = SAirData{};
  SAirFile files;
  files.AddTsiFile(file.Holding(data, size), &store);
  if (files.GetDeviceCount() != 1) std::abort();
  if (int64_t{store.m_Count} != int64_t{store.m_LastIndex} + 1 || store.m_Count > store.m_Capacity) std::abort();
  return 0;
}
