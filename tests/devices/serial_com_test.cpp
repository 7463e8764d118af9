/*
 * Tests the serial transport LPSTDCom against a pseudo-terminal whose slave end the sandbox maps
 * to a port number. A fake clock records sleeps, and a recorder captures the messages shown to the
 * operator. Most tests open port 5 with OpenCom, then push bytes through the pty master into the
 * slave's receive queue and wait until the queue reports them. They then check the call's return
 * code, the receive buffer and what stays queued. The cases cover opening and line settings, plain
 * and scrambled writes, raw, frame, stable and appending reads, cutting coordinator frames,
 * devices that vanish, and open ports moved inside a vector.
 */
#include "devices/serial_com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "devices/command_scrambler.h"
#include "platform/fake_clock.h"
#include "platform/hooks.h"
#include "platform/message_recorder.h"
#include "platform/serial_port.h"
#include "support/com_port_sandbox.h"
#include "support/pty_pair.h"

using testsupport::ComPortSandbox;
using testsupport::PtyPair;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds a 19-byte device frame: head 0xAA at index 0, the command at 1, tail 0xAB at 18, and the
// fill in the 16 bytes between. For example, Frame19(0xA5, 7) is AA A5, sixteen 07 bytes, then AB.
Bytes Frame19(uint8_t cmd, uint8_t fill) {
  Bytes f(19, fill);
  f[0] = 0xAA;
  f[1] = cmd;
  f[18] = 0xAB;
  return f;
}

// Joins the parts in order, so noise and several frames can be queued back to back by a single
// feed.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Members are destroyed in reverse order of declaration, so com goes first and lets its device go
// before the pty pair and the sandbox mapping are torn down.
class SerialComTest : public ::testing::Test {
 protected:
  // Port 5 names the slave for every test here. Messages left over from earlier tests are cleared
  // so that rec.texts() holds only this test's output.
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(sandbox.map(5, pty.slavePath()));
    platform::ClearMessages();
  }
  void TearDown() override { platform::ClearMessages(); }

  // Puts bytes into the port's receive queue and waits until they are there.
  void feed(const Bytes& bytes) {
    // The wait target is absolute, so bytes already queued count. With 3 queued, a 5-byte feed
    // waits until the queue reports 8.
    const int before = pty.slaveQueued();
    ASSERT_TRUE(pty.write(bytes));
    ASSERT_TRUE(pty.waitSlaveQueued(before + int(bytes.size())));
  }
  // Opens with language 1. On failure, the first recorded message is added to the assertion text.
  void open() { ASSERT_TRUE(com.OpenCom(5, 1)) << (rec.texts().empty() ? "" : rec.texts()[0]); }
  // Reads the settings back from the slave's descriptor, so checks see what OpenCom really applied
  // to the line.
  platform::SerialSettings line() {
    platform::SerialSettings s;
    EXPECT_TRUE(platform::SerialPort::GetSettingsOf(pty.slaveFd(), s));
    return s;
  }

  ComPortSandbox sandbox;
  platform::MessageRecorder rec;
  platform::FakeClock clock;
  PtyPair pty;
  LPSTDCom com;
};

// Each failed open records exactly one message and leaves the port closed with number -1.
// Languages 1 and 0 give Chinese text and 2 and 3 give English. A number with no mapped device is
// named COM<n> instead of by path.
TEST_F(SerialComTest, OpenFailureNamesTheDevicePathInTheOperatorsLanguage) {
  ASSERT_TRUE(sandbox.map(7, "/dev/no-such-port"));
  struct Case {
    int port;
    int language;
    std::string text;
  };
  const Case cases[] = {
      {7, 1, "抱歉！打开 /dev/no-such-port 错误!!"},
      {7, 2, "Sorry, Open /dev/no-such-port Failed!"},
      {9, 0, "抱歉！打开 COM9 错误!!"},  // no device has that number
      {9, 3, "Sorry, Open COM9 Failed!"},
  };
  for (const Case& c : cases) {
    rec.clear();
    EXPECT_FALSE(com.OpenCom(c.port, c.language));
    ASSERT_EQ(rec.texts().size(), 1u);
    EXPECT_EQ(rec.texts()[0], c.text);
    EXPECT_FALSE(com.IsOpened());
    EXPECT_EQ(com.PortNumber(), -1);
  }
}

