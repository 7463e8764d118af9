// Command frames byte for byte: every builder against golden frames, the
// sequence counter and its 16-bit wrap, id bytes, and the builders that
// must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "codec_hex.h"
#include "devices/kvt_decode.h"
#include "platform/hooks.h"

using codec_test::Bytes;
using codec_test::Hex;

namespace {

// Builds a reset device and gives it an id only when bytes are passed, so a device without id can
// also be made.
KVTDeviceInfo DeviceWithId(std::vector<uint8_t> id) {
  KVTDeviceInfo d;
  d.Reset();
  if (!id.empty()) d.SetDeviceId(id.data(), static_cast<int>(id.size()));
  return d;
}

// One golden-frame case: the lambda may edit the device before building, and frame holds the
// expected bytes in hex.
struct BuildCase {
  const char* name;
  std::function<bool(SKVTDecode&, KVTDeviceInfo&, uint8_t*)> build;
  const char* frame;  // expected bytes
};

class Builders : public ::testing::TestWithParam<BuildCase> {};

TEST_P(Builders, WriteTheGoldenFrameAndZeroTheRest) {
  const BuildCase& c = GetParam();
  SKVTDecode codec;
  // Sequence number 0x1234 shows as 34 12, little-endian, in bytes 11 and 12 of the map frames.
  codec.m_DataNo = 0x1234;
  uint32_t r = 0;
  // Random draws come from this list in order, so the scrambling-mode filler is fixed. The frame
  // shows the draws reduced so that FF never appears: 255 and 510 give 00, 256 gives 01 and 509
  // gives FE.
  const uint32_t randoms[] = {0, 1, 254, 255, 256, 509, 510, 0x10, 0x20, 0x30, 0x40};
  codec.SetRandomSource([&] { return randoms[r++ % 11]; });
  KVTDeviceInfo dev = DeviceWithId({0x1A, 0x2B});
  uint8_t buf[kvt::kTxBufferLen];
  // Pre-filling with 0x5A catches any builder that leaves bytes beyond its frame unzeroed.
  std::memset(buf, 0x5A, sizeof buf);  // stale bytes of an earlier frame

  ASSERT_TRUE(c.build(codec, dev, buf)) << c.name;
  const std::vector<uint8_t> want = Bytes(c.frame);
  EXPECT_EQ(Hex(buf, want.size()), Hex(want.data(), want.size())) << c.name;
  // Every byte after the frame must be 0, up to kTxBufferLen.
  for (size_t i = want.size(); i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0) << c.name << " byte " << i;
}

// Byte 17 of each 19-byte frame is the sum of bytes 2..16 modulo 256 (power: 01+03+04 = 08), and
// relay frames end in the sum of bytes 2..7 before AD. The signal query stores the ratio times 10
// in one byte. So 6.3 gives 3F, 30.0 gives 300 cut to 2C, -1.5 gives F1, NaN gives 00 and 1e30
// clamps to FF. Set id takes four hex digits in either case.
const BuildCase kBuildCases[] = {
    {"info query", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildInfoQuery(b); },
     "AA A6 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB"},
    {"map write PM2.5 point 2", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(2, 2, d, b); },
     "AA A8 02 02 08 02 F4 01 05 01 00 34 12 1A 2B 00 00 94 AB"},
    {"map write of an edited point, broadcast id",
     [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) {
       // With no name the write is addressed to FF FF; point 0 edited to 300 and 400 shows as 2C
       // 01 and 90 01, little-endian.
       d.m_DevName.clear();
       CalMap_SetPoint(d.GetMap(17), 0, 300, 400);
       return k.BuildMapWrite(17, 0, d, b);
     },
     "AA A8 11 00 2C 01 90 01 05 01 00 34 12 FF FF 00 00 19 AB"},
    {"map write temperature/humidity", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(65, 1, d, b); },
     "AA A8 41 01 00 64 00 64 01 01 00 34 12 1A 2B 00 00 97 AB"},
    {"map read point 0", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapRead(2, 0, b, d); },
     "AA A9 02 00 00 00 00 00 00 01 00 34 12 1A 2B 00 00 8E AB"},
    {"map read point 3", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapRead(33, 3, b, d); },
     "AA A9 21 03 00 00 00 00 00 00 00 34 12 1A 2B 00 00 AF AB"},
    {"noise floor", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildBE(b, 0x10); },
     "AA BE 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 10 AB"},
    {"power", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildPower(b, 3, 4); },
     "AA BC 01 03 04 00 00 00 00 00 00 00 00 00 00 00 00 08 AB"},
    {"scrambling mode", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildScrambleMode(b, 1, 1); },
     "AA C6 01 01 00 01 00 01 FE 00 01 FE 00 10 20 30 40 A1 AB"},
    {"signal query", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { d.m_ChcRatio = 6.3f; return k.BuildSignalQuery(b, d); },
     "AA CB 01 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 40 AB"},
    {"signal query keeps 8 bits", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { d.m_ChcRatio = 30.0f; return k.BuildSignalQuery(b, d); },
     "AA CB 01 2C 00 00 00 00 00 00 00 00 00 00 00 00 00 2D AB"},
    {"signal query negative ratio", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { d.m_ChcRatio = -1.5f; return k.BuildSignalQuery(b, d); },
     "AA CB 01 F1 00 00 00 00 00 00 00 00 00 00 00 00 00 F2 AB"},
    {"signal query NaN ratio",
     [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { d.m_ChcRatio = std::numeric_limits<float>::quiet_NaN(); return k.BuildSignalQuery(b, d); },
     "AA CB 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 AB"},
    {"signal query huge ratio clamps", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { d.m_ChcRatio = 1e30f; return k.BuildSignalQuery(b, d); },
     "AA CB 01 FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB"},
    {"frame format to all", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildFrameFormat(1, b, d, 1); },
     "AA B4 01 01 00 00 00 00 00 00 00 00 00 00 00 FF FF 00 AB"},
    {"frame format to none", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildFrameFormat(2, b, d, 0); },
     "AA B4 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 AB"},
    {"query data", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildQueryData(b); },
     "AA B4 04 00 00 00 00 00 00 00 00 00 00 00 00 FF FF 02 AB"},
    {"report mode set", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildReportMode(b, true, 3); },
     "AA B4 02 01 03 00 00 00 00 00 00 00 00 00 00 FF FF 04 AB"},
    {"set id", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildSetId(b, "A1b2"); },
     "AA B4 05 00 00 00 00 00 00 00 00 00 00 A1 B2 FF FF 56 AB"},
    {"work state query", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildWorkState(b, false, 0); },
     "AA B4 06 00 00 00 00 00 00 00 00 00 00 00 00 FF FF 04 AB"},
    {"version query", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildQueryVersion(b); },
     "AA B4 07 00 00 00 00 00 00 00 00 00 00 00 00 FF FF 05 AB"},
    {"cycle set", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildCycle(b, true, 30); },
     "AA B4 08 01 1E 00 00 00 00 00 00 00 00 00 00 FF FF 25 AB"},
    {"relay mode 0", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildRelayFrame(b, 0); }, "AC 02 01 00 00 00 00 00 01 AD"},
    {"relay mode 1", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildRelayFrame(b, 1); }, "AC 02 02 00 00 00 00 00 02 AD"},
    {"relay mode 2", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildRelayFrame(b, 2); }, "AC 02 05 03 00 00 00 00 08 AD"},
    {"relay mode 3", [](SKVTDecode& k, KVTDeviceInfo&, uint8_t* b) { return k.BuildRelayFrame(b, 3); }, "AC 02 05 01 00 00 00 00 06 AD"},
};

