// Payload scrambling: a committed vector pins the tables and the rotation
// direction; the round trip is checked for every key, byte and position.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_hex.h"
#include "devices/kvt_decode.h"

using codec_test::Bytes;
using codec_test::Hex;

namespace {

TEST(CodecScramble, RotateBitsRotatesRight) {
  const struct {
    uint8_t in;
    int n;
    uint8_t out;
  } cases[] = {{0x01, 1, 0x80}, {0x81, 4, 0x18}, {0x96, 0, 0x96}, {0x96, 8, 0x96}, {0x03, 7, 0x06}, {0xF0, 3, 0x1E}};
  for (const auto& c : cases) EXPECT_EQ(SKVTDecode::RotateBits(c.in, c.n), c.out) << int(c.in) << " >> " << c.n;
}

TEST(CodecScramble, CommittedVectors) {
  const struct {
    const char* plain;
    uint8_t key;
    const char* scrambled;
  } cases[] = {
      {"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", 0x5A, "9C 6B 18 63 AC CC 35 F0 8B AA 2B A3 22 27 27"},
      {"80 80 80 80 80 80 80 80 80 80 80 80 80 80 80", 0x00, "3E B1 C5 47 5C A2 58 1E 4F A4 E2 0B 39 C7 75"},
  };
  SKVTDecode codec;
  for (const auto& c : cases) {
    std::vector<uint8_t> frame = Bytes(std::string("AA B5 ") + c.plain + " 77 AB");
    ASSERT_EQ(frame.size(), 19u);
    codec.Scramble(frame.data(), c.key);
    EXPECT_EQ(Hex(frame.data() + 2, 15), c.scrambled);
    EXPECT_EQ(Hex(frame.data(), 2), "AA B5");
    EXPECT_EQ(Hex(frame.data() + 17, 2), "77 AB") << "checksum and tail untouched";
    codec.Descramble(frame.data(), c.key);
    EXPECT_EQ(Hex(frame.data() + 2, 15), c.plain);
  }
}

// Every key, every byte value at every position: descrambling gives the
// byte back, and scrambling is a permutation of byte values per position.
TEST(CodecScramble, RoundTripOverEveryKeyByteAndPosition) {
  SKVTDecode codec;
  uint8_t frame[19];
  for (int key = 0; key < 256; ++key) {
    bool seen[15][256] = {};
    for (int v = 0; v < 256; ++v) {
      frame[0] = 0xAA;
      frame[1] = 0xB5;
      std::memset(frame + 2, v, 15);
      codec.Scramble(frame, static_cast<uint8_t>(key));
      for (int i = 0; i < 15; ++i) {
        ASSERT_FALSE(seen[i][frame[2 + i]]) << "key " << key << " position " << i << " not one-to-one";
        seen[i][frame[2 + i]] = true;
      }
      codec.Descramble(frame, static_cast<uint8_t>(key));
      for (int i = 0; i < 15; ++i) ASSERT_EQ(frame[2 + i], v) << "key " << key << " position " << i;
    }
  }
}

TEST(CodecScramble, TablesAreTheProgramConstants) {
  SKVTDecode codec;
  EXPECT_EQ(Hex(codec.m_RotTable, 15), "05 02 07 01 06 03 00 04 02 05 07 01 03 06 04");
  EXPECT_EQ(Hex(codec.m_KeyTable, 15), "3A 91 C4 07 5E B2 D8 16 6F A0 E3 4B 29 C5 7D");
}

}  // namespace
