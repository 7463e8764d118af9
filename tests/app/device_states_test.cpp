// The window's per-device state: entries move with their devices when the
// manager renumbers them, departed devices keep their records, and fresh
// places take colours nobody uses.
#include "app/device_states.h"

#include <gtest/gtest.h>

namespace {

void Record(SRecordData* s, uint16_t pm25) {
  SAirData a{};
  a.m_PM25 = pm25;
  ASSERT_TRUE(SRecordData_AppendRecord(s, a));
}

TEST(DeviceStates, EntriesMoveWithTheirDevices) {
  SDeviceStates states;
  ASSERT_NE(states.At(SDeviceStates::kSlots - 1), nullptr);
  EXPECT_EQ(states.At(SDeviceStates::kSlots), nullptr);
  EXPECT_EQ(states.At(-1), nullptr);
  EXPECT_EQ(states.Live(-1), nullptr);
  EXPECT_EQ(states.ColourOf(60), 60);
  // Devices 0..4: 1 and 3 go away; 1 recorded, 3 did not. Slot 7 holds
  // records without any device (beyond the old numbers).
  SRecordData* stores[5];
  for (int n = 0; n < 5; ++n) {
    stores[n] = states.Live(n);
    EXPECT_EQ(states.ColourOf(n), n);
    states.At(n)->measureCount = 10 + n;
  }
  for (int n : {0, 1, 2, 4}) Record(states.Live(n), uint16_t(100 + n));
  Record(states.Second(2), 7);
  SRecordData* beyond = states.Live(7);
  Record(beyond, 77);

  DeviceRemap map;
  map.newNumber = {0, -1, 1, -1, 2};
  map.oldLabel = {"a", "gone with records", "c", "gone empty", "e"};
  states.Remap(map);

  const struct {
    int n, was;
  } moved[] = {{0, 0}, {1, 2}, {2, 4}};
  for (const auto& m : moved) {
    SCOPED_TRACE(m.n);
    EXPECT_EQ(states.Live(m.n), stores[m.was]);
    EXPECT_EQ(states.At(m.n)->measureCount, 10 + m.was);
    EXPECT_EQ(states.ColourOf(m.n), m.was);
  }
  EXPECT_EQ(states.Second(1)->m_Records[0].m_PM25, 7);
  EXPECT_EQ(states.Live(7), beyond);

  // The places left empty are fresh, in the colours nobody uses now.
  for (int n : {3, 4}) {
    SCOPED_TRACE(n);
    ASSERT_NE(states.Live(n), nullptr);
    EXPECT_EQ(states.Live(n)->m_Count, 0u);
    EXPECT_EQ(states.At(n)->measureCount, 0);
  }
  EXPECT_EQ(states.ColourOf(3), 1);
  EXPECT_EQ(states.ColourOf(4), 3);
  EXPECT_EQ(states.ColourOf(5), 5);

  // Only the device that recorded is kept, under the label it had.
  ASSERT_EQ(states.Departed().size(), 1u);
  EXPECT_EQ(states.Departed()[0].live.get(), stores[1]);
  EXPECT_EQ(states.Departed()[0].label, "gone with records");
  EXPECT_EQ(states.Departed()[0].live->m_Records[0].m_PM25, 101);

  states.FreeAll();
  EXPECT_EQ(states.Live(0), nullptr);
  EXPECT_EQ(states.Second(0), nullptr);
}

}  // namespace
