/*
 * Checks how two sensor identities compare as the same, another or an unknown sensor, where each
 * holds a name and a hardware id text and either may be empty, and how SensorIdentity::Of builds
 * one from a device record.
 */
#include <gtest/gtest.h>

#include "model/device_info.h"
#include "model/sensor_identity.h"

// Whether two records are the same sensor: every part both know must agree,
// and nothing known on one side leaves it open.
TEST(SensorIdentity, SameOnlyWhereWhatBothKnowAgrees) {
  // sharedBytes copies a's hardware id, so the names are the only part that differs between them.
  const SensorIdentity none, a{"3A01-0000", "01 02 03 04 05 06 "}, aName{"3A01-0000", ""},
      aId{"", "01 02 03 04 05 06 "}, b{"7E77-0000", "01 02 03 04 05 07 "}, sharedBytes{"7E77-0000", a.hwId};
  struct Case {
    const char* what;
    SensorIdentity x, y;
    SensorMatch match;
  } cases[] = {
      {"both known, equal", a, a, SensorMatch::kSame},
      {"both known, different", a, b, SensorMatch::kOther},
      {"the hardware id alone", a, aId, SensorMatch::kSame},
      {"the name alone", aName, a, SensorMatch::kSame},
      {"a name against a hardware id", aName, aId, SensorMatch::kUnknown},
      {"nothing known", none, a, SensorMatch::kUnknown},
      {"six id bytes shared, names differ", a, sharedBytes, SensorMatch::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareSensors(c.x, c.y), c.match) << c.what;
    // Each case runs in both orders, so CompareSensors must give the same answer whichever
    // argument comes first.
    EXPECT_EQ(CompareSensors(c.y, c.x), c.match) << c.what;
  }
}

TEST(SensorIdentity, OfARecordTakesTheReportedIdAndSixHardwareIdBytes) {
  KVTDeviceInfo d;
  d.Reset();
  EXPECT_FALSE(SensorIdentity::Of(d).Known());
  const uint8_t id[] = {0x3A, 0x01, 0x00, 0x00, 0x05, 0x06, 0x07};
  d.SetHardwareId7(id, 7);
  // Only the first six of the seven bytes appear, each as upper-case hex followed by a space, and
  // the name stays empty until a device id is set.
  EXPECT_EQ(SensorIdentity::Of(d), (SensorIdentity{"", "3A 01 00 00 05 06 "}));
  d.SetDeviceId(id, 4);
  EXPECT_EQ(SensorIdentity::Of(d).name, "3A01-0000");
  // Another maker's model name is no id.
  d.SetModelCode(2191);
  EXPECT_EQ(SensorIdentity::Of(d).name, "");
}
