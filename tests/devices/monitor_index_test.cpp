// The flat device index: numbering over the transports, renumbering after
// removals and reopening, and the per-index accessors.
#include <gtest/gtest.h>

#include "devices/transport_table.h"
#include "platform/cloud_lib_sim.h"
#include "monitor_fixture.h"

namespace {

using monitortest::MonitorTest;

class MonitorIndexTest : public MonitorTest {
 protected:
  MonitorIndexTest() : MonitorTest(1) {}

  // Every index below the count reaches a device that carries that number.
  void expectReachable(const std::vector<int>& transports) {
    ASSERT_EQ(mon->GetDeviceCount(), int(transports.size()));
    EXPECT_EQ(mon->m_DevCounter, int(transports.size()));
    for (int n = 0; n < int(transports.size()); ++n) {
      SCOPED_TRACE(n);
      const KVTDeviceInfo* d = mon->GetDevice(n);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->m_DevNo, n);
      EXPECT_EQ(d->m_Transport, transports[size_t(n)]);
    }
    EXPECT_EQ(mon->GetDevice(int(transports.size())), nullptr);
  }
};

TEST_F(MonitorIndexTest, UsbThenTwoSerialPortsAreZeroOneTwo) {
  mon->m_UseUsb = 1;
  ASSERT_EQ(mon->OpenUsbDevices(), 1);
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  expectReachable({kTransportUsb, kTransportSerial, kTransportSerial});

  const struct {
    int selector, count;
  } counts[] = {{0, 1}, {1, 2}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {-1, 3}, {6, 3}};
  for (const auto& c : counts) EXPECT_EQ(mon->GetDeviceCount(c.selector), c.count) << c.selector;
}

// What each kind answers of its devices: where its sensor is reached
// (map files stay with it across closing and opening), whether its store
// grows, and whether it goes away with its transport. A new kind is added
// here with its answers.
TEST_F(MonitorIndexTest, EveryKindAnswersPlaceRecordingAndLoss) {
  ASSERT_TRUE(addSerial(220));
  const KVTDeviceInfo& serial = *mon->GetDevice(0);
  ASSERT_EQ(serial.m_Transport, kTransportSerial);
  constexpr uint32_t kSlot = 7, kKey = 0x0102A8C0, kNode = 0x5678;

  // Cloud devices as a download lists them: two sensors, listed twice.
  platform::CloudSim service;
  service.AddAccount("lab", "pw");
  service.SetGroup("room", {"CLD000001", "CLD000002"});
  mon->m_Cloud.SetLibrary(service.Library());
  ASSERT_TRUE(mon->m_Cloud.Login("lab", "pw"));
  ASSERT_EQ(mon->m_Cloud.GetDeviceList("room"), 2);
  ASSERT_EQ(mon->m_Cloud.GetDeviceList("room"), 2);
  const KVTDeviceInfo& cloud = mon->m_Cloud.GetDevice(1)->m_Info;
  // Each sensor has a place of its own, and keeps it when listed again.
  EXPECT_NE(PlaceOf(mon->m_Cloud.GetDevice(0)->m_Info), PlaceOf(cloud));
  EXPECT_EQ(PlaceOf(mon->m_Cloud.GetDevice(2)->m_Info), PlaceOf(mon->m_Cloud.GetDevice(0)->m_Info));
  EXPECT_EQ(PlaceOf(mon->m_Cloud.GetDevice(3)->m_Info), PlaceOf(cloud));

  const struct {
    int kind;
    uint32_t place;
    bool recordsLive;
    bool lostNow;  // as it stands here: serial port open, coordinator never opened
  } kinds[] = {
      {kTransportUsb, kSlot, true, false},
      {kTransportSerial, serial.m_TransportKey, true, false},
      {kTransportZigbee, kNode, true, true},
      {kTransportEthernet, kKey, true, false},
      {kTransportCloud, 2, true, false},  // the second sensor the service named
      {kTransportFile, kSlot, false, false},
  };
  ASSERT_EQ(Transports().size(), std::size(kinds));
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    KVTDeviceInfo d = k.kind == kTransportCloud ? cloud : serial;
    if (k.kind != kTransportSerial && k.kind != kTransportCloud) {
      d.m_Transport = k.kind;
      d.m_Slot = int(kSlot);
      d.m_TransportKey = kKey;
      d.m_ZigbeeAddr = kNode;
    }
    EXPECT_EQ(PlaceOf(d), k.place);
    EXPECT_EQ(RecordsLiveKind(d), k.recordsLive);
    EXPECT_EQ(LostWithTransport(*mon, d), k.lostNow);
  }
  EXPECT_TRUE(mon->IsSensor(0));
  EXPECT_FALSE(mon->IsDeviceLost(0));
  // A port that hangs up takes its sensor with it.
  ptys[0]->unplug();
  mon->m_Coms.Port(0).CheckLost();
  EXPECT_TRUE(mon->IsDeviceLost(0));
  EXPECT_TRUE(mon->IsSensor(0));
}

