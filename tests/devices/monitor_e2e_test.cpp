// Whole runs against simulated sensors on pseudo-terminals: the start-up
// step that reads every device's id and version, the init step that turns
// payload scrambling on, a PM2.5 map written to
// a bench of ten devices, point by point with acknowledgement, where one
// device stays silent and one echoes wrong values, and temperature and
// humidity maps, which one echo confirms as a whole.
#include <gtest/gtest.h>

#include "monitor_fixture.h"

namespace {

using monitortest::Bytes;
using monitortest::MonitorTest;
using monitortest::PointsOf;
using testsupport::SimSensor;

class MonitorRunTest : public MonitorTest {
 protected:
  // One acquisition tick of the main window: every device reads, the step
  // check runs, then a second passes.
  int tick() {
    pump();
    const int r = mon->GetStepResult();
    clock.advanceMs(1000);
    return r;
  }
};

TEST_F(MonitorRunTest, StartUpStepReadsIdAndVersionOfEveryDevice) {
  const uint8_t firmware[4][3] = {{15, 8, 6}, {16, 1, 2}, {17, 12, 31}, {15, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(addSerial(220));
    sims.back()->hwId = {0x10, uint8_t(0x20 + i), 0x30, 0x40, 0x50, 0x60};
    std::copy(firmware[i], firmware[i] + 3, sims.back()->firmware.begin());
  }
  sims[2]->behaviour = SimSensor::Behaviour::Silent;  // reports, never answers

  mon->SetStep(kStepReadIdVersion);
  EXPECT_EQ(mon->GetStepText(), "读ID，读版本号...");
  EXPECT_EQ(mon->RunStep(), -1);
  int result = -1;
  int ticks = 0;
  for (; ticks < 60 && result != 6; ++ticks) {
    for (auto& s : sims) s->sendData(120, 240);
    result = tick();
  }
  ASSERT_EQ(result, 6);
  // The silent device was asked once per interval, six times, before the
  // step could end.
  EXPECT_EQ(PointsOf(*sims[2], 0xB4).size(), 6u);
  EXPECT_GE(ticks, 5 * 4);

  const char* const ids[4] = {"10 20 30 40 50 60 00 ", "10 21 30 40 50 60 00 ", "", "10 23 30 40 50 60 00 "};
  const char* const dates[4] = {"150806", "160102", "000000", "150101"};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(mon->GetDeviceIDStr(n), ids[n]);
    EXPECT_EQ(mon->GetDevice(n)->GetFirmwareDateText(), dates[n]);
    EXPECT_EQ(mon->GetStepOutcome(n), n == 2 ? StepOutcome::kGaveUp : StepOutcome::kDone);
    if (n != 2) {
      EXPECT_EQ(PointsOf(*sims[size_t(n)], 0xB4).size(), 1u);
    }
  }
}

TEST_F(MonitorRunTest, InitStepSwitchesScramblingOnEverywhere) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(addSerial(220));
  // Device 0 reports already; device 1 has not reported, so it is first
  // told its frame format; device 2 scrambles already.
  sims[0]->sendData(120, 240);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    pump(50);
    return mon->GetDevice(0)->m_ReportState == 1;
  }));
  sims[2]->scrambling = true;
  mon->GetDevice(2)->m_ScrambleState = 255;
  mon->GetDevice(2)->m_ScrambleKey = sims[2]->scrambleKey;

  mon->SetStep(kStepInit);
  EXPECT_EQ(mon->GetStepText(), "初始化...");
  EXPECT_EQ(mon->RunStep(), -1);
  int result = -1;
  for (int ticks = 0; ticks < 20 && result != 4; ++ticks) {
    sims[0]->sendData(120, 240);
    result = tick();
  }
  ASSERT_EQ(result, 4);

  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(mon->GetStepOutcome(n), StepOutcome::kDone);
    EXPECT_EQ(mon->GetDevice(n)->m_ScrambleState, 255);
    EXPECT_EQ(mon->GetDevice(n)->m_ScrambleKey, sims[size_t(n)]->scrambleKey);
    EXPECT_TRUE(sims[size_t(n)]->scrambling);
    for (const auto& c : sims[size_t(n)]->commands())
      if (c[1] == 0xC6) {
        EXPECT_EQ(c[2], 1);
        EXPECT_EQ(c[3], 1);
      }
  }
  EXPECT_FALSE(PointsOf(*sims[0], 0xC6).empty());
  EXPECT_TRUE(PointsOf(*sims[0], 0xB4).empty());
  EXPECT_EQ(PointsOf(*sims[1], 0xB4).size(), 2u);  // the frame-format pair
  EXPECT_FALSE(PointsOf(*sims[1], 0xC6).empty());
  EXPECT_TRUE(PointsOf(*sims[2], 0xC6).empty());

  // Both sides now scramble with the same key: scrambled queries are
  // understood and their scrambled answers decoded.
  for (int n = 0; n < 3; ++n) {
    sims[size_t(n)]->devId = {uint8_t(0x31 + n), 0x32, 0x33, 0x34};
    EXPECT_TRUE(mon->QueryDeviceInfo(n)) << n;
  }
  testsupport::WaitFor([&] {
    pump(50);
    return mon->HasDeviceId(0) && mon->HasDeviceId(1) && mon->HasDeviceId(2);
  });
  EXPECT_EQ(mon->GetDeviceName(0), "3132-3334");
  EXPECT_EQ(mon->GetDeviceName(1), "3232-3334");
  EXPECT_EQ(mon->GetDeviceName(2), "3332-3334");
}

