#include "devices/zigbee_com.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/fake_clock.h"
#include "platform/message_recorder.h"
#include "platform/serial_port.h"
#include "support/com_port_sandbox.h"
#include "support/pty_pair.h"
#include "zigbee_test_frames.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::PtyPair;
using testsupport::WaitFor;

using zigbee_test::Cat;
using zigbee_test::CoordFrame;
using zigbee_test::DeviceFrame;

// The coordinator on COM12, which the settings file maps to a pty.
class ZigbeeComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(ports.map(12, pty.slavePath()));
    zb.SetDeviceCounter(&counter);
  }

  // The device manager's poll: buffered frames first, then the port.
  int Poll(int& devNo) {
    int r = zb.PollDeviceFrame(devNo, frame);
    if (devNo == -1) r = zb.ReceiveFrame(devNo, frame);
    return r;
  }
  // Polls until a device frame comes (bounded); its length or the last result.
  int PollFrame(int& devNo) {
    int r = 0;
    WaitFor([&] {
      r = Poll(devNo);
      return r == 19;
    });
    return r;
  }
  Bytes Frame() const { return Bytes(frame, frame + 19); }

  platform::FakeClock clock;
  platform::MessageRecorder messages;
  testsupport::ComPortSandbox ports;
  PtyPair pty;
  int counter = 0;
  SZigbeeCom zb;
  uint8_t frame[zigbee::kMaxFrame] = {};
};

TEST_F(ZigbeeComTest, OpenAndClose) {
  EXPECT_FALSE(zb.IsActive());
  EXPECT_EQ(zb.CoordinatorStartByte(), 0);
  ASSERT_TRUE(zb.Open(12));
  EXPECT_TRUE(zb.IsActive());
  EXPECT_EQ(zb.m_Coordinator.m_ModelCode, 187);
  EXPECT_EQ(zb.m_Coordinator.m_DevName, "ZigBees");
  EXPECT_EQ(zb.CoordinatorFrameLength(), 25);
  EXPECT_EQ(zb.CoordinatorStartByte(), 0x7E);
  EXPECT_EQ(zb.CoordinatorEndByte(), 0xCE);
  EXPECT_TRUE(messages.entries().empty());

  // Opening again keeps the port that is open.
  ASSERT_TRUE(zb.Open(12));
  EXPECT_TRUE(zb.IsActive());
  const Bytes cmd = DeviceFrame(0x30);
  uint8_t wrapped[zigbee::kCommandSize];
  zigbee::BuildNodeCommand(0x1234, cmd.data(), zb.CoordinatorStartByte(), wrapped);
  EXPECT_EQ(zb.WriteData(wrapped, 25), 25);
  EXPECT_EQ(pty.readExactly(25), Bytes(wrapped, wrapped + 25));

  EXPECT_TRUE(zb.Close());
  EXPECT_FALSE(zb.IsActive());
  EXPECT_EQ(zb.m_Coordinator.m_ModelCode, 0);
  EXPECT_EQ(zb.WriteData(wrapped, 25), 0);
  int devNo = 5;
  EXPECT_EQ(zb.ReceiveFrame(devNo, frame), 0);
}

TEST_F(ZigbeeComTest, PortThatCannotBeOpened) {
  EXPECT_FALSE(zb.Open(13));  // not mapped, nothing found
  EXPECT_FALSE(zb.IsActive());
  ASSERT_EQ(messages.entries().size(), 1u);
  EXPECT_EQ(messages.entries()[0].text, "抱歉！打开 COM13 错误!!");

  messages.clear();
  const std::string gone = ports.dir().file("gone");
  ASSERT_TRUE(ports.map(12, gone));
  EXPECT_FALSE(zb.Open(12));
  ASSERT_EQ(messages.entries().size(), 1u);
  EXPECT_EQ(messages.entries()[0].text, "抱歉！打开 " + gone + " 错误!!");
}

