// What one acquisition tick asks of each transport, with all of them on: a
// read of every device, each followed by 1 ms; then ZigBee device count + 1
// coordinator polls; then one LAN message; then cloud device count / 10 + 1
// polls, each followed by 1 ms. Simulated ZigBee nodes behind a coordinator
// on a pseudo-terminal, LAN senders on loopback and a simulated cloud
// service, each with more waiting than one tick takes.
#include <cstdio>

#include "devices/zigbee_test_frames.h"
#include "form_main_fixture.h"
#include "platform/cloud_lib_sim.h"
#include "support/udp_peer.h"

namespace {

using testsupport::FormMainTest;
using testsupport::SimSensor;

// A pause as the tick made it, with the number of devices at that moment:
// devices are numbered as they are first heard, so the count shows which
// transports had been reached before the pause.
struct Pause {
  unsigned ms;
  int devices;
  bool operator==(const Pause&) const = default;
};

void PrintTo(const Pause& p, std::ostream* os) { *os << p.ms << "ms@" << p.devices; }

std::vector<Pause> Repeat(Pause p, int n) { return std::vector<Pause>(size_t(n), p); }

std::vector<Pause> Then(std::vector<Pause> a, const std::vector<Pause>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TickTransportsTest : public FormMainTest {
 protected:
  // Records every pause until the end of the test body.
  struct PauseLog {
    PauseLog(SMonitorDevice& md, std::vector<Pause>& log) : inner(platform::hooks().sleepMs) {
      platform::hooks().sleepMs = [&md, &log, this](unsigned ms) {
        log.push_back({ms, md.GetDeviceCount()});
        inner(ms);
      };
    }
    ~PauseLog() { platform::hooks().sleepMs = inner; }
    std::function<void(unsigned)> inner;
  };

  platform::CloudSim cloud;
  testsupport::PtyPair coordinator;
};

TEST_F(TickTransportsTest, EachTransportIsPolledItsShareInOrderWithItsPauses) {
  constexpr int kCloudDevices = 11;  // two polls a tick
  ASSERT_TRUE(coordinator.ok());
  ASSERT_TRUE(sandbox.map(12, coordinator.slavePath()));
  TFormMain& w = make();
  SMonitorDevice& md = *w.m_MonitorDevice;
  md.m_UseSerial = 0;

  md.m_Ethernet.Open();
  platform::ClearMessages();
  ASSERT_TRUE(md.m_Ethernet.IsReady()) << "no free UDP port for the LAN socket on 127.0.0.1";
  w.Zigbee121Click();
  ASSERT_TRUE(md.m_Zigbee.IsActive());

  std::vector<std::string> names;
  for (int k = 0; k < kCloudDevices; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "CLD%06d", k);
    names.push_back(name);
  }
  cloud.AddAccount("lab", "pw");
  cloud.SetGroup("G", names);
  md.m_Cloud.SetLibrary(cloud.Library());
  ASSERT_TRUE(md.m_Cloud.Login("lab", "pw"));
  ASSERT_EQ(md.m_Cloud.GetDeviceList("G"), kCloudDevices);
  ASSERT_TRUE(md.m_Cloud.StartTransfer());

  // Waiting: three nodes' frames, five cloud packets, one LAN message.
  for (uint16_t node = 1; node <= 3; ++node)
    ASSERT_TRUE(coordinator.write(zigbee_test::CoordFrame(
        uint16_t(0x1000 * node), 1, SimSensor::DataFrame(uint16_t(100 + node), 0, 0, 0, 1, 0))));
  for (int k = 0; k < 5; ++k) {
    const testsupport::Bytes frame = SimSensor::DataFrame(uint16_t(200 + k), 0, 0, 0, 1, 0);
    cloud.PushPacket(names[size_t(k)], frame.data());
  }
  testsupport::UdpPeer peer("127.0.0.9");
  ASSERT_TRUE(peer.ok());
  ASSERT_TRUE(peer.sendTo(md.m_Ethernet.Lib().BoundPort(), SimSensor::DataFrame(300, 0, 0, 0, 1, 0)));
  testsupport::WaitFor([] { return false; }, 50);

  std::vector<Pause> log;
  PauseLog pauses(md, log);
  const int c = kCloudDevices;

  // Open, but not switched on: a tick takes nothing from them.
  w.Timer1Timer();
  EXPECT_EQ(log, std::vector<Pause>{});
  EXPECT_EQ(md.GetDeviceCount(), c);
  EXPECT_EQ(cloud.PendingPackets(), 5);

  md.m_UseZigbee = 1;
  md.m_UseEthernet = 1;
  md.m_UseCloud = 1;

  // Tick 1: the cloud devices are read one by one (nothing comes that way);
  // one coordinator poll hears a new node (20 ms before and 10 ms after
  // asking it for its id); the LAN message adds its sender; two cloud polls.
  w.Timer1Timer();
  EXPECT_EQ(log, Then(Then(Repeat({1, c}, c), {{20, c + 1}, {10, c + 1}}), Repeat({1, c + 2}, 2)));
  EXPECT_EQ(md.GetDeviceComType(c), kTransportZigbee);
  EXPECT_EQ(md.GetDeviceComType(c + 1), kTransportEthernet);
  EXPECT_EQ(md.m_Cloud.QueueCount(), 3);

  // Tick 2: two coordinator polls (one node known) hear the other two.
  log.clear();
  w.Timer1Timer();
  EXPECT_EQ(log, Then(Then(Repeat({1, c + 2}, c + 2), {{20, c + 3}, {10, c + 3}, {20, c + 4}, {10, c + 4}}),
                      Repeat({1, c + 4}, 2)));
  EXPECT_EQ(md.GetDeviceCount(SMonitorDevice::SelectorOf(kTransportZigbee)), 3);
  EXPECT_EQ(md.m_Cloud.QueueCount(), 1);

  // Tick 3: nothing is left but one packet; the cloud polls pause all the same.
  log.clear();
  w.Timer1Timer();
  EXPECT_EQ(log, Then(Repeat({1, c + 4}, c + 4), Repeat({1, c + 4}, 2)));
  EXPECT_EQ(md.m_Cloud.QueueCount(), 0);

  // What came was recorded: the LAN device's frame came by its own read in
  // tick 2, every node's and every polled packet's through the window.
  EXPECT_EQ(testsupport::StoreValues(w.LiveStore(c + 1)), std::vector<int>{300});
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(testsupport::StoreValues(w.LiveStore(k == 0 ? c : c + 1 + k)), std::vector<int>{101 + k}) << k;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(testsupport::StoreValues(w.LiveStore(k)), std::vector<int>{200 + k}) << k;
}

}  // namespace
