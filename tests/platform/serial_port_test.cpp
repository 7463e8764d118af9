/*
 * Tests SerialPort against a pseudo-terminal pair: the port opens the pair's slave path while the
 * test writes and reads through the pair's other end. The fixture opens the port before each
 * fixture test, so those tests start with an open port that holds the device; tests needing
 * another device make their own pair or folder. Together they check that settings are applied or
 * refused whole, that opening is exclusive and its failures classified, that reads take only
 * queued bytes, that bytes pass unchanged, that purge empties the input, that a closed port
 * refuses everything, that an unplugged device reports Gone and that moves keep one owner.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "platform/files.h"

using platform::SerialError;
using platform::SerialParity;
using platform::SerialPort;
using platform::SerialSettings;
using platform::SerialStopBits;
using testsupport::PtyPair;

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // Seven is odd, so the values cycle through all 256 bytes before repeating, and a dropped or
  // shifted byte shows in the comparison.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
  return v;
}

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    // LastErrorText is printed only on failure to say why the open failed.
    ASSERT_TRUE(port.Open(pty.slavePath())) << port.LastErrorText();
  }
  PtyPair pty;
  SerialPort port;
};

TEST_F(SerialPortTest, ConfigureAppliesTheFourSettingsOrRefusesAndKeepsTheOld) {
  struct Case {
    uint32_t baud;
    uint8_t bits;
    SerialParity parity;
    SerialStopBits stop;
    bool ok;
  };
  // A pseudo-terminal takes any speed but always runs 8 bits without
  // parity: what it quietly drops must be refused, not reported as set.
  const Case cases[] = {
      {9600, 8, SerialParity::None, SerialStopBits::One, true},
      {57600, 8, SerialParity::None, SerialStopBits::Two, true},
      {115200, 8, SerialParity::None, SerialStopBits::One, true},
      {14400, 8, SerialParity::None, SerialStopBits::One, true},   // no termios constant
      {256000, 8, SerialParity::None, SerialStopBits::One, true},  // no termios constant
      {110, 8, SerialParity::None, SerialStopBits::One, true},
      {9600, 4, SerialParity::None, SerialStopBits::One, false},
      {9600, 9, SerialParity::None, SerialStopBits::One, false},
      {9600, 8, SerialParity::None, SerialStopBits::OneAndHalf, false},
      {0, 8, SerialParity::None, SerialStopBits::One, false},
      {9600, 7, SerialParity::None, SerialStopBits::One, false},
      {9600, 8, SerialParity::Even, SerialStopBits::One, false},
  };
  SerialSettings base;
  base.baud = 19200;
  // A known starting speed of 19200 lets the refused cases prove that the old settings were kept.
  ASSERT_TRUE(port.Configure(base));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.baud << " " << int(c.bits) << " parity " << int(c.parity)
                                    << " stop " << int(c.stop));
    SerialSettings s{c.baud, c.bits, c.parity, c.stop};
    EXPECT_EQ(port.Configure(s), c.ok);
    SerialSettings got;
    ASSERT_TRUE(port.GetSettings(got));
    // The other side of the pty sees the same line.
    SerialSettings peer;
    // Reading the slave descriptor shows the speed as the terminal itself holds it, not only as
    // this object reports it.
    ASSERT_TRUE(SerialPort::GetSettingsOf(pty.slaveFd(), peer));
    EXPECT_EQ(peer.baud, got.baud);
    if (c.ok) {
      EXPECT_EQ(got.baud, c.baud);
      EXPECT_EQ(got.dataBits, c.bits);
      EXPECT_EQ(got.stopBits, c.stop);
    } else {
      EXPECT_EQ(port.LastError(), SerialError::Unsupported);
      // A refusal leaves the base line in place: 19200 baud, 8 bits, no parity, one stop bit, and
      // the error says Unsupported.
      EXPECT_EQ(got.baud, base.baud);
      EXPECT_EQ(got.dataBits, 8);
      EXPECT_EQ(got.parity, SerialParity::None);
      EXPECT_EQ(got.stopBits, SerialStopBits::One);
    }
    // Restored after each case so every case starts from the same base.
    ASSERT_TRUE(port.Configure(base));
  }
}

TEST_F(SerialPortTest, SecondOpenIsRefusedUntilTheFirstCloses) {
  SerialPort other;
  // The port opened in SetUp holds the device, so this open reports Busy until that port closes.
  EXPECT_FALSE(other.Open(pty.slavePath()));
  EXPECT_EQ(other.LastError(), SerialError::Busy);
  EXPECT_FALSE(other.IsOpen());
  port.Close();
  EXPECT_TRUE(other.Open(pty.slavePath())) << other.LastErrorText();
}

TEST(SerialPortOpen, FailuresTellWhy) {
  TempDir dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir.file("plain"), std::string("x")));
  struct Case {
    std::string path;
    SerialError err;
  };
  // A missing path is NotFound, while a path that exists but is no terminal is OpenFailed; Path
  // keeps the requested path even after a failure.
  const Case cases[] = {
      {dir.file("missing"), SerialError::NotFound},
      {dir.file("plain"), SerialError::OpenFailed},  // not a terminal
      {dir.path(), SerialError::OpenFailed},         // a folder
  };
  for (const Case& c : cases) {
    SerialPort p;
    EXPECT_FALSE(p.Open(c.path)) << c.path;
    EXPECT_EQ(p.LastError(), c.err) << c.path;
    EXPECT_EQ(p.Path(), c.path);
    EXPECT_FALSE(p.IsOpen());
  }
}

TEST_F(SerialPortTest, ReadsExactlyTheQueuedBytes) {
  EXPECT_EQ(port.Queued(), 0);
  uint8_t buf[64];
  EXPECT_EQ(port.Read(buf, sizeof buf), 0);  // nothing waiting: no wait, no error
  const auto data = Pattern(40);
  ASSERT_TRUE(pty.write(data));
  // Waiting until the bytes are queued on the port side avoids racing the pair's transfer before
  // Queued is checked.
  ASSERT_TRUE(pty.waitSlaveQueued(40));
  EXPECT_EQ(port.Queued(), 40);
  // Reading 15 of 40 leaves 25 queued, so reads take bytes from the front in order.
  ASSERT_EQ(port.Read(buf, 15), 15);
  EXPECT_EQ(port.Queued(), 25);
  ASSERT_EQ(port.Read(buf + 15, sizeof buf - 15), 25);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 40), data);
  EXPECT_EQ(port.Queued(), 0);
}

TEST_F(SerialPortTest, BinaryBytesPassUnchangedBothWays) {
  // Every byte value, line-ending and flow-control bytes included.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  // Line-end and flow-control bytes are among the 256, so any translation of them would break the
  // comparison in either direction.
  ASSERT_TRUE(pty.write(all));
  ASSERT_TRUE(pty.waitSlaveQueued(256));
  std::vector<uint8_t> in(256);
  ASSERT_EQ(port.Read(in.data(), in.size()), 256);
  EXPECT_EQ(in, all);
  EXPECT_EQ(port.Write(all.data(), all.size()), 256);
  EXPECT_EQ(pty.readExactly(256), all);
}

TEST_F(SerialPortTest, PurgeDropsAFlood) {
  const auto flood = Pattern(1025);
  ASSERT_TRUE(pty.write(flood));
  ASSERT_TRUE(pty.waitSlaveQueued(1025));
  EXPECT_TRUE(port.PurgeRx());
  EXPECT_EQ(port.Queued(), 0);
  // The pair's own count shows the bytes left the terminal's queue, not just the port's count.
  EXPECT_EQ(pty.slaveQueued(), 0);
}

TEST_F(SerialPortTest, ClosedPortRefusesEverything) {
  port.Close();
  port.Close();  // twice is harmless
  uint8_t b[4] = {1, 2, 3, 4};
  // -1 marks a closed port, unlike 0 for an open one with nothing waiting.
  EXPECT_EQ(port.Queued(), -1);
  EXPECT_EQ(port.Read(b, 4), -1);
  EXPECT_EQ(port.Write(b, 4), -1);
  EXPECT_FALSE(port.PurgeRx());
  EXPECT_FALSE(port.Configure(SerialSettings{}));
  // The failed Configure records NotOpen as the reason.
  EXPECT_EQ(port.LastError(), SerialError::NotOpen);
  SerialSettings s;
  EXPECT_FALSE(port.GetSettings(s));
}

// A device that went away (cable pulled, adapter unplugged) is told apart
// from one that is merely quiet, whichever operation meets it first.
TEST_F(SerialPortTest, AGoneDeviceIsToldApartFromAQuietOne) {
  EXPECT_EQ(port.Queued(), 0);
  EXPECT_EQ(port.LastError(), SerialError::None);  // quiet is not gone

  struct Case {
    const char* op;
    std::function<bool(SerialPort&)> fails;
  };
  const Case cases[] = {
      {"queued", [](SerialPort& p) { return p.Queued() == -1; }},
      {"write", [](SerialPort& p) {
         const uint8_t b[3] = {1, 2, 3};
         return p.Write(b, sizeof b) == -1;
       }},
      {"purge", [](SerialPort& p) { return !p.PurgeRx(); }},
  };
  // Each case gets a fresh pair, since an unplugged pair cannot be used again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    PtyPair gone;
    SerialPort p;
    ASSERT_TRUE(p.Open(gone.slavePath()));
    // The pair goes away under the open port, as a pulled cable would.
    gone.unplug();
    EXPECT_TRUE(c.fails(p));
    EXPECT_EQ(p.LastError(), SerialError::Gone);
    EXPECT_TRUE(p.IsOpen());  // closing is the owner's call
  }
}

TEST_F(SerialPortTest, MovingKeepsOneOwnerOfTheDescriptor) {
  SerialPort moved(std::move(port));
  // The moved-from port reports closed, so the descriptor has one owner.
  EXPECT_FALSE(port.IsOpen());
  ASSERT_TRUE(moved.IsOpen());
  std::vector<SerialPort> ports;
  ports.push_back(std::move(moved));
  for (int i = 0; i < 8; ++i) ports.emplace_back();  // growth moves the open port
  ASSERT_TRUE(ports[0].IsOpen());
  ASSERT_TRUE(pty.write({0x11, 0x22}));
  ASSERT_TRUE(pty.waitSlaveQueued(2));
  uint8_t b[2];
  EXPECT_EQ(ports[0].Read(b, 2), 2);
  EXPECT_EQ(b[1], 0x22);
  // Still exclusive, and released by the one owner's close.
  SerialPort other;
  EXPECT_FALSE(other.Open(pty.slavePath()));
  // Destroying the vector closes the single owner, which frees the device for another open.
  ports.clear();
  EXPECT_TRUE(other.Open(pty.slavePath()));
}

}  // namespace