TEST_F(ZigbeeComTest, OpenOnAnotherNumberLetsTheOldPortGo) {
  PtyPair other;
  ASSERT_TRUE(ports.map(14, other.slavePath()));
  ASSERT_TRUE(zb.Open(12));
  ASSERT_TRUE(zb.Open(14));
  EXPECT_EQ(clock.sleptMs(), 20u);
  EXPECT_TRUE(zb.IsActive());
  EXPECT_EQ(zb.PortNumber(), 14);
  platform::SerialPort old;
  EXPECT_TRUE(old.Open(pty.slavePath()));  // released
  old.Close();
  const Bytes cmd(25, 0x5A);
  EXPECT_EQ(zb.WriteData(cmd.data(), 25), 25);
  EXPECT_EQ(other.readExactly(25), cmd);

  // A new number that cannot be opened leaves the coordinator closed.
  EXPECT_FALSE(zb.Open(13));
  EXPECT_FALSE(zb.IsActive());
  EXPECT_EQ(zb.WriteData(cmd.data(), 25), 0);
  platform::SerialPort second;
  EXPECT_TRUE(second.Open(other.slavePath()));
}

TEST_F(ZigbeeComTest, NewAddressAddsDeviceAndRoutesByAddress) {
  counter = 4;
  ASSERT_TRUE(zb.Open(12));
  const Bytes f1 = DeviceFrame(1);
  ASSERT_TRUE(pty.write(CoordFrame(0x1234, 5, f1)));
  int devNo = -1;
  ASSERT_EQ(PollFrame(devNo), 19);
  EXPECT_EQ(devNo, 4);
  EXPECT_EQ(Frame(), f1);
  ASSERT_EQ(zb.GetDeviceCount(), 1);
  const KVTDeviceInfo* rec = zb.FindDeviceById(4);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->m_ZigbeeAddr, 0x1234);
  EXPECT_EQ(rec->m_ZigbeeNode, 5);
  EXPECT_EQ(rec->m_Transport, 3);
  EXPECT_EQ(rec->m_Slot, 0);
  EXPECT_EQ(rec->m_Enabled, 1);
  EXPECT_EQ(rec->m_RxFrames, 1u);
  EXPECT_EQ(counter, 5);

  // The same address again: same device. Another address: a new one.
  const Bytes f2 = DeviceFrame(2), f3 = DeviceFrame(3);
  ASSERT_TRUE(pty.write(CoordFrame(0x1234, 5, f2)));
  ASSERT_EQ(PollFrame(devNo), 19);
  EXPECT_EQ(devNo, 4);
  EXPECT_EQ(Frame(), f2);
  ASSERT_TRUE(pty.write(CoordFrame(0x0001, 9, f3)));
  ASSERT_EQ(PollFrame(devNo), 19);
  EXPECT_EQ(devNo, 5);
  EXPECT_EQ(Frame(), f3);
  EXPECT_EQ(zb.GetDeviceCount(), 2);
  EXPECT_EQ(zb.FindDeviceByAddress(0x0001), 1);
  EXPECT_EQ(zb.FindDeviceByAddress(0x0002), -1);

  // Devices stay listed after closing.
  zb.Close();
  EXPECT_EQ(zb.GetDeviceCount(), 2);
  EXPECT_NE(zb.FindDeviceById(5), nullptr);
}

