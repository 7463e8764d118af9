// Reference-instrument logs: any bytes, split into lines and parsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/spm_data.h"
#include "platform/hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::hooks().message = [](const std::string&, const std::string&, platform::MsgKind) {};
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  SPMData d;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    d.m_Lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  // Fewer entries than lines on odd inputs: the parse must stay inside.
  const int entries = static_cast<int>(d.m_Lines.size()) - static_cast<int>(size % 3);
  d.Allocate(entries < 0 ? 0 : entries);
  d.ParseAll();
  platform::ChartSeries s;
  for (int which = 0; which < 5; ++which) d.ShowInSeries(s, which, {});
  return 0;
}
