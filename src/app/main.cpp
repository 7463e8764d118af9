// Program entry: the device-selection window first (it is the main form:
// closing it ends the program), then the main window, the port-list editor
// and the cloud download window; then the event loop. "--engineering" keeps
// the main window's engineering pages.
#include "app/workbench_run.h"

int main(int argc, char** argv) { return app::RunWorkbench(argc, argv); }
