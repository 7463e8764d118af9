/*
 * Tests SFanCom, which drives a fan and purifier relay either over a serial board or over a
 * network relay. Over a pty mapped to COM7 the tests check each 8-byte command, the state fields
 * and the status text. They also check the automatic control, which compares a PM2.5 value with
 * per-level thresholds and counts ticks, and the parsing of IP text. The network relay tests send
 * KVT relay frames to a UDP peer. FakeClock records sleeps instead of waiting, and MessageRecorder
 * collects shown messages.
 */
#include "devices/fan_com.h"

#include <gtest/gtest.h>

#include <vector>

#include "devices/kvt_decode.h"
#include "devices/kvt_frame.h"
#include "platform/com_port_map.h"
#include "platform/fake_clock.h"
#include "platform/files.h"
#include "platform/ip_dev_lib.h"
#include "platform/message_recorder.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/udp_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::PtyPair;

// The relay board on COM7, which the settings file maps to a pty.
class FanComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    // Program dir and scan roots are saved here and restored in TearDown, so later tests see the
    // originals.
    savedDir = platform::ProgramDir();
    savedRoots = platform::DefaultComPortScanRoots();
    platform::SetProgramDir(tmp.path());
    // The port scan is pointed at temp-dir paths that nothing creates, so only the ini mapping
    // below can name COM7.
    platform::ComPortScanRoots none;
    none.sysClassTty = tmp.file("no-sys");
    none.dev = tmp.file("no-dev");
    none.serialById = tmp.file("no-by-id");
    platform::SetDefaultComPortScanRoots(none);
    ASSERT_TRUE(platform::WriteFileAtomic(tmp.file("DravoCalibrate.ini"),
                                          "[ComPorts]\nCOM7=" + pty.slavePath() + "\n"));
  }
  void TearDown() override {
    // The port is closed before the settings are restored.
    fan.m_Port.CloseCom();
    platform::SetProgramDir(savedDir);
    platform::SetDefaultComPortScanRoots(savedRoots);
  }
  // The next 8-byte relay command the board received (empty when none came).
  Bytes Next() {
    // Only the missing bytes are read. Example: 3 bytes held, so 5 more are asked for. Leftovers
    // from a longer read stay in `held` for the next call.
    if (held.size() < 8) {
      Bytes more = pty.readExactly(8 - held.size());
      held.insert(held.end(), more.begin(), more.end());
    }
    // A short read gives an empty result, which is how "no command came" shows up in the
    // expectations.
    if (held.size() < 8) return {};
    Bytes cmd(held.begin(), held.begin() + 8);
    held.erase(held.begin(), held.begin() + 8);
    return cmd;
  }

  platform::FakeClock clock;
  platform::MessageRecorder messages;
  TempDir tmp;
  PtyPair pty;
  std::string savedDir;
  platform::ComPortScanRoots savedRoots;
  SFanCom fan;
  Bytes held;
};

TEST_F(FanComTest, StartsIdleWithTheLevelTable) {
  EXPECT_EQ(fan.m_StateNo, -1);
  EXPECT_EQ(fan.m_FanState, 1);
  EXPECT_EQ(fan.m_PurifierState, 1);
  EXPECT_EQ(fan.m_NetMode, 0);
  // Seven levels. The last three have threshold 0, so no non-negative value is below them.
  const float expect[] = {920, 550, 350, 150, 0, 0, 0};
  for (int level = 0; level < 7; ++level) EXPECT_EQ(fan.LevelThreshold(level), expect[level]) << level;
}

TEST_F(FanComTest, FanAndKeyCommandsOnTheSerialBoard) {
  ASSERT_TRUE(fan.OpenFanCom(7));
  EXPECT_EQ(fan.m_PortNo, 7);
  EXPECT_TRUE(fan.FanOn());
  // Each expected command ends with the low byte of the sum of its first seven: 0x55+1+1+2+2+0+0 =
  // 0x5B.
  EXPECT_EQ(Next(), (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x00, 0x5B}));
  EXPECT_EQ(fan.GetStateText(), "风扇=开;净化=关;");

  const uint64_t slept = clock.sleptMs();
  // The purifier is switched by two commands, byte 6 going 2 then 1, with 1000 ms of sleep between
  // them in all.
  EXPECT_TRUE(fan.SwitchPurifier());
  EXPECT_EQ(Next(), (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x02, 0x5D}));
  EXPECT_EQ(Next(), (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x00, 0x01, 0x5C}));
  EXPECT_EQ(clock.sleptMs() - slept, 1000u);
  EXPECT_EQ(fan.m_PurifierState, 2);
  EXPECT_EQ(fan.GetStateText(), "风扇=开;净化=开");

  EXPECT_TRUE(fan.ClosePurifier());
  // Closing uses the same pair of values, but on byte 5.
  EXPECT_EQ(Next(), (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x02, 0x00, 0x5D}));
  EXPECT_EQ(Next(), (Bytes{0x55, 0x01, 0x01, 0x02, 0x02, 0x01, 0x00, 0x5C}));
  EXPECT_EQ(fan.m_PurifierState, 1);

  EXPECT_TRUE(fan.FanOff());
  EXPECT_EQ(Next(), (Bytes{0x55, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x59}));
  EXPECT_EQ(fan.GetStateText(), "风扇=关;净化=关;");
  EXPECT_TRUE(messages.entries().empty());
}

