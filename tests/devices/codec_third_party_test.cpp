// Frames of other makers' sensors: each format's accepted frame, its
// shortest refused frame, and garbled text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "codec_hex.h"
#include "devices/kvt_decode.h"

using codec_test::Bytes;

namespace {

// Takes the string's characters as the frame bytes, with no hex parsing. A string built with an
// explicit length keeps an embedded zero byte.
std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// One table row: the model code set on the device, the frame, what Decode must return (165
// accepted, 0 refused), and the checks on an accepted sample.
struct SensorCase {
  const char* name;
  uint16_t model;
  std::vector<uint8_t> frame;
  int code;
  // nullptr marks a refused frame, and the sample must then stay byte-for-byte equal to
  // kUnchanged.
  std::function<void(const SAirData&)> check;  // on an accepted frame
};

// Each field checked by the table gets its own nonzero value, so a check shows whether a decoder
// wrote it. For example, 2181 leaves m_PM10 at 4444 and 2184 leaves m_PM25 at 3333.
const SAirData kUnchanged = [] {
  SAirData s{};
  s.m_Count1um = 1111;
  s.m_Count25um = 2222;
  s.m_PM25 = 3333;
  s.m_PM10 = 4444;
  s.m_SensorType = 1;
  for (auto& p : s.m_Param) p = 9;
  return s;
}();

const SensorCase kSensors[] = {
    {"2181", 2181, Bytes("A5 2C 01 AB"), 165,
     [](const SAirData& s) {
       // 2C 01 read low byte first is 300; the test expects a tenth of it, 30, in both m_Count1um
       // and m_PM25.
       EXPECT_EQ(s.m_Count1um, 30);
       EXPECT_EQ(s.m_Count25um, 0);
       EXPECT_EQ(s.m_PM25, 30);
       EXPECT_EQ(s.m_PM10, 4444);
       EXPECT_EQ(s.m_NewFlag, 0);
     }},
    {"2181 short", 2181, Bytes("A5 2C 01"), 0, nullptr},
    {"2181 bad end", 2181, Bytes("A5 2C 01 AA"), 0, nullptr},
    {"2183", 2183, Bytes("01 2C 01 00 00 58 02 00 00 00 03"), 165,
     [](const SAirData& s) {
       // 300 and 600 (58 02) become 30 and 60; the counts are a tenth of those again.
       EXPECT_EQ(s.m_PM25, 30);
       EXPECT_EQ(s.m_PM10, 60);
       EXPECT_EQ(s.m_Count1um, 3);
       EXPECT_EQ(s.m_Count25um, 6);
     }},
    {"2183 short", 2183, Bytes("01 2C 01 00 00 58 02 00 00 00"), 0, nullptr},
    {"2184", 2184, Text("1234,5678\r\n"), 165,
     [](const SAirData& s) {
       // 1234 and 5678 yield 12 and 56, the value divided by 100 with the remainder dropped.
       EXPECT_EQ(s.m_Count1um, 12);
       EXPECT_EQ(s.m_Count25um, 56);
       EXPECT_EQ(s.m_PM25, 3333);
     }},
    {"2184 stops at a zero byte", 2184, Text(std::string("1234,5678\r\n\0,99", 15)), 165,
     [](const SAirData& s) { EXPECT_EQ(s.m_Count25um, 56); }},
    {"2184 garbled number", 2184, Text("12x4,5678\r\n"), 0, nullptr},
    {"2184 without comma", 2184, Text("12345678\r\n"), 0, nullptr},
    {"2184 too short after comma", 2184, Text("1234,5"), 0, nullptr},
    {"2185", 2185, Text("PM0.5 AVG=123,Cali = 1.0;PM2.5 AVG=45,Cali = 1.0\r\n"), 165,
     [](const SAirData& s) {
       // PM0.5 123 lands in m_PM25 and PM2.5 45 in m_PM10, with m_Count1um at 123 / 10 = 12.
       EXPECT_EQ(s.m_Count1um, 12);
       EXPECT_EQ(s.m_Count25um, 0);
       EXPECT_EQ(s.m_PM25, 123);
       EXPECT_EQ(s.m_PM10, 45);
       EXPECT_EQ(s.m_NewFlag, 1);
     }},
    {"2185 without PM2.5", 2185, Text("PM0.5 AVG=123,Cali = 1.0\r\n"), 0, nullptr},
    {"2185 garbled", 2185, Text("PM0.5 AVG=1#3,Cali = 1.0;PM2.5 AVG=45,Cali = 1.0"), 0, nullptr},
    {"2186", 2186, Text("0.0357v\r\n"), 165,
     [](const SAirData& s) {
       // 0.0357 gives 36, which fits scaling by 1000 and rounding to the nearest.
       EXPECT_EQ(s.m_PM25, 36);
       EXPECT_EQ(s.m_Count1um, 3);
       EXPECT_EQ(s.m_PM10, 0);
       EXPECT_EQ(s.m_NewFlag, 1);
     }},
    {"2186 huge value saturates", 2186, Text("1e9v"), 165, [](const SAirData& s) { EXPECT_EQ(s.m_PM25, 65535); }},
    {"2186 negative value", 2186, Text("-2v"), 165, [](const SAirData& s) { EXPECT_EQ(s.m_PM25, 0); }},
    {"2186 garbled", 2186, Text("abcv"), 0, nullptr},
    {"2186 empty number", 2186, Text("v"), 0, nullptr},
    {"2187", 2187, Bytes("42 4D 00 64 00 00 00 0C 00 0F 00 01 00 02 00 03 00 04 00 05 00 06 00 00"), 165,
     [](const SAirData& s) {
       // Words are read high byte first: 00 64 = 100, 00 0C = 12 giving 120, 00 0F = 15 giving
       // 150.
       EXPECT_EQ(s.m_Count1um, 100);
       EXPECT_EQ(s.m_Count25um, 0);
       EXPECT_EQ(s.m_PM25, 120);
       EXPECT_EQ(s.m_PM10, 150);
       EXPECT_EQ(s.m_SensorType, 6);
       EXPECT_EQ(s.m_NewFlag, 1);
       for (int i = 0; i < 6; ++i) EXPECT_EQ(s.m_Param[i], i + 1);
       // Parameters 7 to 12 are zeroed, while m_Param[12] keeps the preset 9, so at most twelve
       // are written.
       for (int i = 6; i < 12; ++i) EXPECT_EQ(s.m_Param[i], 0);
       EXPECT_EQ(s.m_Param[12], 9);
     }},
    {"2187 saturates x10", 2187, Bytes("42 4D 00 64 00 00 FF FF 19 9A 00 01 00 02 00 03 00 04 00 05 00 06 00 00"), 165,
     [](const SAirData& s) {
       // FF FF is 65535 and 19 9A is 6554; times ten, 655350 and 65540 both pass 65535 and are
       // clamped.
       EXPECT_EQ(s.m_PM25, 65535);
       EXPECT_EQ(s.m_PM10, 65535);
     }},
    {"2187 short", 2187, Bytes("42 4D 00 64 00 00 00 0C 00 0F 00 01 00 02 00 03 00 04 00 05 00"), 0, nullptr},
    {"2189", 2189, Bytes("42 4D 00 1C 01 02 00 05 00 06 03 04 00 07 00 08 00 00 00 00 00 00 00 00"), 165,
     [](const SAirData& s) {
       // 00 05, 00 06, 00 07 and 00 08 are each multiplied by ten.
       EXPECT_EQ(s.m_Count1um, 50);
       EXPECT_EQ(s.m_Count25um, 60);
       EXPECT_EQ(s.m_PM25, 70);
       EXPECT_EQ(s.m_PM10, 80);
       EXPECT_EQ(s.m_Param[0], 0x0102);
       EXPECT_EQ(s.m_Param[1], 0x0304);
       EXPECT_EQ(s.m_Param[2], 0);
       EXPECT_EQ(s.m_SensorType, 6);
     }},
    {"2189 short", 2189, Bytes("42 4D 00 1C 01 02 00 05 00 06 03 04 00 07 00"), 0, nullptr},
    {"2190", 2190, Bytes("32 3D 00 00 00 09 00 0B 00 0C"), 165,
     [](const SAirData& s) {
       // Words 00 09, 00 0B and 00 0C give the counts directly and the PM values times ten.
       EXPECT_EQ(s.m_Count1um, 11);
       EXPECT_EQ(s.m_Count25um, 9);
       EXPECT_EQ(s.m_PM25, 110);
       EXPECT_EQ(s.m_PM10, 120);
       EXPECT_EQ(s.m_Param[0], 0);
       EXPECT_EQ(s.m_NewFlag, 1);
     }},
    {"2190 short", 2190, Bytes("32 3D 00 00 00 09 00 0B 00"), 0, nullptr},
    {"2190 wrong head", 2190, Bytes("42 4D 00 00 00 09 00 0B 00 0C"), 0, nullptr},
    {"2191 keeps 16 bits", 2191, Bytes("16 11 0B 00 00 00 64 00 01 99 9A 00 00 00 00 00 00 00 00"), 165,
     [](const SAirData& s) {
       EXPECT_EQ(s.m_Count1um, 0);
       // 00 64 = 100, times ten is 1000.
       EXPECT_EQ(s.m_PM25, 1000);
       EXPECT_EQ(s.m_PM10, 4);  // 104858 * 10 = 0x100004
       EXPECT_EQ(s.m_SensorType, 6);
       EXPECT_EQ(s.m_Param[11], 0);
     }},
    {"2191 short", 2191, Bytes("16 11 0B 00 00 00 64 00 01 99"), 0, nullptr},
    {"unlisted model 2188", 2188, Bytes("42 4D 00 64 00 00 00 0C 00 0F 00 01 00 02 00 03 00 04 00 05 00 06 00 00"), 0,
     nullptr},
};

// Each row of kSensors becomes one test.
class Sensors : public ::testing::TestWithParam<SensorCase> {};

TEST_P(Sensors, DecodeByModelCode) {
  const SensorCase& c = GetParam();
  SKVTDecode codec;
  KVTDeviceInfo dev;
  dev.Reset();
  dev.SetModelCode(c.model);
  dev.m_Family = 256;  // also for the unlisted code
  // Preloading kUnchanged lets accepted frames show which fields they leave alone and refused
  // frames show they changed nothing.
  dev.m_Sample = kUnchanged;
  // Decode takes a non-const pointer, so it works on a copy of the const table row.
  std::vector<uint8_t> frame = c.frame;
  EXPECT_EQ(codec.Decode(frame.data(), static_cast<int>(frame.size()), dev), c.code);
  if (c.check) {
    c.check(dev.m_Sample);
  } else {
    // memcmp compares the whole struct as bytes, not just the named fields.
    EXPECT_EQ(std::memcmp(&dev.m_Sample, &kUnchanged, sizeof(SAirData)), 0) << "refused frame changed the sample";
  }
}

// Test names get an "m" prefix, and every character that is not a letter or digit becomes '_',
// e.g. "m2184_stops_at_a_zero_byte".
INSTANTIATE_TEST_SUITE_P(Codec, Sensors, ::testing::ValuesIn(kSensors), [](const auto& info) {
  std::string n = std::string("m") + info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Model 2182 averages 17 frames: the first 16 only accumulate.
TEST(CodecThirdParty, Sensor2182AveragesSeventeenFrames) {
  // Seventeen equal frames average to one frame's value: 01 00 read high byte first is 256, giving
  // Count1um 256 and PM25 2560.
  const struct {
    const char* frame;
    uint16_t count1um;
    uint16_t pm25;
  } cases[] = {
      {"AA 01 00 00 00 00 FF", 256, 2560},
      {"AA FF FF 00 00 00 FF", 65535, 65535},  // 655350 saturates
  };
  for (const auto& c : cases) {
    // A fresh codec and device per case start the running sum and count at zero.
    SKVTDecode codec;
    KVTDeviceInfo dev;
    dev.Reset();
    dev.SetModelCode(2182);
    std::vector<uint8_t> f = Bytes(c.frame);
    for (int i = 1; i <= 16; ++i) {
      ASSERT_EQ(codec.Decode(f.data(), 7, dev), 165);
      ASSERT_EQ(dev.m_Sample.m_PM25, 0) << "frame " << i;
      ASSERT_EQ(dev.m_Sample.m_NewFlag, 0);
    }
    ASSERT_EQ(codec.Decode(f.data(), 7, dev), 165);
    EXPECT_EQ(dev.m_Sample.m_Count1um, c.count1um);
    EXPECT_EQ(dev.m_Sample.m_PM25, c.pm25);
    EXPECT_EQ(dev.m_Sample.m_NewFlag, 1);
    // After the seventeenth frame both running totals are cleared, ready for the next batch.
    EXPECT_EQ(dev.m_ThirdSum, 0u);
    EXPECT_EQ(dev.m_ThirdCount, 0u);
  }
  SKVTDecode codec;
  KVTDeviceInfo dev;
  dev.Reset();
  dev.SetModelCode(2182);
  // This frame ends in FE instead of FF and is refused, as is a length of 6. Neither adds to
  // m_ThirdCount.
  std::vector<uint8_t> bad = Bytes("AA 01 00 00 00 00 FE");
  EXPECT_EQ(codec.Decode(bad.data(), 7, dev), 0);
  EXPECT_EQ(codec.Decode(bad.data(), 6, dev), 0);
  EXPECT_EQ(dev.m_ThirdCount, 0u);
}

}  // namespace
