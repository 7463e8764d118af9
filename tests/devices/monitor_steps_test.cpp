// Batch steps, reply dispatch, map reads and writes, history and the
// command wrappers of the device manager, against simulated sensors.
#include <gtest/gtest.h>

#include "devices/monitor_device_history.h"
#include "monitor_fixture.h"

namespace {

using monitortest::Bytes;
using monitortest::MonitorTest;
using testsupport::SimSensor;

// Counts the frames the simulated sensor logged whose byte 1 is cmd; when sub is zero or more,
// byte 2 must also equal sub, while a negative sub accepts any byte 2.
int CountCommands(const SimSensor& sim, uint8_t cmd, int sub = -1) {
  int n = 0;
  for (const auto& c : sim.commands())
    if (c[1] == cmd && (sub < 0 || c[2] == sub)) ++n;
  return n;
}

// tick only moves the fake clock, by default 4000 ms, far enough past the step interval that the
// next RunStep acts again; it does not pump replies, so callers pump first.
class MonitorStepsTest : public MonitorTest {
 protected:
  void tick(uint64_t ms = 4000) { clock.advanceMs(ms); }
};

// With no devices both calls give 0; once a step is set and some device is unfinished the result
// is -1; when every device has m_Done set, the result becomes the step's value, 3 for the
// noise-floor step.
TEST_F(MonitorStepsTest, StepResultWithoutDevicesAndWithEveryDeviceDone) {
  EXPECT_EQ(mon->GetStepResult(), 0);
  EXPECT_EQ(mon->RunStep(), 0);
  mon->SetStep(kStepNoiseFloor);
  EXPECT_EQ(mon->GetStepResult(), -1);
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  EXPECT_EQ(mon->GetStepResult(), -1);
  // Setting m_Done by hand, with nothing sent, is enough for the step to count as finished.
  mon->GetDevice(0)->m_Done = 1;
  mon->GetDevice(1)->m_Done = 1;
  EXPECT_EQ(mon->GetStepResult(), 3);
  EXPECT_EQ(mon->RunStep(), 3);
}

// Each step sets its own status text, and kStepNone leaves the previous one. Setting a step also
// clears m_StepDone, m_StepRetry and m_LastTime, but only on devices without m_Done: the done
// device keeps its values and its outcome stays kNone while the other device goes to kRunning.
TEST_F(MonitorStepsTest, SetStepSetsTextAndRestartsEveryDeviceNotMarkedDone) {
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  const struct {
    BatchStep step;
    const char* text;
  } cases[] = {{kStepReadMaps, "读取标定参数..."},
               {kStepWriteMaps, "设置标定参数..."},
               {kStepNoiseFloor, "探测底噪..."},
               {kStepInit, "初始化..."},
               {kStepReadNameMapsVersion, "读设备名，读PM2.5标定参数，读版本号..."},
               {kStepReadIdVersion, "读ID，读版本号..."}};
  for (const auto& c : cases) {
    mon->SetStep(c.step);
    EXPECT_EQ(mon->GetStep(), c.step);
    EXPECT_EQ(mon->GetStepText(), c.text);
  }
  mon->SetStep(kStepNone);
  EXPECT_EQ(mon->GetStepText(), "读ID，读版本号...");  // step 0 keeps the last text

  // Give both devices non-zero step state so the reset done by SetStep can be seen.
  for (int n = 0; n < 2; ++n) {
    KVTDeviceInfo* d = mon->GetDevice(n);
    d->m_StepDone = 1;
    d->m_StepRetry = 4;
    d->m_LastTime = 99;
  }
  mon->GetDevice(1)->m_Done = 1;
  mon->SetStep(kStepReadIdVersion);
  EXPECT_EQ(mon->GetDevice(0)->m_StepDone, 0);
  EXPECT_EQ(mon->GetDevice(0)->m_StepRetry, 0);
  EXPECT_EQ(mon->GetDevice(0)->m_LastTime, 0);
  EXPECT_EQ(mon->GetDevice(1)->m_StepDone, 1);
  EXPECT_EQ(mon->GetStepOutcome(0), StepOutcome::kRunning);
  EXPECT_EQ(mon->GetStepOutcome(1), StepOutcome::kNone);
}

// A silent sensor: each RunStep in a new interval sends one more query (byte 1 0xB4, byte 2 7);
// after six of them go unanswered the device is given up and the result turns to 6.
TEST_F(MonitorStepsTest, SilentDeviceGetsSixVersionQueriesAndIsGivenUp) {
  ASSERT_TRUE(addSerial(220));
  sims[0]->behaviour = SimSensor::Behaviour::Silent;
  mon->SetStep(kStepReadIdVersion);
  int result = -1;
  // Ten intervals leave room beyond the six tries; the loop stops as soon as the device is given
  // up.
  for (int i = 0; i < 10 && result != 6; ++i) {
    result = mon->RunStep();
    EXPECT_EQ(mon->RunStep(), result == 6 ? 6 : -1);  // again within the interval: nothing more
    pump();
    // Replies are pumped first, then the clock moves 4000 ms so the next RunStep is due.
    tick();
  }
  EXPECT_EQ(result, 6);
  EXPECT_EQ(CountCommands(*sims[0], 0xB4, 7), 6);
  EXPECT_EQ(mon->GetStepOutcome(0), StepOutcome::kGaveUp);
  EXPECT_EQ(mon->DevicesWithOutcome(StepOutcome::kGaveUp), std::vector<int>{0});
}

// SetMapType(2) asks for point 0 and the pump answers it; the map status is then cleared so the
// step has to read all five points again. A single measurement starts the chain, and one pump
// carries name, points and version through to a finished step with result 5.
TEST_F(MonitorStepsTest, StepFiveReadsIdMapAndVersion) {
  ASSERT_TRUE(addSerial(220));
  SimSensor& sim = *sims[0];
  sim.maps[2] = {{{10, 11}, {20, 21}, {30, 31}, {40, 41}, {50, 51}}};
  mon->SetMapType(2);
  pump();  // the read of point 0 that a new map type asks for
  mon->GetDevice(0)->SetMapStatus(2, 0);
  mon->SetStep(kStepReadNameMapsVersion);
  ASSERT_TRUE(sim.sendData(100, 200));
  pump();  // the measurement starts the chain, the replies carry it on
  const KVTDeviceInfo* d = mon->GetDevice(0);
  EXPECT_EQ(d->m_DevName, "1A2B-0000");
  EXPECT_TRUE(d->IsMapComplete(2));
  EXPECT_EQ(d->GetMap(2)->pt[4].x, 50);
  EXPECT_EQ(d->GetMap(2)->pt[4].y, 51);
  EXPECT_EQ(d->GetFirmwareDateText(), "150806");
  EXPECT_EQ(mon->GetStepResult(), 5);
  EXPECT_EQ(mon->GetStepOutcome(0), StepOutcome::kDone);
}

// A state of 255 with b3 1, or 0 with b3 0, counts as already set: nothing goes out and the state
// stays. Any other pair, including state 128, sends one 19-byte frame with 0xC6 in byte 1 and sets
// the state to 128. The read waits 2000 ms when a frame is expected and only 30 ms to show none
// came.
TEST_F(MonitorStepsTest, ScrambleModeRequestSkippedWhenAlreadyInThatState) {
  ASSERT_TRUE(addSerial(220));
  KVTDeviceInfo* d = mon->GetDevice(0);
  const struct {
    uint8_t state, b3;
    bool sends;
  } cases[] = {{255, 1, false}, {0, 0, false}, {0, 1, true}, {255, 0, true}, {128, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.state) << "/" << int(c.b3));
    d->m_ScrambleState = c.state;
    EXPECT_TRUE(mon->SetScrambleMode(1, c.b3, 0));
    EXPECT_EQ(d->m_ScrambleState, c.sends ? 128 : c.state);
    const Bytes wire = ptys[0]->readExactly(19, c.sends ? 2000 : 30);
    EXPECT_EQ(wire.size(), c.sends ? 19u : 0u);
    if (c.sends) {
      EXPECT_EQ(wire[1], 0xC6);
    }
  }
  // Device index 5 has no device, so the call returns false.
  EXPECT_FALSE(mon->SetScrambleMode(1, 1, 5));
}

