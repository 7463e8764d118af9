// Replies of the maker's devices: one table of device state + frame ->
// reply code + what changed in the device record, covering every command
// and sub-command, followed by the scrambled-frame rules and counters.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "codec_hex.h"
#include "devices/kvt_decode.h"
#include "platform/hooks.h"

using codec_test::Bytes;
using codec_test::Hex;

namespace {

// Feeds hand-written frames to SKVTDecode::Decode against a freshly built KVTDeviceInfo and checks
// the returned code and the fields it changed. Each ReplyCase carries a setup lambda, run on the
// Fixture's device and codec before decoding, and an optional check lambda, run afterwards. The
// parameterized Replies test walks the kReplies table. Separate tests cover queued messages,
// scrambled frames, frame counters and the full pending-sequence list. kSeq is stored
// little-endian in the frames, so 0x0102 appears as "02 01" in bytes 11-12 of map echoes and
// reads, and in bytes 13-14 of channel-point replies.
constexpr uint16_t kSeq = 0x0102;  // pending in every fresh device below

// Reset runs first so the setters after it write onto a cleared record. The id 1A 2B is the pair
// that map frames carry in bytes 13-14, and it is the "1A2B" name a short data frame keeps once
// the id is known.
struct Fixture {
  SKVTDecode codec;
  KVTDeviceInfo dev;
  Fixture() {
    dev.Reset();
    const uint8_t id[2] = {0x1A, 0x2B};
    dev.SetDeviceId(id, 2);
    dev.m_ScrambleState = 0;
    dev.SetFirmwareDate(15, 8, 6);
    dev.AddPendingSequence(kSeq);
    // Map write echoes (0xA8) are accepted only while both flags are set. "echo outside step 2"
    // drops writingMaps, and the same frame then returns 0.
    codec.SetStepReplies({.stepRunning = true, .writingMaps = true});
  }
};

using Setup = std::function<void(KVTDeviceInfo&, SKVTDecode&)>;
using Check = std::function<void(const KVTDeviceInfo&, const SKVTDecode&)>;

// name becomes the test name, frame is hex for Bytes, and code is Decode's expected return. check
// may be nullptr, and then only the code is tested.
struct ReplyCase {
  const char* name;
  Setup setup;
  const char* frame;
  int code;
  Check check;
};

// Setup for the cases that decode against the fixture exactly as built.
const Setup kNone = [](KVTDeviceInfo&, SKVTDecode&) {};

// type is the raw map type byte seen in frames (2, 17, 49, 65, 97), which MapTypeIndex turns into
// a row of m_MapStatus.
const uint8_t& Status(const KVTDeviceInfo& d, int type, int point) {
  return d.m_MapStatus[KVTDeviceInfo::MapTypeIndex(type)][point];
}

// Compares points 0-4 of a type's status row, so want must hold at least five values.
bool RowIs(const KVTDeviceInfo& d, int type, std::vector<int> want) {
  for (int i = 0; i < 5; ++i)
    if (Status(d, type, i) != want[static_cast<size_t>(i)]) return false;
  return true;
}

// Long frames are 19 bytes: head AA, command in byte 1, tail AB. The expected code is mostly the
// command byte in decimal, as 165 = 0xA5 and 166 = 0xA6. Rejected frames give 0, and lengths other
// than 19 or 10 give the negated length.
const ReplyCase kReplies[] = {
    // --- 0xA5 measurement frames, by data type
    {"data type 1", kNone, "AA A5 01 10 00 20 00 30 00 00 00 40 00 02 00 00 00 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // Multi-byte fields are little-endian words: bytes 3-4 give 0x10, bytes 5-6 give 0x20,
       // bytes 7-8 give 0x30, bytes 11-12 give 0x40, and byte 13 is the sensor type 2.
       EXPECT_EQ(d.m_Sample.m_Count1um, 0x10);
       EXPECT_EQ(d.m_Sample.m_Count25um, 0x20);
       EXPECT_EQ(d.m_Sample.m_PM25, 0x30);
       EXPECT_EQ(d.m_Sample.m_PM10, 0x40);
       EXPECT_EQ(d.m_Sample.m_SensorType, 2);
       EXPECT_EQ(d.m_Sample.m_NewFlag, 1);
       EXPECT_EQ(d.m_ReportState, 1);
       // Type 1 counts as a data frame but not toward the type-3 counter.
       EXPECT_EQ(k.m_DataFrames, 1u);
       EXPECT_EQ(k.m_Type3Frames, 0u);
     }},
    {"data type 3 counts in tenths", kNone, "AA A5 03 23 01 09 00 30 00 00 00 40 00 06 00 00 00 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       EXPECT_EQ(d.m_Sample.m_Count1um, 29);  // 291 / 10
       // Bytes 5-6 hold 9, and 9 / 10 truncates to 0.
       EXPECT_EQ(d.m_Sample.m_Count25um, 0);
       EXPECT_EQ(d.m_Sample.m_PM25, 0x30);
       EXPECT_EQ(d.m_Sample.m_SensorType, 6);
       EXPECT_EQ(k.m_Type3Frames, 1u);
     }},
    {"data type 6 counts in tenths", kNone, "AA A5 06 E8 03 0A 00 00 00 00 00 00 00 00 00 00 00 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // E8 03 is 1000, giving 100, and 0A 00 is 10, giving 1. Type 6 divides like type 3 yet
       // leaves m_Type3Frames at 0.
       EXPECT_EQ(d.m_Sample.m_Count1um, 100);
       EXPECT_EQ(d.m_Sample.m_Count25um, 1);
       EXPECT_EQ(k.m_Type3Frames, 0u);
     }},
    {"data type 17 clears the new flag", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_Sample.m_NewFlag = 1; d.m_Sample.m_PM25 = 77; },
     "AA A5 11 34 12 00 00 78 56 00 00 00 00 00 00 00 00 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // JqAD comes from bytes 3-4 and Jq from bytes 7-8. The PM2.5 value set in setup survives,
       // so type 17 writes only its own fields.
       EXPECT_EQ(d.m_Sample.m_JqAD, 0x1234);
       EXPECT_EQ(d.m_Sample.m_Jq, 0x5678);
       EXPECT_EQ(d.m_Sample.m_NewFlag, 0);
       EXPECT_EQ(d.m_Sample.m_PM25, 77);  // other fields stay
     }},
    {"data type 33 of model 30", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ModelCode = 30; d.m_Sample.m_NewFlag = 1; },
     "AA A5 21 19 2D 34 12 78 56 00 00 90 01 32 00 00 4B 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // Byte 3 0x19 = 25 and byte 4 0x2D = 45. Bytes 5-6 and 7-8 are the two TVOC words, bytes
       // 11-12 give 0x0190 = 400, byte 13 0x32 = 50, and byte 16 0x4B = 75.
       EXPECT_EQ(d.m_Sample.m_TempInt, 25);
       EXPECT_EQ(d.m_Sample.m_HumiInt, 45);
       EXPECT_EQ(d.m_Sample.m_TvocAD, 0x1234);
       EXPECT_EQ(d.m_Sample.m_Tvoc, 0x5678);
       EXPECT_EQ(d.m_Sample.m_CO2, 400);
       EXPECT_EQ(d.m_Sample.m_TempFrac, 50);
       EXPECT_EQ(d.m_Sample.m_HumiFrac, 75);
       EXPECT_EQ(d.m_Sample.m_NewFlag, 0);
       EXPECT_EQ(k.m_MultiFrames, 1u);
     }},
    {"data type 34 of other models keeps the new flag", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ModelCode = 31; d.m_Sample.m_NewFlag = 1; },
     "AA A5 22 19 2D 00 00 00 00 00 00 00 00 00 00 00 00 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // Model 31 keeps the new flag that model 30 clears, and both models count as multi frames.
       EXPECT_EQ(d.m_Sample.m_NewFlag, 1);
       EXPECT_EQ(k.m_MultiFrames, 1u);
     }},
    {"data of an unknown type stores nothing", kNone, "AA A5 07 10 00 20 00 30 00 00 00 40 00 02 00 00 00 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Type 7 still returns 165, but no sample field or flag is written.
       EXPECT_EQ(d.m_Sample.m_PM25, 0);
       EXPECT_EQ(d.m_Sample.m_NewFlag, 0);
     }},
    {"data type 255 with a blank id", kNone, "AA A5 FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // Type 255 with FF 00 returns 0, yet the frame is still counted as a data frame and the id
       // and report states stay 0.
       EXPECT_EQ(d.m_IdState, 0);
       EXPECT_EQ(d.m_ReportState, 0);
       EXPECT_EQ(k.m_DataFrames, 1u);
     }},
    // --- identity and version
    {"device information", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_DevName.clear(); },
     "AA A6 0A 1B 2C 3D 4E 5F 12 34 56 78 A0 00 00 01 00 00 AB", 166,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // HwIdText takes bytes 2-7, each followed by a space. The name joins bytes 8-11 with a
       // dash, the model code is byte 12 (0xA0 = 160), and the frame length comes from byte 2
       // (0x0A = 10).
       EXPECT_EQ(d.m_DevName, "1234-5678");
       EXPECT_EQ(d.m_HwIdText, "0A 1B 2C 3D 4E 5F ");
       EXPECT_EQ(d.m_ModelCode, 160);
       EXPECT_EQ(d.m_FrameLen, 10);
       EXPECT_EQ(d.m_Family, 1);
       EXPECT_EQ(d.m_SubType, 2);
     }},
    {"version", kNone, "AA B5 01 02 03 04 05 06 07 0F 07 14 00 00 00 00 00 00 AB", 181,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // HwIdText takes seven bytes here (2-8). The date comes from bytes 9-11 (0F 07 14 = 15, 7,
       // 20) and overwrites the 15, 8, 6 the fixture set.
       EXPECT_EQ(d.m_HwIdText, "01 02 03 04 05 06 07 ");
       EXPECT_EQ(d.GetFirmwareDateText(), "150720");
       EXPECT_EQ(d.m_VersionKnown, 1);
     }},
    {"A7", kNone, "AA A7 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB", 167, nullptr},
    {"AE is not handled", kNone, "AA AE 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB", 0, nullptr},
    {"id state", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_IdState = 2; },
     "AA AF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB", 175,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_IdState, 1); }},
    {"settings echo of a frame-format command", kNone, "AA B4 01 01 00 00 00 00 00 00 00 00 00 00 00 FF FF 00 AB", 180,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_ReportState, 1); }},
    {"settings echo of another command", kNone, "AA B4 02 01 00 00 00 00 00 00 00 00 00 00 00 FF FF 00 AB", 180,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_ReportState, 0); }},
    // --- map write echoes (batch step 2, pending sequence numbers only)
    {"echo confirms PM2.5 point 2", kNone, "AA A8 02 02 08 02 F4 01 05 01 00 02 01 1A 2B 00 00 00 AB", 168,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(RowIs(d, 2, {0, 0, 2, 0, 0})); }},
    {"echo confirms PM10 point 4", kNone, "AA A8 31 04 34 0D 03 15 05 01 00 02 01 1A 2B 00 00 00 AB", 168,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(RowIs(d, 49, {0, 0, 0, 0, 5})); }},
    {"echo with other values", kNone, "AA A8 11 01 14 00 08 00 05 01 00 02 01 1A 2B 00 00 00 AB", 168,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(RowIs(d, 17, {0, 9, 0, 0, 0})); }},
    {"echo outside step 2", [](KVTDeviceInfo&, SKVTDecode& k) { k.SetStepReplies({.stepRunning = true}); },
     "AA A8 02 02 08 02 F4 01 05 01 00 02 01 1A 2B 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(RowIs(d, 2, {0, 0, 0, 0, 0})); }},
    {"echo of a number never sent", kNone, "AA A8 02 02 08 02 F4 01 05 01 00 03 01 1A 2B 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(RowIs(d, 2, {0, 0, 0, 0, 0})); }},
    {"echo of point 5", kNone, "AA A8 02 05 08 02 F4 01 05 01 00 02 01 1A 2B 00 00 00 AB", 0, nullptr},
    {"echo of map type 98", kNone, "AA A8 62 00 00 00 00 00 05 01 00 02 01 1A 2B 00 00 00 AB", 0, nullptr},
    {"echo of map type 0", kNone, "AA A8 00 00 00 00 00 00 05 01 00 02 01 1A 2B 00 00 00 AB", 0, nullptr},
    {"TH echo compares 8-bit patterns",
     [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ThDT = -15; d.m_ThST = 100; d.m_ThSH = 0x90; },
     "AA A8 41 00 F1 64 03 90 01 01 00 02 01 1A 2B 00 00 00 AB", 168,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Byte 4 F1 read as a signed byte is -15 and byte 5 0x64 is 100. With byte 7 0x90 these
       // match the stored values, so all five points get 6. ThDH is taken from byte 6 (3).
       EXPECT_TRUE(RowIs(d, 65, {6, 6, 6, 6, 6}));
       EXPECT_EQ(d.m_ThDH, 3);
     }},
    {"TH echo with other bytes", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ThDT = 1; d.m_ThST = 1; d.m_ThSH = 1; d.m_ThDH = 5; },
     "AA A8 41 00 00 00 00 00 01 01 00 02 01 1A 2B 00 00 00 AB", 168,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // When bytes 4, 5 and 7 differ from the stored 1, 1, 1, only point 4 ends at 6, and ThDH is
       // still overwritten with byte 6 (0).
       EXPECT_TRUE(RowIs(d, 65, {0, 0, 0, 0, 6}));
       EXPECT_EQ(d.m_ThDH, 0);
     }},
    // --- map point reads
    {"map point read", kNone, "AA A9 02 01 23 01 56 04 00 00 00 02 01 1A 2B 00 00 00 AB", 169,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Byte 2 is the type and byte 3 the point. Bytes 4-5 (23 01) give x = 0x123 and bytes 6-7
       // (56 04) give y = 0x456, and the read marks that point 1.
       EXPECT_EQ(d.GetMap(2)->pt[1].x, 0x123);
       EXPECT_EQ(d.GetMap(2)->pt[1].y, 0x456);
       EXPECT_TRUE(RowIs(d, 2, {0, 1, 0, 0, 0}));
     }},
    {"map point read of TH", kNone, "AA A9 41 00 FE 64 03 62 00 00 00 02 01 1A 2B 00 00 00 AB", 168,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // The TH read returns 168, not 169. The text shows byte 4 FE as -2, then 100, 3 and 0x62 =
       // 98, and every point's status becomes 6.
       EXPECT_EQ(d.GetMapText(65, 0), ".DT=-2;ST=100DH=3;SH=98");
       EXPECT_TRUE(RowIs(d, 65, {6, 6, 6, 6, 6}));
     }},
    {"map point read of point 7", kNone, "AA A9 02 07 23 01 56 04 00 00 00 02 01 1A 2B 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(RowIs(d, 2, {0, 0, 0, 0, 0})); }},
    // Type 98 reads the channel-threshold map but keeps no status of its own.
    {"map point read of raw type 98", kNone, "AA A9 62 01 23 01 56 04 00 00 00 02 01 1A 2B 00 00 00 AB", 169,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Raw type 0x62 (98) stores into map 97 (0x61), and that map's status row is left
       // untouched.
       EXPECT_EQ(d.GetMap(97)->pt[1].x, 0x123);
       EXPECT_EQ(d.GetMap(97)->pt[1].y, 0x456);
       EXPECT_TRUE(RowIs(d, 97, {0, 0, 0, 0, 0}));
     }},
    {"map point read of raw type 98 point 5", kNone, "AA A9 62 05 23 01 56 04 00 00 00 02 01 1A 2B 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_NE(d.GetMap(97)->pt[4].x, 0x123); }},
    {"map point read of an unknown type", kNone, "AA A9 03 01 23 01 56 04 00 00 00 02 01 1A 2B 00 00 00 AB", 0, nullptr},
    {"map point read not asked for", kNone, "AA A9 02 01 23 01 56 04 00 00 00 FF FF 1A 2B 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.GetMap(2)->pt[1].x, 20); }},
    // --- history
    {"history chunk 0", kNone, "AA AC 00 01 00 02 00 03 00 04 00 05 00 06 00 1E 00 00 AB", 172,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Byte 2 is the chunk index and bytes 3-14 carry six words for m_Wave[0..5]. Byte 15 (0x1E
       // = 30) sets the wave count.
       EXPECT_EQ(d.m_WaveCount, 30);
       for (int i = 0; i < 6; ++i) EXPECT_EQ(d.m_Wave[i], i + 1);
       EXPECT_EQ(d.m_Wave[6], 0);
     }},
    {"history chunk 49 fills the end", kNone, "AA AC 31 01 00 02 00 03 00 04 00 05 00 06 00 1E 00 00 AB", 172,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Chunk 49 covers m_Wave[294..299], the last six of 300 words, and the count is not set by
       // this chunk.
       EXPECT_EQ(d.m_WaveCount, 0);
       EXPECT_EQ(d.m_Wave[294], 1);
       EXPECT_EQ(d.m_Wave[299], 6);
     }},
    {"history chunk 50 stores nothing", kNone, "AA AC 32 01 00 02 00 03 00 04 00 05 00 06 00 1E 00 00 AB", 172,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Chunk 50 would start at word 300, so the reply is still 172 but every word stays 0.
       for (uint16_t w : d.m_Wave) EXPECT_EQ(w, 0);
     }},
    // A record left without wave words (as one moved from) takes none.
    {"history into a record without its wave", [](KVTDeviceInfo& d, SKVTDecode&) { std::vector<uint16_t>().swap(d.m_Wave); },
     "AA AC 00 01 00 02 00 03 00 04 00 05 00 06 00 1E 00 00 AB", 172,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(d.m_Wave.empty()); }},
    {"packed history chunk 0", kNone, "AA AD 00 00 EE EE EE EE 01 00 02 00 03 00 1E 00 00 00 AB", 173,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Packed chunk 0 takes three words from bytes 8-13 and the count from byte 14. The EE bytes
       // before them are not stored.
       EXPECT_EQ(d.m_WaveCount, 30);
       EXPECT_EQ(d.m_Wave[0], 1);
       EXPECT_EQ(d.m_Wave[2], 3);
       EXPECT_EQ(d.m_Wave[3], 0);
     }},
    {"packed history chunk 4", kNone, "AA AD 04 00 01 00 02 00 03 00 04 00 05 00 00 00 00 00 AB", 173,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Packed chunk 4 lands five words from bytes 4-13 at m_Wave[15..19].
       for (int i = 0; i < 5; ++i) EXPECT_EQ(d.m_Wave[15 + i], i + 1);
       EXPECT_EQ(d.m_Wave[20], 0);
     }},
    {"packed history chunk 74 fills the end", kNone, "AA AD 4A 00 01 00 02 00 03 00 04 00 05 00 00 00 00 00 AB", 173,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Chunk 74 has room for only four words, 296-299, before the end.
       for (int i = 0; i < 4; ++i) EXPECT_EQ(d.m_Wave[296 + i], i + 1);
     }},
    {"packed history chunk 255 stores nothing", kNone, "AA AD FF 00 01 00 02 00 03 00 04 00 05 00 00 00 00 00 AB", 173,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       for (uint16_t w : d.m_Wave) EXPECT_EQ(w, 0);
     }},
    // --- channel thresholds
    {"base and noise, mode 1", kNone, "AA BE 00 29 58 02 00 00 64 00 00 00 00 00 00 00 01 00 AB", 190,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Byte 3 0x29 = 41 gives base 4.1. Bytes 4-7 (0x0258 = 600) divided by bytes 8-11 (0x64 =
       // 100) give ratio 6, and byte 16 gives mode 1.
       EXPECT_FLOAT_EQ(d.m_ChcBase, 4.1f);
       EXPECT_FLOAT_EQ(d.m_ChcRatio, 6.0f);
       EXPECT_EQ(d.m_ChcMode, 1);
       EXPECT_EQ(d.m_ChcLow, 18);  // truncate(6 + 0.5 + 2) + 10
       EXPECT_TRUE(RowIs(d, 97, {6, 6, 6, 6, 6}));
     }},
    {"base and noise, mode 0 in 64 bits", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ModelCode = 128; },
     "AA BE 00 29 FF FF FF FF 01 00 00 00 00 00 00 00 00 00 AB", 190,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // In mode 0 the base is 41 without the tenth. The ratio is 4294967295 × 3, a value that
       // does not fit in 32 bits.
       EXPECT_FLOAT_EQ(d.m_ChcBase, 41.0f);
       EXPECT_FLOAT_EQ(d.m_ChcRatio, 12884901885.0f);
       EXPECT_EQ(d.m_ChcMode, 0);
     }},
    {"base and noise without a divisor", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ChcRatio = 7; d.m_ChcMode = 2; },
     "AA BE 00 0A 58 02 00 00 00 00 00 00 00 00 00 00 01 00 AB", 190,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // A zero divisor in bytes 8-11 leaves the ratio and mode from setup (7 and 2). Only the
       // base changes, to 10 / 10 = 1.
       EXPECT_FLOAT_EQ(d.m_ChcBase, 1.0f);
       EXPECT_FLOAT_EQ(d.m_ChcRatio, 7.0f);
       EXPECT_EQ(d.m_ChcMode, 2);
     }},
    {"channel points", [](KVTDeviceInfo&, SKVTDecode& k) { k.SetStepReplies({.stepRunning = true}); },
     "AA BF 00 0A 0B 0F 16 1F 0C 00 00 2A 00 02 01 00 00 00 AB", 191,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // The y values take bytes 3-7 in order (10 at point 0, 31 at point 4). With the step
       // running but no map writing, every point's status becomes 7.
       const CalMap* m = d.GetMap(97);
       EXPECT_EQ(m->pt[0].x, 12);
       EXPECT_EQ(m->pt[1].x, 42);
       EXPECT_EQ(m->pt[2].x, 2);
       EXPECT_EQ(m->pt[4].x, 4);
       EXPECT_EQ(m->pt[0].y, 10);
       EXPECT_EQ(m->pt[4].y, 31);
       EXPECT_TRUE(RowIs(d, 97, {7, 7, 7, 7, 7}));
     }},
    {"channel points compared",
     [](KVTDeviceInfo& d, SKVTDecode&) {
       // Stored y values are 10-14, and the compare frame (byte 2 = 1) sends 10, 11, 12, 0, 14.
       // Only point 3 differs, so it gets 9 and the rest get 8.
       for (int i = 0; i < 5; ++i) d.GetMap(97)->pt[i].y = static_cast<uint16_t>(10 + i);
     },
     "AA BF 01 0A 0B 0C 00 0E 00 00 00 00 00 02 01 00 00 00 AB", 191,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(RowIs(d, 97, {8, 8, 8, 9, 8})); }},
    {"channel points without a step", [](KVTDeviceInfo&, SKVTDecode& k) { k.SetStepReplies({}); },
     "AA BF 00 0A 0B 0F 16 1F 0C 00 00 2A 00 02 01 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_TRUE(RowIs(d, 97, {0, 0, 0, 0, 0})); }},
    {"channel points not asked for", kNone, "AA BF 00 0A 0B 0F 16 1F 0C 00 00 2A 00 09 09 00 00 00 AB", 0, nullptr},
    {"signal thresholds", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ChcRatio = 6; d.m_ChcBase = 4; },
     "AA CB 00 E8 03 00 00 0A 00 00 00 05 00 00 00 00 01 00 AB", 203,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Bytes 3-6, 7-10 and 11-14 are 32-bit little-endian values (1000, 10, 5), and byte 16 = 1
       // marks them reported. Point 0's x takes ChcLow.
       EXPECT_EQ(d.m_SignalA, 1000u);
       EXPECT_EQ(d.m_SignalB, 10u);
       EXPECT_EQ(d.m_SignalC, 5u);
       EXPECT_EQ(d.m_ChcLow, 44);   // (100 - 6) * 0.4 + 6 + 0.5
       EXPECT_EQ(d.m_ChcHigh, 119); // (100 - 6) * 1.2 + 6 + 0.5
       EXPECT_EQ(d.GetMap(97)->pt[0].x, 44);
       EXPECT_TRUE(RowIs(d, 97, {6, 6, 6, 6, 6}));
     }},
    {"signal thresholds not reported", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_SignalA = d.m_SignalB = d.m_SignalC = 3; },
     "AA CB 00 E8 03 00 00 0A 00 00 00 05 00 00 00 00 00 00 AB", 203,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // With byte 16 = 0 all three signals are zeroed, overwriting the 3s from setup.
       EXPECT_EQ(d.m_SignalA, 0u);
       EXPECT_EQ(d.m_SignalB, 0u);
       EXPECT_EQ(d.m_SignalC, 0u);
     }},
    // --- parameter blocks
    {"parameter block 1", kNone, "AA C2 01 00 02 00 03 00 04 00 05 00 06 00 07 00 00 00 AB", 194,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Block 1 (0xC2) fills Param[0..6] from seven words and leaves the new flag at 0.
       for (int i = 0; i < 7; ++i) EXPECT_EQ(d.m_Sample.m_Param[i], i + 1);
       EXPECT_EQ(d.m_Sample.m_Param[7], 0);
       EXPECT_EQ(d.m_Sample.m_NewFlag, 0);
     }},
    {"parameter block 2", kNone, "AA C3 01 00 02 00 03 00 04 00 05 00 06 00 07 00 00 00 AB", 195,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Block 2 (0xC3) fills Param[7..12] from six words, leaves Param[0] alone and raises the
       // new flag.
       for (int i = 0; i < 6; ++i) EXPECT_EQ(d.m_Sample.m_Param[7 + i], i + 1);
       EXPECT_EQ(d.m_Sample.m_Param[0], 0);
       EXPECT_EQ(d.m_Sample.m_NewFlag, 1);
     }},
    // --- scrambling mode
    {"scrambling reported on", kNone, "AA C6 00 01 00 00 00 00 00 00 00 00 00 00 00 00 5A 00 AB", 0xC6,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Byte 2 = 0 is a report and byte 3 = 1 means on, giving state 255. The key is byte 16.
       EXPECT_EQ(d.m_ScrambleState, 255);
       EXPECT_EQ(d.m_ScrambleKey, 0x5A);
     }},
    {"scrambling reported 2 counts as off", kNone, "AA C6 00 02 00 00 00 00 00 00 00 00 00 00 00 00 5A 00 AB", 0xC6,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_ScrambleState, 254); }},
    {"scrambling switched on", kNone, "AA C6 01 09 00 00 00 00 00 00 00 00 00 00 00 00 33 00 AB", 0xC6,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Byte 2 = 1 is a switch. Mode 9 turns scrambling on with key 0x33, and mode 8 below turns
       // it off to state 0.
       EXPECT_EQ(d.m_ScrambleState, 255);
       EXPECT_EQ(d.m_ScrambleKey, 0x33);
     }},
    {"scrambling switched off", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ScrambleState = 128; },
     "AA C6 01 08 00 00 00 00 00 00 00 00 00 00 00 00 33 00 AB", 0xC6,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_ScrambleState, 0); }},
    {"bad scrambling mode", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_ScrambleState = 128; d.m_ScrambleKey = 1; },
     "AA C6 01 07 00 00 00 00 00 00 00 00 00 00 00 00 33 00 AB", 300,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // Mode 7 returns 300 and leaves both state and key as setup left them.
       EXPECT_EQ(d.m_ScrambleState, 128);
       EXPECT_EQ(d.m_ScrambleKey, 1);
     }},
    // --- rejected frames
    {"command below range", kNone, "AA A4 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // A command byte below 0xA5 returns 0, yet the frame still counts as valid and sets
       // m_FrameSeen.
       EXPECT_EQ(d.m_FrameSeen, 1);
       EXPECT_EQ(k.m_ValidFrames, 1u);
     }},
    {"command above range", kNone, "AA CC 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB", 0, nullptr},
    {"unhandled command in range", kNone, "AA B0 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB", 0, nullptr},
    {"bad head", kNone, "AB A5 01 10 00 20 00 30 00 00 00 40 00 02 00 00 00 00 AB", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // A wrong head byte only bumps the long-frame counter. The frame is not valid and nothing
       // is decoded.
       EXPECT_EQ(d.m_FrameSeen, 0);
       EXPECT_EQ(k.m_ValidFrames, 0u);
       EXPECT_EQ(k.m_LongFrames, 1u);
       EXPECT_EQ(d.m_Sample.m_PM25, 0);
     }},
    {"bad tail", kNone, "AA A5 01 10 00 20 00 30 00 00 00 40 00 02 00 00 00 00 AA", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_Sample.m_PM25, 0); }},
    // --- 10-byte frames (checksum never tested)
    {"short data takes the id", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_IdKnown = 0; },
     "AA C0 2C 01 58 02 E1 02 77 AB", 166,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // Short frames carry PM2.5 in bytes 2-3 (300) and PM10 in bytes 4-5 (600). With the id
       // unknown, bytes 6-7 become the name "E102" and the code is 166 instead of 165.
       EXPECT_EQ(d.m_DevName, "E102");
       EXPECT_EQ(d.m_Standard, 1);
       EXPECT_EQ(d.m_Sample.m_PM25, 300);
       EXPECT_EQ(d.m_Sample.m_PM10, 600);
       EXPECT_EQ(d.m_Sample.m_NewFlag, 1);
       EXPECT_EQ(d.m_Sample.m_Dots, 0);
       EXPECT_EQ(k.m_DataFrames, 1u);
     }},
    {"short data of a known device", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_Sample.m_Count1um = 9; d.m_SubType = 3; },
     "AA C0 2C 01 58 02 E1 02 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // With the id known the name stays "1A2B", bytes 6-7 go to m_Dots (0x02E1), and the
       // particle count is cleared.
       EXPECT_EQ(d.m_DevName, "1A2B");
       EXPECT_EQ(d.m_Sample.m_Count1um, 0);
       EXPECT_EQ(d.m_Sample.m_Dots, 0x02E1);
     }},
    {"short data, other kind", [](KVTDeviceInfo& d, SKVTDecode&) { d.m_IdKnown = 0; },
     "AA CF 2C 01 58 02 E1 02 00 AB", 165,
     [](const KVTDeviceInfo& d, const SKVTDecode& k) {
       // 0xCF sets sub-type 1, does not mark the id known, and still counts as a data frame.
       EXPECT_EQ(d.m_SubType, 1);
       EXPECT_EQ(d.m_IdKnown, 0);
       EXPECT_EQ(d.m_Sample.m_PM10, 600);
       EXPECT_EQ(k.m_DataFrames, 1u);
     }},
    {"short version", kNone, "AA C5 07 10 02 03 00 00 00 AB", 181,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.GetFirmwareDateText(), "160203"); }},
    {"short new id", kNone, "AA C5 05 00 00 00 BE EF 00 AB", 166,
     [](const KVTDeviceInfo& d, const SKVTDecode&) {
       // For 0xC5, byte 2 picks the sub-command. The new-id reply takes the name from bytes 6-7.
       // Settings replies return 0xF0 plus the sub-command (02 gives 242, 06 gives 246, 08 gives
       // 248), while version (07) returns 181 with the date from bytes 3-5 (0x10 = 16, 2, 3).
       EXPECT_EQ(d.m_DevName, "BEEF");
       EXPECT_EQ(d.m_IdKnown, 0);
     }},
    {"short report mode set", kNone, "AA C5 02 01 03 00 00 00 00 AB", 242,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_ReportMode, 3); }},
    {"short work state query", kNone, "AA C5 06 00 01 00 00 00 00 AB", 246,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_WorkState, 1); }},
    {"short cycle set", kNone, "AA C5 08 01 1E 00 00 00 00 AB", 248,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_CycleMinutes, 30); }},
    {"short unknown sub-command", kNone, "AA C5 03 01 1E 00 00 00 00 AB", 0, nullptr},
    {"short unknown command", kNone, "AA A5 03 01 1E 00 00 00 00 AB", 0, nullptr},
    {"short bad tail", kNone, "AA C0 2C 01 58 02 E1 02 00 AA", 0,
     [](const KVTDeviceInfo& d, const SKVTDecode&) { EXPECT_EQ(d.m_Sample.m_PM25, 0); }},
    // --- other lengths
    {"18 bytes", kNone, "AA A5 01 10 00 20 00 30 00 00 00 40 00 02 00 00 00 00", -18, nullptr},
    {"20 bytes", kNone, "AA A5 01 10 00 20 00 30 00 00 00 40 00 02 00 00 00 00 AB AB", -20, nullptr},
    {"1 byte", kNone, "AA", -1, nullptr},
};

