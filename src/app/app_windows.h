// The program's windows, created once at start-up, for the windows that show
// one another (the main window's menu opens the port-list editor and the
// cloud download window). Null until the program has created them, and in
// window tests unless a test sets them.
#pragma once

class TFormSelectDevice;
class TFormMain;
class TSConfigFm;
class TSCloudDataDownFm;

namespace app {

struct AppWindows {
  TFormSelectDevice* FormSelectDevice = nullptr;
  TFormMain* FormMain = nullptr;
  TSConfigFm* SConfigFm = nullptr;
  TSCloudDataDownFm* SCloudDataDownFm = nullptr;
};

AppWindows& windows();

}  // namespace app
