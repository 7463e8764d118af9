// Connects the selection window to the main window it hands over to.
#pragma once

#include "app/form_select_device.h"

class TFormMain;

SelectDeviceLink MakeMainWindowLink(TFormMain& mainWindow);
