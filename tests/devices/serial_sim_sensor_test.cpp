// The serial transport and the codec against the simulated sensor over a
// real pseudo-terminal: what the program sends, the sensor understands, and
// what the sensor answers, the program decodes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/kvt_decode.h"
#include "devices/serial_com.h"
#include "platform/fake_clock.h"
#include "platform/message_recorder.h"
#include "support/com_port_sandbox.h"
#include "support/pty_pair.h"
#include "support/sim_sensor.h"

using testsupport::Bytes;
using testsupport::SimSensor;
using testsupport::WaitFor;

namespace {

// SetUp opens port 5 on the slave, resets the device record and marks it serial. It also fixes the
// codec's random source to 7, so built commands do not vary. The simulated sensor talks through
// the pty master, so each exchange below is a real round trip through the terminal.
class SerialSimSensorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(sandbox.map(5, pty.slavePath()));
    ASSERT_TRUE(com.OpenCom(5, 1));
    dev().Reset();
    dev().m_Transport = kTransportSerial;
    codec.SetRandomSource([] { return 7u; });
  }
  KVTDeviceInfo& dev() { return com.m_Info; }

  // Sends the command, lets the sensor answer it and reads the whole reply
  // frame into `reply`; false when no reply came.
  bool exchange(uint8_t* cmd, Bytes& reply) {
    // Counting commands first lets the wait detect the sensor parsing this command rather than an
    // earlier one.
    const size_t before = sim.commands().size();
    if (com.WriteData(cmd, 19) != 19) return false;
    if (!WaitFor([&] {
          sim.poll();
          return sim.commands().size() > before;
        }))
      return false;
    return readFrame(reply);
  }
  bool readFrame(Bytes& reply, int len = 19) {
    // Polled because the reply may arrive in pieces. len is 19, or 10 for short-frame models.
    if (!WaitFor([&] { return com.ReadFrame(len, 0xAA) == len; })) return false;
    reply.assign(com.RxBuffer(), com.RxBuffer() + len);
    return true;
  }
  // Decodes into com.m_Info, the same record that dev() returns.
  int decode(Bytes& frame) { return codec.Decode(frame.data(), int(frame.size()), dev()); }

  testsupport::ComPortSandbox sandbox;
  platform::MessageRecorder rec;
  platform::FakeClock clock;
  testsupport::PtyPair pty;
  LPSTDCom com;
  // Members are initialised in declaration order, so pty, and its master, exists before the sensor
  // is built on it.
  SimSensor sim{testsupport::FdLink(pty.master())};
  SKVTDecode codec;
  uint8_t buf[kvt::kTxBufferLen] = {};
};

// The info query is command 0xA6. Its reply fills the name, hardware id text, model code and frame
// length. A version query then sets the firmware date.
TEST_F(SerialSimSensorTest, InfoAndVersionQueriesIdentifyTheDevice) {
  Bytes reply;
  ASSERT_TRUE(codec.BuildInfoQuery(buf));
  ASSERT_TRUE(exchange(buf, reply));
  EXPECT_EQ(sim.commands().back()[1], 0xA6);
  EXPECT_EQ(decode(reply), kvt::kReplyInfo);
  EXPECT_EQ(dev().m_DevName, "1A2B-0000");
  EXPECT_EQ(dev().m_HwIdText, "0A 1B 2C 3D 4E 5F ");
  EXPECT_EQ(dev().m_ModelCode, 220);
  EXPECT_EQ(dev().m_FrameLen, 19);

  ASSERT_TRUE(codec.BuildQueryVersion(buf));
  ASSERT_TRUE(exchange(buf, reply));
  EXPECT_EQ(decode(reply), kvt::kReplyVersion);
  EXPECT_EQ(dev().GetFirmwareDateText(), "150806");
}