INSTANTIATE_TEST_SUITE_P(Codec, Builders, ::testing::ValuesIn(kBuildCases),
                         [](const auto& info) {
                           // Case names become test names with every non-alphanumeric character
                           // turned into '_', since gtest test names allow only letters, digits
                           // and underscores.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(CodecBuilders, SensorPollWritesFiveBytesAndKeepsTheRest) {
  SKVTDecode codec;
  uint8_t buf[kvt::kTxBufferLen];
  std::memset(buf, 0x5A, sizeof buf);
  // The sensor poll is five bytes and, unlike the 19-byte builders, leaves the next byte at its
  // old 0x5A.
  ASSERT_TRUE(codec.BuildSensor2191Poll(buf));
  EXPECT_EQ(Hex(buf, 6), "11 02 0B 01 E1 5A");
}

// Sequence numbers: consecutive, 16 bits on the wire, registered as pending,
// and a 4-byte id in the four id bytes.
TEST(CodecBuilders, SequenceNumbersAdvanceWrapAndArePending) {
  SKVTDecode codec;
  // Starting at 0xFFFF, the first write carries FF FF and the second 00 00. The counter keeps
  // counting past 16 bits to 0x10001, and only its low 16 bits go on the wire.
  codec.m_DataNo = 0xFFFF;
  KVTDeviceInfo dev = DeviceWithId({0x12, 0x34, 0x56, 0x78});
  // A 4-byte id reads as two hex groups joined by a dash and fills id bytes 13..16.
  ASSERT_EQ(dev.m_DevName, "1234-5678");
  uint8_t buf[kvt::kTxBufferLen];

  ASSERT_TRUE(codec.BuildMapWrite(49, 4, dev, buf));
  EXPECT_EQ(Hex(buf, 19), "AA A8 31 04 34 0D 03 15 05 01 00 FF FF 12 34 56 78 A6 AB");
  ASSERT_TRUE(codec.BuildMapWrite(49, 4, dev, buf));
  EXPECT_EQ(Hex(buf, 19), "AA A8 31 04 34 0D 03 15 05 01 00 00 00 12 34 56 78 A8 AB");
  EXPECT_EQ(codec.m_DataNo, 0x10001u);
  ASSERT_TRUE(codec.BuildMapRead(2, 1, buf, dev));
  EXPECT_EQ(Hex(buf + 11, 2), "01 00");
  // Each sent number is registered as pending, including the wrapped 0xFFFF and 0; an unsent
  // number is not.
  EXPECT_EQ(dev.m_PendingCount, 3);
  EXPECT_TRUE(dev.IsPendingSequence(0xFFFF));
  EXPECT_TRUE(dev.IsPendingSequence(0));
  EXPECT_TRUE(dev.IsPendingSequence(1));
  EXPECT_FALSE(dev.IsPendingSequence(2));
}

TEST(CodecBuilders, TemperatureHumidityWriteAdjustsOffsetsInEightBits) {
  SKVTDecode codec;
  KVTDeviceInfo dev = DeviceWithId({0x1A, 0x2B});
  dev.m_ThDT = -2;
  dev.m_ThDH = 3;
  uint8_t buf[kvt::kTxBufferLen];
  // Writing point 0 of type 65 moves each offset by a factory point's first value minus its
  // second, compared as 8 bits. That gives -2 - 20 + 7 = -15 for temperature and 3 - 520 + 500 =
  // -17 for humidity.
  ASSERT_TRUE(codec.BuildMapWrite(65, 0, dev, buf));
  // Factory points 1 (20, 7) and 2 (520, 500).
  EXPECT_EQ(dev.m_ThDT, -2 - 20 + 7);
  EXPECT_EQ(static_cast<uint8_t>(dev.m_ThDH), static_cast<uint8_t>(3 - 520 + 500));
}

// Every refusal returns false without taking a sequence number, registering
// one, or changing the device.
TEST(CodecBuilders, RefusedMapCommandsLeaveNoTrace) {
  struct Refusal {
    const char* name;
    std::function<bool(SKVTDecode&, KVTDeviceInfo&, uint8_t*)> build;
    std::vector<uint8_t> id;
    bool reset;
  };
  // Refused cases are points outside 0..4, types 0, 97, 98 and the unknown 50, a device never
  // Reset, and a type-65 write or a map read on a device without id.
  const Refusal cases[] = {
      {"write point 5", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(2, 5, d, b); }, {0x1A, 0x2B}, true},
      {"write point -1", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(2, -1, d, b); }, {0x1A, 0x2B}, true},
      {"write type 0", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(0, 0, d, b); }, {0x1A, 0x2B}, true},
      {"write raw type 98", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(98, 0, d, b); }, {0x1A, 0x2B}, true},
      {"write unknown type", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(50, 0, d, b); }, {0x1A, 0x2B}, true},
      {"write channel map", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(97, 0, d, b); }, {0x1A, 0x2B}, true},
      {"write without maps", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapWrite(2, 0, d, b); }, {0x1A, 0x2B}, false},
      {"write TH without id",
       [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) {
         d.m_DevName = "AirFile3";
         return k.BuildMapWrite(65, 0, d, b);
       },
       {}, true},
      {"read point 5", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapRead(2, 5, b, d); }, {0x1A, 0x2B}, true},
      {"read raw type 98", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapRead(98, 0, b, d); }, {0x1A, 0x2B}, true},
      {"read channel map", [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) { return k.BuildMapRead(97, 1, b, d); }, {0x1A, 0x2B}, true},
      {"read without id",
       [](SKVTDecode& k, KVTDeviceInfo& d, uint8_t* b) {
         d.m_DevName = "夏普1代";
         return k.BuildMapRead(2, 0, b, d);
       },
       {}, true},
  };
  for (const Refusal& c : cases) {
    SKVTDecode codec;
    codec.m_DataNo = 7;
    KVTDeviceInfo dev;
    // Only cases marked reset get Reset; the other device keeps its default state.
    if (c.reset) dev.Reset();
    if (!c.id.empty()) dev.SetDeviceId(c.id.data(), static_cast<int>(c.id.size()));
    // The temperature offset is saved to show that a refused type-65 write leaves it alone.
    const int8_t dt = dev.m_ThDT;
    uint8_t buf[kvt::kTxBufferLen];
    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_FALSE(c.build(codec, dev, buf)) << c.name;
    EXPECT_EQ(codec.m_DataNo, 7u) << c.name;
    EXPECT_EQ(dev.m_PendingCount, 0) << c.name;
    EXPECT_EQ(dev.m_ThDT, dt) << c.name;
    // Refusal still zeroes the whole buffer, so no earlier frame stays in it.
    for (uint8_t b : buf) ASSERT_EQ(b, 0) << c.name << ": a stale frame was left in the buffer";
  }
}

