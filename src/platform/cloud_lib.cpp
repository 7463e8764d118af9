/*
 * Builds the call table used when no cloud service is configured: each entry ignores its arguments
 * and returns 0, so the login reports failure and every other call gives nothing.
 */
#include "platform/cloud_lib.h"

namespace platform {

CloudLib NoCloudService() {
  CloudLib lib;
  lib.login = [](const char*, const char*) { return 0; };
  lib.listDevices = [](const char*, char*, int, int) { return 0; };
  lib.history = [](const char*, int, float*, double*, int, double, double) { return 0; };
  lib.fetchPackets = [](uint8_t*, int32_t*, int32_t*, uint8_t*, int) { return 0; };
  lib.startTransfer = [] { return 0; };
  lib.stopTransfer = [] { return 0; };
  lib.send = [](const char*, const uint8_t*, int) { return 0; };
  return lib;
}

}  // namespace platform
