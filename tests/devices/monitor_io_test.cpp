// Sending and reading through the device manager: what goes out on each
// transport (lengths, scrambling, the ZigBee wrapper), what counts as sent,
// how replies are read and dropped, and the frame log.
#include <gtest/gtest.h>

#include <cstring>

#include "devices/zigbee_frame.h"
#include "monitor_fixture.h"
#include "platform/cloud_lib_sim.h"

namespace {

using monitortest::Bytes;
using monitortest::MonitorTest;
using testsupport::SimSensor;

// Builds the 19-byte info query: head 0xAA, command 0xA6, tail 0xAB and zeros between. The
// frame-log test shows that QueryDeviceInfo sends exactly these bytes.
Bytes InfoQuery() {
  Bytes f(19, 0);
  f[0] = 0xAA;
  f[1] = 0xA6;
  f[18] = 0xAB;
  return f;
}

// Formats bytes the way the frame log writes them, so an expected "-R:" line can be built from the
// frame itself.
std::string Hex(const Bytes& b) { return HEXTrans().BytesToHex(b.data(), int(b.size())); }

class MonitorIoTest : public MonitorTest {
 protected:
  MonitorIoTest() : MonitorTest(1) {}
  // The master side of the i-th pty, where the bytes the manager sends to that port can be read
  // back.
  testsupport::PtyPair& pty(int i = 0) { return *ptys[size_t(i)]; }
};

TEST_F(MonitorIoTest, BytesSentFollowTheModelCode) {
  ASSERT_TRUE(addSerial(220));
  const struct {
    uint16_t model;
    int sent;
  } cases[] = {{220, 19}, {0, 19}, {2191, 5}, {2181, 0}, {2182, 0}, {187, 0}, {189, 0}, {190, 0}};
  Bytes frame = InfoQuery();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    mon->GetDevice(0)->SetModelCode(c.model);
    mon->GetDevice(0)->m_ModelCode = c.model;
    EXPECT_EQ(mon->SendCommand(0, frame.data()), c.sent);
    if (c.sent > 0) {
      EXPECT_EQ(pty().readExactly(size_t(c.sent)), Bytes(frame.begin(), frame.begin() + c.sent));
    } else {
      // Waiting only 30 ms is enough to show that no byte came out.
      EXPECT_TRUE(pty().readExactly(1, 30).empty());
    }
  }
  // Only one device exists, because the fixture's USB device is not opened unless m_UseUsb is set.
  // So index 1 and index -1 both give -1.
  EXPECT_EQ(mon->SendCommand(1, frame.data()), -1);
  EXPECT_EQ(mon->SendCommand(-1, frame.data()), -1);
}

TEST_F(MonitorIoTest, ScramblingDevicesGetAScrambledCopy) {
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  const struct {
    uint8_t state;
    uint8_t cmd;
    bool scrambled;
  } cases[] = {{255, 0xA6, true}, {255, 0xC6, false}, {128, 0xA6, false}, {0, 0xA6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.state) << "/" << int(c.cmd));
    Bytes frame = InfoQuery();
    frame[1] = c.cmd;
    frame[5] = 0x42;
    // Sets a valid checksum in byte 17, so the unscrambled cases can expect the frame exactly as
    // given.
    frame[17] = testsupport::SimChecksum(frame.data());
    const Bytes original = frame;
    // One frame to two devices with different keys: each gets its own.
    const uint8_t keys[2] = {0x5C, 0x13};
    for (int n = 0; n < 2; ++n) {
      mon->GetDevice(n)->m_ScrambleState = c.state;
      mon->GetDevice(n)->m_ScrambleKey = keys[n];
      ASSERT_EQ(mon->SendCommand(n, frame.data()), 19);
      // The manager scrambles a copy. The second device therefore starts from the plain frame and
      // gets it scrambled with its own key.
      EXPECT_EQ(frame, original);  // the caller's bytes stay as they were
      Bytes expected = original;
      if (c.scrambled) {
        testsupport::SimScramble(expected.data(), keys[n]);
        // After scrambling, the checksum in byte 17 is computed again over the scrambled bytes.
        expected[17] = testsupport::SimChecksum(expected.data());
      }
      const Bytes wire = pty(n).readExactly(19);
      EXPECT_EQ(wire, expected) << n;
      if (c.scrambled) {
        // Descrambling with the same key gives back bytes 2 to 16 as they were sent.
        testsupport::SimDescramble(expected.data(), keys[n]);
        EXPECT_EQ(Bytes(expected.begin() + 2, expected.begin() + 17), Bytes(original.begin() + 2, original.begin() + 17));
      }
    }
  }
}

