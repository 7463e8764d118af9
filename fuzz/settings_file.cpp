// Settings-file reads over arbitrary file contents, then a write that must
// read back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/ini_file.h"
#include "platform/files.h"
#include "platform/hooks.h"

namespace {

const std::string& Scratch() {
  static const std::string dir = [] {
    char name[] = "/tmp/wbfuzz-ini-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    platform::SetProgramDir(name);
    // Bad numbers are reported to the operator; keep the fuzzer quiet.
    platform::hooks().message = [](const std::string&, const std::string&, platform::MsgKind) {};
    return std::string(name);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Scratch() + "/" + kSettingsFileName;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  SIniFile ini;
  ini.SetFileName(kSettingsFileName);
  static const char* const kKeys[][2] = {
      {"Form", "Left"}, {"Axis", "Max"}, {"main", "M_DATANOOLD"}, {"CommType", "a"}, {"", ""}};
  for (const auto& k : kKeys) {
    if (ini.ReadString(k[0], k[1]).size() > 99) std::abort();
    (void)ini.ReadInteger(k[0], k[1]);
    (void)ini.ReadFloat(k[0], k[1]);
  }
  if (!ini.WriteInteger("Main", "m_DataNoOld", 4242)) return 0;  // e.g. unwritable
  if (ini.ReadInteger("Main", "m_DataNoOld") != 4242) std::abort();
  return 0;
}
