// LAN devices end to end: simulated sensors on their own loopback addresses
// talk to the device manager's UDP socket. They are numbered after the USB
// and serial devices in the order they are first heard, their frames are
// read and decoded through the manager, and its commands reach them: an
// info query, a map write acknowledged point by point, the query of all
// devices.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor_fixture.h"
#include "support/sim_udp_link.h"
#include "support/udp_peer.h"

namespace {

using monitortest::MonitorTest;
using monitortest::PointsOf;
using testsupport::SimLanSensor;
using testsupport::SimSensor;
using testsupport::WaitFor;

size_t CountOf(const SimSensor& sim, uint8_t cmd) { return PointsOf(sim, cmd).size(); }

class MonitorLanTest : public MonitorTest {
 protected:
  // One USB device (0), one serial device (1), then the LAN sensors.
  MonitorLanTest() : MonitorTest(1) {}

  void SetUp() override {
    // Port 0: the socket takes a free port, so no test needs port 6000.
    mon = std::make_unique<SMonitorDevice>(usb.api(), 0);
    mon->m_Decode.SetRandomSource([] { return 7u; });
    mon->m_UseUsb = 1;
    mon->m_UseEthernet = 1;
    ASSERT_EQ(mon->OpenUsbDevices(), 1);
    ASSERT_TRUE(addSerial(220));
    ASSERT_TRUE(mon->m_Ethernet.Open());
    ASSERT_TRUE(mon->m_Ethernet.IsReady());
    const uint16_t port = mon->m_Ethernet.Lib().BoundPort();
    ASSERT_NE(port, 0);
    for (int i = 0; i < 2; ++i) {
      lan.push_back(std::make_unique<SimLanSensor>("127.0.0." + std::to_string(2 + i), port));
      ASSERT_TRUE(lan.back()->ok());
      SimSensor& s = lanSim(i);
      s.devId = {uint8_t(0x51 + i), 0x00, 0x00, 0x01};  // "5100-0001", "5200-0001"
      s.hwId = {0x20, uint8_t(0x30 + i), 0x40, 0x50, 0x60, 0x70};
    }
  }

  SimSensor& lanSim(int i) { return lan[size_t(i)]->sim; }

  // LAN sensor i sends a data frame; the manager reads the socket, as the
  // acquisition tick does, until a new LAN device is listed.
  bool hear(int i, uint16_t pm25, uint16_t pm10) {
    const int before = mon->GetDeviceCount(3);
    if (!lanSim(i).sendData(pm25, pm10)) return false;
    return WaitFor([&] {
      int devNo = -1;
      mon->m_Ethernet.ReadData(devNo);
      return mon->GetDeviceCount(3) > before;
    });
  }
  // Both LAN sensors heard, 127.0.0.2 first, and their frames decoded.
  void hearBoth() {
    ASSERT_TRUE(hear(0, 100, 200));
    ASSERT_TRUE(hear(1, 300, 400));
    pumpAll();
  }

  // One round: every sensor answers what it got, the socket is read once
  // on its own (as the tick does), and every device is read until it has
  // no frame left. Whether anything moved.
  bool round() {
    int moved = 0;
    for (auto& s : sims) moved += s->poll();
    for (auto& l : lan) moved += l->sim.poll();
    int devNo = -1;
    if (mon->m_Ethernet.ReadData(devNo) > 0) ++moved;
    for (int n = 0; n < mon->GetDeviceCount(); ++n) {
      for (int guard = 0; guard < 64; ++guard) {
        mon->ReadAndProcess(n, nullptr);
        if (mon->LastReadLength() <= 0) break;
        ++moved;
      }
    }
    for (auto& p : ptys) moved += p->slaveQueued() > 0 ? 1 : 0;
    return moved != 0;
  }
  // Rounds until `done` holds (bounded); pty bytes travel asynchronously.
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 2000) {
    return WaitFor([&] {
      round();
      return done();
    }, timeoutMs);
  }
  // Rounds until nothing moves for a few rounds (bounded).
  void pumpAll(int timeoutMs = 500) {
    int quiet = 0;
    WaitFor([&] {
      quiet = round() ? 0 : quiet + 1;
      return quiet >= 5;
    }, timeoutMs);
  }
  int tick() {
    pumpAll();
    const int r = mon->GetStepResult();
    clock.advanceMs(1000);
    return r;
  }

  std::vector<std::unique_ptr<SimLanSensor>> lan;
};