// Device 1 already has status 1 for type 17, so only device 0 is asked; its five reads (0xA9)
// carry the type in byte 2 and the point in byte 3, in order 0 to 4. These indexes assume the five
// reads are the first commands the sensor logged.
TEST_F(MonitorStepsTest, NewMapTypeAsksIncompleteDevicesForPointZero) {
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  mon->GetDevice(1)->SetMapStatus(17, 1);
  mon->SetMapType(17);
  pump();
  // Point 0 first; each answer then asks for the next point without status.
  const auto& cmds = sims[0]->commands();
  ASSERT_EQ(CountCommands(*sims[0], 0xA9), 5);
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(cmds[size_t(p)][2], 17);
    EXPECT_EQ(cmds[size_t(p)][3], p);
  }
  EXPECT_TRUE(mon->GetDevice(0)->IsMapComplete(17));
  EXPECT_EQ(CountCommands(*sims[1], 0xA9), 0);
  // Clearing the status shows that repeating the same type still sends nothing: the read count
  // stays at 5.
  mon->GetDevice(0)->SetMapStatus(17, 0);
  mon->SetMapType(17);  // the same type again: nothing
  pump();
  EXPECT_EQ(CountCommands(*sims[0], 0xA9), 5);
}

// For model 0 WriteMap does not wait for echoes: each point's write (0xA8) is followed at once by
// its read-back (0xA9), giving 10 commands in alternating order for points 0 to 4 even though the
// sensor is silent.
TEST_F(MonitorStepsTest, ModelZeroGetsEveryPointWithReadBacksWithoutWaiting) {
  ASSERT_TRUE(addSerial(0));
  sims[0]->behaviour = SimSensor::Behaviour::Silent;
  mon->SetMapType(2);
  pump();
  mon->SetStep(kStepWriteMaps, StepDevices::kKeep);
  const size_t before = sims[0]->commands().size();
  const uint64_t slept = clock.sleptMs();
  EXPECT_EQ(mon->WriteMap(0), 1);
  // Five points at 20 ms each make the 100 ms.
  EXPECT_EQ(clock.sleptMs() - slept, 100u);  // 20 ms before each read-back
  pump();
  const auto& cmds = sims[0]->commands();
  ASSERT_EQ(cmds.size() - before, 10u);
  for (int p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(cmds[before + 2 * size_t(p)][1], 0xA8);
    EXPECT_EQ(cmds[before + 2 * size_t(p)][3], p);
    EXPECT_EQ(cmds[before + 2 * size_t(p) + 1][1], 0xA9);
    EXPECT_EQ(cmds[before + 2 * size_t(p) + 1][3], p);
  }
  // Index 3 has no device, so WriteMap returns -1.
  EXPECT_EQ(mon->WriteMap(3), -1);
}

