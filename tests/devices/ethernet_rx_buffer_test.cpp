#include "devices/ethernet_rx_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(uint8_t seed) {
  Bytes f(19, seed);
  f[0] = 0xAA;
  f[18] = 0xAB;
  return f;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Waiting(const SNetRxBuffer& b) { return Bytes(b.Data(), b.Data() + b.m_Count); }

TEST(NetRxBuffer, CutsFramesByHeadAndTail) {
  struct Case {
    const char* what;
    Bytes in;
    int result;
    Bytes frame;  // expected when result is 19
    Bytes left;
  };
  const Bytes junk5{1, 2, 3, 4, 5};
  Bytes badTail = Frame(7);
  badTail[18] = 0x00;
  const Case cases[] = {
      {"frame between junk", Cat({{0x11, 0x22}, Frame(3), junk5}), 19, Frame(3), junk5},
      {"too few bytes", Bytes(18, 0xAA), 0, {}, Bytes(18, 0xAA)},
      {"no head byte", Bytes(30, 0x10), 0, {}, {}},
      {"head waiting for the rest", Cat({Bytes(10, 1), {0xAA}, Bytes(10, 2)}), 0, {},
       Cat({Bytes(10, 1), {0xAA}, Bytes(10, 2)})},
      {"wrong tail then a frame", Cat({badTail, Frame(9)}), 19, Frame(9), {}},
      {"900 bytes are searched", Cat({Bytes(881, 0x10), Frame(4)}), 19, Frame(4), {}},
      {"901 bytes are dropped", Cat({Bytes(882, 0x10), Frame(4)}), -1, {}, {}},
      {"10-byte frames only buffer", Cat({{0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 0xAB}, {0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 0xAB}}),
       0, {}, Cat({{1, 2, 3, 4, 5, 6, 7, 8, 0xAB}, {0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 0xAB}})},
  };
  for (const Case& c : cases) {
    SNetRxBuffer b;
    // Appends in pieces small enough not to overflow.
    for (size_t at = 0; at < c.in.size(); at += 500)
      b.Append(c.in.data() + at, static_cast<int>(std::min<size_t>(500, c.in.size() - at)));
    uint8_t frame[19] = {};
    EXPECT_EQ(b.GetFrame(frame), c.result) << c.what;
    if (c.result == 19) {
      EXPECT_EQ(Bytes(frame, frame + 19), c.frame) << c.what;
    }
    EXPECT_EQ(Waiting(b), c.left) << c.what;
  }
}

TEST(NetRxBuffer, AppendNeverOverflows) {
  SNetRxBuffer b;
  const Bytes first(600, 1), second(600, 2);
  EXPECT_EQ(b.Append(first.data(), 600), 600);
  EXPECT_EQ(b.Append(second.data(), 600), 600);  // would overflow: the old bytes go
  EXPECT_EQ(Waiting(b), second);
  const Bytes huge(2000, 3);
  EXPECT_EQ(b.Append(huge.data(), 2000), SNetRxBuffer::kCapacity);
  EXPECT_EQ(b.m_Count, SNetRxBuffer::kCapacity);
  EXPECT_EQ(b.Append(nullptr, 5), 0);
  EXPECT_EQ(b.Append(huge.data(), -1), 0);
  EXPECT_EQ(b.m_Count, SNetRxBuffer::kCapacity);
  // Exactly filling the buffer keeps what waits.
  SNetRxBuffer c;
  EXPECT_EQ(c.Append(first.data(), 424), 424);
  EXPECT_EQ(c.Append(second.data(), 600), 600);
  EXPECT_EQ(c.m_Count, 1024);
  EXPECT_EQ(c.Data()[0], 1);
  // A whole frame behind what waits: kept when it fits to the last byte,
  // else the old bytes go.
  for (const int waiting : {1005, 1006}) {
    SNetRxBuffer d;
    d.Append(Bytes(waiting, 1).data(), waiting);
    EXPECT_EQ(d.Append(Frame(2).data(), 19), 19) << waiting;
    EXPECT_EQ(Waiting(d), waiting == 1005 ? Cat({Bytes(1005, 1), Frame(2)}) : Frame(2)) << waiting;
  }
}

// Many bytes waiting, then none, then frames one by one again.
TEST(NetRxBuffer, EmptiedBufferTakesFramesAgain) {
  SNetRxBuffer b;
  const Bytes many = Cat({Bytes(40, 0x10), Frame(1)});
  ASSERT_EQ(b.Append(many.data(), static_cast<int>(many.size())), 59);
  uint8_t frame[19] = {};
  ASSERT_EQ(b.GetFrame(frame), 19);
  EXPECT_EQ(b.m_Count, 0);
  for (uint8_t seed = 2; seed < 5; ++seed) {
    ASSERT_EQ(b.Append(Frame(seed).data(), 19), 19);
    ASSERT_EQ(b.GetFrame(frame), 19);
    EXPECT_EQ(Bytes(frame, frame + 19), Frame(seed));
  }
  EXPECT_EQ(b.GetFrame(frame), 0);
}

// A device record is copied whole when its transport's list grows: the copy
// holds the same bytes, few or many, and they are its own.
TEST(NetRxBuffer, CopiesHoldTheirOwnBytes) {
  for (const Bytes& in : {Cat({Frame(1), {7}}), Cat({Bytes(40, 0x10), Frame(2), Frame(3)})}) {
    SNetRxBuffer original;
    original.Append(in.data(), static_cast<int>(in.size()));
    SNetRxBuffer copy(original);
    EXPECT_EQ(Waiting(copy), in);
    uint8_t frame[19] = {};
    ASSERT_EQ(copy.GetFrame(frame), 19);
    EXPECT_EQ(Waiting(original), in);
    SNetRxBuffer assigned;
    assigned.Append(Bytes(60, 0x20).data(), 60);
    assigned = original;
    EXPECT_EQ(Waiting(assigned), in);
    original.GetFrame(frame);
    EXPECT_EQ(Waiting(assigned), in);
    EXPECT_EQ(Waiting(original), Waiting(copy));
  }
}

}  // namespace
