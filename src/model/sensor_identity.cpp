#include "model/sensor_identity.h"

#include "model/device_info.h"

namespace {

constexpr size_t kSixIdBytesText = 6 * 3;

}  // namespace

SensorIdentity SensorIdentity::Of(const KVTDeviceInfo& dev) {
  SensorIdentity id;
  // Another maker's sensor is shown by its model's name, which is no id.
  if (dev.m_IdKnown && dev.m_Family < 256) id.name = dev.m_DevName;
  id.hwId = dev.m_HwIdText.substr(0, kSixIdBytesText);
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