// The sensor echoes each write with bytes 11 and 12 replaced by a sequence number 500 past the
// decoder's current m_DataNo, so it matches no pending write. Such an echo is dropped: pump
// returns no codes, no write is repeated, no point gets status and the step stays unfinished.
TEST_F(MonitorStepsTest, EchoWithSequenceNotPendingIsIgnored) {
  ASSERT_TRUE(addSerial(220));
  SimSensor& sim = *sims[0];
  uint16_t forgedSeq = 0;
  sim.onCommand = [&](const std::array<uint8_t, 19>& cmd) -> std::optional<Bytes> {
    if (cmd[1] != 0xA8) return std::nullopt;
    std::array<uint8_t, 19> echo = cmd;
    // The sequence goes low byte first into byte 11, high byte into byte 12; SimSeal is applied
    // again after the change.
    echo[11] = uint8_t(forgedSeq);
    echo[12] = uint8_t(forgedSeq >> 8);
    testsupport::SimSeal(echo.data());
    return Bytes(echo.begin(), echo.end());
  };
  mon->SetMapType(2);
  pump();
  mon->GetDevice(0)->SetMapStatus(2, 0);
  mon->SetStep(kStepWriteMaps, StepDevices::kKeep);
  forgedSeq = uint16_t(mon->m_Decode.m_DataNo + 500);
  mon->WriteMap(0);
  const std::vector<int> codes = pump();
  EXPECT_TRUE(codes.empty());  // the echo decodes to 0
  EXPECT_EQ(CountCommands(sim, 0xA8), 1);
  EXPECT_EQ(mon->GetDevice(0)->GetMapStatusCount(2), 0);
  EXPECT_EQ(mon->GetStepResult(), -1);
}