// With no index changed, the line comes up at 9600 baud, 8 data bits, no parity and one stop bit.
// The number is recorded both as PortNumber and as m_Info.m_TransportKey.
TEST_F(SerialComTest, OpenSetsTheLineAndRecordsThePort) {
  open();
  EXPECT_TRUE(com.IsOpened());
  EXPECT_EQ(com.PortNumber(), 5);
  EXPECT_EQ(com.m_Info.m_TransportKey, 5u);
  EXPECT_EQ(com.DevicePath(), pty.slavePath());
  const auto s = line();
  EXPECT_EQ(s.baud, 9600u);
  EXPECT_EQ(s.dataBits, 8);
  EXPECT_EQ(s.parity, platform::SerialParity::None);
  EXPECT_EQ(s.stopBits, platform::SerialStopBits::One);
  EXPECT_TRUE(rec.texts().empty());
}

// OpenCom on the number already open returns true without sleeping or purging: the three fed bytes
// stay queued.
TEST_F(SerialComTest, OpenOnTheOpenNumberKeepsThePortAnotherNumberSwitches) {
  PtyPair second;
  ASSERT_TRUE(sandbox.map(6, second.slavePath()));
  open();
  feed({1, 2, 3});
  EXPECT_TRUE(com.OpenCom(5, 1));
  EXPECT_EQ(clock.sleepCalls(), 0);
  EXPECT_EQ(pty.slaveQueued(), 3);  // not reopened, nothing purged

  // Switching to another number sleeps 20 ms in all. The old device can then be opened by others,
  // while the new one refuses a second opener because com holds it.
  EXPECT_TRUE(com.OpenCom(6, 1));
  EXPECT_EQ(clock.sleptMs(), 20u);
  EXPECT_EQ(com.PortNumber(), 6);
  platform::SerialPort first;
  EXPECT_TRUE(first.Open(pty.slavePath()));  // the old port was let go
  platform::SerialPort again;
  EXPECT_FALSE(again.Open(second.slavePath()));
}

// A device held by another opener makes OpenCom fail. The path appears in the language-1 text.
TEST_F(SerialComTest, BusyPortIsRefused) {
  platform::SerialPort holder;
  ASSERT_TRUE(holder.Open(pty.slavePath()));
  EXPECT_FALSE(com.OpenCom(5, 1));
  EXPECT_TRUE(rec.contains("抱歉！打开 " + pty.slavePath() + " 错误!!"));
  EXPECT_FALSE(com.IsOpened());
}

// ReopenCom sleeps 500 ms in all before opening the same number again.
TEST_F(SerialComTest, ReopenWaitsAndOpensTheSameNumber) {
  open();
  EXPECT_TRUE(com.ReopenCom(1));
  EXPECT_EQ(clock.sleptMs(), 500u);
  EXPECT_TRUE(com.IsOpened());
  EXPECT_EQ(com.PortNumber(), 5);
}

