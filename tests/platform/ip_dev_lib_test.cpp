/*
 * Tests IpDevLib, a UDP socket wrapper that binds a local port with Init, receives without
 * blocking, remembers each sender's address in order of first arrival, and sends to devices.
 * UdpPeer sends from separate loopback addresses, and ReceiveWithin polls because a datagram may
 * not be waiting right after it is sent. Receive returns the byte count, 0 when nothing waits, -1
 * when closed, and kEmptyDatagram for a datagram of no bytes. It can also report the sender's
 * address, port and place in the sender list. The remaining tests cover the list cap, strict
 * address parsing and the count of datagrams the kernel dropped.
 */
#include "platform/ip_dev_lib.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/pty_pair.h"
#include "support/udp_peer.h"

namespace {

using platform::IpDevLib;
using testsupport::Ipv4;
using testsupport::UdpPeer;

// Polls the library until a message arrives (bounded); its length or 0.
int ReceiveWithin(IpDevLib& lib, uint32_t& from, uint8_t* buf, int cap, uint32_t* extra = nullptr,
                  int* place = nullptr) {
  // WaitFor retries the lambda until it returns true or gives up, and n keeps the last result, so
  // -1 also ends the wait.
  int n = 0;
  testsupport::WaitFor([&] {
    n = lib.Receive(&from, buf, cap, extra, place);
    return n != 0;
  });
  return n;
}

TEST(IpDevLib, OpensOnAFreePortAndAgainWhenOpen) {
  // Port 0 asks the system for any free port, and BoundPort reports the one it chose.
  IpDevLib lib(0);
  EXPECT_FALSE(lib.IsOpen());
  ASSERT_TRUE(lib.Init());
  const uint16_t port = lib.BoundPort();
  EXPECT_NE(port, 0);
  // A second Init on an open socket succeeds and keeps the same port.
  EXPECT_TRUE(lib.Init());
  EXPECT_EQ(lib.BoundPort(), port);
}

TEST(IpDevLib, PortHeldByAnotherSocketIsRefusedCleanly) {
  IpDevLib first(0);
  ASSERT_TRUE(first.Init());
  IpDevLib second(first.BoundPort());
  // The port is already bound by first, so Init fails and the object stays closed.
  EXPECT_FALSE(second.Init());
  EXPECT_FALSE(second.IsOpen());
  uint32_t from = 1;
  uint8_t buf[4];
  // Receive on a closed socket returns -1 and still clears from to 0.
  EXPECT_EQ(second.Receive(&from, buf, 4), -1);
  EXPECT_EQ(from, 0u);
  const uint16_t port = first.BoundPort();
  first.Close();
  // Once first lets the port go, second can bind it.
  EXPECT_TRUE(second.Init());
  EXPECT_EQ(second.BoundPort(), port);
}

TEST(IpDevLib, ReceiveNeverWaitsAndNamesTheSender) {
  IpDevLib lib(0);
  ASSERT_TRUE(lib.Init());
  uint32_t from = 7;
  int place = 5;
  uint8_t buf[64];
  // With nothing waiting, Receive returns 0, clears from to 0 and sets place to -1.
  EXPECT_EQ(lib.Receive(&from, buf, sizeof buf, nullptr, &place), 0);
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(place, -1);

  UdpPeer a("127.0.0.2"), b("127.0.0.3");
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_TRUE(a.sendTo(lib.BoundPort(), {0xAA, 1, 2, 0xAB}));
  uint32_t port = 0;
  ASSERT_EQ(ReceiveWithin(lib, from, buf, sizeof buf, &port, &place), 4);
  EXPECT_EQ(from, Ipv4("127.0.0.2"));
  EXPECT_EQ(port, a.port());
  // The first sender heard takes place 0, and b below takes place 1.
  EXPECT_EQ(place, 0);
  EXPECT_EQ(buf[3], 0xAB);
  ASSERT_TRUE(b.sendTo(lib.BoundPort(), {9}));
  ASSERT_EQ(ReceiveWithin(lib, from, buf, sizeof buf, nullptr, &place), 1);
  EXPECT_EQ(from, Ipv4("127.0.0.3"));
  EXPECT_EQ(place, 1);
  // The first sender again: still listed once, in order of first appearance.
  ASSERT_TRUE(a.sendTo(lib.BoundPort(), {8}));
  ASSERT_EQ(ReceiveWithin(lib, from, buf, sizeof buf, nullptr, &place), 1);
  EXPECT_EQ(place, 0);

  uint32_t table[100] = {};
  // The two distinct senders are listed in order of first arrival. A smaller capacity caps the
  // count returned, down to 0.
  ASSERT_EQ(lib.ListAddresses(table, 100), 2);
  EXPECT_EQ(table[0], Ipv4("127.0.0.2"));
  EXPECT_EQ(table[1], Ipv4("127.0.0.3"));
  EXPECT_EQ(lib.ListAddresses(table, 1), 1);
  EXPECT_EQ(lib.ListAddresses(table, 0), 0);
}

// A sender's place is where it was first heard, in whatever order the
// senders come back.
TEST(IpDevLib, SendersKeepTheirPlaces) {
  IpDevLib lib(0);
  ASSERT_TRUE(lib.Init());
  UdpPeer a("127.0.0.2"), b("127.0.0.3"), c("127.0.0.4");
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  const struct {
    UdpPeer* from;
    int place;
  } sends[] = {{&a, 0}, {&b, 1}, {&a, 0}, {&c, 2}, {&a, 0}, {&b, 1}, {&c, 2}, {&c, 2}};
  // Each datagram is read before the next send, so the order of arrival equals the order in sends.
  for (const auto& s : sends) {
    ASSERT_TRUE(s.from->sendTo(lib.BoundPort(), {1}));
    uint32_t from = 0;
    int place = -1;
    uint8_t buf[4];
    ASSERT_EQ(ReceiveWithin(lib, from, buf, sizeof buf, nullptr, &place), 1);
    EXPECT_EQ(from, s.from->address());
    EXPECT_EQ(place, s.place);
  }
}

// A datagram of no bytes is a message that came, not an empty queue: its
// own result, its sender named and remembered, and the message behind it
// is received next.
TEST(IpDevLib, EmptyDatagramIsToldApartFromAnEmptyQueue) {
  IpDevLib lib(0);
  ASSERT_TRUE(lib.Init());
  UdpPeer a("127.0.0.2");
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(a.sendTo(lib.BoundPort(), {}));
  ASSERT_TRUE(a.sendTo(lib.BoundPort(), {7, 8}));
  uint32_t from = 0, port = 0;
  int place = -1;
  uint8_t buf[8];
  // The empty datagram returns kEmptyDatagram rather than 0, with its sender, port and place
  // filled in as for any message.
  EXPECT_EQ(ReceiveWithin(lib, from, buf, sizeof buf, &port, &place), IpDevLib::kEmptyDatagram);
  EXPECT_EQ(from, a.address());
  EXPECT_EQ(port, a.port());
  EXPECT_EQ(place, 0);
  EXPECT_EQ(ReceiveWithin(lib, from, buf, sizeof buf), 2);
  EXPECT_EQ(buf[1], 8);
  // Both datagrams have been consumed, so the queue is empty again.
  EXPECT_EQ(lib.Receive(&from, buf, sizeof buf), 0);
  EXPECT_EQ(from, 0u);
}

TEST(IpDevLib, LongMessageIsCutToTheCapacity) {
  IpDevLib lib(0);
  ASSERT_TRUE(lib.Init());
  UdpPeer a("127.0.0.2");
  std::vector<uint8_t> big(50);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(a.sendTo(lib.BoundPort(), big));
  uint8_t buf[24];
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  uint32_t from = 0;
  // With a capacity of 19 in a 24-byte buffer, 19 bytes are copied. Byte i holds i+1, so the last
  // copied byte is 19, and the 0xEE fill beyond it is untouched.
  ASSERT_EQ(ReceiveWithin(lib, from, buf, 19), 19);
  EXPECT_EQ(buf[18], 19);
  for (int i = 19; i < 24; ++i) EXPECT_EQ(buf[i], 0xEE) << i;
  // The cut message is gone entirely.
  EXPECT_EQ(lib.Receive(&from, buf, 19), 0);
}

TEST(IpDevLib, RepliesGoToTheLastPortSeenElseTheDevicePort) {
  UdpPeer unknown("127.0.0.9");
  ASSERT_TRUE(unknown.ok());
  IpDevLib lib(0, unknown.port());
  ASSERT_TRUE(lib.Init());

  EXPECT_TRUE(lib.Send(Ipv4("127.0.0.9"), std::vector<uint8_t>{1, 2, 3}.data(), 3));
  EXPECT_EQ(unknown.receive(), (std::vector<uint8_t>{1, 2, 3}));

  UdpPeer a("127.0.0.2");
  ASSERT_TRUE(a.sendTo(lib.BoundPort(), {0x55}));
  uint8_t buf[8];
  uint32_t from = 0;
  ASSERT_EQ(ReceiveWithin(lib, from, buf, sizeof buf), 1);
  const uint8_t frame[19] = {0xAA, 0xA6};
  // a was heard from at its own port, so the reply goes there instead of to the device port.
  EXPECT_TRUE(lib.Send(from, frame, 19));
  std::vector<uint8_t> got = a.receive();
  ASSERT_EQ(got.size(), 19u);
  EXPECT_EQ(got[1], 0xA6);
}

TEST(IpDevLib, SendRefusesWhatCannotGoOut) {
  IpDevLib lib(0);
  const uint8_t b[1] = {1};
  const uint32_t to = Ipv4("127.0.0.2");
  EXPECT_FALSE(lib.Send(to, b, 1));  // closed
  ASSERT_TRUE(lib.Init());
  // A zero length, a negative length and a null buffer are refused even on an open socket.
  EXPECT_FALSE(lib.Send(to, b, 0));
  EXPECT_FALSE(lib.Send(to, nullptr, 1));
  EXPECT_FALSE(lib.Send(to, b, -3));
}

TEST(IpDevLib, ListHoldsAtMostOneHundredAddresses) {
  IpDevLib lib(0);
  ASSERT_TRUE(lib.Init());
  std::vector<std::unique_ptr<UdpPeer>> peers;
  // There are 105 senders, each read before the next. Only the first 100 are listed, and the slots
  // past them stay 0.
  for (int i = 1; i <= 105; ++i) {
    peers.push_back(std::make_unique<UdpPeer>("127.0.1." + std::to_string(i)));
    ASSERT_TRUE(peers.back()->ok());
    ASSERT_TRUE(peers.back()->sendTo(lib.BoundPort(), {static_cast<uint8_t>(i)}));
    uint8_t buf[4];
    uint32_t from = 0;
    ASSERT_EQ(ReceiveWithin(lib, from, buf, sizeof buf), 1);
  }
  std::vector<uint32_t> table(200, 0);
  ASSERT_EQ(lib.ListAddresses(table.data(), 200), 100);
  EXPECT_EQ(table[0], Ipv4("127.0.1.1"));
  EXPECT_EQ(table[99], Ipv4("127.0.1.100"));
  EXPECT_EQ(table[100], 0u);
}

// Datagrams that found the receive buffer full are counted as the system
// counts them, whether or not the messages before them were read yet; a
// socket opened again counts from 0.
TEST(IpDevLib, DatagramsTheSocketDroppedAreCounted) {
  const std::vector<uint8_t> frame(19, 0x5A);
  struct Case {
    const char* name;
    bool readFirst;  // every waiting message received before asking
  };
  for (const Case c : {Case{"asked before reading", false}, Case{"asked after reading", true}}) {
    SCOPED_TRACE(c.name);
    IpDevLib lib(0);
    EXPECT_EQ(lib.ReadDropped(), 0u);  // closed
    ASSERT_TRUE(lib.Init());
    const uint16_t port = lib.BoundPort();
    // The count is compared with the kernel's own drop count for the port, so the test is skipped
    // where that count cannot be read.
    if (testsupport::KernelDrops(port) < 0) GTEST_SKIP() << "no /proc/net/udp to compare with";
    UdpPeer a("127.0.0.2");
    ASSERT_TRUE(a.ok());

    // Sent and read in turn: nothing lost.
    for (int k = 0; k < 20; ++k) {
      ASSERT_TRUE(a.sendTo(port, frame));
      uint8_t buf[64];
      uint32_t from = 0;
      ASSERT_EQ(ReceiveWithin(lib, from, buf, sizeof buf), 19);
    }
    EXPECT_EQ(lib.ReadDropped(), 0u);

    // This is the kernel's drop count after flooding the socket, and ReadDropped must match it
    // exactly.
    const long long kernel = testsupport::FloodUntilDropped(a, port, frame);
    ASSERT_GT(kernel, 0);
    // Draining the queue first must not change the count ReadDropped gives.
    if (c.readFirst) {
      uint8_t buf[64];
      uint32_t from = 0;
      int got = 0;
      while (lib.Receive(&from, buf, sizeof buf) > 0) ++got;
      EXPECT_GT(got, 0);
    }
    EXPECT_EQ(lib.ReadDropped(), uint64_t(kernel));
    EXPECT_EQ(lib.ReadDropped(), uint64_t(kernel));  // asking again adds nothing

    // Closed, the count stays as last read; a new socket counts its own
    // drops, from 0.
    lib.Close();
    EXPECT_EQ(lib.ReadDropped(), uint64_t(kernel));
    ASSERT_TRUE(lib.Init());
    EXPECT_EQ(lib.ReadDropped(), 0u);
    const long long again = testsupport::FloodUntilDropped(a, lib.BoundPort(), frame);
    ASSERT_GT(again, 0);
    EXPECT_EQ(lib.ReadDropped(), uint64_t(again));
  }
}

TEST(IpDevLib, TextToAddressIsStrict) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t bytes;  // octets as they lie in memory, first octet lowest
  };
  const Case cases[] = {
      {"10.0.0.25", true, 10u | (25u << 24)},
      {"255.255.255.255", true, 0xFFFFFFFFu},
      {"127.0.0.1", true, 127u | (1u << 24)},
      {"", false, 0},
      {"1.2.3", false, 0},
      {"256.1.1.1", false, 0},
      {"1.2.3.4 ", false, 0},
      {"a.b.c.d", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t out = 0;
    EXPECT_EQ(IpDevLib::TextToAddress(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.bytes) << c.text;
      // AddressToText gives back exactly the accepted text, so valid inputs round-trip.
      EXPECT_EQ(IpDevLib::AddressToText(out), c.text);
    }
  }
}

}  // namespace
