#include "devices/ethernet_com.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_recorder.h"
#include "support/pty_pair.h"
#include "support/udp_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::Ipv4;
using testsupport::UdpPeer;
using testsupport::WaitFor;

Bytes Frame(uint8_t seed) {
  Bytes f(19, seed);
  f[0] = 0xAA;
  f[18] = 0xAB;
  return f;
}

class EthernetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net.SetDeviceCounter(&counter);
    ASSERT_TRUE(net.InitSocket());
    ASSERT_TRUE(a.ok() && b.ok());
  }
  // Sends from a peer and reads until the message is filed. A message that
  // is to be dropped is given a short while to arrive and be dropped.
  int SendAndRead(UdpPeer& from, const Bytes& bytes, int& devNo, bool expectFiled = true) {
    EXPECT_TRUE(from.sendTo(net.Lib().BoundPort(), bytes));
    int n = 0;
    WaitFor([&] {
      n = net.ReadData(devNo);
      return n != 0;
    }, expectFiled ? 2000 : 100);
    return n;
  }

  platform::MessageRecorder messages;
  int counter = 3;
  SEthernet net{0};
  UdpPeer a{"127.0.0.2"}, b{"127.0.0.3"};
  uint8_t frame[19] = {};
};

TEST_F(EthernetTest, FirstFrameSizedMessageAddsTheSender) {
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, [] {
              Bytes two = Frame(1);
              Bytes f2 = Frame(2);
              two.insert(two.end(), f2.begin(), f2.end());
              return two;
            }(), devNo), 38);
  ASSERT_EQ(net.GetDeviceCount(), 1);
  EXPECT_EQ(devNo, 3);
  EXPECT_EQ(counter, 4);
  const KVTDeviceInfo& d = net.GetDevice(0)->m_Info;
  EXPECT_EQ(d.m_Transport, kTransportEthernet);
  EXPECT_EQ(d.m_Slot, 0);
  EXPECT_EQ(d.m_Enabled, 1);
  EXPECT_EQ(d.m_FrameLen, 19);
  EXPECT_EQ(d.m_ReportState, 0);
  EXPECT_EQ(d.GetIpText(4), "127.0.0.2");
  EXPECT_EQ(d.m_RxBytes, 38u);
  EXPECT_EQ(net.FindDeviceByIP(SEthernet::KeyFromAddress(Ipv4("127.0.0.2"))), 0);
  EXPECT_EQ(net.FindDeviceById(3), &net.GetDevice(0)->m_Info);
  EXPECT_EQ(net.FindDeviceById(4), nullptr);

  ASSERT_EQ(net.GetDevice(0)->GetFrame(frame), 19);
  EXPECT_EQ(Bytes(frame, frame + 19), Frame(1));
  ASSERT_EQ(net.GetDevice(0)->GetFrame(frame), 19);
  EXPECT_EQ(Bytes(frame, frame + 19), Frame(2));
  EXPECT_EQ(net.GetDevice(0)->GetFrame(frame), 0);
  EXPECT_EQ(d.m_RxFrames, 2u);
}

TEST_F(EthernetTest, MessageSizesDecideWhoIsAdded) {
  struct Case {
    UdpPeer* from;
    size_t size;
    int filed;
    int devices;
    int reportState;  // of the device that got the bytes, -1 = none
  };
  Case cases[] = {
      {&a, 20, 0, 0, -1},  // unknown sender, odd size: dropped
      {&a, 10, 10, 1, 2},  // first seen with a short frame
      {&a, 20, 20, 1, 2},  // known: buffered whatever the size
      {&b, 19, 19, 2, 0},
      {&b, 10, 10, 2, 0},
  };
  for (const Case& c : cases) {
    int devNo = -7;
    EXPECT_EQ(SendAndRead(*c.from, Bytes(c.size, 0x10), devNo, c.filed != 0), c.filed) << c.size;
    EXPECT_EQ(net.GetDeviceCount(), c.devices);
    if (c.reportState < 0) {
      EXPECT_EQ(devNo, -7);
    } else {
      ASSERT_NE(net.FindDeviceById(devNo), nullptr);
      EXPECT_EQ(net.FindDeviceById(devNo)->m_ReportState, c.reportState);
    }
  }
  EXPECT_EQ(net.GetDevice(0)->m_Rx.m_Count, 30);
}