// The chunk list is compared only where a row lists chunks or the wave count is 0, so an empty
// list on a non-zero row means it is checked below instead. Packed 400 is capped at count 299 and
// gets 3 * 24 - 1 + 3 = 74 chunks, the last numbered 74; plain 1000 keeps count 1000 but progress
// 292 and gets 47 + 1 = 48 chunks.
TEST(MonitorHistoryPlan, ChunksFollowTheCount) {
  const struct {
    int waveCount;
    bool packed;
    int count, progress;
    std::vector<int> chunks;
  } cases[] = {
      {30, true, 30, 30, {1, 2, 3, 4, 5, 6, 7}},  // 0..5, then 2 for the 6 left
      {30, false, 30, 30, {1, 2, 3, 4}},          // 0..3, then 1 for the 6 left
      {24, true, 24, 24, {1, 2, 3, 4, 5}},
      {13, true, 13, 13, {1, 2, 3}},
      {20, true, 20, 20, {1, 2, 3, 4, 5}},
      {0, true, 0, 0, {}},
      {400, true, 299, 299, {}},                  // checked below: 3 * 24 - 1 + 3 chunks
      {5, false, 5, 5, {0}},
      {0, false, 0, 0, {}},
      {1000, false, 1000, 292, {}},               // k held at 48
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waveCount << (c.packed ? " packed" : " plain"));
    const HistoryPlan plan = c.packed ? PlanPackedHistory(c.waveCount) : PlanPlainHistory(c.waveCount);
    EXPECT_EQ(plan.count, c.count);
    EXPECT_EQ(plan.progress, c.progress);
    if (!c.chunks.empty() || c.waveCount == 0) {
      EXPECT_EQ(plan.chunks, c.chunks);
    }
  }
  EXPECT_EQ(PlanPackedHistory(400).chunks.size(), 3u * 24 - 1 + 3);
  EXPECT_EQ(PlanPackedHistory(400).chunks.back(), 74);
  EXPECT_EQ(PlanPlainHistory(1000).chunks.size(), 47u + 1);
}

// Device 0 (model 220), device 1 (model 1) and the missing device 7 all fail without any fake
// sleep, and nothing reaches device 0's port.
TEST_F(MonitorStepsTest, HistoryWithoutARequestFrameFailsAtOnce) {
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(1));
  const uint64_t slept = clock.sleptMs();
  EXPECT_FALSE(mon->ReadHistory(0, 1));
  EXPECT_FALSE(mon->ReadHistory(1, 1));
  EXPECT_FALSE(mon->ReadHistory(7, 1));
  EXPECT_EQ(clock.sleptMs(), slept);
  EXPECT_TRUE(ptys[0]->readExactly(1, 30).empty());
}