// Parameterized over ReplyCase so each table row runs as its own named test.
class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, GiveTheirCodeAndChangeTheirFields) {
  const ReplyCase& c = GetParam();
  // Clearing the message queue before and after keeps messages queued by one case out of the next.
  platform::ClearMessages();
  Fixture fx;
  c.setup(fx.dev, fx.codec);
  std::vector<uint8_t> frame = Bytes(c.frame);
  // The frame's byte count picks the decoding path: 19, 10, or any other length, which is returned
  // negated.
  EXPECT_EQ(fx.codec.Decode(frame.data(), static_cast<int>(frame.size()), fx.dev), c.code);
  if (c.check) c.check(fx.dev, fx.codec);
  platform::ClearMessages();
}

// Characters other than letters and digits become underscores, since test names accept nothing
// else. For example, "echo confirms PM2.5 point 2" becomes "echo_confirms_PM2_5_point_2".
INSTANTIATE_TEST_SUITE_P(Codec, Replies, ::testing::ValuesIn(kReplies), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// The four short settings replies raise queued messages (never a modal box
// inside decoding); queries raise none.
TEST(CodecReplies, ShortSettingsRepliesQueueTheirMessages) {
  // Byte 3 of a settings reply separates a set (01), which queues a message, from a query (00),
  // which queues none. Version replies never queue one.
  const struct {
    const char* frame;
    const char* message;  // nullptr: none
  } cases[] = {
      {"AA C5 05 00 00 00 BE EF 00 AB", "New ID succeed!"},
      {"AA C5 02 01 03 00 00 00 00 AB", "Set Report Mode succeed!"},
      {"AA C5 02 00 03 00 00 00 00 AB", nullptr},
      {"AA C5 06 01 01 00 00 00 00 AB", "Set State succeed!"},
      {"AA C5 06 00 01 00 00 00 00 AB", nullptr},
      {"AA C5 08 01 1E 00 00 00 00 AB", "Set Cycle Minutes succeed!"},
      {"AA C5 08 00 1E 00 00 00 00 AB", nullptr},
      {"AA C5 07 10 02 03 00 00 00 AB", nullptr},
  };
  for (const auto& c : cases) {
    platform::ClearMessages();
    std::vector<std::string> shown;
    // Decoding must not reach this hook. Only FlushMessages may deliver the queued text to it.
    platform::hooks().message = [&](const std::string& text, const std::string&, platform::MsgKind) { shown.push_back(text); };
    Fixture fx;
    std::vector<uint8_t> frame = Bytes(c.frame);
    fx.codec.Decode(frame.data(), 10, fx.dev);
    EXPECT_TRUE(shown.empty()) << c.frame << ": shown while decoding";
    // FlushMessages returns how many messages it delivered, expected to be one for a set and none
    // otherwise.
    EXPECT_EQ(platform::FlushMessages(), c.message ? 1 : 0) << c.frame;
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
    }
    // Restores the hooks because the installed lambda holds a reference to shown, which ends with
    // this iteration.
    platform::resetHooks();
  }
  platform::ClearMessages();
}