// Tables seen here: baud index 6, 7, 8, 11, 12 and 14 give 9600, 14400, 19200, 57600, 115200 and
// 256000. Data-bits index 4, 3 and 0 give 8, 7 and 4 bits. Stop index 0, 1 and 2 give one, one and
// a half, and two. An index outside a table leaves that setting as the line had it.
TEST_F(SerialComTest, LineSettingIndexesFollowTheTables) {
  struct Case {
    uint8_t baud, bits, parity, stop;
    bool opens;
    uint32_t wantBaud;
  };
  // The pty starts at 9600; index 8 then sets 19200, which the out-of-table
  // index 15 must keep.
  const Case cases[] = {
      {6, 4, 0, 0, true, 9600},     {11, 4, 0, 0, true, 57600},  {12, 4, 0, 0, true, 115200},
      {7, 4, 0, 0, true, 14400},    {14, 4, 0, 0, true, 256000}, {8, 4, 0, 0, true, 19200},
      {15, 4, 0, 0, true, 19200},   {200, 9, 9, 7, true, 19200},  // every index outside: all kept
      {6, 4, 0, 2, true, 9600},                                    // 2 stop bits
      {6, 0, 0, 0, false, 9600},                                   // 4 data bits
      {6, 4, 0, 1, false, 9600},                                   // 1.5 stop bits
      {6, 3, 0, 0, false, 9600},                                   // 7 bits: a pty only runs 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.baud) << "/" << int(c.bits) << "/" << int(c.parity)
                                    << "/" << int(c.stop));
    rec.clear();
    // Closing first is needed: as the previous test shows, OpenCom on the already open number
    // would keep the port and never apply the new indexes.
    com.CloseCom();
    com.m_BaudIndex = c.baud;
    com.m_DataBitsIndex = c.bits;
    com.m_ParityIndex = c.parity;
    com.m_StopBitsIndex = c.stop;
    EXPECT_EQ(com.OpenCom(5, 1), c.opens);
    EXPECT_EQ(com.IsOpened(), c.opens);
    if (c.opens) {
      EXPECT_EQ(line().baud, c.wantBaud);
      EXPECT_TRUE(rec.texts().empty());
    } else {
      // A refused setting gives exactly this one message and a false OpenCom.
      EXPECT_EQ(rec.texts(), std::vector<std::string>{"通讯端口设置错误！！！"});
      platform::SerialPort p;  // closed again, not left half open
      EXPECT_TRUE(p.Open(pty.slavePath()));
    }
  }
}

// WriteData returns the count sent, or 0 when the port is closed, the buffer is null, or the
// length is 0 or above 1024. A 1025-byte write sends nothing at all, not 1024 bytes.
TEST_F(SerialComTest, WriteReportsBytesSentOrNothing) {
  Bytes f = Frame19(0xA6, 0);
  EXPECT_EQ(com.WriteData(f.data(), 19), 0);  // not open
  open();
  EXPECT_EQ(com.WriteData(f.data(), 19), 19);
  EXPECT_EQ(pty.readExactly(19), f);
  Bytes big(1025, 1);
  EXPECT_EQ(com.WriteData(big.data(), 1025), 0);
  EXPECT_EQ(com.WriteData(big.data(), 1024), 1024);
  EXPECT_EQ(pty.readExactly(1024).size(), 1024u);
  EXPECT_EQ(com.WriteData(f.data(), 0), 0);
  EXPECT_EQ(com.WriteData(nullptr, 5), 0);
}