TEST_F(FanComTest, CommandsOnAClosedPortReportFailureButKeepTheState) {
  // With no port open, the commands fail, yet the state fields still change to 2.
  EXPECT_FALSE(fan.FanOn());
  EXPECT_EQ(fan.m_FanState, 2);
  EXPECT_FALSE(fan.SwitchPurifier());
  EXPECT_EQ(fan.m_PurifierState, 2);
  EXPECT_EQ(fan.LastCommand()[6], 1);
  // A port that does not open shows its message and the relay goes on.
  EXPECT_TRUE(fan.OpenFanCom(9));
  EXPECT_EQ(messages.entries().size(), 1u);
  EXPECT_FALSE(fan.FanOff());
}

TEST_F(FanComTest, AutomaticIdleDoesNothing) {
  ASSERT_TRUE(fan.OpenFanCom(7));
  // With no level chosen (m_StateNo -1), nothing is sent and the tick counters stay untouched.
  EXPECT_EQ(fan.AutoControl(100), "无动作mBDPM25Data=100.0");
  EXPECT_EQ(fan.m_TicksOff, 0);
  EXPECT_TRUE(pty.readAvailable().empty());
  EXPECT_EQ(fan.m_StateNo, -1);
}

TEST_F(FanComTest, AutomaticSwitchesOffBelowTheLevelAfterTwentyTicks) {
  ASSERT_TRUE(fan.OpenFanCom(7));
  EXPECT_TRUE(fan.RestartAuto());  // level 0, purifier on
  Next();
  Next();
  ASSERT_EQ(fan.m_PurifierState, 2);
  // Tick 21 keeps the purifier on and tick 22 switches it off. 900 is below level 0's threshold of
  // 920, so the tick count alone decides.
  fan.m_TicksOn = 20;
  EXPECT_EQ(fan.AutoControl(900), "净化器已开启=21;mBDPM25Data=900.0;m_StateNo=0");
  EXPECT_EQ(fan.m_PurifierState, 2);
  EXPECT_TRUE(fan.m_Log.empty());
  EXPECT_EQ(fan.AutoControl(900), "净化器已开启=22;mBDPM25Data=900.0;m_StateNo=0");
  EXPECT_EQ(fan.m_PurifierState, 1);
  EXPECT_EQ(fan.m_TicksOff, 0);
  ASSERT_EQ(fan.m_Log.size(), 1u);
  EXPECT_EQ(fan.m_Log[0], "关闭净化：mBDPM25Data=900.0;m_StateNo=0");
  EXPECT_EQ(Next(), (Bytes{0x55, 0x01, 0x01, 0x01, 0x01, 0x00, 0x02, 0x5B}));
  EXPECT_EQ(Next(), (Bytes{0x55, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x5A}));
  // CopyLog replaces what the target held, so "old" is gone.
  std::vector<std::string> copy{"old"};
  fan.CopyLog(copy);
  EXPECT_EQ(copy, fan.m_Log);
}

TEST_F(FanComTest, AutomaticHoldsALevelThenCleansDownToTheNext) {
  fan.SetFanLevels();
  std::string text;
  // No port is open here. The states still change; only the commands go nowhere.
  for (int i = 0; i < 900; ++i) text = fan.AutoControl(500);
  EXPECT_EQ(text, "净化器已关闭=900;mBDPM25Data=500.0;m_StateNo=0");
  EXPECT_EQ(fan.m_PurifierState, 1);
  text = fan.AutoControl(500);
  // Tick 901 moves to level 1, switches the purifier on and resets m_TicksOn.
  EXPECT_EQ(text, "净化器已关闭=901;mBDPM25Data=500.0;m_StateNo=1");
  EXPECT_EQ(fan.m_PurifierState, 2);
  EXPECT_EQ(fan.m_TicksOn, 0);
  ASSERT_EQ(fan.m_Log.size(), 1u);
  EXPECT_EQ(fan.m_Log[0], "开启净化：mBDPM25Data=500.0;m_StateNo=1");
}