TEST_F(SerialSimSensorTest, DataFramesDecodeWholeAndCutAcrossWrites) {
  ASSERT_TRUE(sim.sendData(123, 456, 789, 12));
  Bytes frame;
  ASSERT_TRUE(readFrame(frame));
  EXPECT_EQ(decode(frame), kvt::kReplyData);
  EXPECT_EQ(dev().m_Sample.m_PM25, 123);
  EXPECT_EQ(dev().m_Sample.m_PM10, 456);
  EXPECT_EQ(dev().m_Sample.m_Count1um, 789);
  EXPECT_EQ(dev().m_Sample.m_Count25um, 12);

  // Noise, then a frame in three writes that each arrive on their own.
  const Bytes whole = SimSensor::DataFrame(300, 400, 0, 0, 1, 0);
  struct Piece {
    Bytes bytes;
    int result;
  };
  // 00 13 AB holds no 0xAA head, so it yields 0. The frame's pieces then give held counts of 7, 15
  // and finally 19.
  const Piece pieces[] = {{{0x00, 0x13, 0xAB}, 0},
                          {Bytes(whole.begin(), whole.begin() + 7), 7},
                          {Bytes(whole.begin() + 7, whole.begin() + 15), 15},
                          {Bytes(whole.begin() + 15, whole.end()), 19}};
  for (const Piece& p : pieces) {
    ASSERT_TRUE(sim.sendRaw(p.bytes));
    ASSERT_TRUE(pty.waitSlaveQueued(int(p.bytes.size())));
    EXPECT_EQ(com.ReadFrame(19, 0xAA), p.result);
  }
  frame.assign(com.RxBuffer(), com.RxBuffer() + 19);
  EXPECT_EQ(frame, whole);
  EXPECT_EQ(decode(frame), kvt::kReplyData);
  EXPECT_EQ(dev().m_Sample.m_PM25, 300);
  EXPECT_EQ(dev().m_Sample.m_PM10, 400);
}

TEST_F(SerialSimSensorTest, MapWriteEchoConfirmsOrRejectsThePoint) {
  struct Case {
    SimSensor::Behaviour behaviour;
    uint8_t status;
  };
  // The echo's status for point 1 in row 0 is 2 for a normal sensor and 9 for a wrong one. In both
  // cases the sensor stores the point.
  const Case cases[] = {{SimSensor::Behaviour::Normal, 2}, {SimSensor::Behaviour::Wrong, 9}};
  dev().m_DevName = "1A2B";
  codec.SetStepReplies({.stepRunning = true, .writingMaps = true});
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.behaviour));
    sim.behaviour = c.behaviour;
    CalMap_SetPoint(&*dev().m_MapPM25, 1, 250, 275);
    ASSERT_TRUE(codec.BuildMapWrite(2, 1, dev(), buf));
    Bytes reply;
    ASSERT_TRUE(exchange(buf, reply));
    EXPECT_EQ(decode(reply), kvt::kReplyMapEcho);
    EXPECT_EQ(dev().m_MapStatus[0][1], c.status);
    EXPECT_EQ(sim.maps[2][1], (std::pair<uint16_t, uint16_t>{250, 275}));
  }
}

TEST_F(SerialSimSensorTest, MapReadFetchesTheSensorsPoint) {
  dev().m_DevName = "1A2B";
  // The point stored in map 49 at index 3 comes back as PM10 point 3, and status [3][3] becomes 1.
  sim.maps[49][3] = {500, 650};
  ASSERT_TRUE(codec.BuildMapRead(49, 3, buf, dev()));
  Bytes reply;
  ASSERT_TRUE(exchange(buf, reply));
  EXPECT_EQ(decode(reply), kvt::kReplyMapPoint);
  EXPECT_EQ(dev().m_MapPM10->pt[3].x, 500);
  EXPECT_EQ(dev().m_MapPM10->pt[3].y, 650);
  EXPECT_EQ(dev().m_MapStatus[3][3], 1);
}

