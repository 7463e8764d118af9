// The flat device index: numbering over the transports, renumbering after
// removals and reopening, and the per-index accessors.
#include <gtest/gtest.h>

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

TEST_F(MonitorIndexTest, CloseAndReopenLeavesEveryDeviceReachable) {
  mon->m_UseUsb = 1;
  mon->OpenUsbDevices();
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  mon->m_AirFile.AddComputedDevice(1);
  expectReachable({kTransportUsb, kTransportSerial, kTransportSerial, kTransportFile});

  mon->CloseAll();
  // The USB device stays listed (closed), the ports are gone, the file
  // device stays and moves up.
  expectReachable({kTransportUsb, kTransportFile});

  mon->OpenUsbDevices();
  ASSERT_TRUE(mon->m_Coms.AddCom(10, 220, ""));
  ASSERT_TRUE(mon->m_Coms.AddCom(11, 220, ""));
  // Opened after the file device, the ports still get the next numbers,
  // and all four are reachable.
  ASSERT_EQ(mon->GetDeviceCount(), 4);
  for (int n = 0; n < 4; ++n) EXPECT_NE(mon->GetDevice(n), nullptr) << n;
  mon->RenumberDevices();
  expectReachable({kTransportUsb, kTransportSerial, kTransportSerial, kTransportFile});
}

TEST_F(MonitorIndexTest, SecondUsbOpenRenumbersInTransportOrder) {
  mon->m_UseUsb = 1;
  mon->OpenUsbDevices();
  ASSERT_TRUE(addSerial(220));
  ASSERT_EQ(mon->OpenUsbDevices(), 1);
  expectReachable({kTransportUsb, kTransportSerial});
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

TEST_F(MonitorIndexTest, DeviceHeardLaterIsReachableAndRenumberingRestoresTransportOrder) {
  ASSERT_TRUE(addSerial(220));
  mon->m_AirFile.AddComputedDevice(1);
  ASSERT_GE(mon->m_Zigbee.AddDevice(0x1234, 1), 0);
  EXPECT_EQ(mon->GetDeviceComType(2), kTransportZigbee);
  mon->RenumberDevices();
  expectReachable({kTransportSerial, kTransportZigbee, kTransportFile});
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