TEST_F(MonitorIoTest, CommandLengthRulesOnlyTheDirectLinks) {
  // A node behind the coordinator gets the whole wrapped frame, whatever
  // its model's own command length; the log shows the command's bytes.
  ptys.push_back(std::make_unique<testsupport::PtyPair>());
  ASSERT_TRUE(sandbox.map(30, pty().slavePath()));
  ASSERT_TRUE(mon->m_Zigbee.Open(30));
  mon->m_Zigbee.AddDevice(0x1234, 1);  // 0: ZigBee
  ASSERT_TRUE(addSerial(2191));        // 1: serial, five-byte commands
  mon->m_LogDevice = 0;
  const Bytes frame = InfoQuery();
  const struct {
    uint16_t model;
    const char* logged;
  } cases[] = {{2181, "0-W:"}, {2191, "1-W:AA A6 00 00 00 "}, {220, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    mon->GetDevice(0)->m_ModelCode = c.model;
    EXPECT_EQ(mon->SendCommand(0, frame.data()), 25);
    const Bytes wire = pty().readExactly(25);
    ASSERT_EQ(wire.size(), 25u);
    EXPECT_EQ(Bytes(wire.begin() + 5, wire.begin() + 24), frame);
    if (c.logged) {
      EXPECT_EQ(mon->Log().Lines().back(), c.logged);
    }
  }

  // Scrambling on: the short command is cut from the scrambled frame.
  KVTDeviceInfo* d = mon->GetDevice(1);
  d->m_ScrambleState = 255;
  d->m_ScrambleKey = 0x5C;
  Bytes plain = frame;
  plain[2] = 0x11;
  plain[3] = 0x22;
  plain[4] = 0x33;
  Bytes expected = plain;
  testsupport::SimScramble(expected.data(), 0x5C);
  // Makes sure scrambling changes the first five bytes; otherwise the check below could not tell a
  // scrambled command from a plain one.
  ASSERT_NE(Bytes(expected.begin(), expected.begin() + 5), Bytes(plain.begin(), plain.begin() + 5));
  EXPECT_EQ(mon->SendCommand(1, plain.data()), 5);
  EXPECT_EQ(pty(1).readExactly(5), Bytes(expected.begin(), expected.begin() + 5));
}

TEST_F(MonitorIoTest, WrappersSucceedOnlyWhenBytesWent) {
  mon->m_UseUsb = 1;
  mon->OpenUsbDevices();                // 0: USB
  ASSERT_TRUE(addSerial(220));          // 1: serial
  mon->m_Zigbee.AddDevice(0x1234, 1);   // 2: ZigBee, coordinator closed
  mon->m_AirFile.AddComputedDevice(1);  // 3: file
  mon->RenumberDevices();

  EXPECT_TRUE(mon->QueryVersion(0));
  EXPECT_TRUE(mon->QueryVersion(1));
  // The serial device's version query left one whole 19-byte frame on its pty.
  EXPECT_EQ(pty().readExactly(19).size(), 19u);
  // A ZigBee node whose coordinator is closed sends nothing, so the wrapper reports false.
  EXPECT_FALSE(mon->QueryVersion(2));
  EXPECT_EQ(mon->SendCommand(3, InfoQuery().data()), -3);
  EXPECT_FALSE(mon->QueryVersion(3));

  // The fake USB bus now fails every write with a libusb I/O error. SendCommand goes negative and
  // both wrappers report false.
  usb.outResult = LIBUSB_ERROR_IO;
  EXPECT_LT(mon->SendCommand(0, InfoQuery().data()), 0);
  EXPECT_FALSE(mon->QueryVersion(0));
  EXPECT_FALSE(mon->AskData(0));

  mon->m_Coms.Port(0).CloseCom();
  // A closed port counts as 0 bytes sent, not as an error.
  EXPECT_EQ(mon->SendCommand(1, InfoQuery().data()), 0);
  EXPECT_FALSE(mon->QueryVersion(1));

  mon->GetDevice(1)->m_Enabled = 0;
  mon->m_Coms.Port(0).OpenCom(10, 1);
  EXPECT_FALSE(mon->QueryVersion(1));  // disabled: nothing sent
  EXPECT_TRUE(pty().readExactly(1, 30).empty());
}

TEST_F(MonitorIoTest, ZigbeeNodesGetTheCoordinatorWrapper) {
  ptys.push_back(std::make_unique<testsupport::PtyPair>());
  ASSERT_TRUE(sandbox.map(30, pty().slavePath()));
  ASSERT_TRUE(mon->m_Zigbee.Open(30));
  mon->m_Zigbee.AddDevice(0x1234, 1);
  const Bytes frame = InfoQuery();

  EXPECT_EQ(mon->SendCommand(0, frame.data()), 25);
  Bytes wire = pty().readExactly(25);
  ASSERT_EQ(wire.size(), 25u);
  // The wrapper starts with 0x7E and a length byte of 0x17 (23 = 19 + 4). Next comes node 0x1234
  // low byte first, then 0x00, and then the frame. The poll test below builds incoming frames with
  // the same length rule.
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 6), (Bytes{0x7E, 0x17, 0x34, 0x12, 0x00, 0xAA}));
  EXPECT_EQ(Bytes(wire.begin() + 5, wire.begin() + 24), frame);
  EXPECT_EQ(wire[24], 0xCE);

  // Typed addresses: exactly four hex digits, the first two sent first.
  const struct {
    const char* text;
    bool ok;
    uint8_t first, second;
  } cases[] = {{"3412", true, 0x34, 0x12}, {"a0Ff", true, 0xA0, 0xFF}, {"341", false, 0, 0},
               {"34125", false, 0, 0},     {"zz12", false, 0, 0},       {"", false, 0, 0},
               {" 3412", false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mon->SendZigbeeByAddress(c.text, frame.data()), c.ok);
    // A good address gets up to 2 s for its bytes to arrive. A refused one is checked for only 30
    // ms.
    wire = pty().readExactly(25, c.ok ? 2000 : 30);
    if (c.ok) {
      ASSERT_EQ(wire.size(), 25u);
      EXPECT_EQ(wire[2], c.first);
      EXPECT_EQ(wire[3], c.second);
    } else {
      EXPECT_TRUE(wire.empty());
    }
  }
  EXPECT_TRUE(mon->QueryZigbeeNode("3412"));
  wire = pty().readExactly(25);
  ASSERT_EQ(wire.size(), 25u);
  // Byte 6 is the command byte of the wrapped frame, so the node was sent the info query.
  EXPECT_EQ(wire[6], 0xA6);
}

