// A port opened on a line in memory behaves as one on a terminal: it reads
// what arrived, writes what it is given, purges, and is held by one owner.
#include "platform/serial_memory_line.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/serial_port.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(SerialMemoryLine, APortOnTheLineReadsWritesAndPurgesIt) {
  platform::SerialMemoryLine line("memory:test-line");
  ASSERT_EQ(platform::SerialMemoryLine::Find("memory:test-line"), &line);
  platform::SerialPort port;
  ASSERT_TRUE(port.Open(line.Path()));
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.Queued(), 0);

  const Bytes in{0xAA, 0x00, 0x7E, 0xFF, 0xAB};
  line.Put(in.data(), in.size());
  EXPECT_EQ(port.Queued(), 5);
  uint8_t buf[8] = {};
  EXPECT_EQ(port.Read(buf, 3), 3);
  EXPECT_EQ(port.Queued(), 2);
  EXPECT_EQ(port.Read(buf + 3, 8), 2);
  EXPECT_EQ(Bytes(buf, buf + 5), in);
  EXPECT_EQ(port.Read(buf, 8), 0);  // nothing waits: nothing read, no error

  line.Put(in.data(), in.size());
  EXPECT_TRUE(port.PurgeRx());
  EXPECT_EQ(port.Queued(), 0);

  EXPECT_EQ(port.Write(in.data(), in.size()), 5);
  EXPECT_EQ(line.Written(), in);

  platform::SerialSettings s;
  s.baud = 57600;
  s.dataBits = 7;
  EXPECT_TRUE(port.Configure(s));
  platform::SerialSettings got;
  EXPECT_TRUE(port.GetSettings(got));
  EXPECT_EQ(got.baud, 57600u);
  EXPECT_EQ(got.dataBits, 7);
  s.stopBits = platform::SerialStopBits::OneAndHalf;  // refused as by a terminal
  EXPECT_FALSE(port.Configure(s));

  // One owner at a time, moves included.
  platform::SerialPort second;
  EXPECT_FALSE(second.Open(line.Path()));
  EXPECT_EQ(second.LastError(), platform::SerialError::Busy);
  platform::SerialPort moved = std::move(port);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_FALSE(line.Held());
  EXPECT_TRUE(second.Open(line.Path()));
}

TEST(SerialMemoryLine, GoneLinesAreNotFound) {
  {
    platform::SerialMemoryLine line("memory:short-lived");
  }
  EXPECT_EQ(platform::SerialMemoryLine::Find("memory:short-lived"), nullptr);
  platform::SerialPort port;
  EXPECT_FALSE(port.Open("memory:short-lived"));  // no such device
}

}  // namespace
