// The batch steps the device manager brings every device through, one at a
// time, by the numbers the workbench has always known them by, and the
// status text each shows.
#pragma once

#include <cstdint>

enum BatchStep : int32_t {
  kStepNone = 0,
  kStepReadMaps = 1,             // read the map of the type in force
  kStepWriteMaps = 2,            // write it, point by point with acknowledgement
  kStepNoiseFloor = 3,           // probe the noise floor
  kStepInit = 4,                 // 19-byte reports and payload scrambling on
  kStepReadNameMapsVersion = 5,  // id, map of the type in force, version
  kStepReadIdVersion = 6,        // id and version (the start-up step)
};

// The status text of steps 1-6; null for any other step.
inline const char* BatchStepText(BatchStep step) {
  switch (step) {
    case kStepReadMaps: return "读取标定参数...";
    case kStepWriteMaps: return "设置标定参数...";
    case kStepNoiseFloor: return "探测底噪...";
    case kStepInit: return "初始化...";
    case kStepReadNameMapsVersion: return "读设备名，读PM2.5标定参数，读版本号...";
    case kStepReadIdVersion: return "读ID，读版本号...";
    default: return nullptr;
  }
}