// With m_TxMode 1, an 11-byte write is refused with the length-overflow message and the buffer is
// left unchanged. A 12-byte command is scrambled in place and sent, so bytes 0 and 1 stay, byte 10
// carries the key, and bytes 2 to 9 and 11 change.
TEST_F(SerialComTest, TxModeOneScramblesTwelveByteCommandsOnly) {
  open();
  com.m_TxMode = 1;
  Bytes eleven(11, 0x10);
  EXPECT_EQ(com.WriteData(eleven.data(), 11), 0);
  platform::FlushMessages();
  EXPECT_EQ(rec.texts(), std::vector<std::string>{"数据长度溢出！"});
  EXPECT_EQ(eleven, Bytes(11, 0x10));

  Bytes cmd = {0x55, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
  const Bytes plain = cmd;
  EXPECT_EQ(com.WriteData(cmd.data(), 12), 12);
  const Bytes sent = pty.readExactly(12);
  EXPECT_EQ(sent, cmd);  // the caller's buffer holds what went out
  EXPECT_EQ(sent[0], 0x55);
  EXPECT_EQ(sent[1], 0x01);
  const uint8_t key = sent[10];
  EXPECT_GE(key, kCommandKeyOffset);
  EXPECT_LT(key, kCommandKeyOffset + kCommandKeyRange);
  // Checksum rule: seed plus the eight scrambled bytes plus the key, keeping the low byte. Each
  // scrambled byte is plain plus key plus its position constant, modulo 256.
  unsigned sum = kCommandSumSeed;
  for (int i = 2; i < 10; ++i) {
    EXPECT_EQ(sent[size_t(i)], uint8_t(plain[size_t(i)] + key + kCommandPositionAdd[i - 2])) << i;
    sum += sent[size_t(i)];
  }
  sum += key;
  EXPECT_EQ(sent[11], uint8_t(sum));
}

// ReadData returns 0 on an empty queue. Otherwise it copies the whole queue into RxBuffer,
// zero-terminates it and sets RxFill. A queue over 1024 bytes is purged and 0 returned. Exactly
// 1024 bytes are read whole, with a terminating zero at index 1024.
TEST_F(SerialComTest, ReadDataTakesTheQueueAndDropsAFlood) {
  open();
  EXPECT_EQ(com.ReadData(), 0);
  feed({9, 8, 7, 6, 5});
  EXPECT_EQ(com.ReadData(), 5);
  EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + 6), (Bytes{9, 8, 7, 6, 5, 0}));
  EXPECT_EQ(com.RxFill(), 5u);

  feed(Bytes(1025, 0x33));
  EXPECT_EQ(com.ReadData(), 0);
  EXPECT_EQ(pty.slaveQueued(), 0);

  feed(Bytes(1024, 0x44));
  EXPECT_EQ(com.ReadData(), 1024);
  EXPECT_EQ(com.RxBuffer()[1023], 0x44);
  EXPECT_EQ(com.RxBuffer()[1024], 0);
}

// With ten bytes queued and capacity 4, only out[0..3] are written. After two more bytes, the next
// call returns 2, so the six that did not fit are not delivered later. A null destination returns
// 0.
TEST_F(SerialComTest, ReadDataToKeepsWithinTheCallersCapacity) {
  open();
  feed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  uint8_t out[8];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(com.ReadDataTo(out, 4), 4);
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
  feed({1, 2});
  EXPECT_EQ(com.ReadDataTo(out, 8), 2);
  EXPECT_EQ(com.ReadDataTo(nullptr, 8), 0);
}

TEST_F(SerialComTest, ClosedPortTouchesNothing) {
  // Each read entry point reports its own failure value on a closed port (false, 0 or -1). Closing
  // a port that was never opened records no message.
  EXPECT_FALSE(com.ClearRxBuffer());
  EXPECT_EQ(com.ReadData(), 0);
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 0);
  EXPECT_EQ(com.ReadDataStableOnce(), -1);
  EXPECT_EQ(com.ReadDataStable(), -1);
  com.CloseCom();
  EXPECT_TRUE(rec.texts().empty());
}

// A device that goes away is noticed by whichever read or write meets it
// first: the port lets the dead terminal go and stays lost (every later
// call returns at once) until it is opened again.
TEST_F(SerialComTest, ADeviceThatWentAwayLeavesThePortLostUntilReopened) {
  struct Case {
    const char* op;
    std::function<int(LPSTDCom&)> call;
  };
  const Case cases[] = {
      {"frame read", [](LPSTDCom& c) { return c.ReadFrame(19, 0xAA); }},
      {"read", [](LPSTDCom& c) { return c.ReadData(); }},
      {"stable read", [](LPSTDCom& c) { return c.ReadDataStable(); }},
      {"appending read", [](LPSTDCom& c) { return c.ReadAppend(); }},
      {"write", [](LPSTDCom& c) {
         Bytes f = Frame19(0xA6, 0);
         return c.WriteData(f.data(), int(f.size()));
       }},
  };
  // Each case gets a fresh pty and port on number 8, so one case's unplugged device cannot affect
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    PtyPair gone;
    ASSERT_TRUE(sandbox.map(8, gone.slavePath()));
    LPSTDCom port;
    ASSERT_TRUE(port.OpenCom(8, 1));
    EXPECT_GE(c.call(port), 0);  // quiet (or written): not gone
    EXPECT_FALSE(port.IsLost());

    gone.unplug();
    // The first call after the unplug is the one that must notice. Its return value is not
    // checked, only the lost state it leaves.
    c.call(port);
    EXPECT_TRUE(port.IsLost());
    EXPECT_FALSE(port.IsOpened());
    // The number survives the loss, which lets ReopenCom find the device again.
    EXPECT_EQ(port.PortNumber(), 8);
    EXPECT_LE(c.call(port), 0);
    EXPECT_TRUE(rec.texts().empty());

    // A device at the port's path again: reopened, no longer lost.
    PtyPair back;
    ASSERT_TRUE(sandbox.map(8, back.slavePath()));
    EXPECT_TRUE(port.ReopenCom(1));
    EXPECT_FALSE(port.IsLost());
    ASSERT_TRUE(back.write(Frame19(0xA5, 7)));
    // Polled, because the reopened port may need several reads before all 19 bytes arrive.
    EXPECT_TRUE(testsupport::WaitFor([&] { return port.ReadFrame(19, 0xAA) == 19; }));
  }
}