TEST_F(EthernetTest, AutoAddOffKeepsListedDevicesReceiving) {
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, Frame(1), devNo), 19);
  net.m_AutoAdd = 0;
  devNo = -1;
  EXPECT_EQ(SendAndRead(b, Frame(2), devNo, false), 0);
  EXPECT_EQ(net.GetDeviceCount(), 1);
  EXPECT_EQ(SendAndRead(a, Frame(3), devNo), 19);
  EXPECT_EQ(devNo, 3);
  // Nothing waiting: 0, the number untouched.
  devNo = 99;
  EXPECT_EQ(net.ReadData(devNo), 0);
  EXPECT_EQ(devNo, 99);
}

TEST_F(EthernetTest, DeviceReadTakesOneFrameOfThatDevice) {
  EXPECT_EQ(net.ReadDeviceFrame(0, frame), -1);  // no such slot
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, Frame(1), devNo), 19);
  ASSERT_TRUE(a.sendTo(net.Lib().BoundPort(), Frame(5)));
  int r = 0;
  WaitFor([&] {
    r = net.ReadDeviceFrame(0, frame);
    return net.GetDevice(0)->m_Rx.m_Count > 0;
  });
  EXPECT_EQ(r, 19);
  EXPECT_EQ(Bytes(frame, frame + 19), Frame(1));
  EXPECT_EQ(net.ReadDeviceFrame(0, frame), 19);
  EXPECT_EQ(Bytes(frame, frame + 19), Frame(5));
}

TEST_F(EthernetTest, EachMessageIsFiledUnderItsSender) {
  // b is listed before it is ever heard, a is added when it is.
  ASSERT_EQ(net.AddDevice(SEthernet::KeyFromAddress(Ipv4("127.0.0.3"))), 0);
  const struct {
    UdpPeer* from;
    uint8_t seed;
    int devNo;
  } sends[] = {{&a, 1, 4}, {&b, 2, 3}, {&a, 3, 4}, {&b, 4, 3}};
  for (const auto& s : sends) {
    int devNo = -1;
    ASSERT_EQ(SendAndRead(*s.from, Frame(s.seed), devNo), 19);
    EXPECT_EQ(devNo, s.devNo) << int(s.seed);
  }
  ASSERT_EQ(net.GetDeviceCount(), 2);
  const uint8_t expect[2][2] = {{2, 4}, {1, 3}};
  for (int slot = 0; slot < 2; ++slot) {
    for (const uint8_t seed : expect[slot]) {
      ASSERT_EQ(net.GetDevice(slot)->GetFrame(frame), 19);
      EXPECT_EQ(Bytes(frame, frame + 19), Frame(seed)) << slot;
    }
  }
}

// The library remembers at most kMaxKnown senders; one heard after that is
// still added and gets its messages.
TEST_F(EthernetTest, SenderBeyondTheLibrarysListIsStillFiled) {
  uint8_t junk[8];
  uint32_t from = 0;
  for (int k = 0; k < platform::IpDevLib::kMaxKnown; ++k) {
    UdpPeer other("127.2." + std::to_string(k / 250) + "." + std::to_string(1 + k % 250));
    ASSERT_TRUE(other.ok() && other.sendTo(net.Lib().BoundPort(), Bytes(8, 0x10))) << k;
    ASSERT_TRUE(WaitFor([&] { return net.Lib().Receive(&from, junk, 8) > 0; })) << k;
  }
  int devNo = -1;
  for (const uint8_t seed : {1, 2}) {
    ASSERT_EQ(SendAndRead(a, Frame(seed), devNo), 19) << int(seed);
    EXPECT_EQ(devNo, 3);
  }
  ASSERT_EQ(net.GetDeviceCount(), 1);
  for (const uint8_t seed : {1, 2}) {
    ASSERT_EQ(net.GetDevice(0)->GetFrame(frame), 19);
    EXPECT_EQ(Bytes(frame, frame + 19), Frame(seed));
  }
}

