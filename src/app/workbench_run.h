// The program from start to end: the application object, the four windows
// in their order, the event loop, and the teardown in reverse order while the
// application object still exists. main() is only this call; tests run it in
// a child process with a script of operator steps.
#pragma once

#include <functional>

#include "app/app_windows.h"

namespace app {

// `started`, when given, runs once the selection window is shown, just
// before the event loop starts. Returns the program's exit code.
int RunWorkbench(int& argc, char** argv, const std::function<void(const AppWindows&)>& started = {});

}  // namespace app