// A reopen that finds nothing at the path leaves the port lost.
TEST_F(SerialComTest, ReopenOfAPortStillGoneKeepsItLost) {
  open();
  pty.unplug();
  // Meeting the unplugged device makes ReadFrame return 0 and marks the port lost.
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 0);
  ASSERT_TRUE(com.IsLost());
  // The port's name goes with the device (the terminal's own name may soon
  // be another's).
  ASSERT_TRUE(sandbox.map(5, sandbox.dir().file("dev/serial/by-id/unplugged")));
  EXPECT_FALSE(com.ReopenCom(1));
  EXPECT_TRUE(com.IsLost());
  EXPECT_FALSE(com.IsOpened());
}

// Trace: noise 01 02 is dropped, and AA 05 is held from the head on, so the call returns 2, the
// held count. Sixteen more bytes make 18, and the last makes 19. Byte 1 is 05 because that is what
// was fed. A finished frame resets FrameLength to 0, and m_RxBytes counts every byte read, noise
// included: 4 + 16 + 1.
TEST_F(SerialComTest, FrameCollectedFromPiecesAfterNoise) {
  open();
  const Bytes frame = Frame19(0xA5, 0x11);
  feed({0x01, 0x02, 0xAA, 0x05});
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 2);
  EXPECT_EQ(com.RxBuffer()[0], 0xAA);
  EXPECT_EQ(com.RxBuffer()[1], 0x05);
  EXPECT_EQ(com.RxBuffer()[2], 0x00);  // rest cleared

  Bytes rest(frame.begin() + 2, frame.end());
  feed(Bytes(rest.begin(), rest.end() - 1));
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 18);
  feed({rest.back()});
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 19);
  Bytes want = frame;
  want[1] = 0x05;
  EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + 19), want);
  EXPECT_EQ(com.RxBuffer()[19], 0);
  EXPECT_EQ(com.FrameLength(), 0u);
  EXPECT_EQ(com.m_Info.m_RxBytes, 4u + 16u + 1u);
}

// Bytes with no 0xAA head are discarded and the buffer's first byte is zeroed. The next whole
// frame is then read from its start.
TEST_F(SerialComTest, BytesWithoutHeadAreForgotten) {
  open();
  feed({0x01, 0x02, 0x03});
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 0);
  EXPECT_EQ(com.RxBuffer()[0], 0);
  const Bytes frame = Frame19(0xA6, 0x22);
  feed(frame);
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 19);
  EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + 19), frame);
}

// Trace: 10 held, then 30 queued. The reader takes only the 9 that complete a and leaves 21. The
// next call takes b whole and leaves 2, and the last returns those 2 as a new partial frame.
TEST_F(SerialComTest, FrameTakesOnlyWhatItLacksTheRestStaysQueued) {
  open();
  const Bytes a = Frame19(0xA5, 0x01), b = Frame19(0xA5, 0x02);
  feed(Bytes(a.begin(), a.begin() + 10));
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 10);
  // 9 to finish a, then b and two more bytes: 30 queued.
  feed(Concat({Bytes(a.begin() + 10, a.end()), b, {0xAA, 0x07}}));
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 19);
  EXPECT_EQ(pty.slaveQueued(), 21);
  EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + 19), a);
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 19);
  EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + 19), b);
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 2);
}