// A datagram that is thrown away (a sender that is no device and sends no
// frame-sized message, any new sender while auto-add is off, an empty
// datagram from anyone) does not use up the read: the next waiting message
// is filed by the same call, and every one thrown away is counted.
TEST_F(EthernetTest, ThrownAwayDatagramsDoNotUseUpTheRead) {
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, Frame(1), devNo), 19);
  ASSERT_EQ(net.GetDevice(0)->GetFrame(frame), 19);
  const struct {
    const char* what;
    UdpPeer* from;
    size_t size;
    bool autoAdd;
  } cases[] = {{"7 bytes from a stranger", &b, 7, true},   {"20 bytes from a stranger", &b, 20, true},
               {"1 byte from a stranger", &b, 1, true},    {"a frame while auto-add is off", &b, 19, false},
               {"10 bytes while auto-add is off", &b, 10, false},
               {"empty from a stranger", &b, 0, true},     {"empty from the sensor itself", &a, 0, true}};
  uint64_t thrown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net.m_AutoAdd = c.autoAdd;
    for (int k = 0; k < 30; ++k) ASSERT_TRUE(c.from->sendTo(net.Lib().BoundPort(), Bytes(c.size, 0x10)));
    ASSERT_TRUE(a.sendTo(net.Lib().BoundPort(), Frame(2)));
    devNo = -1;
    EXPECT_EQ(net.ReadData(devNo), 19);
    EXPECT_EQ(devNo, 3);
    thrown += 30;
    EXPECT_EQ(net.Discarded(), thrown);
    ASSERT_EQ(net.GetDevice(0)->GetFrame(frame), 19);
    EXPECT_EQ(Bytes(frame, frame + 19), Frame(2));
  }
  EXPECT_EQ(net.GetDeviceCount(), 1);
  EXPECT_EQ(net.ReadDropped(), 0u);
}

// A read throws away at most m_DropsPerRead datagrams before it gives up
// for this time (0, nothing filed), so a flood that never ends cannot keep
// it going; the next read goes on where it stopped. Empty datagrams count
// towards the bound like the others.
TEST_F(EthernetTest, OneReadThrowsAwayABoundedNumber) {
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, Frame(1), devNo), 19);
  net.m_DropsPerRead = 50;
  for (int k = 0; k < 120; ++k) ASSERT_TRUE(b.sendTo(net.Lib().BoundPort(), Bytes(k % 2 ? 7 : 0, 0x10)));
  ASSERT_TRUE(a.sendTo(net.Lib().BoundPort(), Frame(2)));
  const struct {
    int filed;
    uint64_t thrown;
  } reads[] = {{0, 50}, {0, 100}, {19, 120}, {0, 120}};
  for (const auto& r : reads) {
    devNo = -1;
    EXPECT_EQ(net.ReadData(devNo), r.filed);
    EXPECT_EQ(devNo, r.filed ? 3 : -1);
    EXPECT_EQ(net.Discarded(), r.thrown);
  }
}

// The operator's case: one LAN sensor, then 20 000 seven-byte datagrams
// (and some 20-byte ones) from other addresses, the sensor sending on
// meanwhile. Each of the sensor's frames is read within two of the
// acquisition tick's rounds (a read of the device, then one more read),
// and every foreign datagram is counted as thrown away.
TEST_F(EthernetTest, FloodOfForeignDatagramsDoesNotHoldBackASensor) {
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, Frame(1), devNo), 19);
  ASSERT_EQ(net.GetDevice(0)->GetFrame(frame), 19);
  UdpPeer flood{"127.0.0.4"};
  ASSERT_TRUE(flood.ok());
  const uint16_t port = net.Lib().BoundPort();
  // The flood comes in parts that the receive buffer holds (each small
  // datagram takes some 800 bytes of it), so that the system drops none.
  const int part = std::clamp(net.Lib().ReceiveBufferBytes() / 2048, 1, 2000);
  int sent = 0, frames = 0;
  while (sent < 20000) {
    for (int k = 0; k < part && sent < 20000; ++k, ++sent)
      ASSERT_TRUE(flood.sendTo(port, Bytes(7, uint8_t(sent))));
    for (int k = 0; k < part / 10; ++k) ASSERT_TRUE(b.sendTo(port, Bytes(20, 0x10)));
    const uint8_t seed = uint8_t(2 + frames % 200);
    ASSERT_TRUE(a.sendTo(port, Frame(seed)));
    int got = 0;
    for (int tick = 0; tick < 2 && got != 19; ++tick) {
      got = net.ReadDeviceFrame(0, frame);
      net.ReadData(devNo);
    }
    ASSERT_EQ(got, 19) << "after " << sent << " foreign datagrams";
    EXPECT_EQ(Bytes(frame, frame + 19), Frame(seed));
    ++frames;
  }
  while (net.ReadData(devNo) > 0) {
  }
  EXPECT_EQ(net.ReadDropped(), 0u);
  EXPECT_EQ(net.Discarded(), uint64_t(20000 + frames * (part / 10)));
  EXPECT_EQ(net.GetDeviceCount(), 1);
}