TEST_F(MonitorLanTest, NumberedAfterUsbAndSerialInTheOrderHeard) {
  // 127.0.0.3 speaks first.
  ASSERT_TRUE(hear(1, 111, 222));
  ASSERT_TRUE(hear(0, 333, 444));
  EXPECT_EQ(mon->GetDeviceCount(3), 2);
  ASSERT_EQ(mon->GetDeviceCount(), 4);
  EXPECT_EQ(mon->m_DevCounter, 4);

  const struct {
    int transport;
    unsigned lastOctet;  // LAN devices only
    uint16_t pm25, pm10;
  } expected[] = {
      {kTransportUsb, 0, 0, 0},
      {kTransportSerial, 0, 0, 0},
      {kTransportEthernet, 3, 111, 222},
      {kTransportEthernet, 2, 333, 444},
  };
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const auto& e = expected[n];
    const KVTDeviceInfo* d = mon->GetDevice(n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_DevNo, n);
    EXPECT_EQ(mon->GetDeviceComType(n), e.transport);
    if (e.transport != kTransportEthernet) continue;
    EXPECT_EQ(d->m_TransportKey & 0xFF, 127u);
    EXPECT_EQ(d->m_TransportKey >> 24, e.lastOctet);
    SAirData sample{};
    EXPECT_EQ(mon->ReadAndProcess(n, &sample), kvt::kReplyData);
    EXPECT_EQ(sample.m_PM25, e.pm25);
    EXPECT_EQ(sample.m_PM10, e.pm10);
    EXPECT_EQ(mon->GetDevice(n)->m_ReportState, 1);
  }

  // A frame that arrives during another LAN device's read is kept for its
  // own device and read there.
  ASSERT_TRUE(lanSim(1).sendData(555, 666));
  SNetRxBuffer& rx2 = mon->m_Ethernet.GetDevice(0)->m_Rx;
  ASSERT_TRUE(WaitFor([&] {
    EXPECT_EQ(mon->ReadAndProcess(3, nullptr), 0);
    return rx2.m_Count == 19;
  }));
  SAirData sample{};
  EXPECT_EQ(mon->ReadAndProcess(2, &sample), kvt::kReplyData);
  EXPECT_EQ(sample.m_PM25, 555);
  EXPECT_EQ(sample.m_PM10, 666);
}

TEST_F(MonitorLanTest, NewSenderHeardDuringAReadLeavesTheReadIntact) {
  // The first LAN device holds two frames; a new sender's datagram then
  // arrives while those frames are read, and the new device joins the part.
  ASSERT_TRUE(hear(0, 100, 200));
  // Looked up each time: the part's vector moves when a device joins.
  auto held = [&] { return mon->m_Ethernet.GetDevice(0)->m_Rx.m_Count; };
  ASSERT_TRUE(lanSim(0).sendData(101, 201));
  ASSERT_TRUE(WaitFor([&] {
    int devNo = -1;
    mon->m_Ethernet.ReadData(devNo);
    return held() == 38;
  }));
  ASSERT_TRUE(lanSim(1).sendData(300, 400));

  std::vector<uint16_t> pm25;
  ASSERT_TRUE(WaitFor([&] {
    SAirData sample{};
    if (mon->ReadAndProcess(2, &sample) == kvt::kReplyData) pm25.push_back(sample.m_PM25);
    return mon->GetDeviceCount(3) == 2 && held() == 0;
  }));
  EXPECT_EQ(pm25, (std::vector<uint16_t>{100, 101}));
  SAirData sample{};
  EXPECT_EQ(mon->ReadAndProcess(3, &sample), kvt::kReplyData);
  EXPECT_EQ(sample.m_PM25, 300);
}