// Frames of a device with scrambling on: every command but 0xA5 and 0xC6 is
// checksum-tested, then descrambled in place.
TEST(CodecReplies, ScrambledFramesAreCheckedThenDescrambled) {
  const uint8_t key = 0x3C;
  const std::vector<uint8_t> plain = Bytes("AA B5 01 02 03 04 05 06 07 0F 07 14 00 00 00 00 00 00 AB");

  Fixture fx;
  fx.dev.m_ScrambleState = 255;
  fx.dev.m_ScrambleKey = key;
  std::vector<uint8_t> wire = plain;
  // Scrambling comes before SetChecksum, so the checksum covers the bytes as sent. Decode tests it
  // before descrambling.
  fx.codec.Scramble(wire.data(), key);
  SKVTDecode::SetChecksum(wire.data());
  // Guards against a key that leaves the frame unchanged, which would let the test pass without
  // any descrambling.
  ASSERT_NE(Hex(wire.data(), 19), Hex(plain.data(), 19));
  EXPECT_EQ(fx.codec.Decode(wire.data(), 19, fx.dev), 181);
  EXPECT_EQ(fx.dev.GetFirmwareDateText(), "150720");
  // Bytes 2-16 are compared because they lie between the command byte and byte 17, which holds the
  // checksum.
  EXPECT_EQ(Hex(wire.data() + 2, 15), Hex(plain.data() + 2, 15)) << "descrambled in place for the dispatcher";

  Fixture bad;
  bad.dev.m_ScrambleState = 255;
  bad.dev.m_ScrambleKey = key;
  bad.dev.m_VersionKnown = 0;
  std::vector<uint8_t> corrupt = plain;
  bad.codec.Scramble(corrupt.data(), key);
  SKVTDecode::SetChecksum(corrupt.data());
  // Flipping one bit of the checksum is enough to reject the frame. The version stays unknown and
  // only the long-frame counter moves.
  corrupt[17] ^= 0x01;
  EXPECT_EQ(bad.codec.Decode(corrupt.data(), 19, bad.dev), 0);
  EXPECT_EQ(bad.dev.m_VersionKnown, 0);
  EXPECT_EQ(bad.dev.m_FrameSeen, 0);
  EXPECT_EQ(bad.codec.m_LongFrames, 1u);
}

