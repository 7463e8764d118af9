/*
 * Tests for SAxisBDSet, which keeps per-kind axis maxima, float scales and on/off choices in the
 * Axis section of an ini file in the program directory. The fixture points the program directory
 * at a fresh temporary directory for each test and restores it afterwards. It also records
 * messages, so a test can check that none were produced. Put and Get touch the file directly: a
 * test can prepare keys before constructing SAxisBDSet, which loads in its constructor, and can
 * inspect what Save or SetAxisMax wrote. kKinds pairs the eleven kinds that have a maximum of
 * their own with their keys and members.
 */
#include "app/axis_bd_set.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/files.h"
#include "platform/message_recorder.h"
#include "platform/profile_file.h"
#include "support/temp_dir.h"

namespace {

class AxisBDSetTest : public ::testing::Test {
 protected:
  // The old directory is saved before switching, so the destructor can restore it and later tests
  // see the usual directory.
  AxisBDSetTest() : oldDir_(platform::ProgramDir()) { platform::SetProgramDir(dir_.path()); }
  ~AxisBDSetTest() override { platform::SetProgramDir(oldDir_); }

  std::string Ini() const { return dir_.file("DravoCalibrate.ini"); }
  void Put(const std::string& key, const std::string& value) {
    platform::WriteProfileString(Ini(), "Axis", key, value);
  }
  std::string Get(const std::string& key) { return platform::ReadProfileString(Ini(), "Axis", key, "<none>"); }