// 12 bytes already held exceed the new length of 10, so the reader discards the partial frame
// instead of asking for 10 − 12 bytes. It then reads the 10-byte frame whole and leaves nothing
// queued.
TEST_F(SerialComTest, ShrunkExpectedLengthStartsOverInsteadOfAskingForANegativeCount) {
  open();
  const Bytes a = Frame19(0xA5, 0x01);
  feed(Bytes(a.begin(), a.begin() + 12));
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 12);
  // The device became a 10-byte model mid-frame.
  const Bytes shortFrame = {0xAA, 0xC0, 1, 2, 3, 4, 5, 6, 21, 0xAB};
  feed(shortFrame);
  EXPECT_EQ(com.ReadFrame(10, 0xAA), 10);
  EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + 10), shortFrame);
  EXPECT_EQ(pty.slaveQueued(), 0);
}

// A queue over 1024 bytes is purged with a return of 0, but the 5 held bytes stay, so the
// remaining 14 still complete frame a.
TEST_F(SerialComTest, FloodDuringAFrameIsDroppedButThePartKept) {
  open();
  const Bytes a = Frame19(0xA5, 0x01);
  feed(Bytes(a.begin(), a.begin() + 5));
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 5);
  feed(Bytes(1025, 0x55));
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 0);
  EXPECT_EQ(pty.slaveQueued(), 0);
  EXPECT_EQ(com.FrameLength(), 5u);
  feed(Bytes(a.begin() + 5, a.end()));
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 19);
  EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + 19), a);
}