// Senders past the device cap are not added; what they send is read and
// counted as thrown away. The part tells when the cap is reached.
TEST_F(EthernetTest, SendersPastTheDeviceCapAreCounted) {
  constexpr int kSenders = 1500;
  const uint16_t port = net.Lib().BoundPort();
  int devNo = -1;
  // Senders come and go in groups, so that the test holds few sockets.
  auto round = [&](int from, int to, uint8_t seed) {
    for (int first = from; first < to; first += 100) {
      std::vector<std::unique_ptr<UdpPeer>> group;
      for (int k = first; k < std::min(first + 100, to); ++k) {
        group.push_back(std::make_unique<UdpPeer>("127.3." + std::to_string(k / 250) + "." +
                                                  std::to_string(1 + k % 250)));
        ASSERT_TRUE(group.back()->ok() && group.back()->sendTo(port, Frame(seed))) << k;
      }
      while (net.ReadData(devNo) > 0) {
      }
    }
  };
  round(0, SEthernet::kMaxDevices - 1, 1);
  EXPECT_FALSE(net.IsFull());
  round(SEthernet::kMaxDevices - 1, kSenders, 1);
  EXPECT_TRUE(net.IsFull());
  EXPECT_EQ(net.GetDeviceCount(), SEthernet::kMaxDevices);
  EXPECT_EQ(net.Discarded(), uint64_t(kSenders - SEthernet::kMaxDevices));
  // Everyone again: the listed devices get their frames, the rest are counted.
  round(0, kSenders, 2);
  EXPECT_EQ(net.Discarded(), uint64_t(2 * (kSenders - SEthernet::kMaxDevices)));
  EXPECT_EQ(net.GetDevice(SEthernet::kMaxDevices - 1)->m_Info.m_RxBytes, 38u);
  EXPECT_EQ(net.ReadDropped(), 0u);
}

// Both counts are those of the socket now open: a socket opened anew starts
// them from 0.
TEST_F(EthernetTest, DropCountsStartAgainWithANewSocket) {
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, Frame(1), devNo), 19);
  const uint16_t port = net.Lib().BoundPort();
  ASSERT_GE(testsupport::KernelDrops(port), 0) << "no /proc/net/udp to compare with";
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(b.sendTo(port, Bytes(7, 0x10)));
  ASSERT_EQ(SendAndRead(a, Frame(2), devNo), 19);
  EXPECT_EQ(net.Discarded(), 5u);
  const long long kernel = testsupport::FloodUntilDropped(b, port, Bytes(7, 0x10));
  ASSERT_GT(kernel, 0);
  EXPECT_EQ(net.ReadDropped(), uint64_t(kernel));
  // Reopening a socket that is open keeps it and its counts.
  ASSERT_TRUE(net.InitSocket());
  EXPECT_EQ(net.ReadDropped(), uint64_t(kernel));
  EXPECT_EQ(net.Discarded(), 5u);

  net.Close();
  ASSERT_TRUE(net.InitSocket());
  EXPECT_EQ(net.ReadDropped(), 0u);
  EXPECT_EQ(net.Discarded(), 0u);
  ASSERT_TRUE(b.sendTo(net.Lib().BoundPort(), Bytes(7, 0x10)));
  EXPECT_EQ(SendAndRead(a, Frame(3), devNo), 19);
  EXPECT_EQ(net.Discarded(), 1u);
}

TEST_F(EthernetTest, CommandsGoBackToTheDeviceAndToEveryKnownAddress) {
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, Frame(1), devNo), 19);
  ASSERT_EQ(SendAndRead(b, Frame(2), devNo), 19);
  const Bytes cmd = Frame(0x42);
  EXPECT_EQ(net.WriteData(1, cmd.data(), 19), 19);
  EXPECT_EQ(b.receive(), cmd);
  EXPECT_EQ(net.WriteData(2, cmd.data(), 19), -1);
  EXPECT_TRUE(net.WriteAll(cmd.data(), 19));
  EXPECT_EQ(a.receive(), cmd);
  EXPECT_EQ(b.receive(), cmd);
  EXPECT_TRUE(messages.entries().empty());
}

TEST_F(EthernetTest, FailedSendsAreShownAtTheSecondAndEveryHundredthAfter) {
  int devNo = -1;
  ASSERT_EQ(SendAndRead(a, Frame(1), devNo), 19);
  net.Close();
  EXPECT_FALSE(net.IsReady());
  const Bytes cmd = Frame(0x42);
  std::vector<int> shownAt;
  for (int failure = 1; failure <= 202; ++failure) {
    const size_t before = messages.entries().size();
    EXPECT_EQ(net.WriteData(0, cmd.data(), 19), 0);
    if (messages.entries().size() > before) shownAt.push_back(failure);
  }
  EXPECT_EQ(shownAt, (std::vector<int>{2, 102, 202}));
  EXPECT_EQ(messages.entries()[0].text, "0.2");
  EXPECT_EQ(messages.entries()[0].title, "SEthernet IP WriteData Error");
  EXPECT_EQ(net.GetDevice(0)->m_WriteErrors, 202);
}