TEST_F(MonitorIoTest, SentFramesOfTheLoggedDeviceAreLogged) {
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  for (int i = 0; i < 12; ++i) mon->Log().AddText("note");
  mon->m_LogDevice = 0;
  ASSERT_TRUE(mon->QueryDeviceInfo(0));
  ASSERT_TRUE(mon->QueryDeviceInfo(1));  // not the logged device
  // 13 = twelve notes plus device 0's frame; device 1's query is not logged.
  ASSERT_EQ(mon->Log().Size(), 13u);
  std::string zeros;
  for (int i = 0; i < 16; ++i) zeros += "00 ";
  EXPECT_EQ(mon->Log().Lines().back(), "12-W:AA A6 " + zeros + "AB ");
  // An index of -1 is refused and adds no line.
  EXPECT_FALSE(mon->AddLog(-1, "AA ", "-W:"));
  EXPECT_EQ(mon->Log().Size(), 13u);
}

TEST(MonitorFrameLog, KeepsTheNewestLinesAndCountsOn) {
  SFrameLog log(3);
  for (int i = 0; i < 5; ++i) log.AddFrame("-R:", "AA ");
  ASSERT_EQ(log.Size(), 3u);
  // The log holds three lines. Of frames 0 to 4, the oldest two are dropped, and numbering still
  // goes on to 5.
  EXPECT_EQ(log.Lines().front(), "2-R:AA ");
  EXPECT_EQ(log.Lines().back(), "4-R:AA ");
  EXPECT_EQ(log.NextNumber(), 5u);
  EXPECT_EQ(SFrameLog().Size(), 0u);
}