  TempDir dir_;
  std::string oldDir_;
  platform::MessageRecorder recorder_;
};

// Kinds with a maximum of their own, their keys and members.
struct KindKey {
  int kind;
  const char* key;
  // A pointer to member, so one loop can read or set each kind's field through axis.*k.member.
  int32_t SAxisBDSet::*member;
};
const KindKey kKinds[] = {
    {7, "m_AxisMax_E_AIR_DATA_PM25", &SAxisBDSet::m_AxisMax_E_AIR_DATA_PM25},
    {8, "m_AxisMax_E_AIR_DATA_PM10", &SAxisBDSet::m_AxisMax_E_AIR_DATA_PM10},
    {10, "m_AxisMax_E_AIR_DATA_1UM", &SAxisBDSet::m_AxisMax_E_AIR_DATA_1UM},
    {11, "m_AxisMax_E_AIR_DATA_25UM", &SAxisBDSet::m_AxisMax_E_AIR_DATA_25UM},
    {12, "m_AxisMax_E_AIR_DATA_1UM_25UM", &SAxisBDSet::m_AxisMax_E_AIR_DATA_1UM_25UM},
    {13, "m_AxisMax_E_AIR_DATA_DOTS", &SAxisBDSet::m_AxisMax_E_AIR_DATA_DOTS},
    {14, "m_AxisMax_E_AIR_DATA_1UM_AND_25UM", &SAxisBDSet::m_AxisMax_E_AIR_DATA_1UM_AND_25UM},
    {16, "m_AxisMax_E_AIR_DATA_JQAD", &SAxisBDSet::m_AxisMax_E_AIR_DATA_JQAD},
    {17, "m_AxisMax_E_AIR_DATA_JQ5SEC", &SAxisBDSet::m_AxisMax_E_AIR_DATA_JQ5SEC},
    {18, "m_AxisMax_E_AIR_DATA_TVOCAD", &SAxisBDSet::m_AxisMax_E_AIR_DATA_TVOCAD},
    {19, "m_AxisMax_E_AIR_DATA_TVOC5SEC", &SAxisBDSet::m_AxisMax_E_AIR_DATA_TVOC5SEC},
};

// With no file, every maximum member stays 0, yet GetAxisMax reports 688 for each kind. Loading
// must not create the file.
TEST_F(AxisBDSetTest, FirstRunGivesTheDefaultMaximumNeverZero) {
  SAxisBDSet axis;
  EXPECT_EQ(axis.m_FileName, "DravoCalibrate.ini");
  for (const auto& k : kKinds) {
    EXPECT_EQ(axis.*k.member, 0) << k.key;
    EXPECT_EQ(axis.GetAxisMax(k.kind), 688) << k.kind;
  }
  EXPECT_EQ(axis.m_AxisMax_E_AIR_SCALE_PM25, 0.0f);
  EXPECT_EQ(axis.m_AxisMax_E_AIR_Check_CO2, 0);
  EXPECT_FALSE(platform::FileExists(Ini()));  // loading writes nothing
  EXPECT_TRUE(recorder_.entries().empty());
}

// Kinds outside the table, negative and large ones included, give 688 even when every stored
// maximum is 1000. Kinds 12 and 14 have separate keys and both read 1000.
TEST_F(AxisBDSetTest, KindsWithoutAMaximumGive688) {
  for (const auto& k : kKinds) Put(k.key, "1000");
  SAxisBDSet axis;
  for (int kind : {0, 9, 15, 20, 21, 22, 23, 26, -1, 1000}) EXPECT_EQ(axis.GetAxisMax(kind), 688) << kind;
  EXPECT_EQ(axis.GetAxisMax(12), 1000);
  EXPECT_EQ(axis.GetAxisMax(14), 1000);
}

// Writing distinct values 100..110 shows that no two kinds share a key.
TEST_F(AxisBDSetTest, EachKindReadsItsOwnKey) {
  int v = 100;
  for (const auto& k : kKinds) Put(k.key, std::to_string(v++));
  SAxisBDSet axis;
  v = 100;
  for (const auto& k : kKinds) EXPECT_EQ(axis.GetAxisMax(k.kind), v++) << k.key;
}

// A stored -50 stays in the member, but GetAxisMax turns 0, negatives and unparsable text into
// 688. SetAxisMax with 0 still writes 0 to the file.
TEST_F(AxisBDSetTest, ZeroOrNegativeStoredMaximumGivesTheDefault) {
  Put("m_AxisMax_E_AIR_DATA_PM25", "-50");
  Put("m_AxisMax_E_AIR_DATA_PM10", "0");
  Put("m_AxisMax_E_AIR_DATA_DOTS", "junk");
  SAxisBDSet axis;
  EXPECT_EQ(axis.m_AxisMax_E_AIR_DATA_PM25, -50);  // kept as stored
  EXPECT_EQ(axis.GetAxisMax(7), 688);
  EXPECT_EQ(axis.GetAxisMax(8), 688);
  EXPECT_EQ(axis.GetAxisMax(13), 688);
  axis.SetAxisMax(19, 0);
  EXPECT_EQ(axis.GetAxisMax(19), 688);
  EXPECT_EQ(Get("m_AxisMax_E_AIR_DATA_TVOC5SEC"), "0");
}

// SetAxisMax writes the whole section from the members, so keys never set, such as the CO2 check,
// appear as 0. After the file is removed, even unknown kind 21 writes back the 900 set earlier and
// the 300 loaded at construction.
TEST_F(AxisBDSetTest, SetAxisMaxStoresOneKindAndRewritesTheSection) {
  Put("m_AxisMax_E_AIR_DATA_1UM_25UM", "300");
  SAxisBDSet axis;
  axis.SetAxisMax(14, 900);
  EXPECT_EQ(Get("m_AxisMax_E_AIR_DATA_1UM_AND_25UM"), "900");
  EXPECT_EQ(axis.GetAxisMax(14), 900);
  EXPECT_EQ(axis.GetAxisMax(12), 300);
  EXPECT_EQ(Get("m_AxisMax_E_AIR_Check_CO2"), "0");  // the whole section is written

  // A kind without a maximum changes nothing but still writes the section.
  std::remove(Ini().c_str());
  axis.SetAxisMax(21, 50);
  EXPECT_EQ(Get("m_AxisMax_E_AIR_DATA_TEMPERATURE"), "0");
  EXPECT_EQ(Get("m_AxisMax_E_AIR_DATA_1UM_AND_25UM"), "900");
  EXPECT_EQ(Get("m_AxisMax_E_AIR_DATA_1UM_25UM"), "300");
}

TEST_F(AxisBDSetTest, ScalesAndChoicesLoad) {
  struct Case {
    const char* key;
    const char* text;
    float scale;  // for scale keys
    int choice;   // for choice keys
  } cases[] = {
      {"m_AxisMax_E_AIR_SCALE_PM25", "0.5", 0.5f, 0},
      {"m_AxisMax_E_AIR_SCALE_TEMPERATURE", "", 0.0f, 0},
      {"m_AxisMax_E_AIR_SCALE_HUMIDITY", "-2.25", -2.25f, 0},
      {"m_AxisMax_E_AIR_SCALE_TVOC5SEC", "1e2", 100.0f, 0},
      {"m_AxisMax_E_AIR_SCALE_CO2", "3", 3.0f, 0},
      {"m_AxisMax_E_AIR_Check_PM25", "7", 0, 1},
      {"m_AxisMax_E_AIR_Check_TEMPERATURE", "0", 0, 0},
      {"m_AxisMax_E_AIR_Check_HUMIDITY", "-1", 0, 1},
      {"m_AxisMax_E_AIR_Check_TVOC5SEC", "1", 0, 1},
      {"m_AxisMax_E_AIR_Check_CO2", "", 0, 0},
  };
  for (const auto& c : cases) Put(c.key, c.text);
  SAxisBDSet a;
  const float scales[] = {a.m_AxisMax_E_AIR_SCALE_PM25, a.m_AxisMax_E_AIR_SCALE_TEMPERATURE,
                          a.m_AxisMax_E_AIR_SCALE_HUMIDITY, a.m_AxisMax_E_AIR_SCALE_TVOC5SEC,
                          a.m_AxisMax_E_AIR_SCALE_CO2};
  const int choices[] = {a.m_AxisMax_E_AIR_Check_PM25, a.m_AxisMax_E_AIR_Check_TEMPERATURE,
                         a.m_AxisMax_E_AIR_Check_HUMIDITY, a.m_AxisMax_E_AIR_Check_TVOC5SEC,
                         a.m_AxisMax_E_AIR_Check_CO2};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(scales[i], cases[i].scale) << cases[i].key;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(choices[i], cases[5 + i].choice) << cases[5 + i].key;
}

// A second object must read back every member saved by the first. Float scales must compare
// exactly equal, and 12.5 must be written as the text 12.5.
TEST_F(AxisBDSetTest, SaveAndLoadRoundTripEveryMember) {
  SAxisBDSet a;
  int v = 11;
  for (const auto& k : kKinds) a.*k.member = v++;
  a.m_AxisMax_E_AIR_DATA_TEMPERATURE = 45;
  a.m_AxisMax_E_AIR_DATA_HUMIDITY = 99;
  a.m_AxisMax_E_AIR_DATA_CO2 = 5000;
  a.m_AxisMax_E_AIR_SCALE_PM25 = 0.1f;
  a.m_AxisMax_E_AIR_SCALE_TEMPERATURE = 12.5f;
  a.m_AxisMax_E_AIR_SCALE_HUMIDITY = -3.0f;
  a.m_AxisMax_E_AIR_SCALE_TVOC5SEC = 1e-5f;
  a.m_AxisMax_E_AIR_SCALE_CO2 = 123456.78f;
  a.m_AxisMax_E_AIR_Check_PM25 = 1;
  a.m_AxisMax_E_AIR_Check_HUMIDITY = 1;
  a.m_AxisMax_E_AIR_Check_CO2 = 1;
  a.Save();

  SAxisBDSet b;
  v = 11;
  for (const auto& k : kKinds) EXPECT_EQ(b.*k.member, v++) << k.key;
  EXPECT_EQ(b.m_AxisMax_E_AIR_DATA_TEMPERATURE, 45);
  EXPECT_EQ(b.m_AxisMax_E_AIR_DATA_HUMIDITY, 99);
  EXPECT_EQ(b.m_AxisMax_E_AIR_DATA_CO2, 5000);
  EXPECT_EQ(b.m_AxisMax_E_AIR_SCALE_PM25, 0.1f);
  EXPECT_EQ(b.m_AxisMax_E_AIR_SCALE_TEMPERATURE, 12.5f);
  EXPECT_EQ(b.m_AxisMax_E_AIR_SCALE_HUMIDITY, -3.0f);
  EXPECT_EQ(b.m_AxisMax_E_AIR_SCALE_TVOC5SEC, 1e-5f);
  EXPECT_EQ(b.m_AxisMax_E_AIR_SCALE_CO2, 123456.78f);
  EXPECT_EQ(b.m_AxisMax_E_AIR_Check_PM25, 1);
  EXPECT_EQ(b.m_AxisMax_E_AIR_Check_TEMPERATURE, 0);
  EXPECT_EQ(b.m_AxisMax_E_AIR_Check_HUMIDITY, 1);
  EXPECT_EQ(b.m_AxisMax_E_AIR_Check_TVOC5SEC, 0);
  EXPECT_EQ(b.m_AxisMax_E_AIR_Check_CO2, 1);
  EXPECT_EQ(Get("m_AxisMax_E_AIR_SCALE_TEMPERATURE"), "12.5");
}

// Each key must start a line after [Axis], in this order. Each search begins just past the
// previous match, so a missing or misplaced key fails.
TEST_F(AxisBDSetTest, KeysAreWrittenInTheirFixedOrder) {
  SAxisBDSet a;
  a.Save();
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(Ini(), text));
  const char* order[] = {
      "m_AxisMax_E_AIR_DATA_1UM=",          "m_AxisMax_E_AIR_DATA_1UM_25UM=",  "m_AxisMax_E_AIR_DATA_1UM_AND_25UM=",
      "m_AxisMax_E_AIR_DATA_25UM=",         "m_AxisMax_E_AIR_DATA_PM25=",      "m_AxisMax_E_AIR_DATA_DOTS=",
      "m_AxisMax_E_AIR_DATA_PM10=",         "m_AxisMax_E_AIR_DATA_TVOC5SEC=",  "m_AxisMax_E_AIR_DATA_TVOCAD=",
      "m_AxisMax_E_AIR_DATA_JQAD=",         "m_AxisMax_E_AIR_DATA_JQ5SEC=",    "m_AxisMax_E_AIR_DATA_TEMPERATURE=",
      "m_AxisMax_E_AIR_DATA_HUMIDITY=",     "m_AxisMax_E_AIR_DATA_CO2=",       "m_AxisMax_E_AIR_SCALE_TVOC5SEC=",
      "m_AxisMax_E_AIR_SCALE_PM25=",        "m_AxisMax_E_AIR_SCALE_TEMPERATURE=", "m_AxisMax_E_AIR_SCALE_HUMIDITY=",
      "m_AxisMax_E_AIR_SCALE_CO2=",         "m_AxisMax_E_AIR_Check_TVOC5SEC=", "m_AxisMax_E_AIR_Check_PM25=",
      "m_AxisMax_E_AIR_Check_TEMPERATURE=", "m_AxisMax_E_AIR_Check_HUMIDITY=", "m_AxisMax_E_AIR_Check_CO2=",
  };
  size_t at = text.find("[Axis]");
  ASSERT_NE(at, std::string::npos);
  for (const char* key : order) {
    const size_t next = text.find(std::string("\n") + key, at);
    ASSERT_NE(next, std::string::npos) << key;
    // Skips past the newline just matched, so the next key must come later in the text.
    at = next + 1;
  }
}

}  // namespace