TEST_F(FanComTest, AutomaticSwitchesOffBelowTheThresholdOfTheLevel) {
  struct Case {
    int level;
    float value;
    bool switchesOff;
  };
  // Switching off needs a value strictly below the level's threshold: 920.0 at level 0 stays on.
  const Case cases[] = {
      {0, 919.9f, true}, {0, 920.0f, false}, {3, 149.0f, true}, {4, 0.0f, false}, {7, 0.0f, false},
      {1, 0.0f, true},
      // No reference device (-1) is below every threshold, the last level's 0 too.
      {0, -1.0f, true},  {4, -1.0f, true},   {7, -1.0f, true},
  };
  for (const Case& c : cases) {
    fan.m_StateNo = c.level;
    fan.m_PurifierState = 2;
    // The tick count is set past 22, so only the threshold decides each case.
    fan.m_TicksOn = 30;
    fan.AutoControl(c.value);
    EXPECT_EQ(fan.m_PurifierState == 1, c.switchesOff) << c.level << " " << c.value;
  }
}

TEST(FanComAddress, InetPtonTellsErrorsFromBroadcast) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"255.255.255.255", true}, {"192.168.1.20", true}, {"1.2.3.400", false},
                        {"", false},               {"localhost", false}};
  for (const Case& c : cases) {
    uint32_t a = 0;
    // Failure is reported by the return value. The all-ones broadcast address is a valid result,
    // so the address itself cannot signal failure.
    EXPECT_EQ(SFanCom::IpToAddr(c.text, a), c.ok) << c.text;
  }
  uint32_t a = 0;
  ASSERT_TRUE(SFanCom::IpToAddr("255.255.255.255", a));
  EXPECT_EQ(a, 0xFFFFFFFFu);
}

TEST(FanComNetwork, FanCommandsGoToTheNetworkRelay) {
  platform::FakeClock clock;
  testsupport::UdpPeer relay("127.0.0.44");
  ASSERT_TRUE(relay.ok());
  platform::IpDevLib lib(0, relay.port());
  ASSERT_TRUE(lib.Init());
  SFanCom fan;
  // An unparsable address is refused and the mode stays serial (0).
  EXPECT_FALSE(fan.SetNetworkRelay(&lib, "127.0.0.300"));
  EXPECT_EQ(fan.m_NetMode, 0);
  ASSERT_TRUE(fan.SetNetworkRelay(&lib, "127.0.0.44"));
  EXPECT_EQ(fan.m_NetMode, 1);

  SKVTDecode codec;
  auto relayFrame = [&](int mode) {
    uint8_t b[kvt::kTxBufferLen];
    EXPECT_TRUE(codec.BuildRelayFrame(b, mode));
    // Only the first 10 bytes of the built frame are compared with what the peer receives.
    return Bytes(b, b + 10);
  };
  // Over the network, FanOn sends three frames (modes 0, 2, 1) with 5 ms of sleep in all. FanOff
  // sends modes 0, 3, 1.
  EXPECT_TRUE(fan.FanOn());
  EXPECT_EQ(clock.sleptMs(), 5u);
  EXPECT_EQ(relay.receive(), relayFrame(0));
  EXPECT_EQ(relay.receive(), relayFrame(2));
  EXPECT_EQ(relay.receive(), relayFrame(1));
  EXPECT_TRUE(fan.FanOff());
  EXPECT_EQ(relay.receive(), relayFrame(0));
  EXPECT_EQ(relay.receive(), relayFrame(3));
  EXPECT_EQ(relay.receive(), relayFrame(1));
  EXPECT_EQ(fan.m_FanState, 1);

  lib.Close();
  // With the library closed, FanOn fails but still sets m_FanState to 2, as on a closed serial
  // port.
  EXPECT_FALSE(fan.FanOn());  // nothing could be sent
  EXPECT_EQ(fan.m_FanState, 2);
  // A null library with empty text is accepted and returns the fan to serial mode 0.
  ASSERT_TRUE(fan.SetNetworkRelay(nullptr, ""));
  EXPECT_EQ(fan.m_NetMode, 0);
}

}  // namespace
