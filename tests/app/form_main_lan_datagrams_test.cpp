// Datagrams of no bytes on the LAN, as a misbehaving sensor or another
// program on the network sends them: they hold no sensor back, and the
// status bar counts them with the other datagrams the workbench threw away.
#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "form_main_fixture.h"
#include "platform/number_text.h"
#include "support/sim_udp_link.h"
#include "support/udp_peer.h"

using testsupport::FormMainTest;

namespace {

using LanDatagramsTest = FormMainTest;

// A sensor's frame behind 200 empty datagrams (from the sensor itself, from
// another address, or from both) is recorded within two ticks, and every
// empty one is counted in "程序丢弃".
TEST_F(LanDatagramsTest, EmptyDatagramsAheadOfAFrameAreCountedAndPassedOver) {
  TFormMain& w = makeLan();
  SMonitorDevice& md = *w.m_MonitorDevice;
  ASSERT_TRUE(md.m_Ethernet.IsReady());
  const uint16_t port = md.m_Ethernet.Lib().BoundPort();
  testsupport::SimLanSensor sensor("127.0.0.9", port);
  testsupport::UdpPeer other("127.0.0.4");
  ASSERT_TRUE(sensor.ok() && other.ok());
  ASSERT_TRUE(sensor.sim.sendData(100, 0));
  ASSERT_TRUE(tickUntil([&] { return md.GetDeviceCount() == 1 && w.m_DeviceStates->At(0)->measureCount >= 1; }));
  EXPECT_EQ(app::Utf8(w.LabelLanDrops->text()), "网络丢包=0 程序丢弃=0");

  const struct {
    const char* what;
    int fromSensor, fromOther;
  } cases[] = {
      {"from the sensor itself", 200, 0},
      {"from another address", 0, 200},
      {"from both, in turn", 100, 100},
  };
  int empties = 0;
  uint16_t pm = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < c.fromSensor || k < c.fromOther; ++k) {
      if (k < c.fromSensor) {
        ASSERT_TRUE(sensor.peer->sendTo(port, {}));
      }
      if (k < c.fromOther) {
        ASSERT_TRUE(other.sendTo(port, {}));
      }
    }
    empties += c.fromSensor + c.fromOther;
    ASSERT_TRUE(sensor.sim.sendData(++pm, 0));
    const SRecordData* s = w.LiveStore(0);
    EXPECT_TRUE(tickUntil([&] { return s->m_Records[s->m_LastIndex].m_PM25 == pm; }, 2));
    EXPECT_EQ(app::Utf8(w.LabelLanDrops->text()), "网络丢包=0 程序丢弃=" + platform::IntToStr(empties));
  }
  EXPECT_EQ(md.GetDeviceCount(), 1);
  EXPECT_TRUE(rec.texts().empty());
}

}  // namespace