TEST_F(ZigbeeComTest, DeviceFrameSplitOverTwoCoordinatorFrames) {
  ASSERT_TRUE(zb.Open(12));
  const Bytes f = DeviceFrame(7);
  Bytes junk{0x11, 0x22};
  Bytes first = junk;
  first.insert(first.end(), f.begin(), f.begin() + 13);  // a 21-byte coordinator frame
  ASSERT_TRUE(pty.write(CoordFrame(0x4321, 2, first)));
  int devNo = -1;
  ASSERT_TRUE(WaitFor([&] {
    Poll(devNo);
    return zb.GetDeviceCount() == 1;
  }));
  EXPECT_EQ(zb.GetDevice(0)->Fill(), 15);
  // The rest comes in a coordinator frame of 12 bytes: fewer than the port
  // cuts, so it waits for the node's next bytes and nothing is lost.
  ASSERT_TRUE(pty.write(CoordFrame(0x4321, 2, Bytes(f.begin() + 13, f.end()))));
  ASSERT_TRUE(pty.waitSlaveQueued(12));
  for (int i = 0; i < 20; ++i) EXPECT_NE(Poll(devNo), 19);
  const Bytes next = DeviceFrame(8);
  ASSERT_TRUE(pty.write(CoordFrame(0x4321, 2, next)));
  ASSERT_EQ(PollFrame(devNo), 19);
  EXPECT_EQ(Frame(), f);
  ASSERT_EQ(PollFrame(devNo), 19);
  EXPECT_EQ(Frame(), next);
  EXPECT_EQ(zb.GetDevice(0)->Fill(), 0);  // junk went with the first frame
}

