// Reference-instrument logs of any bytes: loaded from a file, parsed and
// drawn; the parse must stay inside the entries whatever the lines hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "memory_file.h"
#include "model/spm_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static MemoryFile file;
  SPMData d;
  if (!d.LoadFromFile(file.Holding(data, size))) std::abort();
  if (d.m_Count != static_cast<int>(d.m_Lines.size())) std::abort();
  // Fewer entries than lines on odd inputs: the parse must stay inside.
  if (size % 3 != 0) d.Allocate(std::max(0, d.m_Count - static_cast<int>(size % 3)));
  d.ParseAll();
  platform::ChartSeries s;
  d.ShowInSeries(s, static_cast<int>(size % 5), {});  // one of the arrays, or none
  return 0;
}