TEST(EthernetSocket, PortTakenIsReportedAndTheProgramGoesOn) {
  platform::MessageRecorder messages;
  SEthernet first(0);
  ASSERT_TRUE(first.InitSocket());
  SEthernet second(first.Lib().BoundPort());
  EXPECT_TRUE(second.Open());
  EXPECT_FALSE(second.IsReady());
  ASSERT_EQ(messages.entries().size(), 1u);
  EXPECT_EQ(messages.entries()[0].text, "");
  EXPECT_EQ(messages.entries()[0].title, "socket初始化失败，请确认端口6000未被其他程序占用");
  int devNo = 5;
  EXPECT_EQ(second.ReadData(devNo), 0);
}

// The socket listens on every interface unless it is given one address;
// then senders reach it only through that address.
TEST(EthernetSocket, BindAddressLimitsWhereSendersAreHeard) {
  struct Case {
    const char* bind;
    bool heardVia1, heardVia2;  // messages to 127.0.0.1 and to 127.0.0.2
  };
  const Case cases[] = {{"", true, true}, {"127.0.0.1", true, false}, {"127.0.0.2", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bind);
    int counter = 0;
    SEthernet net(0);
    net.SetDeviceCounter(&counter);
    net.Lib().SetBindAddress(c.bind);
    ASSERT_TRUE(net.InitSocket());
    UdpPeer via1{"127.0.0.5"}, via2{"127.0.0.6"};
    ASSERT_TRUE(via1.ok() && via2.ok());
    const uint16_t port = net.Lib().BoundPort();
    ASSERT_TRUE(via1.sendTo("127.0.0.1", port, Frame(1)));
    ASSERT_TRUE(via2.sendTo("127.0.0.2", port, Frame(2)));
    int devNo = -1;
    WaitFor([&] {
      net.ReadData(devNo);
      return net.GetDeviceCount() == int(c.heardVia1) + int(c.heardVia2);
    }, 300);
    net.ReadData(devNo);
    EXPECT_EQ(net.FindDeviceByIP(SEthernet::KeyFromAddress(Ipv4("127.0.0.5"))) >= 0, c.heardVia1);
    EXPECT_EQ(net.FindDeviceByIP(SEthernet::KeyFromAddress(Ipv4("127.0.0.6"))) >= 0, c.heardVia2);
  }
}

TEST(EthernetSocket, BindAddressThatIsNoLocalAddressIsReported) {
  platform::MessageRecorder messages;
  for (const char* bind : {"192.0.2.1", "not an address"}) {
    SCOPED_TRACE(bind);
    messages.clear();
    SEthernet net(0);
    net.Lib().SetBindAddress(bind);
    EXPECT_FALSE(net.InitSocket());
    EXPECT_EQ(messages.entries().size(), 1u);
  }
}

TEST(EthernetMap, GridMarksLastOctetsByTensAndUnits) {
  SEthernet net(0);
  for (const char* ip : {"10.0.0.23", "10.0.0.47", "10.0.0.53", "10.0.0.95", "10.0.0.255", "10.0.0.9", "10.0.0.19"})
    net.AddDevice(SEthernet::KeyFromAddress(Ipv4(ip)));
  std::vector<std::string> lines{"old"};
  EXPECT_TRUE(net.PrintDeviceMap(lines));
  ASSERT_EQ(lines.size(), 8u + 6u * 8u);
  const std::string arrows(19, '>');
  const std::string empty = ":" + std::string(23, '-');
  std::vector<std::string> expect;
  for (int r = 1; r <= 8; ++r) {
    expect.push_back(std::to_string(r) + arrows);
    if (r == 5 || r == 6) continue;
    for (int c = 1; c <= 8; ++c) {
      const bool marked = (r == 2 && c == 3) || (r == 4 && c == 7);
      expect.push_back(std::to_string(c) + (marked ? ":***" : empty));
    }
  }
  EXPECT_EQ(lines, expect);
}

TEST(EthernetAddress, KeyHoldsTheFirstOctetLowest) {
  const uint32_t key = SEthernet::KeyFromAddress(Ipv4("10.0.0.25"));
  EXPECT_EQ(key, 10u | 25u << 24);
  EXPECT_EQ(SEthernet::AddressFromKey(key), Ipv4("10.0.0.25"));
  KVTDeviceInfo d;
  d.m_TransportKey = key;
  EXPECT_EQ(d.GetIpText(2), "0.25");
}

}  // namespace