TEST_F(MonitorLanTest, InfoQueryAndMapWriteWithAcknowledgement) {
  hearBoth();
  ASSERT_EQ(mon->GetDeviceCount(), 4);

  // The query goes to its device only, and its answer comes back to it.
  EXPECT_TRUE(mon->QueryDeviceInfo(2));
  ASSERT_TRUE(pumpUntil([&] { return mon->HasDeviceId(2); }));
  pumpAll();
  EXPECT_EQ(mon->GetDeviceName(2), "5100-0001");
  EXPECT_EQ(mon->GetDeviceIDStr(2), "20 30 40 50 60 70 ");
  EXPECT_EQ(mon->GetDeviceModel(2), 220);
  EXPECT_EQ(CountOf(lanSim(1), 0xA6), 0u);
  EXPECT_FALSE(mon->HasDeviceId(3));

  // Device 3 reports model 1: all points at once, each read back; device
  // 2 (220) gets the echo-driven chain.
  lanSim(1).modelCode = 1;
  EXPECT_TRUE(mon->QueryDeviceInfo(3));
  ASSERT_TRUE(pumpUntil([&] { return mon->HasDeviceId(3); }));
  ASSERT_EQ(mon->GetDeviceModel(3), 1);

  mon->m_MapType = 2;
  for (int n : {2, 3}) {
    KVTDeviceInfo* d = mon->GetDevice(n);
    ASSERT_TRUE(CalMap_ScaleY(d->GetMap(2), 1.0f + 0.1f * float(n)));
    d->ClearPending();
    d->SetMapStatus(2, 0);
    d->m_StepDone = 1;
  }
  mon->SetStep(kStepWriteMaps, StepDevices::kKeep);
  EXPECT_EQ(mon->WriteMap(2), 1);
  EXPECT_EQ(mon->WriteMap(3), 1);
  int result = -1;
  for (int ticks = 0; ticks < 20 && result != 2; ++ticks) result = tick();
  ASSERT_EQ(result, 2);

  const StepOutcome outcomes[4] = {StepOutcome::kNone, StepOutcome::kNone, StepOutcome::kDone, StepOutcome::kDone};
  for (int n = 0; n < 4; ++n) EXPECT_EQ(mon->GetStepOutcome(n), outcomes[n]) << n;
  for (int n : {2, 3}) {
    const CalMap* map = mon->GetDevice(n)->GetMap(2);
    const auto& simMap = lanSim(n - 2).maps[2];
    for (int p = 0; p < 5; ++p) {
      EXPECT_EQ(simMap[size_t(p)].first, map->pt[p].x) << n << "/" << p;
      EXPECT_EQ(simMap[size_t(p)].second, map->pt[p].y) << n << "/" << p;
    }
  }
  EXPECT_EQ(PointsOf(lanSim(0), 0xA8), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(PointsOf(lanSim(0), 0xA9).empty());
  for (int p = 0; p < 5; ++p) EXPECT_EQ(mon->GetDevice(2)->m_MapStatus[0][p], 2) << p;
  EXPECT_EQ(PointsOf(lanSim(1), 0xA8), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(PointsOf(lanSim(1), 0xA9), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(CountOf(*sims[0], 0xA8), 0u);
}

TEST_F(MonitorLanTest, QueryOfAllDevicesReachesEveryLanAddress) {
  hearBoth();
  ASSERT_TRUE(mon->QueryDeviceInfo(2));
  ASSERT_TRUE(pumpUntil([&] { return mon->HasDeviceId(2); }));
  pumpAll();
  const size_t usbBefore = usb.out[0].size();
  const size_t serialBefore = CountOf(*sims[0], 0xA6);
  const size_t lanBefore[2] = {CountOf(lanSim(0), 0xA6), CountOf(lanSim(1), 0xA6)};
  const uint64_t sleptBefore = clock.sleptMs();

  EXPECT_TRUE(mon->QueryAllDevices(false));
  ASSERT_TRUE(pumpUntil([&] { return mon->HasDeviceId(1) && mon->HasDeviceId(3); }));
  pumpAll();
  // Every device without an id is asked, 2 ms apart; then every LAN
  // address is asked once more.
  EXPECT_EQ(usb.out[0].size() - usbBefore, 1u);
  EXPECT_EQ(CountOf(*sims[0], 0xA6) - serialBefore, 1u);
  EXPECT_EQ(CountOf(lanSim(0), 0xA6) - lanBefore[0], 1u);
  EXPECT_EQ(CountOf(lanSim(1), 0xA6) - lanBefore[1], 2u);
  EXPECT_GE(clock.sleptMs() - sleptBefore, 3u * 2u);
  EXPECT_EQ(mon->GetDeviceName(1), "1A2B-0000");
  EXPECT_EQ(mon->GetDeviceName(3), "5200-0001");

  // Forced: the devices with an id are asked too.
  EXPECT_TRUE(mon->QueryAllDevices(true));
  ASSERT_TRUE(pumpUntil([&] { return CountOf(*sims[0], 0xA6) - serialBefore == 2; }));
  pumpAll();
  EXPECT_EQ(CountOf(lanSim(0), 0xA6) - lanBefore[0], 3u);
  EXPECT_EQ(CountOf(lanSim(1), 0xA6) - lanBefore[1], 4u);
  EXPECT_EQ(CountOf(*sims[0], 0xA6) - serialBefore, 2u);
}

// One frame from each of 1000 senders, all queued before the workbench
// reads: every sender becomes a device and its frame is decoded.
TEST_F(MonitorLanTest, BurstFromAThousandSendersLosesNothing) {
  if (mon->m_Ethernet.Lib().ReceiveBufferBytes() < platform::IpDevLib::kReceiveBufferBytes)
    GTEST_SKIP() << "the system keeps the LAN receive buffer at " << mon->m_Ethernet.Lib().ReceiveBufferBytes()
                 << " bytes: raise net.core.rmem_max";
  const uint16_t port = mon->m_Ethernet.Lib().BoundPort();
  const int base = mon->GetDeviceCount();
  constexpr int kSenders = 1000;
  for (int k = 0; k < kSenders; ++k) {
    // Each sender sends once and is gone; its frame waits in the socket.
    testsupport::UdpPeer peer("127.1." + std::to_string(k / 250) + "." + std::to_string(1 + k % 250));
    ASSERT_TRUE(peer.ok()) << k;
    ASSERT_TRUE(peer.sendTo(port, SimSensor::DataFrame(uint16_t(k), 0, 0, 0, 1, 0))) << k;
  }
  int devNo = -1;
  while (mon->m_Ethernet.ReadData(devNo) > 0) {
  }
  ASSERT_EQ(mon->GetDeviceCount(3), kSenders);
  for (int k = 0; k < kSenders; ++k) {
    const int n = base + k;
    EXPECT_EQ(mon->ReadAndProcess(n, nullptr), kvt::kReplyData) << k;
    ASSERT_NE(mon->GetDeviceSample(n), nullptr) << k;
    EXPECT_EQ(mon->GetDeviceSample(n)->m_PM25, k) << k;
  }
}

}  // namespace
