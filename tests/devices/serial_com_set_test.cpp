/*
 * Opens serial ports on ptys mapped to port numbers by a sandbox and checks how LPComs turns them
 * into numbered devices. Each port added takes its device number from a counter the set is given,
 * starting at 7 here, and a slot in the order added; its model code sets the speed and head byte.
 * The fan relay model opens the port for the relay and makes no device. Scans enumerate the linked
 * ports and leave out the excluded port, the fan port and any port already held, while ports that
 * fail to open add nothing and use no number.
 */
#include "devices/serial_com_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/fake_clock.h"
#include "platform/message_recorder.h"
#include "platform/serial_port.h"
#include "support/com_port_sandbox.h"
#include "support/pty_pair.h"

using testsupport::ComPortSandbox;
using testsupport::PtyPair;

namespace {

// SetUp hands the counter to the set before anything is added, so every device number comes from
// it.
class SerialComSetTest : public ::testing::Test {
 protected:
  void SetUp() override { coms.SetDeviceCounter(&counter); }
  // A pty mapped to the port number.
  PtyPair& port(int number) {
    // Each pty lives in its own unique_ptr, so the reference returned stays valid as more ports
    // are added.
    ptys.push_back(std::make_unique<PtyPair>());
    EXPECT_TRUE(ptys.back()->ok());
    EXPECT_TRUE(sandbox.map(number, ptys.back()->slavePath()));
    return *ptys.back();
  }
  static uint32_t Baud(const PtyPair& p) {
    platform::SerialSettings s;
    // Settings are read from the slave side, showing what the set applied to the port.
    EXPECT_TRUE(platform::SerialPort::GetSettingsOf(p.slaveFd(), s));
    return s.baud;
  }

  ComPortSandbox sandbox;
  platform::MessageRecorder rec;
  platform::FakeClock clock;
  std::vector<std::unique_ptr<PtyPair>> ptys;
  int counter = 7;
  LPComs coms;
};

// Two adds move the counter from 7 to 9 and give device numbers 7 and 8; the transport key is the
// port number. FindCom looks up by device number: 8 finds slot 1, while 9 and -1 find nothing.
TEST_F(SerialComSetTest, AddedPortsAreNumberedDevices) {
  PtyPair& p3 = port(3);
  PtyPair& p4 = port(4);
  ASSERT_TRUE(coms.AddCom(3, 2181, ""));
  ASSERT_TRUE(coms.AddCom(4, 2181, ""));
  ASSERT_EQ(coms.Count(), 2);
  EXPECT_EQ(counter, 9);
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    const LPSTDCom& c = coms.Port(slot);
    EXPECT_EQ(c.m_Info.m_Transport, kTransportSerial);
    EXPECT_EQ(c.m_Info.m_Slot, slot);
    EXPECT_EQ(c.m_Info.m_DevNo, 7 + slot);
    EXPECT_EQ(c.m_Info.m_Enabled, 1);
    EXPECT_EQ(c.m_Info.m_ModelCode, 2181);
    EXPECT_EQ(c.m_Info.m_TransportKey, uint32_t(3 + slot));
    EXPECT_EQ(c.m_Info.m_ScrambleState, 128);  // reset on adding
    EXPECT_EQ(c.m_BaudIndex, kComBaud57600);
    EXPECT_EQ(c.m_HeadByte, 0xA5);
    EXPECT_TRUE(c.IsOpened());
  }
  EXPECT_EQ(Baud(p3), 57600u);
  EXPECT_EQ(Baud(p4), 57600u);
  EXPECT_EQ(coms.FindCom(8), &coms.Port(1).m_Info);
  EXPECT_EQ(coms.FindCom(9), nullptr);
  EXPECT_EQ(coms.FindCom(-1), nullptr);
}

// A port already opened by another SerialPort and a number with no mapped port both fail with a
// message naming the port. Neither takes a number, so the next add that works still gets device 7
// in slot 0.
TEST_F(SerialComSetTest, FailedAddAddsNothingAndUsesNoNumber) {
  PtyPair& busy = port(3);
  platform::SerialPort holder;
  ASSERT_TRUE(holder.Open(busy.slavePath()));
  EXPECT_FALSE(coms.AddCom(3, 140, ""));
  EXPECT_TRUE(rec.contains("抱歉！打开 " + busy.slavePath() + " 错误!!"));
  EXPECT_FALSE(coms.AddCom(8, 140, ""));  // no such port
  EXPECT_TRUE(rec.contains("抱歉！打开 COM8 错误!!"));
  EXPECT_EQ(coms.Count(), 0);
  EXPECT_EQ(counter, 7);
  port(4);
  ASSERT_TRUE(coms.AddCom(4, 140, ""));
  EXPECT_EQ(coms.Port(0).m_Info.m_DevNo, 7);
  EXPECT_EQ(coms.Port(0).m_Info.m_Slot, 0);
}

