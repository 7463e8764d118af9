/*
 * Holds the single AppWindows instance, built on the first call.
 */
#include "app/app_windows.h"

namespace app {

AppWindows& windows() {
  static AppWindows w;
  return w;
}

}  // namespace app
