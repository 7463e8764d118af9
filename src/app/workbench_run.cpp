/*
 * Runs the whole program: builds the application, parses the remaining arguments, creates the four
 * windows, and records them in the shared windows() table. It then links the device selection
 * window to the main window and runs the event loop.
 */
#include "app/workbench_run.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/cloud_download_fm.h"
#include "app/data_files.h"
#include "app/form_main.h"
#include "app/form_select_device.h"
#include "app/main_window_link.h"
#include "app/qt_hooks.h"
#include "app/sconfig_fm.h"
#include "app/start_options.h"
#include "app/workbench_application.h"

namespace app {

int RunWorkbench(int& argc, char** argv, const std::function<void(const AppWindows&)>& started) {
  WorkbenchApplication application(argc, argv);
  // Qt has taken its own arguments out of argv by now.
  const StartOptions options = ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s\n", options.error.c_str(), kStartUsage);
    // A bad option ends the program with code 2 before any hook is installed or window is made.
    return 2;
  }
  InstallQtHooks();
  // What saves cut short by a crash left behind goes before anything is read.
  datafiles::RemoveStaleTemporaries();
  std::unique_ptr<TFormSelectDevice> selectDevice;
  std::unique_ptr<TFormMain> formMain;
  std::unique_ptr<TSConfigFm> configFm;
  std::unique_ptr<TSCloudDataDownFm> cloudDownFm;
  try {
    selectDevice = std::make_unique<TFormSelectDevice>(SelectDeviceLink{});
    formMain = std::make_unique<TFormMain>(nullptr, RealUsbApi(), options.engineering);
    configFm = std::make_unique<TSConfigFm>();
    cloudDownFm = std::make_unique<TSCloudDataDownFm>();

    // Filled only after all four windows are built, so a throw during construction leaves the
    // table empty.
    auto& w = windows();
    w.FormSelectDevice = selectDevice.get();
    w.FormMain = formMain.get();
    w.SConfigFm = configFm.get();
    w.SCloudDataDownFm = cloudDownFm.get();

    selectDevice->SetLink(MakeMainWindowLink(*formMain));

    selectDevice->show();
    if (started) started(w);
    application.exec();
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
  // Cleared before the windows are destroyed, so nothing can reach them through the table while
  // they go. The exit code is 0 even after an exception was shown.
  windows() = AppWindows{};
  // Reverse order of creation, all before the application object goes.
  cloudDownFm.reset();
  configFm.reset();
  formMain.reset();
  selectDevice.reset();
  return 0;
}

}  // namespace app
