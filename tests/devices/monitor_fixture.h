// Shared set-up of the device-manager tests: a manager over a fake USB bus,
// a fake clock, a message recorder, and serial devices on pseudo-terminals
// (each with a simulated sensor on the other side).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "devices/monitor_device.h"
#include "monitor_fake_usb.h"
#include "platform/fake_clock.h"
#include "platform/message_recorder.h"
#include "support/com_port_sandbox.h"
#include "support/pty_pair.h"
#include "support/sim_sensor.h"

namespace monitortest {

// Byte 3 (the point) of every command with that command byte a simulated
// sensor received, oldest first.
inline std::vector<int> PointsOf(const testsupport::SimSensor& sim, uint8_t cmd) {
  std::vector<int> points;
  for (const auto& c : sim.commands())
    if (c[1] == cmd) points.push_back(c[3]);
  return points;
}

class MonitorTest : public ::testing::Test {
 protected:
  explicit MonitorTest(int usbDevices = 0) : usb(usbDevices) {}

  void SetUp() override {
    mon = std::make_unique<SMonitorDevice>(usb.api());
    mon->m_Decode.SetRandomSource([] { return 7u; });
  }

  // A serial device of the model on a fresh pty (port number 10 + k); its
  // simulated sensor is sims.back(). False when the port did not open.
  bool addSerial(uint16_t model, const std::string& name = "") {
    const int port = 10 + int(ptys.size());
    ptys.push_back(std::make_unique<testsupport::PtyPair>());
    if (!ptys.back()->ok() || !sandbox.map(port, ptys.back()->slavePath())) return false;
    sims.push_back(std::make_unique<testsupport::SimSensor>(testsupport::FdLink(ptys.back()->master())));
    return mon->m_Coms.AddCom(port, model, name);
  }

  // Lets every sensor answer and the manager read every device until
  // nothing moves for a few rounds and 30 ms (bounded): on a loaded machine
  // a pty's bytes may take some milliseconds. Returns the reply codes seen.
  std::vector<int> pump(int timeoutMs = 500) {
    std::vector<int> codes;
    int quiet = 0;
    auto lastMove = std::chrono::steady_clock::now();
    testsupport::WaitFor(
        [&] {
          int moved = 0;
          for (auto& s : sims) moved += s->poll();
          for (int n = 0; n < mon->GetDeviceCount(); ++n) {
            for (int guard = 0; guard < 64; ++guard) {
              const int r = mon->ReadAndProcess(n, nullptr);
              if (mon->LastReadLength() <= 0) break;
              ++moved;
              if (r != 0) codes.push_back(r);
            }
          }
          for (auto& p : ptys) moved += p->slaveQueued() > 0 ? 1 : 0;
          quiet = moved ? 0 : quiet + 1;
          if (moved) lastMove = std::chrono::steady_clock::now();
          return quiet >= 5 && std::chrono::steady_clock::now() - lastMove >= std::chrono::milliseconds(30);
        },
        timeoutMs);
    return codes;
  }

  testsupport::ComPortSandbox sandbox;
  platform::MessageRecorder rec;
  platform::FakeClock clock;
  FakeUsbBench usb;
  std::vector<std::unique_ptr<testsupport::PtyPair>> ptys;
  std::vector<std::unique_ptr<testsupport::SimSensor>> sims;
  std::unique_ptr<SMonitorDevice> mon;
};

}  // namespace monitortest
