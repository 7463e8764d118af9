#include "app/start_options.h"

namespace app {

StartOptions ParseStartOptions(const std::vector<std::string>& args) {
  StartOptions o;
  for (const std::string& a : args) {
    if (a == "--engineering") {
      o.engineering = true;
      continue;
    }
    // A mistyped option must not start the workbench as if it were absent.
    o.engineering = false;
    o.error = "DravoCalibrate: unknown option: " + a;
    break;
  }
  return o;
}

}  // namespace app