// A chunk frame made by hand: byte 1 0xAC, the first wave value low byte first in bytes 3 and 4
// (0x1234), and the wave count 30 in byte 15. It is queued on the slave side before waiting so the
// first 40 ms poll finds it. With nothing queued, the wait runs 100 polls of 40 ms, 4000 ms, then
// returns false.
TEST_F(MonitorStepsTest, HistoryWaitTakesAChunkOrGivesUpAfterHundredPolls) {
  ASSERT_TRUE(addSerial(220));
  std::array<uint8_t, 19> chunk{};
  chunk[1] = 0xAC;
  chunk[2] = 0;
  chunk[3] = 0x34;
  chunk[4] = 0x12;
  chunk[15] = 30;
  testsupport::SimSeal(chunk.data());
  ASSERT_TRUE(ptys[0]->write(chunk.data(), chunk.size()));
  ASSERT_TRUE(ptys[0]->waitSlaveQueued(19));
  uint64_t slept = clock.sleptMs();
  EXPECT_TRUE(mon->WaitHistoryChunk(0));
  EXPECT_EQ(clock.sleptMs() - slept, 40u);
  EXPECT_EQ(mon->GetDevice(0)->m_WaveCount, 30);
  EXPECT_EQ(mon->GetDevice(0)->m_Wave[0], 0x1234);

  slept = clock.sleptMs();
  EXPECT_FALSE(mon->WaitHistoryChunk(0));
  EXPECT_EQ(clock.sleptMs() - slept, 4000u);
}

// Devices whose m_ChcRatio is at or above the limit are listed by 1-based number with the ratio
// shown without decimals (20.2 as 20), so device 2 at 5.0 is left out; the Max entry shows the
// highest ratio with its decimal and stays even when no device is listed.
TEST_F(MonitorStepsTest, NoiseReportListsDevicesAtOrAboveTheLimit) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(addSerial(220));
  const float ratios[] = {20.2f, 5.0f, 18.0f};
  for (int n = 0; n < 3; ++n) mon->GetDevice(n)->m_ChcRatio = ratios[n];
  EXPECT_EQ(mon->GetNoiseReport(16), "底噪超标：【1】=20;【3】=18;【Max】=20.2");
  EXPECT_EQ(mon->GetNoiseReport(100), "底噪超标：【Max】=20.2");
}

// Index 3 has no device (-1), a text of other than four characters gives -2, a non-hex character
// gives 0, and only "a1B2" is sent, 19 bytes with 0xA1 and 0xB2 in bytes 13 and 14, so case does
// not matter.
TEST_F(MonitorStepsTest, SetDeviceIdChecksTheText) {
  ASSERT_TRUE(addSerial(220));
  const struct {
    int n;
    const char* text;
    int result;
  } cases[] = {{3, "1234", -1}, {0, "123", -2}, {0, "12345", -2}, {0, "12G4", 0}, {0, "a1B2", 19}};
  for (const auto& c : cases) EXPECT_EQ(mon->SetDeviceId(c.n, c.text), c.result) << c.text;
  const Bytes wire = ptys[0]->readExactly(19);
  ASSERT_EQ(wire.size(), 19u);
  EXPECT_EQ(wire[13], 0xA1);
  EXPECT_EQ(wire[14], 0xB2);
}

// A pty on port 30 serves as the ZigBee link, with node address 0x1234 added for device 0 and a
// computed device 1. The 25 bytes sent hold a sensor frame starting at byte 5, so frame offsets
// are read as 5 plus the offset. Index 2 has no device, so the call gives 0.
TEST_F(MonitorStepsTest, ZigbeeIdFollowsTheNodeAddress) {
  ptys.push_back(std::make_unique<testsupport::PtyPair>());
  ASSERT_TRUE(sandbox.map(30, ptys[0]->slavePath()));
  ASSERT_TRUE(mon->m_Zigbee.Open(30));
  mon->m_Zigbee.AddDevice(0x1234, 1);
  mon->m_AirFile.AddComputedDevice(1);
  EXPECT_EQ(mon->SyncZigbeeIdToAddress(0), 25);
  const Bytes wire = ptys[0]->readExactly(25);
  ASSERT_EQ(wire.size(), 25u);
  EXPECT_EQ(wire[5 + 1], 0xB4);
  EXPECT_EQ(wire[5 + 13], 0x34);  // the address bytes in the order they are sent
  EXPECT_EQ(wire[5 + 14], 0x12);
  EXPECT_EQ(mon->SyncZigbeeIdToAddress(1), 1);  // not a ZigBee device: nothing to do
  EXPECT_EQ(mon->SyncZigbeeIdToAddress(2), 0);
}

