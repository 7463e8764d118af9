// Program entry: the device-selection window first (it is the main form:
// closing it ends the program), then the main window, the port-list editor
// and the cloud download window; then the event loop. "--engineering" keeps
// the main window's engineering pages.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/app_windows.h"
#include "app/cloud_download_fm.h"
#include "app/form_main.h"
#include "app/form_select_device.h"
#include "app/main_window_link.h"
#include "app/qt_hooks.h"
#include "app/sconfig_fm.h"
#include "app/start_options.h"
#include "app/workbench_application.h"

int main(int argc, char** argv) {
  app::WorkbenchApplication application(argc, argv);
  const app::StartOptions options = app::ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s\n", options.error.c_str(), app::kStartUsage);
    return 2;
  }
  app::InstallQtHooks();
  std::unique_ptr<TFormSelectDevice> selectDevice;
  std::unique_ptr<TFormMain> formMain;
  std::unique_ptr<TSConfigFm> configFm;
  std::unique_ptr<TSCloudDataDownFm> cloudDownFm;
  try {
    selectDevice = std::make_unique<TFormSelectDevice>(SelectDeviceLink{});
    formMain = std::make_unique<TFormMain>(nullptr, RealUsbApi(), options.engineering);
    configFm = std::make_unique<TSConfigFm>();
    cloudDownFm = std::make_unique<TSCloudDataDownFm>();

    auto& w = app::windows();
    w.FormSelectDevice = selectDevice.get();
    w.FormMain = formMain.get();
    w.SConfigFm = configFm.get();
    w.SCloudDataDownFm = cloudDownFm.get();

    selectDevice->SetLink(MakeMainWindowLink(*formMain));

    selectDevice->show();
    application.exec();
  } catch (const std::exception& e) {
    app::ShowException(e.what());
  } catch (...) {
    app::ShowException("Unknown exception");
  }
  app::windows() = app::AppWindows{};
  // Reverse order of creation.
  cloudDownFm.reset();
  configFm.reset();
  formMain.reset();
  selectDevice.reset();
  return 0;
}