TEST_F(SerialComSetTest, RelayPortMakesNoDevice) {
  port(2);
  EXPECT_TRUE(coms.AddCom(2, kFanRelayModel, ""));
  EXPECT_EQ(coms.Count(), 0);
  EXPECT_EQ(counter, 7);
  EXPECT_TRUE(coms.m_Fan.m_Port.IsOpened());
  EXPECT_EQ(coms.m_Fan.m_Port.PortNumber(), 2);
}

// m_BaudIndex is reset before each row so the model has to set it. Model 2183 leaves the head byte
// as it was (both 0xAA and 0x42 stay); the other rows give the head byte each model ends with. A
// record whose slot 5 has no port still gets the model code and the call returns true, but no
// port's head byte changes.
TEST_F(SerialComSetTest, ModelCodeSetsSpeedAndHeadByte) {
  struct Case {
    uint16_t model;
    uint8_t headBefore;
    uint8_t baudIndex;
    uint8_t head;
  };
  const Case cases[] = {
      {2181, 0xAA, kComBaud57600, 0xA5},  {2182, 0x42, kComBaud57600, 0xAA},
      {2183, 0xAA, kComBaud115200, 0xAA}, {2183, 0x42, kComBaud115200, 0x42},
      {2184, 0x42, kComBaud9600, 0xAA},   {2185, 0x16, kComBaud9600, 0x16},
      {2186, 0x32, kComBaud115200, 0x32}, {2187, 0xAA, kComBaud9600, 0x42},
      {2188, 0x42, kComBaud9600, 0xAA},   {2189, 0xAA, kComBaud9600, 0x42},
      {2190, 0xAA, kComBaud9600, 0x32},   {2191, 0xAA, kComBaud9600, 0x16},
      {140, 0xA5, kComBaud9600, 0xAA},    {0, 0x16, kComBaud9600, 0xAA},
  };
  port(3);
  ASSERT_TRUE(coms.AddCom(3, 140, ""));
  LPSTDCom& c = coms.Port(0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.model);
    c.m_HeadByte = k.headBefore;
    c.m_BaudIndex = 0;
    EXPECT_TRUE(coms.SetComType(c.m_Info, k.model));
    EXPECT_EQ(c.m_Info.m_ModelCode, k.model);
    EXPECT_EQ(c.m_BaudIndex, k.baudIndex);
    EXPECT_EQ(c.m_HeadByte, k.head);
  }
  // A record of no port of this set changes no port.
  KVTDeviceInfo stray;
  stray.m_Slot = 5;
  c.m_HeadByte = 0x11;
  EXPECT_TRUE(coms.SetComType(stray, 2181));
  EXPECT_EQ(c.m_HeadByte, 0x11);
  EXPECT_EQ(stray.m_ModelCode, 2181);
}

// One port past kMaxPorts is refused, and the counter moves only for the ports that were added.
// After CloseAll the set is empty and port 1's slave path opens again for another SerialPort.
TEST_F(SerialComSetTest, TheSetHoldsAtMostFiftyPorts) {
  for (int n = 1; n <= LPComs::kMaxPorts + 1; ++n) port(n);
  for (int n = 1; n <= LPComs::kMaxPorts; ++n) ASSERT_TRUE(coms.AddCom(n, 140, "")) << n;
  EXPECT_FALSE(coms.AddCom(LPComs::kMaxPorts + 1, 140, ""));
  EXPECT_EQ(coms.Count(), LPComs::kMaxPorts);
  EXPECT_EQ(counter, 7 + LPComs::kMaxPorts);
  for (int slot = 0; slot < coms.Count(); ++slot) EXPECT_TRUE(coms.Port(slot).IsOpened()) << slot;
  coms.CloseAll();
  EXPECT_EQ(coms.Count(), 0);
  platform::SerialPort p;
  EXPECT_TRUE(p.Open(ptys[0]->slavePath()));
}