class MonitorMapWriteTest : public MonitorRunTest {
 protected:
  // Prepares a device as the user calibration does: a scaled map, no
  // pending numbers, no point status; the step is set without restarting
  // the devices.
  void prepare(int n) {
    KVTDeviceInfo* d = mon->GetDevice(n);
    ASSERT_TRUE(CalMap_ScaleY(d->GetMap(2), 1.0f + 0.05f * float(n)));
    d->ClearPending();
    d->SetMapStatus(2, 0);
    d->m_StepDone = 1;  // left so by the start-up step
  }
  void expectDeviceHoldsHostMap(int n) {
    const CalMap* map = mon->GetDevice(n)->GetMap(2);
    const auto& simMap = sims[size_t(n)]->maps[2];
    for (int p = 0; p < 5; ++p) {
      EXPECT_EQ(simMap[size_t(p)].first, map->pt[p].x) << n << "/" << p;
      EXPECT_EQ(simMap[size_t(p)].second, map->pt[p].y) << n << "/" << p;
    }
  }
};

TEST_F(MonitorMapWriteTest, TenDevicesEachToldTheTruth) {
  mon->SetMapType(2);
  const uint16_t models[10] = {0, 1, 0, 1, 0, 220, 220, 220, 220, 220};
  for (uint16_t m : models) ASSERT_TRUE(addSerial(m));
  sims[3]->behaviour = SimSensor::Behaviour::Wrong;   // echoes y + 1
  sims[7]->behaviour = SimSensor::Behaviour::Silent;  // never echoes
  for (int n = 0; n < 10; ++n) prepare(n);
  mon->SetStep(kStepWriteMaps, StepDevices::kKeep);

  for (int n = 0; n < 10; ++n) EXPECT_EQ(mon->WriteMap(n), 1);
  int result = -1;
  int ticks = 0;
  for (; ticks < 60 && result != 2; ++ticks) {
    result = tick();
    // The step cannot end while the silent device is still being tried.
    if (PointsOf(*sims[7], 0xA8).size() < 6) {
      EXPECT_EQ(result, -1) << ticks;
    }
  }
  ASSERT_EQ(result, 2);

  const StepOutcome expected[10] = {StepOutcome::kDone, StepOutcome::kDone,     StepOutcome::kDone,
                                    StepOutcome::kMismatch, StepOutcome::kDone, StepOutcome::kDone,
                                    StepOutcome::kDone, StepOutcome::kGaveUp,   StepOutcome::kDone,
                                    StepOutcome::kDone};
  for (int n = 0; n < 10; ++n) EXPECT_EQ(mon->GetStepOutcome(n), expected[n]) << n;
  EXPECT_EQ(mon->DevicesWithOutcome(StepOutcome::kDone), (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 9}));
  EXPECT_EQ(mon->DevicesWithOutcome(StepOutcome::kMismatch), std::vector<int>{3});
  EXPECT_EQ(mon->DevicesWithOutcome(StepOutcome::kGaveUp), std::vector<int>{7});

  for (int n : {0, 1, 2, 4, 5, 6, 8, 9}) expectDeviceHoldsHostMap(n);
  // Models 0 and 1: every point at once, each with its read-back.
  for (int n : {0, 1, 2, 3, 4}) {
    EXPECT_EQ(PointsOf(*sims[size_t(n)], 0xA8), (std::vector<int>{0, 1, 2, 3, 4})) << n;
    EXPECT_EQ(PointsOf(*sims[size_t(n)], 0xA9), (std::vector<int>{0, 1, 2, 3, 4})) << n;
  }
  // The echo-driven chain: each point once, in order, no read-backs.
  for (int n : {5, 6, 8, 9}) {
    EXPECT_EQ(PointsOf(*sims[size_t(n)], 0xA8), (std::vector<int>{0, 1, 2, 3, 4})) << n;
    EXPECT_TRUE(PointsOf(*sims[size_t(n)], 0xA9).empty()) << n;
    const KVTDeviceInfo* d = mon->GetDevice(n);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(d->m_MapStatus[0][p], 2) << n << "/" << p;
  }
  // The silent device: point 0, five more times, then given up.
  EXPECT_EQ(PointsOf(*sims[7], 0xA8), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(MonitorMapWriteTest, ChainSendsTheNextPointOnlyAfterTheEcho) {
  mon->SetMapType(2);
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));  // a second device, written too, answers at once
  prepare(0);
  prepare(1);
  SimSensor& sim = *sims[0];
  std::vector<std::array<uint8_t, 19>> held;
  sim.onCommand = [&](const std::array<uint8_t, 19>& cmd) -> std::optional<Bytes> {
    if (cmd[1] != 0xA8) return std::nullopt;
    held.push_back(cmd);
    return Bytes{};  // the echo waits until the test lets it go
  };
  mon->SetStep(kStepWriteMaps, StepDevices::kKeep);
  mon->WriteMap(0);
  mon->WriteMap(1);

  for (int p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(tick(), -1);
    ASSERT_EQ(held.size(), size_t(p + 1));
    EXPECT_EQ(held.back()[3], p);
    EXPECT_EQ(tick(), -1);  // nothing more goes out while the echo is held
    EXPECT_EQ(held.size(), size_t(p + 1));
    ASSERT_TRUE(sim.sendRaw(sim.answer(held.back())));
  }
  pump();
  EXPECT_EQ(mon->GetStepResult(), 2);
  EXPECT_EQ(mon->GetStepOutcome(0), StepOutcome::kDone);
  EXPECT_EQ(mon->GetStepOutcome(1), StepOutcome::kDone);
  expectDeviceHoldsHostMap(0);
}

