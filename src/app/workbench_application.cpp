/*
 * Wraps each event delivery in a try block; a caught exception is shown through ShowException and
 * notify returns false.
 */
#include "app/workbench_application.h"

#include <exception>

#include "platform/hooks.h"

namespace app {

WorkbenchApplication::WorkbenchApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("DravoCalibrate");
  setApplicationDisplayName("DravoCalibrate");
}

bool WorkbenchApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
  return false;
}

// A null text shows an empty message.
void ShowException(const char* what) { platform::ShowMessage(what ? what : "", "", platform::MsgKind::Stop); }

}  // namespace app
