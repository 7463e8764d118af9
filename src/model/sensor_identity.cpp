#include "model/sensor_identity.h"

#include "model/device_info.h"
#include "model/hex_text.h"

SensorIdentity SensorIdentity::Of(const KVTDeviceInfo& dev) {
  SensorIdentity id;
  // Another maker's sensor is shown by its model's name, which is no id.
  if (dev.m_IdKnown && dev.m_Family < 256) id.name = dev.m_DevName;
  // Only a sensor's reply stores hardware id bytes (never all zero); a
  // recording or a cloud device names its id text itself.
  if (dev.m_HwId[0] || dev.m_HwId[1] || dev.m_HwId[2] || dev.m_HwId[3])
    for (int i = 0; i < 6; ++i) id.hwId += ByteToHex(dev.m_HwId[i]) + " ";
  return id;
}

SensorMatch CompareSensors(const SensorIdentity& a, const SensorIdentity& b) {
  bool agreed = false;
  for (const auto& [x, y] : {std::pair{&a.name, &b.name}, std::pair{&a.hwId, &b.hwId}}) {
    if (x->empty() || y->empty()) continue;
    if (*x != *y) return SensorMatch::kOther;
    agreed = true;
  }
  return agreed ? SensorMatch::kSame : SensorMatch::kUnknown;
}
