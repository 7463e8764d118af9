// The Qt side of the operator hooks: message boxes, Yes/No questions and
// the browser, installed once by the program at start-up.
#pragma once

class QWidget;

namespace app {

// Routes platform::ShowMessage / AskYesNo / OpenUrl to Qt dialogs. Boxes
// open over the active window.
void InstallQtHooks();

}  // namespace app
