// Which sensor a device entry's record says answers at its place, as far as
// the sensor has told: its id (the name it reports) and the six bytes of its
// hardware id that both the info and the version reply carry. Two records
// are the same sensor when every part both know agrees; nothing known on
// one side leaves it open.
#pragma once

#include <string>

class KVTDeviceInfo;

struct SensorIdentity {
  std::string name;  // the id the sensor reported; empty: not reported
  std::string hwId;  // the first six hardware id bytes as "%02X " text; empty: not reported

  static SensorIdentity Of(const KVTDeviceInfo& dev);
  bool Known() const { return !name.empty() || !hwId.empty(); }
  bool operator==(const SensorIdentity&) const = default;
};

enum class SensorMatch { kSame, kOther, kUnknown };
SensorMatch CompareSensors(const SensorIdentity& a, const SensorIdentity& b);
