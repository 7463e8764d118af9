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

namespace {

std::vector<int> Values(const SRecordData* s) {
  std::vector<int> v;
  for (int i = 0; s && i <= s->m_LastIndex; ++i) v.push_back(s->m_Records[i].m_PM25);
  return v;
}

}  // namespace

// A place opened twice before anyone said who it is: sensor A (1, 2), an
// unknown one (3), then whoever answers now (4). What the sensor now there
// says decides where each stretch goes; timed recording keeps every row
// where it is and empties those that went.
TEST(DeviceStates, StretchesGoWithTheSensorThatSentThem) {
  const SensorIdentity a{"3A01-0000", ""}, b{"7E77-0000", ""};
  struct Case {
    const char* what;
    SensorIdentity now;
    bool keepIndex, forSave;
    std::vector<int> live;
    std::vector<std::pair<std::string, std::vector<int>>> departed;
  } cases[] = {
      {"A again", a, false, false, {1, 2, 4}, {{"unknown", {3}}}},
      {"another sensor", b, false, false, {4}, {{"A", {1, 2}}, {"unknown", {3}}}},
      {"another sensor, timed", b, true, false, {0, 0, 0, 4}, {{"A", {1, 2}}, {"unknown", {3}}}},
      {"nobody said yet", {}, false, false, {1, 2, 3, 4}, {}},
      {"nobody said yet, saving", {}, false, true, {3, 4}, {{"A", {1, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SDeviceStates states;
    SRecordData* s = states.Live(0);
    states.NoteSensor(0, a, "A");
    Record(s, 1);
    Record(s, 2);
    states.BeginStretch(0, "A later");
    states.NoteSensor(0, {}, "unknown");
    Record(s, 3);
    states.BeginStretch(0, "unknown later");
    Record(s, 4);
    states.NoteSensor(0, c.now, "now");
    states.SettleStretches(0, c.keepIndex, c.forSave);
    EXPECT_EQ(Values(s), c.live);
    ASSERT_EQ(states.Departed().size(), c.departed.size());
    for (size_t k = 0; k < c.departed.size(); ++k) {
      EXPECT_EQ(states.Departed()[k].label, c.departed[k].first);
      EXPECT_EQ(Values(states.Departed()[k].live.get()), c.departed[k].second);
    }
  }
}
