/*
 * Exercises KVTDeviceInfo, the per-device record that holds what was learned from a sensor (ids,
 * model, firmware date, calibration maps and their point status, channel settings, pending
 * sequence numbers) next to the entry's own place and step state. Reset fills in the maps and
 * defaults; most tests start from it through Fresh and then drive one group of setters, checking
 * the fields and the text built from them. The record copies by value with owned maps, so copies
 * and growing arrays are checked too. ForgetSensor must return the KVTSensorFacts base to what a
 * new device knows while keeping the entry. The map-file tests save and load through real files
 * named after the hardware id text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/device_info.h"
#include "model/map_file.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A default-constructed record has no maps until Reset, so nearly every test goes through here.
KVTDeviceInfo Fresh() {
  KVTDeviceInfo d;
  d.Reset();
  return d;
}

}  // namespace

TEST(DeviceInfo, StateAfterReset) {
  KVTDeviceInfo d = Fresh();
  EXPECT_EQ(d.GetLabel(), "__0_A0_S0_000000");
  // After Reset the id text is FF FF, a value that SetDeviceId replaces.
  EXPECT_EQ(d.GetDeviceIdText(), (Bytes{0xFF, 0xFF}));
  EXPECT_FALSE(d.IsMapComplete(2));
  EXPECT_TRUE(d.IsMapComplete(97));  // firmware 0 is below 15-01-23
  EXPECT_EQ(d.m_ScrambleState, 128);
  EXPECT_EQ(d.m_IdState, 1);
  EXPECT_EQ(d.m_MinInterval, 3);
  const CalMap* chc = d.GetMap(97);
  ASSERT_NE(chc, nullptr);
  // Codes 97 and 98 return the same pointer, so both read and write one channel map.
  EXPECT_EQ(d.GetMap(98), chc);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(chc->pt[i].x, i);
  EXPECT_EQ(chc->pt[4].y, 5379);
  EXPECT_EQ(d.GetMap(2)->pt[1].x, 20);
}

TEST(DeviceInfo, NoMapsBeforeResetOrAfterClear) {
  KVTDeviceInfo d;
  // Code 0 is included to show that an unknown code also gives null before Reset.
  for (int code : {2, 17, 33, 49, 65, 97, 98, 0}) EXPECT_EQ(d.GetMap(code), nullptr) << code;
  EXPECT_EQ(d.GetMapText(2, 0), "NULL");
  d.Reset();
  EXPECT_EQ(d.GetMap(0), nullptr);
  EXPECT_EQ(d.GetMap(50), nullptr);
  d.ClearMaps();
  EXPECT_EQ(d.GetMap(2), nullptr);
}

TEST(DeviceInfo, CopiesOwnTheirMaps) {
  KVTDeviceInfo a = Fresh();
  // Changing the copy's map must not reach the original, so copies hold their own maps rather than
  // sharing pointers.
  KVTDeviceInfo b = a;
  CalMap_SetPoint(b.GetMap(2), 1, 99, 99);
  EXPECT_EQ(a.GetMap(2)->pt[1].x, 20);
  std::vector<KVTDeviceInfo> v(3, a);
  // Growing from 3 to 50 forces the vector to reallocate and copy each element. The copied maps
  // must keep their values and stay distinct.
  v.resize(50);  // the array grows and copies
  EXPECT_EQ(v[2].GetMap(49)->pt[4].y, 5379);
  EXPECT_NE(v[0].GetMap(2), v[1].GetMap(2));
}

TEST(DeviceInfo, SetDeviceIdAndIdText) {
  struct Case {
    Bytes id;
    const char* name;
    uint8_t standard;
    Bytes idText;
  } cases[] = {
      {{0xE1, 0x02}, "E102", 1, {0xE1, 0x02}},
      {{0x1A, 0x2B}, "1A2B", 0, {0x1A, 0x2B}},
      {{0x12, 0x34, 0x56, 0x78}, "1234-5678", 0, {0x12, 0x34, 0x56, 0x78}},
      {{0x12, 0x34, 0x56}, "1234-56", 0, {}},  // 7 characters: no id positions
      {{0xAB}, "AB", 0, {}},
  };
  // The name is the bytes in hex, with a dash after the second byte when there are four. Only the
  // E102 case sets standard to 1 here, and names of 7 or 2 characters give an empty id text.
  for (const auto& c : cases) {
    KVTDeviceInfo d = Fresh();
    ASSERT_TRUE(d.SetDeviceId(c.id.data(), int(c.id.size())));
    EXPECT_EQ(d.m_DevName, c.name);
    EXPECT_EQ(d.m_Standard, c.standard) << c.name;
    EXPECT_TRUE(d.HasDeviceId());
    EXPECT_EQ(d.GetDeviceIdText(), c.idText) << c.name;
  }
  KVTDeviceInfo d = Fresh();
  // A null pointer or a zero length is refused, and the id stays unset.
  EXPECT_FALSE(d.SetDeviceId(nullptr, 2));
  uint8_t one = 1;
  EXPECT_FALSE(d.SetDeviceId(&one, 0));
  EXPECT_FALSE(d.HasDeviceId());
}

TEST(DeviceInfo, IdTextOfNamesWithoutIdPositionsIsEmpty) {
  // Single letters, mixed text, non-ASCII names and eight digits without a dash all lack id
  // positions.
  for (const char* name : {"A", "AirFile3", "CN1", "益杉科技", "12345678"}) {
    KVTDeviceInfo d = Fresh();
    d.m_DevName = name;
    EXPECT_TRUE(d.GetDeviceIdText().empty()) << name;
  }
}

TEST(DeviceInfo, HardwareId) {
  struct Case {
    Bytes id;
    bool seven;
    bool ok;
    const char* text;
  } cases[] = {
      {{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, false, true, "0A 1B 2C 3D 4E 5F "},
      {{0, 0, 0, 0, 1, 2}, false, false, ""},
      {{1, 2, 3, 4, 5, 6, 7}, false, false, ""},
      {{1, 2, 3, 4, 5, 6, 7}, true, true, "01 02 03 04 05 06 07 "},
      {{1, 2, 3, 4, 5, 6, 7, 8}, true, false, ""},
      {{0, 0}, false, false, ""},  // short all-zero id: no read past the bytes
      {{0, 5}, false, true, "00 05 "},
      {{}, false, false, ""},
  };
  for (const auto& c : cases) {
    KVTDeviceInfo d = Fresh();
    // An empty id is passed as a null pointer, so the setter sees null together with length 0.
    const uint8_t* p = c.id.empty() ? nullptr : c.id.data();
    bool ok = c.seven ? d.SetHardwareId7(p, int(c.id.size())) : d.SetHardwareId(p, int(c.id.size()));
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(d.m_HwIdText, c.text);
  }
}

TEST(DeviceInfo, BlankIdThenHardwareIdMovesIdState) {
  KVTDeviceInfo d = Fresh();
  const uint8_t blank[] = {0xFF, 0xFF, 0, 0, 9};
  // The five-byte input is not taken as the blank id, so it returns false and the id state stays
  // 1.
  EXPECT_FALSE(d.CheckBlankId(blank, 5));
  EXPECT_EQ(d.m_IdState, 1);
  EXPECT_TRUE(d.CheckBlankId(blank, 2));  // too short to be the blank id
  EXPECT_EQ(d.m_IdState, 1);
  // Four bytes are recognised as blank: the state drops to 0 and the label gains the N_ prefix. A
  // later hardware id moves the state to 2, and repeating the hardware id keeps it there.
  EXPECT_TRUE(d.CheckBlankId(blank, 4));
  EXPECT_EQ(d.m_IdState, 0);
  EXPECT_EQ(d.GetLabel().substr(0, 2), "N_");
  const uint8_t id[] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(d.SetHardwareId(id, 6));
  EXPECT_EQ(d.m_IdState, 2);
  EXPECT_TRUE(d.SetHardwareId(id, 6));
  EXPECT_EQ(d.m_IdState, 2);
}

TEST(DeviceInfo, ModelCodes) {
  struct Case {
    uint16_t code;
    int frameLen, family, commandLen;
    const char* name;  // nullptr: unchanged
  } cases[] = {
      {126, 19, 0, 19, nullptr},     {160, 10, 0, 19, nullptr},     {120, 10, 0, 19, nullptr},
      {140, 10, 0, 19, nullptr},     {2181, 4, 256, 0, "夏普1代"},  {2182, 7, 256, 0, "夏普2代"},
      {2184, -1, 256, 19, nullptr},  {2187, 24, 256, 19, "攀藤一代"}, {2189, 24, 256, 19, "攀藤三代"},
      {2190, 32, 256, 19, "益杉科技"}, {2191, 19, 256, 5, "四方光电"}, {7, 19, 0, 19, nullptr},
  };
  for (const auto& c : cases) {
    KVTDeviceInfo d = Fresh();
    // The name and family are set beforehand, so the checks show which codes replace the name and
    // which reset the family to 0 or 256.
    d.m_DevName = "1A2B";
    d.m_Family = 9;
    EXPECT_TRUE(d.SetModelCode(c.code));
    EXPECT_EQ(d.GetFrameLength(), c.frameLen) << c.code;
    EXPECT_EQ(d.m_Family, c.family) << c.code;
    EXPECT_EQ(d.GetCommandLength(), c.commandLen) << c.code;
    EXPECT_EQ(d.m_DevName, c.name ? c.name : "1A2B") << c.code;
  }
  KVTDeviceInfo d = Fresh();
  // Setting a second model code overrides the first: 140 gives subtype 1 and frame length 10,
  // whatever 126 had set.
  d.SetModelCode(126);
  d.SetModelCode(140);
  EXPECT_EQ(d.m_SubType, 1);
  EXPECT_EQ(d.GetFrameLength(), 10);
}

// The place opened again: what the entry learned from the sensor there goes
// back to what a new device knows; the entry's place, model, step state and
// the operator's marks stay.
TEST(DeviceInfo, ForgettingTheSensorLeavesWhatANewDeviceKnows) {
  struct Case {
    uint16_t model;
    const char* name;  // what the name is after forgetting
  };
  // Model 220 ends with an empty name, while 2191 keeps the name its model code gives.
  for (const Case& c : {Case{220, ""}, Case{2191, "四方光电"}}) {
    SCOPED_TRACE(c.model);
    KVTDeviceInfo d = Fresh();
    d.m_Transport = kTransportSerial;
    d.m_TransportKey = 3;
    d.m_Slot = 1;
    d.m_DevNo = 4;
    d.m_Enabled = 1;
    d.m_Done = 1;
    d.m_StepRetry = 2;
    d.SetModelCode(c.model);
    // Snapshot taken after the entry fields and model are set but before any sensor data, so it is
    // the state ForgetSensor must return to.
    const KVTDeviceInfo unread = d;

    // Everything the sensor could have told.
    const uint8_t id[] = {0xE1, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    d.SetDeviceId(id, 4);
    d.CheckBlankId(id, 4);
    d.SetHardwareId7(id, 7);
    d.m_MapFileId = d.m_HwIdText;
    d.SetFirmwareDate(15, 8, 6);
    CalMap_SetPoint(d.GetMap(2), 4, 3000, 400);
    d.SetMapStatus(2, 1);
    d.m_ThDT = -2;
    d.m_ChcBase = 4.5f;
    d.m_ChcMode = 1;
    d.m_SignalA = 7;
    d.m_WorkState = 1;
    d.m_ReportMode = 0;
    d.m_CycleMinutes = 5;
    d.AddPendingSequence(77);
    d.m_ScrambleState = 255;
    d.m_ScrambleKey = 0x5C;
    d.m_ScrambleAskedAt = 99;
    d.m_ResendOnMode = 1;
    d.m_Wave[3] = 9;
    d.m_WaveCount = 12;
    d.m_ThirdSum = 5;
    d.m_FrameSeen = 1;
    d.m_ReportState = 1;
    d.m_Sample.m_PM25 = 700;
    // Makes sure the sensor data really changed the facts, so the equality after ForgetSensor is
    // not met trivially.
    ASSERT_NE(static_cast<const KVTSensorFacts&>(d), static_cast<const KVTSensorFacts&>(unread));

    d.ForgetSensor();
    // Only the name may differ from the snapshot, because the model code supplies it again.
    KVTSensorFacts expected = unread;
    expected.m_DevName = c.name;
    EXPECT_TRUE(static_cast<const KVTSensorFacts&>(d) == expected);
    EXPECT_FALSE(d.IsPendingSequence(77));
    // The pending list and the map file id lie outside the compared facts, so they are checked
    // separately; m_Reopened counts the forget.
    EXPECT_EQ(d.GetMapFileId(), "");
    EXPECT_EQ(d.GetLabel(), unread.GetLabel());
    EXPECT_EQ(d.m_Reopened, 1u);
    // The entry itself.
    EXPECT_EQ(d.m_TransportKey, 3u);
    EXPECT_EQ(d.m_Slot, 1);
    EXPECT_EQ(d.m_DevNo, 4);
    EXPECT_EQ(d.m_ModelCode, c.model);
    EXPECT_EQ(d.m_Done, 1);
    EXPECT_EQ(d.m_StepRetry, 2);
  }
}

TEST(DeviceInfo, FirmwareGates) {
  struct Case {
    uint16_t model;
    uint8_t y, m, d;
    bool newCommands;
  } cases[] = {
      {120, 15, 7, 20, true}, {120, 15, 7, 19, false}, {160, 15, 8, 6, true},
      {160, 15, 8, 5, false}, {140, 20, 1, 1, false},
  };
  for (const auto& c : cases) {
    KVTDeviceInfo d = Fresh();
    d.SetModelCode(c.model);
    d.SetFirmwareDate(c.y, c.m, c.d);
    EXPECT_EQ(d.SupportsNewCommands(), c.newCommands) << c.model << " " << int(c.d);
    EXPECT_TRUE(d.m_VersionKnown);
  }
  KVTDeviceInfo d = Fresh();
  d.SetFirmwareDate(15, 7, 20);
  // The firmware date text is two digits each for year, month and day.
  EXPECT_EQ(d.GetFirmwareDateText(), "150720");
}

TEST(DeviceInfo, MapStatusRowsAndCodesWithoutARow) {
  KVTDeviceInfo d = Fresh();
  d.SetFirmwareDate(15, 1, 23);
  // Codes 2, 17, 33, 49, 65 and 97 map to rows 0 to 5. Codes 98, 0 and 3 have no row of their own.
  const int rows[][2] = {{2, 0}, {17, 1}, {33, 2}, {49, 3}, {65, 4}, {97, 5}, {98, -1}, {0, -1}, {3, -1}};
  for (const auto& r : rows) EXPECT_EQ(KVTDeviceInfo::MapTypeIndex(r[0]), r[1]) << r[0];

  // Three points are set with equal values; point 4 gets unequal values and a different status.
  for (int p = 0; p < 3; ++p) EXPECT_TRUE(d.SetPointStatusIf(49, p, 7, 7));
  EXPECT_EQ(d.m_MapStatus[3][0], 5);  // 49 / 16 + 2
  EXPECT_TRUE(d.SetPointStatusIf(49, 4, 7, 8));
  EXPECT_EQ(d.m_MapStatus[3][4], 9);
  // Three points are counted, point 4 with its other status is not, and the map counts as complete
  // only once point 3 is set to 1.
  EXPECT_EQ(d.GetMapStatusCount(49), 3);
  EXPECT_FALSE(d.IsMapComplete(49));
  EXPECT_TRUE(d.SetMapPointStatus(49, 3, 1));
  EXPECT_TRUE(d.IsMapComplete(49));
  EXPECT_FALSE(d.SetMapPointStatus(49, 5, 1));  // point from a reply, out of range
  EXPECT_FALSE(d.SetMapPointStatus(49, -1, 1));

  KVTDeviceInfo before = d;
  // Codes without a row must be refused by every setter and report no count. The table and m_ThSH
  // are compared afterwards, so a stray write would be caught.
  for (int code : {98, 0}) {
    EXPECT_FALSE(d.SetMapStatus(code, 7));
    EXPECT_FALSE(d.SetMapPointStatus(code, 0, 7));
    EXPECT_EQ(d.GetMapStatusCount(code), 0);
    EXPECT_FALSE(d.IsMapComplete(code));
  }
  EXPECT_EQ(std::memcmp(d.m_MapStatus, before.m_MapStatus, sizeof d.m_MapStatus), 0);
  EXPECT_EQ(d.m_ThSH, before.m_ThSH);

  // Setting status 0 for a whole map clears its count.
  EXPECT_TRUE(d.SetMapStatus(49, 0));
  EXPECT_EQ(d.GetMapStatusCount(49), 0);
}

TEST(DeviceInfo, ChannelMapStatusNeedsNewFirmware) {
  KVTDeviceInfo d = Fresh();
  // Before 15-01-23 the channel map refuses point status and always counts as complete. From that
  // date it is incomplete until set.
  d.SetFirmwareDate(15, 1, 22);
  EXPECT_FALSE(d.SetMapPointStatus(97, 0, 8));
  EXPECT_EQ(d.m_MapStatus[5][0], 0);
  EXPECT_TRUE(d.IsMapComplete(97));
  d.SetFirmwareDate(15, 1, 23);
  EXPECT_FALSE(d.IsMapComplete(97));
  EXPECT_TRUE(d.SetMapPointStatus(97, 0, 8));
  // With this name, IsMapComplete(2) reports true even though no PM2.5 point status was set.
  d.m_DevName = "CN12";
  EXPECT_TRUE(d.IsMapComplete(2));
}

TEST(DeviceInfo, MapTexts) {
  KVTDeviceInfo d = Fresh();
  // 0xFE stored in the signed field prints as -2, and ST follows without a separator.
  d.m_ThDT = int8_t(0xFE);
  d.m_ThST = 100;
  d.m_ThDH = 3;
  d.m_ThSH = 98;
  EXPECT_EQ(d.GetMapText(65, 0), ".DT=-2;ST=100DH=3;SH=98");
  // Factory point 1 (20, 7) is shown divided by 10, each value padded to width 5. The TH map's
  // point 3 shows 2010 and 2600 the same way. Channel map values print as plain integers.
  EXPECT_EQ(d.GetMapText(2, 1), ".MapX=  2.0;Y=  0.7");
  EXPECT_EQ(d.GetMapText(65, 3), ".MapX=201.0;Y=260.0");
  EXPECT_EQ(d.GetMapText(97, 4), ".MapX=4;Y=5379");
  // An unknown code or a point index of 5 gives "NULL".
  EXPECT_EQ(d.GetMapText(5, 0), "NULL");
  EXPECT_EQ(d.GetMapText(2, 5), "NULL");
}

TEST(DeviceInfo, LabelsAndStateTexts) {
  KVTDeviceInfo d = Fresh();
  d.m_Transport = kTransportSerial;
  d.m_TransportKey = 3;
  d.SetModelCode(160);
  const uint8_t id[] = {0x1A, 0x2B};
  d.SetDeviceId(id, 2);
  d.m_ChcBase = 4.1f;
  d.m_ChcMode = 1;
  d.m_ChcRatio = 6.0f;
  d.SetFirmwareDate(15, 8, 6);
  d.m_ScrambleState = 255;
  // The label joins the name, C with the transport key, the model code, A with the base, T with
  // the ratio and the firmware date text.
  EXPECT_EQ(d.GetLabel(), "*1A2B_C3_160_A4.1_T6.0_150806");

  d.m_SignalA = 50;
  d.m_SignalB = 20;
  d.m_SignalC = 40;
  EXPECT_EQ(d.GetStateText(), "1A2B_A4.1_T6.0_WA2.5_WS50.0_150806");
  // With signals B and C at 0, both ratios print as 0 instead of being divided.
  d.m_SignalB = 0;
  d.m_SignalC = 0;
  EXPECT_EQ(d.GetStateText(), "1A2B_A4.1_T6.0_WA0_WS0_150806");

  struct Case {
    int transport;
    const char* piece;
  } transports[] = {{1, "_U_"}, {3, "_Z7_"}, {4, "_N25_"}, {5, "_D_"}, {6, "_F_"}};
  for (const auto& c : transports) {
    KVTDeviceInfo e = Fresh();
    e.m_Transport = c.transport;
    e.m_ZigbeeNode = 7;
    // The key holds 10 in its low byte and 25 in its high byte, and it prints as 10.0.0.25.
    // Transport 4 shows the last octet, and transport 3 shows the ZigBee node.
    e.m_TransportKey = 10u | (25u << 24);  // 10.0.0.25
    EXPECT_NE(e.GetLabel().find(c.piece), std::string::npos) << e.GetLabel();
  }

  KVTDeviceInfo o = Fresh();
  o.SetModelCode(2190);
  o.m_Done = 1;
  o.m_Standard = 1;
  EXPECT_EQ(o.GetLabel(), "-----@益杉科技_256_2190_000000");
}

TEST(DeviceInfo, IpText) {
  KVTDeviceInfo d = Fresh();
  d.m_TransportKey = 10u | (25u << 24);
  // n selects the last n octets. Any n above 4 gives all four, and 0 gives an empty string.
  EXPECT_EQ(d.GetIpText(1), "25");
  EXPECT_EQ(d.GetIpText(2), "0.25");
  EXPECT_EQ(d.GetIpText(4), "10.0.0.25");
  EXPECT_EQ(d.GetIpText(9), "10.0.0.25");
  EXPECT_EQ(d.GetIpText(0), "");
}

TEST(DeviceInfo, PendingSequencesHoldAtMost1023) {
  KVTDeviceInfo d = Fresh();
  // Each add returns the new count. The 1023rd add returns 1023, and the next is refused with -1
  // and not stored.
  for (int i = 1; i < 1023; ++i) ASSERT_EQ(d.AddPendingSequence(uint16_t(i)), i);
  EXPECT_EQ(d.AddPendingSequence(5000), 1023);
  EXPECT_EQ(d.AddPendingSequence(5001), -1);
  EXPECT_TRUE(d.IsPendingSequence(5000));
  EXPECT_FALSE(d.IsPendingSequence(5001));
  d.ClearPending();
  EXPECT_FALSE(d.IsPendingSequence(1));
}

TEST(DeviceInfo, PendingLookupFindsEveryHeldNumberWherever) {
  // Held numbers 100, 101, ... (count of them); a count outside 0..1023,
  // as a corrupted record may hold, is taken as its nearest bound.
  struct Case {
    int held;
    int32_t count;
    uint16_t seq;
    bool pending;
  };
  // With 1023 held, numbers 100 to 1122 are found. A count of 40 limits the search to 100 to 139,
  // -5 finds nothing, and 5000 behaves as 1023.
  const Case cases[] = {
      {0, 0, 100, false},      {1, 1, 100, true},        {1, 1, 101, false},
      {16, 16, 100, true},     {17, 17, 100, true},      {17, 17, 116, true},
      {1023, 1023, 100, true}, {1023, 1023, 611, true},  {1023, 1023, 1106, true},
      {1023, 1023, 1122, true}, {1023, 1023, 1123, false}, {1023, 1023, 99, false}, {1023, 1023, 0, false},
      {1023, 40, 139, true},   {1023, 40, 140, false},   {1023, -5, 100, false},
      {1023, 5000, 1122, true}, {1023, 5000, 1123, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << "/" << c.count << "/" << c.seq);
    KVTDeviceInfo d = Fresh();
    for (int i = 0; i < c.held; ++i) d.AddPendingSequence(uint16_t(100 + i));
    d.m_PendingCount = c.count;
    EXPECT_EQ(d.IsPendingSequence(c.seq), c.pending);
  }
  // Beyond the count: numbers of an earlier, cleared list do not count.
  KVTDeviceInfo d = Fresh();
  // ClearPending resets the count but leaves the old numbers in the array, so 7 and 8 must not be
  // found past the new count of 1.
  for (int i = 0; i < 30; ++i) d.AddPendingSequence(uint16_t(7 + i));
  d.ClearPending();
  d.AddPendingSequence(500);
  EXPECT_TRUE(d.IsPendingSequence(500));
  EXPECT_FALSE(d.IsPendingSequence(7));
  EXPECT_FALSE(d.IsPendingSequence(8));
}

TEST(DeviceInfo, IntervalsAndTimesBeyond2036) {
  KVTDeviceInfo d = Fresh();
  platform::DateTimeParts p;
  p.year = 2040;
  p.month = 3;
  p.day = 1;
  double when = platform::EncodeDateTime(p);
  d.SetLastTime(when);
  // 2040 lies beyond 2036, so the seconds exceed UINT32_MAX and must be held in 64 bits without
  // truncation.
  const int64_t t = d.m_LastTime;
  EXPECT_EQ(t, platform::DateTimeToSeconds(when));
  EXPECT_GT(t, int64_t(UINT32_MAX));
  // The minimum interval after Reset is 3. Three seconds have not elapsed, and four have, which
  // also moves m_LastTime forward. A time before the last one counts as elapsed.
  EXPECT_FALSE(d.IntervalElapsed(t + 3));
  EXPECT_EQ(d.m_LastTime, t);
  EXPECT_TRUE(d.IntervalElapsed(t + 4));
  EXPECT_EQ(d.m_LastTime, t + 4);
  EXPECT_TRUE(d.IntervalElapsed(t - 100));  // clock set back
  d.ClearTimes();
  EXPECT_EQ(d.m_LastTime, 0);
}

TEST(DeviceInfo, ReportableAndSample) {
  struct Case {
    int transport, reportState;
    bool reportable;
  } cases[] = {{1, 0, true}, {2, 2, true}, {2, 1, false}, {5, 0, false}, {6, 0, false}};
  for (const auto& c : cases) {
    KVTDeviceInfo d = Fresh();
    d.m_Transport = c.transport;
    d.m_ReportState = c.reportState;
    EXPECT_EQ(d.IsReportable(), c.reportable) << c.transport << "/" << c.reportState;
  }
  KVTDeviceInfo d = Fresh();
  d.m_Sample.m_PM25 = 123;
  SAirData out{};
  EXPECT_TRUE(d.GetCurrentSample(&out));
  EXPECT_EQ(out.m_PM25, 123);
  EXPECT_FALSE(d.GetCurrentSample(nullptr));
}

TEST(DeviceInfo, SetChannelMap) {
  {
    KVTDeviceInfo d = Fresh();
    d.m_ChcBase = 4.0f;
    d.m_ChcRatio = 6.0f;
    // Mode 0 sets only the output values of the channel map. The input bounds stay at their Reset
    // values, and signal A stays 0.
    d.SetChannelMap(2, 3, 40);
    const uint16_t want[] = {11, 12, 16, 23, 32};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.GetMap(97)->pt[i].y, want[i]);
    EXPECT_EQ(d.GetMap(97)->pt[0].x, 0);  // bounds untouched in mode 0
    EXPECT_EQ(d.m_SignalA, 0u);
  }
  struct Case {
    uint16_t model;
    int low, high;
    uint16_t wantLow, wantHigh;
  } cases[] = {{160, 3, 40, 12, 49}, {121, 3, 40, 15, 49}, {160, 3, 2000, 12, 1024}};
  for (const auto& c : cases) {
    KVTDeviceInfo d = Fresh();
    d.SetModelCode(c.model);
    d.m_ChcMode = 2;
    d.m_ChcRatio = 6.0f;
    d.SetChannelMap(3, c.low, c.high);  // v = 9
    EXPECT_EQ(d.m_ChcLow, c.wantLow) << c.model;
    EXPECT_EQ(d.m_ChcHigh, c.wantHigh) << c.model;
    EXPECT_EQ(d.GetMap(97)->pt[0].x, c.wantLow);
    EXPECT_EQ(d.GetMap(97)->pt[1].x, c.wantHigh);
    EXPECT_EQ(d.GetMap(97)->pt[4].y, 30);
    EXPECT_EQ(d.m_SignalA, 100u);
  }
}

TEST(DeviceInfo, ComputeChannelBounds) {
  struct Case {
    const char* name;
    uint32_t a, b;
    float base, ratio, gainLow, gainHigh;
    uint16_t low, high;
  } cases[] = {
      {"computed", 800, 100, 1.0f, 2.0f, 1.0f, 2.0f, 8, 14},
      {"raised to base", 600, 100, 1.0f, 2.0f, 0.5f, 2.0f, 6, 10},
      {"high capped at 1024", 100000, 1, 0.0f, 0.0f, 0.001f, 1.0f, 100, 1024},
      {"huge values clamp", 4000000000u, 1, 0.0f, 0.0f, 1.0f, 1.0f, 65535, 1024},
      {"negative gives 0 then base", 1, 100, 20.0f, 50.0f, 2.0f, 2.0f, 25, 29},
  };
  for (const auto& c : cases) {
    KVTDeviceInfo d = Fresh();
    d.m_SignalA = c.a;
    d.m_SignalB = c.b;
    d.m_ChcBase = c.base;
    d.m_ChcRatio = c.ratio;
    EXPECT_TRUE(d.ComputeChannelBounds(0, c.gainLow, c.gainHigh));
    EXPECT_EQ(d.m_ChcLow, c.low) << c.name;
    EXPECT_EQ(d.m_ChcHigh, c.high) << c.name;
    EXPECT_EQ(d.GetMap(97)->pt[0].x, c.low) << c.name;
    EXPECT_EQ(d.GetMap(97)->pt[1].x, c.high) << c.name;
  }
  // With signal B at 0, or signal A at 0, the call still succeeds but leaves m_ChcLow alone. The
  // channel map gets bounds 0 and 1.
  for (uint32_t b : {0u, 5u}) {
    KVTDeviceInfo d = Fresh();
    d.m_SignalA = b == 0 ? 10 : 0;
    d.m_SignalB = b;
    d.m_ChcLow = 7;
    EXPECT_TRUE(d.ComputeChannelBounds(0, 1.0f, 1.0f));
    EXPECT_EQ(d.m_ChcLow, 7);
    EXPECT_EQ(d.GetMap(97)->pt[0].x, 0);
    EXPECT_EQ(d.GetMap(97)->pt[1].x, 1);
  }
}

TEST(DeviceInfoMapFiles, SaveWritesSixNamedFilesAndLoadReadsThemBack) {
  TempDir dir;
  KVTDeviceInfo d = Fresh();
  const uint8_t id[] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(d.SetHardwareId(id, 6));
  CalMap_SetPoint(d.GetMap(49), 2, 600, 650);
  CalMap_SetPoint(d.GetMap(97), 0, 12, 13);
  // Each file name is the hardware id text, with its trailing space, followed by the type's
  // extension, six files in all.
  ASSERT_TRUE(d.SaveMaps(dir.path() + "/"));
  for (const char* ext : {".PM25Map", ".PM10Map", ".JQMap", ".TVOCMap", ".THMap", ".CHCMap"})
    EXPECT_TRUE(platform::FileExists(dir.file(std::string("01 02 03 04 05 06 ") + ext))) << ext;

  KVTDeviceInfo e = Fresh();
  const std::string prefix = dir.file("01 02 03 04 05 06 ");
  EXPECT_TRUE(e.LoadMap(prefix + ".PM10Map", 49));
  EXPECT_EQ(e.GetMap(49)->pt[2].x, 600);
  EXPECT_EQ(e.GetMap(49)->pt[2].y, 650);
  EXPECT_TRUE(e.LoadMap(prefix + ".CHCMap", 97));
  EXPECT_EQ(e.GetMap(97)->pt[0].y, 13);

  // 98 shares the channel map and reads nothing of its own.
  KVTDeviceInfo f = Fresh();
  // Code 98 returns true but reads nothing, so the channel map keeps its Reset value 0.
  EXPECT_TRUE(f.LoadMap(prefix + ".CHCMap", 98));
  EXPECT_EQ(f.GetMap(97)->pt[0].y, 0);
  // A missing file fails, and the PM2.5 map keeps its factory point.
  EXPECT_FALSE(f.LoadMap(prefix + ".missing", 2));
  EXPECT_EQ(f.GetMap(2)->pt[1].x, 20);
}

// Which reply set the id text last decides its length (6 or 7 bytes); the
// files a device's maps went to first keep taking them.
TEST(DeviceInfoMapFiles, FilesKeepTheNameTheyGotFirstWhenTheIdTextChangesLength) {
  const uint8_t id[] = {1, 2, 3, 4, 5, 6, 7};
  struct Case {
    const char* what;
    int first, later;  // id bytes before and after the first save
    const char* name;
  };
  // In both orders the file names keep the id length of the first save, and the second save
  // overwrites the same six files instead of adding new ones.
  for (const Case& c : {Case{"six bytes, then seven", 6, 7, "01 02 03 04 05 06 "},
                        Case{"seven bytes, then six", 7, 6, "01 02 03 04 05 06 07 "}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    KVTDeviceInfo d = Fresh();
    ASSERT_TRUE(d.SetHardwareId7(id, c.first));
    EXPECT_EQ(d.GetMapFileId(), c.name);
    ASSERT_TRUE(d.SaveMaps(dir.path() + "/"));
    ASSERT_TRUE(d.SetHardwareId7(id, c.later));
    // Confirms that the id text really changed, so the unchanged file id is not met trivially.
    ASSERT_NE(d.m_HwIdText, c.name);
    EXPECT_EQ(d.GetMapFileId(), c.name);
    CalMap_SetPoint(d.GetMap(2), 1, 30, 40);
    ASSERT_TRUE(d.SaveMaps(dir.path() + "/"));

    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(e.path().filename().string().rfind(c.name, 0), 0u) << e.path();
      ++files;
    }
    EXPECT_EQ(files, 6);
    KVTDeviceInfo e = Fresh();
    EXPECT_TRUE(e.LoadMap(dir.file(std::string(c.name) + ".PM25Map"), 2));
    EXPECT_EQ(e.GetMap(2)->pt[1].x, 30);
    EXPECT_EQ(e.GetMap(2)->pt[1].y, 40);
    // A copy (a transport's array grew) keeps the name.
    const KVTDeviceInfo copy = d;
    // The copy constructor must carry the file id fixed at the first save.
    EXPECT_EQ(copy.GetMapFileId(), c.name);
  }
}

TEST(DeviceInfoMapFiles, DevicesWithoutIdOrMapsWriteNothing) {
  TempDir dir;
  KVTDeviceInfo noId = Fresh();
  // Without a hardware id there is no name to save under. A record never Reset has no maps, so it
  // writes nothing even with an id.
  EXPECT_FALSE(noId.SaveMaps(dir.path() + "/"));
  KVTDeviceInfo noMaps;
  const uint8_t id[] = {1, 2};
  noMaps.SetHardwareId(id, 2);
  EXPECT_FALSE(noMaps.SaveMaps(dir.path() + "/"));
  EXPECT_FALSE(platform::FileExists(dir.file(".PM25Map")));
  EXPECT_FALSE(platform::FileExists(dir.file("01 02 .PM25Map")));

  KVTDeviceInfo d = Fresh();
  d.SetHardwareId(id, 2);
  // A plain file named "plain" makes the folder path unusable, and the save reports the failure.
  ASSERT_TRUE(platform::WriteFileAtomic(dir.file("plain"), "x"));  // a file where a folder should be
  EXPECT_FALSE(d.SaveMaps(dir.file("plain/")));
}