// Raw mode reads whatever is queued over the receive buffer; a frame begun
// before it is gone, and the frame reader must not finish it with the raw
// bytes or with the rest of the old frame.
TEST_F(SerialComTest, RawReadInTheMiddleOfAFrameStartsTheFrameReaderOver) {
  struct Case {
    const char* name;
    std::function<int(LPSTDCom&)> raw;
  };
  const Case cases[] = {
      {"ReadDataTo", [](LPSTDCom& c) { uint8_t out[1024]; return c.ReadDataTo(out, 1024); }},
      {"ReadData", [](LPSTDCom& c) { return c.ReadData(); }},
      {"stable read", [](LPSTDCom& c) { return c.ReadFrame(0, 0xAA); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LPSTDCom port;
    ASSERT_TRUE(port.OpenCom(5, 1));
    const Bytes old = Frame19(0xA5, 0x01), next = Frame19(0xA6, 0x02);
    feed(Bytes(old.begin(), old.begin() + 10));
    ASSERT_EQ(port.ReadFrame(19, 0xAA), 10);
    feed(Bytes(9, 0x11));  // raw bytes
    // -3 means the queue is still growing, so the raw read is repeated until it settles.
    while (c.raw(port) == -3) {
    }
    feed(Bytes(old.begin() + 10, old.end()));  // the old frame's tail
    const int r = port.ReadFrame(19, 0xAA);
    // Whatever this call returns, it must not be a 19-byte frame built from the old head and its
    // tail.
    EXPECT_NE(r, 19) << "first byte " << int(port.RxBuffer()[0]);
    feed(next);
    int got = 0;
    // Up to three tries, because the old tail queued ahead of next may use up the first calls.
    for (int i = 0; i < 3 && got != 19; ++i) got = port.ReadFrame(19, 0xAA);
    ASSERT_EQ(got, 19);
    EXPECT_EQ(Bytes(port.RxBuffer(), port.RxBuffer() + 19), next);
  }
}

// Clearing drops both the partial frame held by ReadFrame (FrameLength 0) and everything still
// queued.
TEST_F(SerialComTest, ClearRxBufferForgetsTheQueueAndThePartialFrame) {
  open();
  feed({0xAA, 1, 2});
  EXPECT_EQ(com.ReadFrame(19, 0xAA), 3);
  feed({4, 5, 6});
  EXPECT_TRUE(com.ClearRxBuffer());
  EXPECT_EQ(com.FrameLength(), 0u);
  EXPECT_EQ(pty.slaveQueued(), 0);
}

// A coordinator frame: 7E, L, L - 1 content bytes, CE (L + 2 bytes in all).
Bytes CoordFrame(uint8_t L, uint8_t content) {
  // For example, CoordFrame(0x17, c) is 25 bytes: 7E 17, twenty-two c bytes, then CE.
  Bytes f(size_t(L) + 2, content);
  f[0] = 0x7E;
  f[1] = L;
  f.back() = 0xCE;
  return f;
}

// Rules shown by the cases for GetZigbeeFrame: it waits until more than 18 bytes are held. It then
// scans for 0x7E, accepts a length of at most 100, and needs 0xCE at the end of the L + 2 bytes.
// The frame and everything before it are removed from the held bytes and the rest stays. With no
// start byte, everything goes, and a frame still arriving is kept. Each cut adds one to
// m_RxFrames.
TEST_F(SerialComTest, CoordinatorFramesAreCutFromTheHeldBytes) {
  const Bytes f25 = CoordFrame(0x17, 0x33);  // 7E 17 ... CE
  const Bytes f18 = CoordFrame(0x10, 0x44);  // a whole frame of 18 bytes
  Bytes badEnd = f25;
  badEnd.back() = 0xCD;
  Bytes over100{0x7E, 101};
  over100.resize(103, 0x00);
  over100.back() = 0xCE;  // would end right if 101 were allowed
  struct Case {
    const char* name;
    Bytes held;
    Bytes frame;  // expected cut (empty: none)
    Bytes left;   // held afterwards
  };
  const Case cases[] = {
      {"18 held bytes wait although they are a whole frame", f18, {}, f18},
      {"a 25-byte frame", f25, f25, {}},
      {"bytes after a frame stay for the next call", Concat({f25, {1, 2, 3}}), f25, {1, 2, 3}},
      {"junk before the frame goes with it", Concat({{0x11, 0x22}, f25}), f25, {}},
      {"length 101 is skipped", Concat({over100, f25}), f25, {}},
      {"wrong end byte is skipped", Concat({badEnd, f25}), f25, {}},
      {"no start byte: everything goes", Bytes(30, 0x11), {}, {}},
      {"a frame still arriving is kept", Bytes(f25.begin(), f25.begin() + 20), {},
       Bytes(f25.begin(), f25.begin() + 20)},
      {"a frame of 18 behind 19 bytes is cut", Concat({f18, {0x01}}), f18, {0x01}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(com.ClearRxBuffer());
    const uint32_t bytesBefore = com.m_Info.m_RxBytes;
    const uint32_t framesBefore = com.m_Info.m_RxFrames;
    feed(c.held);
    EXPECT_EQ(com.ReadAppend(), int(c.held.size()));
    EXPECT_EQ(com.m_Info.m_RxBytes - bytesBefore, c.held.size());
    // 102 bytes is the largest frame allowed: length 100 plus two.
    uint8_t frame[102] = {};
    const int r = com.GetZigbeeFrame(frame);
    EXPECT_EQ(r, int(c.frame.size()));
    EXPECT_EQ(Bytes(frame, frame + (r > 0 ? r : 0)), c.frame);
    EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + com.RxFill()), c.left);
    EXPECT_EQ(com.m_Info.m_RxFrames - framesBefore, c.frame.empty() ? 0u : 1u);
  }
}

// ReadAppend adds to the held bytes up to the 1024-byte capacity: 1000, then 24 of the next 50,
// leaving 26 queued. Appending never purges.
TEST_F(SerialComTest, AppendTakesWhatFitsAndLeavesTheRestQueued) {
  open();
  uint8_t frame[102];
  EXPECT_EQ(com.ReadAppend(), 0);  // nothing queued
  feed(Bytes(1000, 0x7E));         // start bytes with length 0x7E: no frame
  EXPECT_EQ(com.ReadAppend(), 1000);
  feed(Bytes(50, 0x01));
  EXPECT_EQ(com.ReadAppend(), 24);  // up to the 1024-byte capacity
  EXPECT_EQ(com.RxFill(), 1024u);
  EXPECT_EQ(pty.slaveQueued(), 26);  // nothing purged
  // The held bytes hold no frame: they are dropped and the queue comes next.
  EXPECT_EQ(com.GetZigbeeFrame(frame), 0);
  EXPECT_LT(com.RxFill(), 1024u);
  const Bytes f = CoordFrame(0x17, 0x55);
  feed(f);
  int got = 0;
  // Up to four rounds, because the 26 leftover 0x01 bytes are appended and dropped before the
  // frame's bytes arrive.
  for (int i = 0; i < 4 && got == 0; ++i) {
    com.ReadAppend();
    got = com.GetZigbeeFrame(frame);
  }
  ASSERT_EQ(got, 25);
  EXPECT_EQ(Bytes(frame, frame + 25), f);

  com.CloseCom();
  // A closed port appends nothing.
  EXPECT_EQ(com.ReadAppend(), 0);
}

// ReadDataStable polls the queue 2 ms apart and reads it once two polls agree. With 5 already
// queued, that takes one 2 ms sleep.
TEST_F(SerialComTest, StableReadWaitsForTheQueueToStopGrowing) {
  open();
  feed({1, 2, 3, 4, 5});
  EXPECT_EQ(com.ReadDataStable(), 5);
  EXPECT_EQ(clock.sleepCalls(), 1);  // two polls, 2 ms apart
  EXPECT_EQ(clock.sleptMs(), 2u);
  EXPECT_EQ(Bytes(com.RxBuffer(), com.RxBuffer() + 5), (Bytes{1, 2, 3, 4, 5}));

  feed({1, 2});
  // ReadDataStableOnce compares with the previous poll: 0→2 and 2→3 return -3 (still growing), an
  // unchanged 3 is read, and an empty queue gives 0.
  EXPECT_EQ(com.ReadDataStableOnce(), -3);
  feed({3});
  EXPECT_EQ(com.ReadDataStableOnce(), -3);
  EXPECT_EQ(com.ReadDataStableOnce(), 3);
  EXPECT_EQ(com.ReadDataStableOnce(), 0);

  feed(Bytes(1025, 7));
  // Over 1024 queued: purged and -2 returned.
  EXPECT_EQ(com.ReadDataStableOnce(), -2);
  EXPECT_EQ(pty.slaveQueued(), 0);

  feed({9, 9});
  EXPECT_EQ(com.ReadFrame(0, 0xAA), 2);  // no frame length: the stable read
}

TEST_F(SerialComTest, OpenPortsSurviveTheirVectorGrowing) {
  std::vector<PtyPair> ptys(6);
  // Each growth moves the open ports into new storage, so an LPSTDCom must still own a working
  // device after a move.
  std::vector<LPSTDCom> ports;  // no room reserved: every growth moves them
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(sandbox.map(20 + i, ptys[size_t(i)].slavePath()));
    ports.emplace_back();
    ASSERT_TRUE(ports.back().OpenCom(20 + i, 1));
  }
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    LPSTDCom& p = ports[size_t(i)];
    EXPECT_TRUE(p.IsOpened());
    EXPECT_EQ(p.PortNumber(), 20 + i);
    Bytes f = Frame19(0xA6, uint8_t(i));
    EXPECT_EQ(p.WriteData(f.data(), 19), 19);
    EXPECT_EQ(ptys[size_t(i)].readExactly(19), f);
  }
  // Erasing shifts the later ports down by move assignment and destroys the last slot. The device
  // of number 20 must be released, while the port moved into index 0 keeps number 21's device.
  ports.erase(ports.begin());
  platform::SerialPort p0;
  EXPECT_TRUE(p0.Open(ptys[0].slavePath()));  // destroyed port closed its own device only
  platform::SerialPort p1;
  EXPECT_FALSE(p1.Open(ptys[1].slavePath()));
}

}  // namespace