TEST_F(SerialSimSensorTest, ScrambledExchangesAgreeForEveryKeyTried) {
  // Keys include 0x00 and 0xFF. Each must survive the sensor descrambling the command and the
  // decoder reading the reply.
  for (int key : {0x00, 0x5C, 0x80, 0xFF}) {
    SCOPED_TRACE(key);
    sim.scrambling = true;
    sim.scrambleKey = uint8_t(key);
    dev().m_ScrambleState = 255;
    dev().m_ScrambleKey = uint8_t(key);
    dev().m_DevName.clear();
    ASSERT_TRUE(codec.BuildInfoQuery(buf));
    codec.Scramble(buf, uint8_t(key));
    // The checksum is set after scrambling, so it is computed over the bytes actually sent.
    SKVTDecode::SetChecksum(buf);
    Bytes reply;
    ASSERT_TRUE(exchange(buf, reply));
    EXPECT_EQ(sim.commands().back()[1], 0xA6);
    EXPECT_EQ(sim.commands().back()[2], 0);  // descrambled by the sensor
    EXPECT_EQ(decode(reply), kvt::kReplyInfo);
    EXPECT_EQ(dev().m_DevName, "1A2B-0000");
  }
}

TEST_F(SerialSimSensorTest, ScramblingSwitchedOnByCommand) {
  // Request (1, 9) turns scrambling on. The reply sets state 255 and copies the sensor's key into
  // the record.
  ASSERT_TRUE(codec.BuildScrambleMode(buf, 1, 9));
  Bytes reply;
  ASSERT_TRUE(exchange(buf, reply));
  EXPECT_EQ(decode(reply), kvt::kReplyScramble);
  EXPECT_EQ(dev().m_ScrambleState, 255);
  EXPECT_EQ(dev().m_ScrambleKey, sim.scrambleKey);
  EXPECT_TRUE(sim.scrambling);
}

TEST_F(SerialSimSensorTest, ScramblingRequestsAreAnsweredWithTheNewState) {
  // The requests the workbench sends: on (1, 1), off (1, 0), and off after
  // a bad answer (0, 0); each answer must leave the record in the state
  // asked for, and the sensor scrambling accordingly.
  const struct {
    bool before;
    uint8_t b2, b3;
    uint8_t answer3;
    bool after;
  } cases[] = {
      {false, 1, 1, 9, true}, {true, 1, 1, 9, true},   {true, 1, 0, 8, false},
      {false, 1, 0, 8, false}, {true, 0, 0, 0, false}, {false, 0, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " " << int(c.b2) << "/" << int(c.b3));
    sim.scrambling = c.before;
    // State 128 and key 0 are preset so the checks prove that decoding wrote both.
    dev().m_ScrambleState = 128;
    dev().m_ScrambleKey = 0;
    ASSERT_TRUE(codec.BuildScrambleMode(buf, c.b2, c.b3));
    Bytes reply;
    ASSERT_TRUE(exchange(buf, reply));
    EXPECT_EQ(reply[2], c.b2);
    EXPECT_EQ(reply[3], c.answer3);
    EXPECT_EQ(decode(reply), kvt::kReplyScramble);
    EXPECT_EQ(dev().m_ScrambleState, c.after ? 255 : 0);
    EXPECT_EQ(dev().m_ScrambleKey, sim.scrambleKey);
    EXPECT_EQ(sim.scrambling, c.after);
  }
}

TEST_F(SerialSimSensorTest, SilentSensorAnswersNothing) {
  sim.behaviour = SimSensor::Behaviour::Silent;
  ASSERT_TRUE(codec.BuildInfoQuery(buf));
  ASSERT_EQ(com.WriteData(buf, 19), 19);
  // A poll that saw the command confirms the sensor received it. The data frame sent afterwards
  // must be the first frame read.
  ASSERT_TRUE(WaitFor([&] { return sim.poll() > 0; }));
  ASSERT_TRUE(sim.sendData(11, 22));
  Bytes frame;
  ASSERT_TRUE(readFrame(frame));
  EXPECT_EQ(decode(frame), kvt::kReplyData);  // the first frame is the data, no reply before it
  EXPECT_EQ(dev().m_DevName, "");
}

