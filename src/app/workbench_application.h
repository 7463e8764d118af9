// The application object. An exception that leaves an event handler is shown
// in a stop-icon message box and the event loop goes on, so a bad number
// typed by the operator ends only the operation it was typed for.
#pragma once

#include <QApplication>

namespace app {

class WorkbenchApplication : public QApplication {
  Q_OBJECT
 public:
  WorkbenchApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception's text the way the event loop does.
void ShowException(const char* what);

}  // namespace app