TEST(CodecReplies, DataAndScramblingFramesOfAScramblingDeviceComeAsTheyAre) {
  Fixture fx;
  fx.dev.m_ScrambleState = 255;
  fx.dev.m_ScrambleKey = 0x3C;
  // 0xA5 frames skip the checksum test even with scrambling on, so the wrong 77 in byte 17 is
  // accepted.
  std::vector<uint8_t> data = Bytes("AA A5 01 10 00 20 00 30 00 00 00 40 00 02 00 00 00 77 AB");  // checksum wrong
  EXPECT_EQ(fx.codec.Decode(data.data(), 19, fx.dev), 165);
  EXPECT_EQ(fx.dev.m_Sample.m_PM25, 0x30);
  // A 0xC6 frame with a bad checksum (0x55) is also taken as is, and mode 8 turns scrambling off.
  std::vector<uint8_t> off = Bytes("AA C6 01 08 00 00 00 00 00 00 00 00 00 00 00 00 3C 55 AB");
  EXPECT_EQ(fx.codec.Decode(off.data(), 19, fx.dev), 0xC6);
  EXPECT_EQ(fx.dev.m_ScrambleState, 0);
}

// Only state 255 means scrambling: a device that has not reported yet (128)
// or reported a mode other than 1 (254) sends its frames in the clear, and
// their checksums go untested.
TEST(CodecReplies, OnlyState255CountsAsScrambling) {
  const struct {
    uint8_t state;
    int code;
  } cases[] = {{0, 181}, {128, 181}, {254, 181}, {255, 0}};
  for (const auto& c : cases) {
    Fixture fx;
    fx.dev.m_ScrambleState = c.state;
    fx.dev.m_ScrambleKey = 0x3C;
    std::vector<uint8_t> plain = Bytes("AA B5 01 02 03 04 05 06 07 0F 07 14 00 00 00 00 00 77 AB");  // checksum wrong
    EXPECT_EQ(fx.codec.Decode(plain.data(), 19, fx.dev), c.code) << "state " << int(c.state);
    EXPECT_EQ(fx.dev.GetFirmwareDateText() == "150720", c.code == 181) << "state " << int(c.state);
  }
}