// The bench is rebuilt with one USB device, so the serial device added next is index 1. For the
// USB device SetFrameFormat sends nothing and returns 0. For the serial one it returns 19 and the
// frame length becomes 10; once its port is closed the call returns 0 and the length stays 10.
TEST_F(MonitorStepsTest, FrameFormatChangesTheFrameLengthOnlyWhenSent) {
  mon->m_UseUsb = 1;
  usb = monitortest::FakeUsbBench(1);
  mon = std::make_unique<SMonitorDevice>(usb.api());
  mon->m_UseUsb = 1;
  mon->OpenUsbDevices();
  ASSERT_TRUE(addSerial(220, "1A2B"));
  EXPECT_EQ(mon->SetFrameFormat(0, 2, 0), 0);  // not for USB devices
  EXPECT_TRUE(usb.out[0].empty());

  EXPECT_EQ(mon->SetFrameFormat(1, 2, 1), 19);
  EXPECT_EQ(mon->GetDevice(1)->GetFrameLength(), 10);
  mon->m_Coms.Port(0).CloseCom();
  EXPECT_EQ(mon->SetFrameFormat(1, 1, 0), 0);
  EXPECT_EQ(mon->GetDevice(1)->GetFrameLength(), 10);

  const uint64_t slept = clock.sleptMs();
  EXPECT_TRUE(mon->SetFrameFormatBoth(1, 1));
  EXPECT_EQ(clock.sleptMs() - slept, 10u);
}

// SendInfoFollowUp and SetCommInterval return false and leave m_IdState at 2; SendResetHalf and
// SendSensor2191Raw return true yet nothing reaches the port. PollSensor2191 sends its five bytes
// only until SetStandard(1), after which it still returns true but sends nothing.
TEST_F(MonitorStepsTest, CommandsWithoutAFrameLayoutSendNothing) {
  ASSERT_TRUE(addSerial(220));
  KVTDeviceInfo* d = mon->GetDevice(0);
  d->m_IdState = 2;
  EXPECT_FALSE(mon->SendInfoFollowUp(0));
  EXPECT_EQ(d->m_IdState, 2);
  EXPECT_FALSE(mon->SetCommInterval(0, 5));
  EXPECT_TRUE(mon->SendResetHalf(-1));
  d->SetModelCode(2191);
  EXPECT_TRUE(mon->SendSensor2191Raw());
  EXPECT_TRUE(ptys[0]->readExactly(1, 30).empty());

  EXPECT_TRUE(mon->PollSensor2191());
  EXPECT_EQ(ptys[0]->readExactly(5), (Bytes{0x11, 0x02, 0x0B, 0x01, 0xE1}));
  d->SetStandard(1);
  EXPECT_TRUE(mon->PollSensor2191());
  EXPECT_TRUE(ptys[0]->readExactly(1, 30).empty());
}

// Disabled device 1 gets nothing; the 4 ms are 2 ms for each of the two devices sent to.
// QueryAllDevices(false) skips device 2, whose ID is known, so 2 ms pass for device 0 alone, while
// true queries both; that gives device 0 two queries (0xA6) and device 2 one. SetScrambleModeAll
// returns 2 here, one for each enabled device.
TEST_F(MonitorStepsTest, CommandsToEveryDevicePauseBetweenDevices) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(addSerial(220));
  mon->GetDevice(1)->m_Enabled = 0;
  uint64_t slept = clock.sleptMs();
  EXPECT_TRUE(mon->SetPowerState(1, 2, -1));
  EXPECT_EQ(clock.sleptMs() - slept, 4u);
  pump();
  EXPECT_EQ(CountCommands(*sims[0], 0xBC), 1);
  EXPECT_EQ(CountCommands(*sims[1], 0xBC), 0);
  EXPECT_EQ(CountCommands(*sims[2], 0xBC), 1);

  mon->GetDevice(2)->m_IdKnown = 1;
  slept = clock.sleptMs();
  EXPECT_TRUE(mon->QueryAllDevices(false));
  EXPECT_EQ(clock.sleptMs() - slept, 2u);
  EXPECT_TRUE(mon->QueryAllDevices(true));
  pump();
  EXPECT_EQ(CountCommands(*sims[0], 0xA6), 2);
  EXPECT_EQ(CountCommands(*sims[2], 0xA6), 1);
  EXPECT_EQ(mon->SetScrambleModeAll(1, 9), 2);
}

}  // namespace