TEST(CodecBuilders, BadIdTextsBuildNoFrame) {
  SKVTDecode codec;
  uint8_t buf[kvt::kTxBufferLen];
  // Only exactly four hex digits pass. Empty, short, long, non-hex, signed, space-padded and
  // 0x-prefixed texts all fail and leave byte 0 at 0.
  for (const char* text : {"", "123", "12345", "12G4", "-123", " 1A2", "0x12"}) {
    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_FALSE(codec.BuildSetId(buf, text)) << '"' << text << '"';
    EXPECT_EQ(buf[0], 0) << text;
  }
}

TEST(CodecBuilders, FrameFormatNeedsADeviceIdAndQueuesItsMessage) {
  platform::ClearMessages();
  SKVTDecode codec;
  // A device without id gets no frame-format command: the buffer stays zeroed and one message is
  // queued.
  KVTDeviceInfo dev = DeviceWithId({});
  dev.m_DevName = "AirFile3";
  uint8_t buf[kvt::kTxBufferLen] = {};
  EXPECT_FALSE(codec.BuildFrameFormat(1, buf, dev, 1));
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(platform::PendingMessages(), 1);
  platform::ClearMessages();
}

TEST(CodecBuilders, UndefinedCommandsSendNothingNotEvenAStaleFrame) {
  SKVTDecode codec;
  KVTDeviceInfo dev = DeviceWithId({0x1A, 0x2B});
  uint8_t buf[kvt::kTxBufferLen];
  // Builders with no defined frame all return false, as does the relay builder for modes outside
  // 0..3.
  const std::function<bool(uint8_t*)> builders[] = {
      [&](uint8_t* b) { return codec.BuildHistoryRequest(b, 0, 0); },
      [&](uint8_t* b) { return codec.BuildChcFrame(b, 97, 0, dev); },
      [&](uint8_t* b) { return codec.BuildFollowUp(b, dev); },
      [&](uint8_t* b) { return codec.BuildResetHalf(b); },
      [&](uint8_t* b) { return codec.BuildCommInterval(b, 5); },
      [&](uint8_t* b) { return codec.BuildSensor2191Raw(b); },
      [&](uint8_t* b) { return codec.BuildRelayFrame(b, 4); },
      [&](uint8_t* b) { return codec.BuildRelayFrame(b, -1); },
  };
  for (size_t i = 0; i < std::size(builders); ++i) {
    // A valid map write is built before each round, so the check shows the refusing builder
    // cleared byte 1 instead of leaving the map-write command there.
    ASSERT_TRUE(codec.BuildMapWrite(2, 0, dev, buf));  // a frame still in the buffer
    EXPECT_FALSE(builders[i](buf)) << "builder " << i;
    EXPECT_NE(buf[1], kvt::kCmdMapWrite) << "builder " << i << " left the map write to be resent";
  }
}