TEST_F(MonitorIoTest, SerialFrameOfWrongLengthIsDropped) {
  ASSERT_TRUE(addSerial(220));
  const Bytes half = {0xAA, 0xC0, 1, 2, 3, 4, 5, 6, 7, 0xAB};
  ASSERT_TRUE(pty().write(half));
  // Waits until all ten bytes are readable, so one read sees the whole frame.
  ASSERT_TRUE(pty().waitSlaveQueued(10));
  // A model-220 device expects 19-byte frames. These 10 bytes are read, as LastReadLength shows,
  // but they produce no reply code.
  EXPECT_EQ(mon->ReadAndProcess(0, nullptr), 0);
  EXPECT_EQ(mon->LastReadLength(), 10);
}

TEST_F(MonitorIoTest, SerialMeasurementIsDecodedIntoTheRecordAndTheCallersSample) {
  ASSERT_TRUE(addSerial(220));
  const Bytes frame = SimSensor::DataFrame(0, 0, 0, 0, 1, 0);
  ASSERT_TRUE(pty().write(frame));
  ASSERT_TRUE(pty().waitSlaveQueued(19));
  SAirData sample{};
  const uint32_t reads = mon->m_Decode.m_ReadCount;
  EXPECT_EQ(mon->ReadAndProcess(0, &sample), kvt::kReplyData);
  EXPECT_EQ(mon->m_Decode.m_ReadCount, reads + 1);
  // The caller's sample gets the same bytes as the device's own record.
  EXPECT_EQ(std::memcmp(&sample, &mon->GetDevice(0)->m_Sample, sizeof sample), 0);
  EXPECT_EQ(mon->GetDevice(0)->m_ReportState, 1);
  EXPECT_EQ(mon->ReadAndProcess(0, &sample), 0);  // nothing waiting
}

TEST_F(MonitorIoTest, RawReadingKeepsTheBytesForTheCaller) {
  ASSERT_TRUE(addSerial(220));
  // With map type 98 the reply is not decoded. It comes back as kReplyRaw, and its bytes,
  // including the 0xAA in the middle, stay in RxBuffer.
  mon->SetMapType(98);
  const Bytes raw = {1, 2, 3, 0xAA, 5, 6, 7};
  ASSERT_TRUE(pty().write(raw));
  ASSERT_TRUE(pty().waitSlaveQueued(7));
  EXPECT_EQ(mon->ReadAndProcess(0, nullptr), kvt::kReplyRaw);
  EXPECT_EQ(Bytes(mon->RxBuffer(), mon->RxBuffer() + mon->LastReadLength()), raw);
}

TEST_F(MonitorIoTest, UsbReportsLoseTheirReportNumber) {
  mon->m_UseUsb = 1;
  mon->OpenUsbDevices();
  Bytes frame = SimSensor::DataFrame(0, 0, 0, 0, 1, 0);
  Bytes report = {2};
  report.insert(report.end(), frame.begin(), frame.end());
  usb.in[0].push_back(report);

  uint8_t buf[SMonitorDevice::kRxBufferLen];
  // The 20-byte report loses its leading report number 2, leaving the 19-byte frame.
  EXPECT_EQ(mon->ReadDeviceData(0, buf), 19);
  EXPECT_EQ(Bytes(buf, buf + 19), frame);
  EXPECT_EQ(mon->ReadDeviceData(0, buf), 0);  // nothing came: 0, not -1
  EXPECT_EQ(mon->ReadDeviceData(1, buf), -1);

  usb.in[0].push_back(report);
  EXPECT_EQ(mon->ReadAndProcess(0, nullptr), kvt::kReplyData);
}