namespace {

// Commands read by the sensor as what was sent: a plain frame read by a
// scrambling sensor comes out as other bytes.
int ReadAs(const SimSensor& sim, uint8_t cmd, uint8_t b2, uint8_t b3) {
  // Unlike CountCommands, bytes 2 and 3 must both match as well as byte 1.
  int n = 0;
  for (const auto& c : sim.commands()) n += c[1] == cmd && c[2] == b2 && c[3] == b3 ? 1 : 0;
  return n;
}

}  // namespace

// A sensor that scrambles since an earlier session, the operator's choice
// made: the data query and the power-on that went out before its
// scrambling was known go again, scrambled, once it answered.
TEST_F(MonitorStepsTest, CommandsSentWhileScramblingIsUndecidedGoAgainOnceItIsKnown) {
  // ChooseScrambleMode(true) returns 1 and stamps m_ScrambleAskedAt; the data query and the
  // power-on go out while scrambling is still undecided. The second pump covers frames sent in
  // reaction to the first pump's replies. At the end the state is 255, the stamp is cleared, and
  // the sensor read each command exactly once as what was meant.
  ASSERT_TRUE(addSerial(220));
  SimSensor& sim = *sims[0];
  sim.scrambling = true;
  EXPECT_EQ(mon->ChooseScrambleMode(true), 1);
  EXPECT_NE(mon->GetDevice(0)->m_ScrambleAskedAt, 0);
  mon->AskData(0);
  mon->SetPowerState(1, 1, 0);
  pump();
  pump();
  const KVTDeviceInfo& d = *mon->GetDevice(0);
  EXPECT_EQ(d.m_ScrambleState, 255);
  EXPECT_EQ(d.m_ScrambleAskedAt, 0);
  EXPECT_EQ(ReadAs(sim, 0xB4, 4, 0), 1);  // the data query
  EXPECT_EQ(ReadAs(sim, 0xBC, 1, 1), 1);  // the power-on
}

// A sensor that never answers the scrambling command (firmware without
// it): once the wait ran out its answers are read as they come.
TEST_F(MonitorStepsTest, ASensorThatNeverAnswersTheScramblingCommandIsReadAfterTheWait) {
  // The sensor answers the 0xC6 command with no bytes and every other command as usual. Before the
  // wait runs out the device info query yields no ID; once the clock is one second past
  // kModeWaitSeconds, the same query yields the name and the stamp is cleared.
  ASSERT_TRUE(addSerial(220));
  SimSensor& sim = *sims[0];
  sim.onCommand = [](const std::array<uint8_t, 19>& cmd) -> std::optional<Bytes> {
    if (cmd[1] == 0xC6) return Bytes{};
    return std::nullopt;
  };
  mon->ChooseScrambleMode(true);
  mon->QueryDeviceInfo(0);
  pump();
  EXPECT_FALSE(mon->HasDeviceId(0));
  tick((SMonitorDevice::kModeWaitSeconds + 1) * 1000);
  mon->QueryDeviceInfo(0);
  pump();
  EXPECT_EQ(mon->GetDeviceName(0), "1A2B-0000");
  EXPECT_EQ(mon->GetDevice(0)->m_ScrambleAskedAt, 0);
}
