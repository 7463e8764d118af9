// Program entry: what crashed saves left behind is cleared away, then the
// device-selection window comes first (it is the main form: closing it ends
// the program), then the main window, the port-list editor and the cloud
// download window; then the event loop.
#include <exception>
#include <memory>

#include "app/app_windows.h"
#include "app/cloud_download_fm.h"
#include "app/data_files.h"
#include "app/form_main.h"
#include "app/form_select_device.h"
#include "app/main_window_link.h"
#include "app/qt_hooks.h"
#include "app/sconfig_fm.h"
#include "app/workbench_application.h"

int main(int argc, char** argv) {
  app::WorkbenchApplication application(argc, argv);
  app::InstallQtHooks();
  datafiles::RemoveStaleTemporaries();
  std::unique_ptr<TFormSelectDevice> selectDevice;
  std::unique_ptr<TFormMain> formMain;
  std::unique_ptr<TSConfigFm> configFm;
  std::unique_ptr<TSCloudDataDownFm> cloudDownFm;
  try {
    selectDevice = std::make_unique<TFormSelectDevice>(SelectDeviceLink{});
    formMain = std::make_unique<TFormMain>();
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