TEST_F(MonitorIoTest, ReceivedFramesAreLoggedWithTheLengthReceived) {
  mon->m_UseUsb = 1;
  mon->OpenUsbDevices();
  mon->m_LogDevice = 0;
  const Bytes shortFrame = {0xAA, 0x77, 1, 2, 3, 4, 5, 6, 7, 0xAB};
  Bytes report = {2};
  report.insert(report.end(), shortFrame.begin(), shortFrame.end());
  usb.in[0].push_back(report);
  // A frame length of 0 lets any length through. So this 10-byte frame is not dropped, and it is
  // logged as the 10 bytes received, without the report number.
  ASSERT_EQ(mon->GetDevice(0)->GetFrameLength(), 0);  // not known yet: any length passes
  mon->ReadAndProcess(0, nullptr);
  ASSERT_EQ(mon->Log().Size(), 1u);
  EXPECT_EQ(mon->Log().Lines().back(), "0-R:" + Hex(shortFrame));
}

TEST_F(MonitorIoTest, ZigbeePollRoutesNodeFramesAndAsksNewNodesForTheirId) {
  ptys.push_back(std::make_unique<testsupport::PtyPair>());
  ASSERT_TRUE(sandbox.map(30, pty().slavePath()));
  int idx = -2;
  // While the coordinator is closed, PollZigbee returns 0 and leaves idx as it was. Once it is
  // open, an empty poll sets idx to -1.
  EXPECT_EQ(mon->PollZigbee(idx), 0);  // coordinator closed
  ASSERT_TRUE(mon->m_Zigbee.Open(30));
  EXPECT_EQ(mon->PollZigbee(idx), 0);  // nothing came
  EXPECT_EQ(idx, -1);

  const Bytes frame = SimSensor::DataFrame(0, 0, 0, 0, 1, 0);
  // An incoming node frame carries 0x01 in byte 4, where an outgoing one carries 0x00. The length
  // byte is again the frame length plus 4.
  Bytes coord = {0x7E, uint8_t(frame.size() + 4), 0x34, 0x12, 0x01};
  coord.insert(coord.end(), frame.begin(), frame.end());
  coord.push_back(0xCE);
  ASSERT_TRUE(pty().write(coord));
  ASSERT_TRUE(pty().waitSlaveQueued(int(coord.size())));
  const uint64_t slept = clock.sleptMs();
  EXPECT_EQ(mon->PollZigbee(idx), kvt::kReplyData);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(mon->GetDeviceComType(0), kTransportZigbee);
  // The first frame from an unknown node makes it device 0. After 30 ms on the fake clock, an info
  // query (0xA6) is sent to that node's address.
  EXPECT_EQ(clock.sleptMs() - slept, 30u);
  const Bytes wire = pty().readExactly(25);
  ASSERT_EQ(wire.size(), 25u);
  EXPECT_EQ(wire[2], 0x34);
  EXPECT_EQ(wire[3], 0x12);
  EXPECT_EQ(wire[6], 0xA6);
  EXPECT_FALSE(mon->ReadHistory(0, 1));  // ZigBee replies never reach the history wait
}

TEST_F(MonitorIoTest, CloudPollDecodesAndLogsEveryPacket) {
  platform::CloudSim cloud;
  cloud.AddAccount("u", "p");
  mon->m_Cloud.SetLibrary(cloud.Library());
  ASSERT_TRUE(mon->m_Cloud.Login("u", "p"));
  cloud.SetGroup("g", {"CLOUD0001"});
  int idx = -2;
  // PollCloud returns 0 until a device list has been fetched and a transfer started.
  EXPECT_EQ(mon->PollCloud(idx), 0);  // no device list yet: not active
  ASSERT_EQ(mon->m_Cloud.GetDeviceList("g"), 1);
  EXPECT_EQ(mon->PollCloud(idx), 0);  // transfer not started
  ASSERT_TRUE(mon->m_Cloud.StartTransfer());
  EXPECT_EQ(mon->PollCloud(idx), 0);

  const Bytes frame = SimSensor::DataFrame(0, 0, 0, 0, 1, 0);
  cloud.PushPacket("CLOUD0001", frame.data());
  EXPECT_EQ(mon->PollCloud(idx), kvt::kReplyData);
  EXPECT_EQ(idx, 0);
  ASSERT_EQ(mon->Log().Size(), 1u);  // logged although not the logged device
  EXPECT_EQ(mon->Log().Lines().back(), "0-R:" + Hex(frame));
  EXPECT_FALSE(mon->ReadHistory(0, 1));
}

}  // namespace
