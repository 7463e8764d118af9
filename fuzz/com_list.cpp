// Serial-port list files ("KVTComList.txt") of any bytes, line by line as
// the main window and the selection window read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/com_list_line.h"
#include "platform/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : platform::ParseTextLines(text).lines) {
    const ComListLine l = ParseComListLine(line);
    if (l.kind == ComListLine::kSkip && !(line.empty() || line.rfind("//", 0) == 0)) std::abort();
    if (l.kind == ComListLine::kBad && line.find(l.badText) == std::string::npos) std::abort();
    if (l.kind == ComListLine::kPort && (l.port < -9 || l.port > 99)) std::abort();  // two characters
  }
  return 0;
}