TEST_F(MonitorMapWriteTest, DevicesNotWrittenDoNotHoldTheStep) {
  mon->SetMapType(2);
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(220));
  prepare(0);
  mon->GetDevice(1)->m_StepDone = 0;  // never took part in a step
  mon->SetStep(kStepWriteMaps, StepDevices::kKeep);
  mon->WriteMap(0);
  int result = -1;
  for (int i = 0; i < 5 && result != 2; ++i) result = tick();
  EXPECT_EQ(result, 2);
  EXPECT_EQ(mon->GetStepOutcome(0), StepOutcome::kDone);
  EXPECT_EQ(mon->GetStepOutcome(1), StepOutcome::kNone);
  EXPECT_TRUE(PointsOf(*sims[1], 0xA8).empty());
}

// The one report of a map write: who confirmed, who echoed other values,
// who stayed silent. A device named but never written (as the reference
// standard in a zero calibration) is not in it; a write that begins after
// the last one ended reports only its own devices, one that joins a
// running write shares its report.
TEST_F(MonitorMapWriteTest, ReportNamesWhoConfirmedAndWhoFailed) {
  mon->SetMapType(2);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(addSerial(220));
  sims[1]->behaviour = SimSensor::Behaviour::Wrong;
  sims[2]->behaviour = SimSensor::Behaviour::Silent;
  auto runStep = [&] {
    int result = -1;
    for (int ticks = 0; ticks < 60 && result != 2; ++ticks) result = tick();
    return result;
  };

  mon->StartMapWrite({4});
  EXPECT_EQ(mon->GetStep(), kStepWriteMaps);
  EXPECT_EQ(mon->GetStepText(), "设置标定参数...");
  mon->WriteMap(4);
  ASSERT_EQ(runStep(), 2);
  mon->SetStep(kStepNone, StepDevices::kKeep);
  MapWriteReport report = mon->GetMapWriteReport();  // still there once the step ended
  EXPECT_EQ(report.written, std::vector<int>{4});
  EXPECT_EQ(report.confirmed, std::vector<int>{4});
  EXPECT_TRUE(report.failed.empty());

  // Named devices lose their point status and pending numbers; the others
  // keep theirs.
  mon->GetDevice(3)->SetMapStatus(2, 1);
  mon->StartMapWrite({0, 1, 3});
  EXPECT_EQ(mon->GetDevice(3)->GetMapStatusCount(2), 0);
  EXPECT_EQ(mon->GetDevice(3)->m_PendingCount, 0);
  EXPECT_TRUE(mon->GetDevice(4)->IsMapComplete(2));
  mon->WriteMap(0);
  mon->WriteMap(1);
  mon->StartMapWrite({2});  // joins the write under way
  mon->WriteMap(2);
  ASSERT_EQ(runStep(), 2);

  report = mon->GetMapWriteReport();
  EXPECT_EQ(report.written, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(report.confirmed, std::vector<int>{0});
  ASSERT_EQ(report.failed.size(), 2u);
  EXPECT_EQ(report.failed[0].device, 1);
  EXPECT_TRUE(report.failed[0].echoedOther);
  EXPECT_EQ(report.failed[1].device, 2);
  EXPECT_FALSE(report.failed[1].echoedOther);
  expectDeviceHoldsHostMap(0);
  EXPECT_TRUE(PointsOf(*sims[3], 0xA8).empty());
}

// Temperature and humidity (type 65): the write frame carries fixed bytes
// and the device echoes the four bytes it holds; the host compares them with
// its own, which it read from the device and moved by the map's points 1
// and 2.
class MonitorThWriteTest : public MonitorRunTest {
 protected:
  // The host reads every device's bytes (the display mode does so when it
  // puts type 65 in force), then prepares the write as the user
  // calibration does.
  void readAndPrepare(int mapMode) {
    mon->SetMapType(kMapTH);
    pump();
    for (int n = 0; n < mon->GetDeviceCount(); ++n) {
      KVTDeviceInfo* d = mon->GetDevice(n);
      CalMap_SetDefaults(d->GetMap(kMapTH), mapMode);
      d->ClearPending();
      d->SetMapStatus(kMapTH, 0);
      d->m_StepDone = 1;
    }
    mon->SetStep(kStepWriteMaps, StepDevices::kKeep);
  }
  int runStep() {
    int result = -1;
    for (int ticks = 0; ticks < 60 && result != 2; ++ticks) result = tick();
    return result;
  }
  std::vector<std::array<uint8_t, 19>> writes(int n) const {
    std::vector<std::array<uint8_t, 19>> out;
    for (const auto& c : sims[size_t(n)]->commands())
      if (c[1] == 0xA8) out.push_back(c);
    return out;
  }
};

TEST_F(MonitorThWriteTest, WriteThatKeepsTheOffsetsConfirmsAndFinishes) {
  struct Case {
    uint16_t model;
    std::array<uint8_t, 4> th;  // DT, ST, DH, SH the device holds
    SimSensor::Behaviour behaviour;
    StepOutcome outcome;
    const char* status;
  };
  // Bytes of 0x80 and above (negative offsets, SH 200) confirm as well.
  const Case cases[] = {
      {220, {0xFE, 100, 3, 98}, SimSensor::Behaviour::Normal, StepOutcome::kDone, "66666"},
      {220, {0x85, 0xC8, 0xF0, 0xC8}, SimSensor::Behaviour::Normal, StepOutcome::kDone, "66666"},
      {0, {0x02, 97, 0x81, 101}, SimSensor::Behaviour::Normal, StepOutcome::kDone, "66666"},
      {1, {0x00, 100, 5, 100}, SimSensor::Behaviour::Normal, StepOutcome::kDone, "66666"},
      // ST comes back one higher than the device reported it: the map is
      // read back, and holds what the device holds.
      {220, {0xFE, 100, 3, 98}, SimSensor::Behaviour::Wrong, StepOutcome::kMismatch, "66666"},
      {220, {0xFE, 100, 3, 98}, SimSensor::Behaviour::Silent, StepOutcome::kGaveUp, "00000"},
  };
  const size_t count = std::size(cases);
  for (const Case& c : cases) {
    ASSERT_TRUE(addSerial(c.model));
    sims.back()->th = c.th;
  }
  readAndPrepare(kCalMapIdentity);
  for (size_t n = 0; n < count; ++n) {
    sims[n]->behaviour = cases[n].behaviour;
    EXPECT_EQ(mon->GetDevice(int(n))->m_ThDT, int8_t(cases[n].th[0])) << n;
  }
  for (size_t n = 0; n < count; ++n) EXPECT_EQ(mon->WriteMap(int(n)), 1);
  ASSERT_EQ(runStep(), 2);

  for (size_t n = 0; n < count; ++n) {
    SCOPED_TRACE(n);
    const Case& c = cases[n];
    const KVTDeviceInfo* d = mon->GetDevice(int(n));
    EXPECT_EQ(mon->GetStepOutcome(int(n)), c.outcome);
    std::string status;
    for (int p = 0; p < 5; ++p) status += char('0' + d->m_MapStatus[4][p]);
    // Models 0 and 1 read the bytes back after writing: all five marked.
    EXPECT_EQ(status, c.model < 2 ? "66666" : c.status);
    if (c.behaviour != SimSensor::Behaviour::Wrong) {
      EXPECT_EQ(d->m_ThDT, int8_t(c.th[0]));
      EXPECT_EQ(d->m_ThDH, int8_t(c.th[2]));
    }
    // Every write frame carries the fixed bytes; the chain needs one echo.
    const auto sent = writes(int(n));
    ASSERT_FALSE(sent.empty());
    for (const auto& f : sent) {
      EXPECT_EQ(f[2], 65);
      EXPECT_EQ(f[4], 0x00);
      EXPECT_EQ(f[5], 0x64);
      EXPECT_EQ(f[6], 0x00);
      EXPECT_EQ(f[7], 0x64);
      EXPECT_EQ(f[8], 1);
    }
    const size_t expectedWrites = c.model < 2 ? 5 : c.behaviour == SimSensor::Behaviour::Silent ? 6 : 1;
    EXPECT_EQ(sent.size(), expectedWrites);
  }
  EXPECT_EQ(mon->DevicesWithOutcome(StepOutcome::kDone), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(MonitorThWriteTest, OffsetsTheDeviceDidNotTakeAreNotConfirmed) {
  // The factory map moves DT by 7 - 20 and DH by 500 - 520: the host
  // expects new offsets, the device still holds the old ones.
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(addSerial(0));
  readAndPrepare(kCalMapFactory);
  const int8_t dt0 = mon->GetDevice(1)->m_ThDT;
  const int8_t dh0 = mon->GetDevice(1)->m_ThDH;
  EXPECT_EQ(mon->WriteMap(0), 1);
  EXPECT_EQ(mon->WriteMap(1), 1);
  // Five frames went to the model-0 device: the offsets moved once.
  EXPECT_EQ(mon->GetDevice(1)->m_ThDT, int8_t(dt0 - 13));
  EXPECT_EQ(mon->GetDevice(1)->m_ThDH, int8_t(dh0 - 20));
  ASSERT_EQ(runStep(), 2);
  EXPECT_EQ(mon->GetStepOutcome(0), StepOutcome::kMismatch);
  EXPECT_EQ(mon->GetStepOutcome(1), StepOutcome::kMismatch);
}

}  // namespace
