// Settings files of any bytes: reading keys (as text, integer and number),
// the serial-port section, and a write that must read back while every
// other key keeps its value and leaves a text file text.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/com_port_map.h"
#include "platform/number_text.h"
#include "platform/profile_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const char* const kKeys[][2] = {
    {"Form", "Left"}, {"Axis", "Max"}, {"main", "M_DATANOOLD"}, {"CommType", "a"}, {"", ""}, {"Net", "BindAddress"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool isText = platform::IsProfileTextBytes(bytes);
  const platform::ProfileText text = platform::ParseProfileText(bytes);
  std::string values[std::size(kKeys)];
  bool found[std::size(kKeys)];
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    found[i] = platform::FindProfileValue(text, kKeys[i][0], kKeys[i][1], values[i]);
    (void)platform::ProfileValueInt(values[i]);
    double number = 0;
    (void)platform::TryStrToFloat(values[i], number);
  }

  const std::map<int, std::string> ports = platform::ComPortEntriesOf(text);
  for (const auto& [n, path] : ports) Check(n >= platform::kMinComPort && n <= platform::kMaxComPort && !path.empty());

  platform::ProfileText written = text;
  if (!platform::SetProfileValue(written, "Main", "m_DataNoOld", "4242")) return 0;
  const std::string writtenBytes = platform::ProfileTextBytes(written);
  if (isText) Check(platform::IsProfileTextBytes(writtenBytes));
  const platform::ProfileText back = platform::ParseProfileText(writtenBytes);
  std::string v;
  Check(platform::FindProfileValue(back, "Main", "m_DataNoOld", v) && v == "4242");
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    std::string after;
    const bool there = platform::FindProfileValue(back, kKeys[i][0], kKeys[i][1], after);
    const bool same = std::string(kKeys[i][0]) == "main";  // the key written, in another case
    if (!same) Check(there == found[i] && after == values[i]);
  }
  return 0;
}