TEST_F(SerialSimSensorTest, GarbageHoldsNoFrame) {
  sim.behaviour = SimSensor::Behaviour::Garbage;
  ASSERT_TRUE(codec.BuildInfoQuery(buf));
  ASSERT_EQ(com.WriteData(buf, 19), 19);
  ASSERT_TRUE(WaitFor([&] { return sim.poll() > 0; }));
  // The sensor answers with 7 bytes holding no frame head. ReadFrame returns 0 and discards them.
  ASSERT_TRUE(pty.waitSlaveQueued(7));
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 0);
  EXPECT_EQ(pty.slaveQueued(), 0);
}

TEST_F(SerialSimSensorTest, HookReplacesTheAnswer) {
  // The hook replaces the sensor's answer to 0xA6 with a frame whose command byte is 0xA7.
  sim.onCommand = [](const std::array<uint8_t, 19>& cmd) -> std::optional<Bytes> {
    if (cmd[1] != 0xA6) return std::nullopt;
    Bytes f(19, 0);
    f[0] = 0xAA;
    f[1] = 0xA7;
    f[18] = 0xAB;
    return f;
  };
  ASSERT_TRUE(codec.BuildInfoQuery(buf));
  Bytes reply;
  ASSERT_TRUE(exchange(buf, reply));
  EXPECT_EQ(decode(reply), kvt::kReplyA7);
}

TEST_F(SerialSimSensorTest, ShortDataFramesCarryTheId) {
  // Model 140 uses 10-byte frames. This one carries the id, so it decodes as info and sets both
  // readings and the name.
  dev().SetModelCode(140);
  ASSERT_TRUE(sim.sendShortData(87, 99));
  Bytes frame;
  ASSERT_TRUE(readFrame(frame, 10));
  EXPECT_EQ(decode(frame), kvt::kReplyInfo);  // a new id arrived with the data
  EXPECT_EQ(dev().m_Sample.m_PM25, 87);
  EXPECT_EQ(dev().m_Sample.m_PM10, 99);
  EXPECT_EQ(dev().m_DevName, "1A2B");
}

// The link runs over vectors: read drains incoming and write records each answer. One poll skips 2
// noise bytes and the 19-byte frame with a bad checksum, then answers the good command. It keeps
// the 10-byte half command pending until the next poll completes it.
TEST(SimSensorFraming, CommandsFoundInNoiseAndBadFramesSkipped) {
  std::vector<Bytes> sent;
  Bytes incoming;
  testsupport::SimLink link;
  link.read = [&](uint8_t* p, size_t n) {
    const size_t k = std::min(n, incoming.size());
    std::memcpy(p, incoming.data(), k);
    incoming.erase(incoming.begin(), incoming.begin() + long(k));
    return int(k);
  };
  link.write = [&](const uint8_t* p, size_t n) {
    sent.emplace_back(p, p + n);
    return true;
  };
  SimSensor sim(link);
  uint8_t q[19] = {0, 0xA6};
  testsupport::SimSeal(q);
  Bytes bad(q, q + 19);
  // Byte 17 holds the checksum that SimSeal set, so flipping one bit makes the frame invalid.
  bad[17] ^= 1;  // wrong checksum
  incoming = {0x01, 0x02};
  incoming.insert(incoming.end(), bad.begin(), bad.end());
  incoming.insert(incoming.end(), q, q + 19);
  incoming.insert(incoming.end(), q, q + 10);  // half a command stays pending
  EXPECT_EQ(sim.poll(), 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][1], 0xA6);
  incoming.assign(q + 10, q + 19);
  EXPECT_EQ(sim.poll(), 1);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(sim.droppedBytes(), 2u + 19u);
}

}  // namespace