TEST(CodecBuilders, ScramblingModeFillerNeverHoldsFF) {
  SKVTDecode codec;
  // The counter starts 256 below the 32-bit wrap, so 400 draws cross it. Filler bytes 6..16 must
  // never be FF, and each checksum must still verify.
  uint32_t v = 0xFFFFFF00u;
  codec.SetRandomSource([&] { return v++; });  // runs through every residue
  uint8_t buf[kvt::kTxBufferLen];
  for (int n = 0; n < 400; ++n) {
    ASSERT_TRUE(codec.BuildScrambleMode(buf, 1, 1));
    for (int i = 6; i <= 16; ++i) ASSERT_NE(buf[i], 0xFF) << "frame " << n << " byte " << i;
    ASSERT_TRUE(SKVTDecode::VerifyChecksum(buf));
  }
}

TEST(CodecBuilders, ChecksumIsTheByteSumOfTheDataBytes) {
  uint8_t f[19] = {0xAA, 0x01};
  // Only bytes 2..16 are summed: 3825 modulo 256 is 0xF1, so AA and 01 in bytes 0 and 1 are left
  // out.
  for (int i = 2; i <= 16; ++i) f[i] = 0xFF;  // 15 * 255 = 3825 -> 0xF1
  SKVTDecode::SetChecksum(f);
  EXPECT_EQ(f[17], 0xF1);
  EXPECT_TRUE(SKVTDecode::VerifyChecksum(f));
  // Flipping one bit of a data byte breaks the sum.
  f[9] ^= 1;
  EXPECT_FALSE(SKVTDecode::VerifyChecksum(f));
}

}  // namespace
