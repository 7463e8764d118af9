/*
 * Table-driven tests of the zigbee framing helpers. CutCoordinatorFrame takes the first complete
 * start/length/end frame from a held buffer and leaves what remains at the buffer's front with an
 * updated fill. ParseCoordinatorFrame splits a frame into address, node and a payload pointer.
 * CutDeviceFrame finds fixed-size head/tail frames in a node's bytes, with a limit above which it
 * discards them. BuildNodeCommand and ParseNodeAddressText build outgoing commands and read
 * address text. Each case copies its bytes into a 1024-byte buffer and checks the result, the cut
 * frame and the bytes left.
 */
#include "devices/zigbee_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "zigbee_test_frames.h"

namespace {

using Bytes = std::vector<uint8_t>;

using zigbee_test::Cat;
using zigbee_test::CoordFrame;
using zigbee_test::DeviceFrame;

// An empty frame means CutCoordinatorFrame should return 0, and left is the content expected
// between the buffer's start and fill afterwards.
struct CoordCase {
  const char* name;
  Bytes held;
  Bytes frame;  // expected cut frame (empty: none)
  Bytes left;   // expected bytes held afterwards
};

TEST(ZigbeeCoordinatorCut, CutsFirstCompleteFrame) {
  const Bytes a = CoordFrame(0x1234, 5, DeviceFrame(1));
  const Bytes b = CoordFrame(0x0102, 7, DeviceFrame(9));
  const Bytes status{0x7E, 0x03, 0x01, 0x02, 0xCE};
  Bytes badEnd = a;
  badEnd.back() = 0xCD;
  const Bytes partial(a.begin(), a.begin() + 10);
  // Frame size is the length byte plus 2, so 101 is followed by 101 bytes ending in 0xCE. It is
  // rejected only because the length exceeds 100.
  Bytes tooLong{0x7E, 101};
  tooLong.resize(103, 0x00);
  tooLong.back() = 0xCE;  // would end right if 101 were allowed

  // Worked sizes: 7E 01 CE is 3 bytes, status is 3 + 2 = 5, and a CoordFrame around 19 bytes is 23
  // + 2 = 25.
  const CoordCase cases[] = {
      {"empty", {}, {}, {}},
      {"one whole frame", a, a, {}},
      {"junk before the frame goes with it", Cat({{0x11, 0x22}, a}), a, {}},
      {"no start byte drops everything", {0x11, 0x22, 0x33}, {}, {}},
      {"frame still arriving is kept", partial, {}, partial},
      {"junk before a partial frame is dropped", Cat({{0x11, 0x22}, partial}), {}, partial},
      {"lone start byte is kept", {0x05, 0x7E}, {}, {0x7E}},
      {"two frames: the first is cut", Cat({a, b}), a, b},
      {"wrong end byte is skipped", Cat({badEnd, b}), b, {}},
      // A frame cut short on the line claims bytes of the frames after it:
      // only its start byte is dropped, so the next frame inside that
      // claimed length is still found.
      {"frame inside a cut-short frame's length", Cat({{0x7E, 0x20, 0x11}, b, Bytes(8, 0x11)}), b,
       Bytes(8, 0x11)},
      {"length above 100 is skipped", Cat({tooLong, b}), b, {}},
      // The bound is tested before completeness: 7E FF must not hold the
      // frame behind it until 257 bytes have arrived.
      {"length 255 does not wait", Cat({{0x7E, 0xFF}, a}), a, {}},
      {"start byte as length", Cat({{0x7E}, a}), a, {}},
      {"short status frame is cut", Cat({status, {0x01}}), status, {0x01}},
      {"minimal frame 7E 01 CE", {0x7E, 0x01, 0xCE}, {0x7E, 0x01, 0xCE}, {}},
      {"length 0 is not a frame", {0x7E, 0x00, 0x11}, {}, {}},
  };
  for (const CoordCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buf = c.held;
    // Padded to 1024 so that the cut works in a full-size buffer. fill is passed by reference and
    // shows what is left.
    buf.resize(1024);
    int fill = static_cast<int>(c.held.size());
    uint8_t frame[zigbee::kMaxFrame] = {};
    int r = zigbee::CutCoordinatorFrame(buf.data(), fill, frame);
    EXPECT_EQ(r, static_cast<int>(c.frame.size()));
    EXPECT_EQ(Bytes(frame, frame + (r > 0 ? r : 0)), c.frame);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + fill), c.left);
  }
}

// 40 frames of 25 bytes fit (1000 bytes), then 24 junk bytes pad the buffer to 1024. Every frame
// is cut in turn, and the final call finds no start byte and drops the junk, leaving fill 0.
TEST(ZigbeeCoordinatorCut, FullBufferOfFramesDrains) {
  Bytes held;
  int frames = 0;
  while (held.size() + 25 <= 1024) {
    Bytes f = CoordFrame(static_cast<uint16_t>(frames), 1, DeviceFrame(static_cast<uint8_t>(frames)));
    held.insert(held.end(), f.begin(), f.end());
    ++frames;
  }
  held.resize(1024, 0x11);
  int fill = 1024;
  uint8_t frame[zigbee::kMaxFrame];
  int cut = 0;
  while (zigbee::CutCoordinatorFrame(held.data(), fill, frame) == 25) ++cut;
  EXPECT_EQ(cut, frames);
  EXPECT_EQ(fill, 0);
}