TEST_F(MonitorIndexTest, UsbFlagOffOpensNothing) {
  EXPECT_EQ(mon->OpenUsbDevices(), 0);
  EXPECT_EQ(mon->GetDeviceCount(), 0);
}

TEST_F(MonitorIndexTest, FailedPortUsesNoNumber) {
  ASSERT_TRUE(addSerial(220));
  EXPECT_FALSE(mon->m_Coms.AddCom(77, 220, ""));  // port 77 is not mapped
  ASSERT_TRUE(addSerial(220));
  expectReachable({kTransportSerial, kTransportSerial});
}

TEST_F(MonitorIndexTest, ReopenKeepsNumbering) {
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  mon->ReopenComs(-1);
  expectReachable({kTransportSerial, kTransportSerial});
  EXPECT_TRUE(mon->m_Coms.Port(0).IsOpened());
  EXPECT_TRUE(mon->m_Coms.Port(1).IsOpened());
  EXPECT_GE(clock.sleptMs(), 1000u);  // 500 ms between close and open, per port
}

TEST_F(MonitorIndexTest, RescanAddsOnlyPortsNotHeldAlready) {
  testsupport::PtyPair a, b, coordinator;
  ASSERT_TRUE(sandbox.link("usb-a", a.slavePath()));
  ASSERT_TRUE(sandbox.link("usb-b", b.slavePath()));
  ASSERT_TRUE(sandbox.link("usb-c", coordinator.slavePath()));
  std::vector<int> ports;
  EnumComPorts(ports);
  ASSERT_EQ(ports, (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(mon->m_Zigbee.Open(3));
  ASSERT_TRUE(mon->m_Coms.AddCom(2, 220, ""));

  for (int scan = 0; scan < 2; ++scan) {
    SCOPED_TRACE(scan);
    mon->RescanComs(220);
    expectReachable({kTransportSerial, kTransportSerial});
    EXPECT_EQ(mon->m_Coms.Port(0).PortNumber(), 2);
    EXPECT_EQ(mon->m_Coms.Port(1).PortNumber(), 1);
    EXPECT_TRUE(rec.texts().empty());
  }
  EXPECT_TRUE(mon->m_Zigbee.IsActive());
}

// A device keeps the number it got when it was added, whatever its
// transport: reopening and rescanning move nobody.
TEST_F(MonitorIndexTest, DevicesKeepTheirNumbersThroughReopenAndRescan) {
  ASSERT_TRUE(addSerial(220));                       // 0
  mon->m_AirFile.AddComputedDevice(1);               // 1: an analysis result
  ASSERT_GE(mon->m_Zigbee.AddDevice(0x1234, 1), 0);  // 2: a node heard later
  int renumbered = 0;
  mon->SetRenumberListener([&](const DeviceRemap&) { ++renumbered; });
  mon->ReopenComs(-1);
  mon->ReopenComs(0);
  mon->RescanComs(220);
  expectReachable({kTransportSerial, kTransportFile, kTransportZigbee});
  EXPECT_EQ(renumbered, 0);
  EXPECT_EQ(mon->IndexOf(kTransportFile, 0), 1);
  EXPECT_EQ(mon->IndexOf(kTransportZigbee, 0), 2);
  EXPECT_EQ(mon->IndexOf(kTransportZigbee, 1), -1);
  EXPECT_EQ(mon->IndexOf(9, 0), -1);
}

// Where devices go away the others close up in the order of their numbers,
// and whoever keeps things by number is told old -> new.
TEST_F(MonitorIndexTest, DevicesThatGoAwayLeaveTheOthersInTheirOrder) {
  struct Case {
    const char* name;
    void (SMonitorDevice::*remove)();
    std::vector<int> after;   // transports by new number
    std::vector<int> newOf;   // by old number
    int current, logged;      // current and logged device afterwards
  };
  const Case cases[] = {
      {"closing all", &SMonitorDevice::CloseAll,
       {kTransportUsb, kTransportFile, kTransportZigbee, kTransportEthernet}, {0, -1, 1, 2, -1, 3}, 2, -1},
      // The USB device of the first open goes; the new one comes last.
      {"a second USB open", nullptr,
       {kTransportSerial, kTransportFile, kTransportZigbee, kTransportSerial, kTransportEthernet, kTransportUsb},
       {-1, 0, 1, 2, 3, 4, 5}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    mon->m_UseUsb = 1;
    ASSERT_EQ(mon->OpenUsbDevices(), 1);                   // 0
    ASSERT_TRUE(addSerial(220, "1A2B"));                   // 1
    mon->m_AirFile.AddComputedDevice(1);                   // 2
    ASSERT_GE(mon->m_Zigbee.AddDevice(0x1234, 1), 0);      // 3
    ASSERT_TRUE(addSerial(220, "3C4D"));                   // 4
    ASSERT_GE(mon->m_Ethernet.AddDevice(0x0100007Fu), 0);  // 5
    const std::string serialLabel = mon->GetDeviceLabel(1);
    mon->m_CurrentDevice = 3;
    mon->m_LogDevice = 1;
    std::vector<DeviceRemap> told;
    mon->SetRenumberListener([&](const DeviceRemap& m) { told.push_back(m); });

    if (c.remove) (mon.get()->*c.remove)();
    else mon->OpenUsbDevices();

    expectReachable(c.after);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].newNumber, c.newOf);
    ASSERT_GE(told[0].oldLabel.size(), 2u);
    EXPECT_EQ(told[0].oldLabel[1], serialLabel);
    for (int old = 0; old < int(c.newOf.size()); ++old) EXPECT_EQ(told[0].NewOf(old), c.newOf[size_t(old)]) << old;
    EXPECT_EQ(told[0].NewOf(-1), -1);
    EXPECT_EQ(told[0].NewOf(99), -1);
    EXPECT_EQ(mon->m_CurrentDevice, c.current);
    EXPECT_EQ(mon->m_LogDevice, c.logged);
    EXPECT_EQ(mon->GetDeviceComType(c.current), kTransportZigbee);
  }
}

TEST_F(MonitorIndexTest, AccessorsOfMissingDevices) {
  ASSERT_TRUE(addSerial(220, "1A2B"));
  EXPECT_EQ(mon->GetDeviceLabel(-1), "F1");
  EXPECT_EQ(mon->GetDeviceLabel(1), "duo");
  EXPECT_EQ(mon->GetDeviceLabel(0), mon->GetDevice(0)->GetLabel());
  for (int n : {-1, 1, 5}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(mon->GetDeviceName(n), "Unknown");
    EXPECT_EQ(mon->GetDeviceIDStr(n), "Unknown");
    EXPECT_EQ(mon->GetDeviceModel(n), -1);
    EXPECT_EQ(mon->GetDeviceComType(n), -1);
    EXPECT_FALSE(mon->IsDeviceEnabled(n));
    EXPECT_FALSE(mon->HasDeviceId(n));
    EXPECT_FALSE(mon->IsStandardDevice(n));
    EXPECT_EQ(mon->GetDeviceSample(n), nullptr);
    EXPECT_EQ(mon->GetDeviceMap(n, 2), nullptr);
    EXPECT_FALSE(mon->SetDeviceType(n, 220));
  }
  EXPECT_EQ(mon->GetDeviceName(0), "1A2B");
  EXPECT_EQ(mon->GetDeviceModel(0), 220);
  EXPECT_TRUE(mon->IsDeviceEnabled(0));
  EXPECT_EQ(mon->GetDeviceSample(0), &mon->GetDevice(0)->m_Sample);
}

TEST_F(MonitorIndexTest, MapOfTypeInForce) {
  ASSERT_TRUE(addSerial(220));
  KVTDeviceInfo* d = mon->GetDevice(0);
  EXPECT_EQ(mon->GetDeviceMap(0, -1), nullptr);  // no type in force yet
  mon->SetMapType(49);
  EXPECT_EQ(mon->GetDeviceMap(0, -1), d->GetMap(49));
  EXPECT_EQ(mon->GetDeviceMap(0, 2), d->GetMap(2));
}

TEST_F(MonitorIndexTest, SetDeviceTypeSetsThePortsLineRules) {
  ASSERT_TRUE(addSerial(220));
  const uint32_t frames = mon->m_Decode.m_DataFrames;
  ASSERT_TRUE(mon->SetDeviceType(0, 2191));
  EXPECT_EQ(mon->GetDeviceModel(0), 2191);
  EXPECT_EQ(mon->m_Coms.Port(0).m_HeadByte, 0x16);
  EXPECT_EQ(mon->m_Coms.Port(0).m_BaudIndex, kComBaud9600);
  EXPECT_EQ(mon->m_Decode.m_DataFrames, frames + 1);
}

TEST_F(MonitorIndexTest, ListsAndMapStatusOverAllDevices) {
  ASSERT_TRUE(addSerial(220, "1A2B"));
  ASSERT_TRUE(addSerial(220, "3C4D"));
  std::vector<std::string> lines;
  mon->ListDevices(lines, {"first"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1:" + mon->GetDevice(0)->GetStateText() + "-first");
  EXPECT_EQ(lines[1], "2:" + mon->GetDevice(1)->GetStateText() + "-");

  EXPECT_FALSE(mon->AllMapsComplete(49));
  mon->GetDevice(1)->m_Enabled = 0;
  mon->SetMapStatusAll(49, 1);
  EXPECT_TRUE(mon->GetDevice(0)->IsMapComplete(49));
  EXPECT_FALSE(mon->GetDevice(1)->IsMapComplete(49));  // disabled devices keep theirs
  EXPECT_FALSE(mon->AllMapsComplete(49));
  mon->GetDevice(1)->SetMapStatus(49, 1);
  EXPECT_TRUE(mon->AllMapsComplete(49));
}

}  // namespace
