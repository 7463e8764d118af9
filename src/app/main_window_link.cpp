/*
 * Builds the selection window's link to a given main window.
 */
#include "app/main_window_link.h"

#include "app/form_main.h"

SelectDeviceLink MakeMainWindowLink(TFormMain& mainWindow) {
  TFormMain* w = &mainWindow;
  SelectDeviceLink link;
  link.device = w->m_MonitorDevice.get();
  // The lambdas capture the pointer, so the main window must outlive the link.
  link.versionText = [w] { return w->m_Version; };
  link.setModelIndex = [w](int index) { w->m_ModelIndex = index; };
  link.mainWindow = w;
  return link;
}