TEST(CodecReplies, CountersFollowEveryFrame) {
  Fixture fx;
  // Six decodes: three type-3 data frames, one 0xA7, one frame with a bad head, and one short
  // 0xCF.
  std::vector<uint8_t> data = Bytes("AA A5 03 10 00 20 00 30 00 00 00 40 00 02 00 00 00 00 AB");
  std::vector<uint8_t> info = Bytes("AA A7 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB");
  std::vector<uint8_t> junk = Bytes("00 A5 03 10 00 20 00 30 00 00 00 40 00 02 00 00 00 00 AB");
  std::vector<uint8_t> shortData = Bytes("AA CF 2C 01 58 02 E1 02 00 AB");
  for (int i = 0; i < 3; ++i) fx.codec.Decode(data.data(), 19, fx.dev);
  fx.codec.Decode(info.data(), 19, fx.dev);
  fx.codec.Decode(junk.data(), 19, fx.dev);
  fx.codec.Decode(shortData.data(), 10, fx.dev);
  // The five 19-byte frames are long frames. The bad head leaves four valid, so the short frame is
  // not counted as valid. Data frames are the three 0xA5 frames plus the 0xCF, and type-3 frames
  // are the three 0xA5 frames.
  EXPECT_EQ(fx.codec.m_LongFrames, 5u);
  EXPECT_EQ(fx.codec.m_ValidFrames, 4u);
  EXPECT_EQ(fx.codec.m_DataFrames, 4u);
  EXPECT_EQ(fx.codec.m_Type3Frames, 3u);
}

