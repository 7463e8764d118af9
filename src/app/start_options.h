// The program's command line. Its one option, "--engineering", starts the
// main window with the engineering pages and menus shown; the rest of the
// start-up is the same.
#pragma once

#include <string>
#include <vector>

namespace app {

struct StartOptions {
  bool engineering = false;
  std::string error;  // not empty: an argument was not understood
};

// `args`: the arguments after the program name (the windowing library has
// taken its own).
StartOptions ParseStartOptions(const std::vector<std::string>& args);

inline constexpr const char* kStartUsage = "usage: DravoCalibrate [--engineering]";

}  // namespace app