// On a noisy line a frame cut short claims bytes that belong to the frames
// after it. Those frames still come out: only the cut-short frame is lost,
// on the coordinator's line and in a node's bytes alike.
TEST_F(ZigbeeComTest, FramesAfterAFrameCutShortComeOut) {
  ASSERT_TRUE(zb.Open(12));
  const Bytes f1 = DeviceFrame(1), f2 = DeviceFrame(2);
  const struct {
    const char* name;
    uint16_t address;
    Bytes line;
  } cases[] = {
      // Claims 48 bytes: its end byte would be f2's 16th byte.
      {"coordinator frame", 0x0C01, Cat({{0x7E, 0x30, 0x11, 0x22}, CoordFrame(0x0C01, 1, f1), CoordFrame(0x0C01, 1, f2)})},
      // Its tail byte would be f1's 16th byte.
      {"device frame", 0x0C02, Cat({CoordFrame(0x0C02, 2, Cat({{0xAA, 0x11, 0x22}, f1})), CoordFrame(0x0C02, 2, f2)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pty.write(c.line));
    std::vector<Bytes> got;
    int devNo = -1;
    WaitFor([&] {
      if (Poll(devNo) == 19) got.push_back(Frame());
      return got.size() >= 2;
    });
    EXPECT_EQ(got, (std::vector<Bytes>{f1, f2}));
    const int idx = zb.FindDeviceByAddress(c.address);
    ASSERT_GE(idx, 0);
    EXPECT_EQ(devNo, zb.GetDevice(idx)->m_Info.m_DevNo);
  }
}

TEST_F(ZigbeeComTest, WithoutAutoAddUnknownAddressesAreDropped) {
  ASSERT_TRUE(zb.Open(12));
  zb.AddDevice(0x1111, 1);
  zb.m_AutoAdd = 0;
  ASSERT_TRUE(pty.write(CoordFrame(0x2222, 2, DeviceFrame(1))));
  ASSERT_TRUE(pty.write(CoordFrame(0x1111, 1, DeviceFrame(2))));
  int devNo = -1;
  ASSERT_EQ(PollFrame(devNo), 19);
  EXPECT_EQ(Frame(), DeviceFrame(2));
  EXPECT_EQ(zb.GetDeviceCount(), 1);
}

// Bursts bigger than the coordinator's buffer, interleaved from several
// nodes and mixed with short status frames, all arrive in order per node.
TEST_F(ZigbeeComTest, SixtyQueuedFramesAreAllDelivered) {
  ASSERT_TRUE(zb.Open(12));
  const uint16_t addrs[] = {0x0A01, 0x0A02, 0x0A03};
  Bytes burst;
  std::map<uint16_t, std::vector<Bytes>> sent;
  for (int i = 0; i < 60; ++i) {
    const uint16_t a = addrs[i % 3];
    const Bytes f = DeviceFrame(static_cast<uint8_t>(i));
    sent[a].push_back(f);
    Bytes c = CoordFrame(a, static_cast<uint8_t>(i % 3), f);
    burst.insert(burst.end(), c.begin(), c.end());
    if (i % 10 == 0) {
      const Bytes status{0x7E, 0x03, 0x01, 0x02, 0xCE};  // no node byte
      const Bytes tiny{0x7E, 0x01, 0xCE};
      burst.insert(burst.end(), status.begin(), status.end());
      burst.insert(burst.end(), tiny.begin(), tiny.end());
    }
  }
  ASSERT_GT(burst.size(), 1024u);
  ASSERT_TRUE(pty.write(burst));

  std::map<int, std::vector<Bytes>> got;
  int total = 0;
  WaitFor([&] {
    int devNo = -1;
    if (Poll(devNo) == 19) {
      got[devNo].push_back(Frame());
      ++total;
    }
    return total >= 60;
  });
  ASSERT_EQ(total, 60);
  ASSERT_EQ(zb.GetDeviceCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SZigbeeDevice* d = zb.GetDevice(i);
    EXPECT_EQ(got[d->m_Info.m_DevNo], sent[d->m_Info.m_ZigbeeAddr]);
  }
}

// One node's bytes may pile up faster than they are handed out: routing
// waits for its earlier frames instead of discarding them as garbage.
TEST_F(ZigbeeComTest, OneNodeFloodingIsNotDiscarded) {
  ASSERT_TRUE(zb.Open(12));
  Bytes burst;
  std::vector<Bytes> sent;
  for (int i = 0; i < 80; ++i) {
    sent.push_back(DeviceFrame(static_cast<uint8_t>(i)));
    // Four device frames per coordinator frame: 76 bytes each.
    if (i % 4 == 3) {
      Bytes data;
      for (int k = i - 3; k <= i; ++k) data.insert(data.end(), sent[static_cast<size_t>(k)].begin(), sent[static_cast<size_t>(k)].end());
      Bytes c = CoordFrame(0x0B0B, 1, data);
      burst.insert(burst.end(), c.begin(), c.end());
    }
  }
  ASSERT_TRUE(pty.write(burst));
  std::vector<Bytes> got;
  WaitFor([&] {
    int devNo = -1;
    int r = zb.ReceiveFrame(devNo, frame);  // never the buffered poll: worst case
    EXPECT_GE(r, 0);
    if (r == 19) got.push_back(Frame());
    return got.size() >= sent.size();
  });
  EXPECT_EQ(got, sent);
}

TEST_F(ZigbeeComTest, DeviceTableIsBounded) {
  for (int i = 0; i < SZigbeeCom::kMaxDevices; ++i) EXPECT_EQ(zb.AddDevice(static_cast<uint16_t>(i), 0), i);
  const SZigbeeDevice* first = zb.GetDevice(0);
  EXPECT_EQ(zb.AddDevice(0x7777, 0), -1);
  EXPECT_EQ(zb.GetDevice(0), first);  // never moved
  EXPECT_EQ(counter, SZigbeeCom::kMaxDevices);

  ASSERT_TRUE(zb.Open(12));
  ASSERT_TRUE(pty.write(CoordFrame(0x7777, 1, DeviceFrame(1))));
  ASSERT_TRUE(pty.write(CoordFrame(0x0005, 1, DeviceFrame(2))));
  int devNo = -1;
  ASSERT_EQ(PollFrame(devNo), 19);
  EXPECT_EQ(devNo, 5);
  EXPECT_EQ(zb.GetDeviceCount(), SZigbeeCom::kMaxDevices);
}

TEST(ZigbeeDeviceBuffer, GarbageBeyondLimitIsDiscarded) {
  SZigbeeDevice d;
  const Bytes junk(96, 0x11);
  uint8_t out[19];
  // Appending more than the buffer holds keeps what fits.
  for (int i = 0; i < 11; ++i) d.AppendBytes(junk.data(), 96);
  EXPECT_EQ(d.Fill(), 1024);
  EXPECT_EQ(d.m_Info.m_RxBytes, 1024u);
  EXPECT_EQ(d.ExtractFrame(out), -1);
  EXPECT_EQ(d.Fill(), 0);
}

}  // namespace
