// A PM2.5 map written to one simulated sensor that answers its writes in a
// scripted order: late, twice, or after it was given up. Each row says what
// the write report, the point statuses and the sensor's log of writes must
// show at the end.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "monitor_fixture.h"

namespace {

using monitortest::Bytes;
using monitortest::MonitorTest;
using monitortest::PointsOf;
using testsupport::SimSensor;

constexpr int kTries = SMonitorDevice::kStepTries;

// One echo the sensor sends: to which write of the point (1 = the first),
// and whether with the values sent.
struct Echo {
  int write;
  bool good;
};

struct EchoRow {
  const char* name;
  // The echoes the sensor sends when it receives the `write`-th write of
  // `point` (from 1).
  std::function<std::vector<Echo>(int point, int write)> echoes;
  // Once the device is given up, the sensor echoes the last write of point
  // 4 after all, with the values sent.
  bool lateEcho;
  StepOutcome outcome;
  bool confirmed;    // in the report's confirmed list, else in its failed list
  bool echoedOther;  // a failure: other values came back (else: no answer)
  std::array<int, 5> status;  // point statuses at the end (2: confirmed, 1: read back)
  std::array<int, 5> writes;  // writes of each point the sensor received
  // Points read back once the write ended: those it could not vouch for.
  std::vector<int> reads;
};
void PrintTo(const EchoRow& row, std::ostream* os) { *os << row.name; }

const EchoRow kRows[] = {
    // Every point is answered only on its last try: each echo gives the
    // device its tries back, so the write completes.
    {"AnswersEveryPointOnItsLastTry",
     [](int, int write) { return write == kTries ? std::vector<Echo>{{write, true}} : std::vector<Echo>{}; },
     false, StepOutcome::kDone, true, false, {2, 2, 2, 2, 2}, {kTries, kTries, kTries, kTries, kTries}, {}},
    // Point 1's first write is answered late, after its repeat, and with
    // stale values; the repeat's good echo follows and puts it right.
    {"GoodRepeatEchoClearsAnEarlierMismatch",
     [](int point, int write) {
       if (point != 1) return std::vector<Echo>{{write, true}};
       if (write == 1) return std::vector<Echo>{};
       return std::vector<Echo>{{1, false}, {write, true}};
     },
     false, StepOutcome::kDone, true, false, {2, 2, 2, 2, 2}, {1, 2, 1, 1, 1}, {}},
    // Point 4 is never answered in time: the device is given up and asked
    // what it holds there (it never took the new value); the echo that
    // comes after changes nothing.
    {"EchoAfterGiveUpIsIgnored",
     [](int point, int write) { return point < 4 ? std::vector<Echo>{{write, true}} : std::vector<Echo>{}; },
     true, StepOutcome::kGaveUp, false, false, {2, 2, 2, 2, 1}, {1, 1, 1, 1, kTries}, {4}},
};

class MapEchoTest : public MonitorTest, public ::testing::WithParamInterface<EchoRow> {
 protected:
  // One acquisition tick after the step interval has passed.
  int tick() {
    pump();
    const int r = mon->GetStepResult();
    clock.advanceMs(4000);
    return r;
  }

  // The echo of the `write`-th write of `point`, good or with y + 1.
  Bytes echoOf(int point, const Echo& e) {
    SimSensor& sim = *sims[0];
    const auto& cmd = writes[point].at(size_t(e.write - 1));
    sim.behaviour = e.good ? SimSensor::Behaviour::Normal : SimSensor::Behaviour::Wrong;
    Bytes out = sim.answer(cmd);
    sim.behaviour = SimSensor::Behaviour::Normal;
    return out;
  }

  std::map<int, std::vector<std::array<uint8_t, 19>>> writes;  // by point
};

TEST_P(MapEchoTest, ReportAndStatusFollowTheEchoes) {
  const EchoRow& row = GetParam();
  mon->SetMapType(2);
  ASSERT_TRUE(addSerial(220));
  ASSERT_TRUE(CalMap_ScaleY(mon->GetDevice(0)->GetMap(2), 1.1f));
  sims[0]->onCommand = [&](const std::array<uint8_t, 19>& cmd) -> std::optional<Bytes> {
    if (cmd[1] != 0xA8) return std::nullopt;
    const int point = cmd[3];
    writes[point].push_back(cmd);
    Bytes out;
    for (const Echo& e : row.echoes(point, int(writes[point].size()))) {
      const Bytes echo = echoOf(point, e);
      out.insert(out.end(), echo.begin(), echo.end());
    }
    return out;
  };

  mon->StartMapWrite({0});
  ASSERT_EQ(mon->WriteMap(0), 1);
  int result = -1;
  for (int ticks = 0; ticks < 80 && result != 2; ++ticks) result = tick();
  ASSERT_EQ(result, 2);
  if (row.lateEcho) {
    ASSERT_FALSE(writes[4].empty());
    ASSERT_TRUE(sims[0]->sendRaw(echoOf(4, {int(writes[4].size()), true})));
    pump();
    EXPECT_EQ(mon->GetStepResult(), 2);
  }

  EXPECT_EQ(mon->GetStepOutcome(0), row.outcome);
  const MapWriteReport report = mon->GetMapWriteReport();
  EXPECT_EQ(report.written, std::vector<int>{0});
  if (row.confirmed) {
    EXPECT_EQ(report.confirmed, std::vector<int>{0});
    EXPECT_TRUE(report.failed.empty());
  } else {
    EXPECT_TRUE(report.confirmed.empty());
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].device, 0);
    EXPECT_EQ(report.failed[0].echoedOther, row.echoedOther);
  }
  const KVTDeviceInfo* dev = mon->GetDevice(0);
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(dev->m_MapStatus[0][p], row.status[size_t(p)]) << "point " << p;
    EXPECT_EQ(writes[p].size(), size_t(row.writes[size_t(p)])) << "point " << p;
  }
  // The chain reads nothing back; a write that failed reads back what it
  // cannot vouch for, so the record holds what the sensor holds.
  EXPECT_EQ(PointsOf(*sims[0], 0xA9), row.reads);
  const CalMap* map = dev->GetMap(2);
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(map->pt[p].x, sims[0]->maps[2][size_t(p)].first) << "point " << p;
    EXPECT_EQ(map->pt[p].y, sims[0]->maps[2][size_t(p)].second) << "point " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MapEchoTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<EchoRow>& info) { return std::string(info.param.name); });

}  // namespace