// The address is read low byte first (34 12 gives 0x1234), the node is byte 4 and the payload
// starts at byte 5, with dataLen equal to the size minus 6. A length byte other than size - 2, or
// a frame without a node byte, is rejected.
TEST(ZigbeeCoordinatorParse, RoutesOnlyFramesWithAddressAndNode) {
  struct Case {
    const char* name;
    Bytes frame;
    bool ok;
    uint16_t address;
    uint8_t node;
    int dataLen;
  } cases[] = {
      {"command-sized frame", CoordFrame(0x1234, 5, DeviceFrame(0)), true, 0x1234, 5, 19},
      {"address and node only", {0x7E, 0x04, 0x34, 0x12, 0x09, 0xCE}, true, 0x1234, 9, 0},
      {"no node byte", {0x7E, 0x03, 0x34, 0x12, 0xCE}, false, 0, 0, 0},
      {"nothing but the end", {0x7E, 0x01, 0xCE}, false, 0, 0, 0},
      {"length disagrees with size", {0x7E, 0x06, 0x34, 0x12, 0x09, 0xCE}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zigbee::NodeFrame nf;
    ASSERT_EQ(zigbee::ParseCoordinatorFrame(c.frame.data(), static_cast<int>(c.frame.size()), nf), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(nf.address, c.address);
    EXPECT_EQ(nf.node, c.node);
    EXPECT_EQ(nf.dataLen, c.dataLen);
    // data points into the frame passed in, not into a copy.
    EXPECT_EQ(nf.data, c.frame.data() + 5);
  }
}

// Device frames here are 19 bytes with head 0xAA and tail 0xAB, and the limit is 900. frameAt900
// holds 881 + 19 = 900 bytes, exactly at the limit. At 901 the function returns -1 and empties the
// buffer.
TEST(ZigbeeDeviceCut, CutsNineteenByteFrames) {
  const Bytes f = DeviceFrame(3);
  Bytes badTail = f;
  badTail[18] = 0x00;
  Bytes junk900(900, 0x11);
  Bytes junk901(901, 0x11);
  Bytes frameAt900 = Cat({Bytes(881, 0x11), f});

  struct Case {
    const char* name;
    Bytes held;
    int result;
    Bytes frame;
    Bytes left;
  } cases[] = {
      {"fewer than 19 bytes wait", Bytes(f.begin(), f.begin() + 18), 0, {}, Bytes(f.begin(), f.begin() + 18)},
      {"one frame", f, 19, f, {}},
      {"junk before the head goes with the frame", Cat({{0x11, 0x22}, f}), 19, f, {}},
      {"wrong tail: search goes on", Cat({badTail, f}), 19, f, {}},
      {"frame inside a cut-short frame's 19 bytes", Cat({{0xAA, 0x11, 0x22}, f}), 19, f, {}},
      {"head with too few bytes behind it is kept", Cat({Bytes(5, 0x11), {0xAA}, Bytes(17, 0x01)}), 0, {},
       Cat({Bytes(5, 0x11), {0xAA}, Bytes(17, 0x01)})},
      {"no head: all dropped", Bytes(30, 0x11), 0, {}, {}},
      {"900 held are still searched", frameAt900, 19, f, {}},
      {"900 held without a head are dropped", junk900, 0, {}, {}},
      {"901 held are discarded", junk901, -1, {}, {}},
      {"frame then rest", Cat({f, {0xAA, 0x01}}), 19, f, {0xAA, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buf = c.held;
    buf.resize(1024);
    int fill = static_cast<int>(c.held.size());
    uint8_t out[19] = {};
    // Arguments: buffer, fill, frame size, head byte, tail byte, discard limit, output.
    int r = zigbee::CutDeviceFrame(buf.data(), fill, 19, 0xAA, 0xAB, 900, out);
    EXPECT_EQ(r, c.result);
    if (r == 19) {
      EXPECT_EQ(Bytes(out, out + 19), c.frame);
    }
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + fill), c.left);
  }
}

// The 25-byte command is 7E, length 0x17 (23), the address low byte first, node 0, the 19 command
// bytes, then CE. Parsing it gives the same address back.
TEST(ZigbeeNodeCommand, WrapsCommandForNode) {
  const Bytes cmd = DeviceFrame(0x40);
  uint8_t out[zigbee::kCommandSize];
  zigbee::BuildNodeCommand(0x1234, cmd.data(), 0x7E, out);
  Bytes expect = Cat({{0x7E, 0x17, 0x34, 0x12, 0x00}, cmd, {0xCE}});
  EXPECT_EQ(Bytes(out, out + 25), expect);
  // What the node sends comes back to the same address.
  zigbee::NodeFrame nf;
  ASSERT_TRUE(zigbee::ParseCoordinatorFrame(out, 25, nf));
  EXPECT_EQ(nf.address, 0x1234);
}

// Exactly four hex digits in either case, read as the low byte then the high byte ("3412" gives
// 0x1234). On failure the output keeps its preset value.
TEST(ZigbeeNodeCommand, AddressTextIsExactlyFourHexDigits) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t address;
  } cases[] = {
      {"3412", true, 0x1234}, {"abCD", true, 0xCDAB}, {"0000", true, 0},  {"123", false, 0},
      {"12345", false, 0},    {"12G4", false, 0},     {"", false, 0},     {" 123", false, 0},
      {"-123", false, 0},     {"12 4", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint16_t addr = 0xBEEF;
    EXPECT_EQ(zigbee::ParseNodeAddressText(c.text, addr), c.ok);
    EXPECT_EQ(addr, c.ok ? c.address : 0xBEEF);
  }
}

}  // namespace