// A reply to a map write confirms only while its number is held: the full
// pending list leaves later numbers unregistered, and their echoes are
// rejected.
TEST(CodecReplies, EchoOfANumberPastTheFullPendingListIsRejected) {
  SKVTDecode codec;
  codec.SetStepReplies({.stepRunning = true, .writingMaps = true});
  KVTDeviceInfo dev;
  dev.Reset();
  const uint8_t id[2] = {0x1A, 0x2B};
  dev.SetDeviceId(id, 2);
  // One transmit buffer is reused by every builder call and then decoded as a 19-byte reply.
  uint8_t buf[kvt::kTxBufferLen];
  // Each read registers a sequence number, so after kMaxPending reads the list is full.
  for (int i = 0; i < kMaxPending; ++i) ASSERT_TRUE(codec.BuildMapRead(2, 0, buf, dev));
  ASSERT_TRUE(codec.BuildMapWrite(2, 1, dev, buf));  // number 1023, not held
  buf[17] = 0;
  EXPECT_EQ(codec.Decode(buf, 19, dev), 0);
  // Bytes 11-12 carry the sequence little-endian, so 05 00 is number 5.
  buf[11] = 0x05;  // number 5 was held
  buf[12] = 0x00;
  EXPECT_EQ(codec.Decode(buf, 19, dev), 168);
  // Point 1 of row 0 reaches 2, the same confirmation value the table's type-2 echoes record.
  EXPECT_EQ(dev.m_MapStatus[0][1], 2);
}

}  // namespace