// EnumComPorts replaces the list it is given, so the 42 is gone and the three links give 1, 2 and
// 3. The second scan adds only port 2, at slot 2, raising the counter to 10 for three devices in
// all.
TEST_F(SerialComSetTest, ScanAddsEveryPortButTheExcludedOne) {
  PtyPair a, b, c;
  ASSERT_TRUE(sandbox.link("usb-a", a.slavePath()));
  ASSERT_TRUE(sandbox.link("usb-b", b.slavePath()));
  ASSERT_TRUE(sandbox.link("usb-c", c.slavePath()));
  std::vector<int> list = {42};
  EnumComPorts(list);
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));

  coms.m_ExcludedPort = 2;
  EXPECT_TRUE(coms.ScanComs(160, ""));
  ASSERT_EQ(coms.Count(), 2);
  EXPECT_EQ(coms.Port(0).PortNumber(), 1);
  EXPECT_EQ(coms.Port(1).PortNumber(), 3);
  EXPECT_EQ(coms.Port(1).m_Info.m_ModelCode, 160);
  EXPECT_EQ(coms.Port(1).m_Info.m_FrameLen, 10);

  // A second scan adds only the port it left alone before; the ports it
  // holds are not opened again (no open-failure messages).
  rec.clear();
  coms.m_ExcludedPort = 0;
  EXPECT_TRUE(coms.ScanComs(160, ""));
  ASSERT_EQ(coms.Count(), 3);
  EXPECT_EQ(coms.Port(2).PortNumber(), 2);
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_EQ(counter, 10);
}

// Six linked ports; 1 is held by the set, 2 by the relay, 3 is passed to the scan as held, and 5
// is opened by another SerialPort.
TEST_F(SerialComSetTest, RescanSkipsEveryPortAlreadyHeld) {
  // Ports 1..6 on the fake machine.
  PtyPair p[6];
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(sandbox.link(std::string("usb-") + char('a' + i), p[i].slavePath()));
  std::vector<int> list;
  EnumComPorts(list);
  ASSERT_EQ(list, (std::vector<int>{1, 2, 3, 4, 5, 6}));

  ASSERT_TRUE(coms.AddCom(1, 140, ""));            // held by the set
  ASSERT_TRUE(coms.AddCom(2, kFanRelayModel, ""));  // held by the relay
  // Port 3 is held by another part of the workbench; port 9 names the
  // device of port 1 by its own path; port 5 is held by another program.
  ASSERT_TRUE(sandbox.map(9, p[0].slavePath()));
  platform::SerialPort other;
  ASSERT_TRUE(other.Open(p[4].slavePath()));
  rec.clear();

  EXPECT_TRUE(coms.ScanComs(140, "", {3}));

  std::vector<int> numbers;
  for (int slot = 0; slot < coms.Count(); ++slot) numbers.push_back(coms.Port(slot).PortNumber());
  // Only ports 4 and 6 are new, so the counter goes from 8 to 10.
  EXPECT_EQ(numbers, (std::vector<int>{1, 4, 6}));
  EXPECT_EQ(counter, 10);
  // Only the port held outside the workbench was tried and refused.
  ASSERT_EQ(rec.texts().size(), 1u);
  EXPECT_NE(rec.texts()[0].find("usb-e"), std::string::npos) << rec.texts()[0];
  EXPECT_EQ(coms.m_Fan.m_Port.PortNumber(), 2);
  EXPECT_TRUE(coms.m_Fan.m_Port.IsOpened());

  // The ports kept their handles: port 1 still carries data.
  ASSERT_TRUE(coms.Port(0).IsOpened());
  // Bytes written on port 1's pty reach the set's port, so that port still uses the handle it had
  // before the scan.
  ASSERT_TRUE(p[0].write({1, 2, 3}));
  ASSERT_TRUE(p[0].waitSlaveQueued(3));
  EXPECT_EQ(coms.Port(0).ReadData(), 3);
}

// With m_FanPort set to 1, the scan opens port 1 for the relay and turns only port 2 into a
// device.
TEST_F(SerialComSetTest, ScanGivesTheFanPortToTheRelay) {
  PtyPair a, b;
  ASSERT_TRUE(sandbox.link("usb-a", a.slavePath()));
  ASSERT_TRUE(sandbox.link("usb-b", b.slavePath()));
  coms.m_FanPort = 1;
  EXPECT_TRUE(coms.ScanComs(140, ""));
  EXPECT_EQ(coms.Count(), 1);
  EXPECT_EQ(coms.Port(0).PortNumber(), 2);
  EXPECT_EQ(coms.m_Fan.m_Port.PortNumber(), 1);
}

}  // namespace
