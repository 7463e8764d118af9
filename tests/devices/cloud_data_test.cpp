/*
 * Exercises SCloudData against CloudSim, a simulated cloud library, covering login, group listing,
 * packet queueing and history download into a record store. Login and a group listing come first;
 * listing adds one device per returned name, numbered from the shared device counter. FetchPackets
 * moves packets from the service into a fixed ring queue, and ReadData hands them out one per
 * call. DownloadHistory turns sample times into 5-minute slot indexes counted from m_HistoryOrigin
 * and writes one record per slot. A library built from NoCloudService with overridden callbacks
 * shows how counts reported by the library are clamped.
 */
#include "devices/cloud_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/cloud_lib_sim.h"
#include "platform/hooks.h"
#include "platform/message_recorder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::CloudSim;

// Times are day counts with the time of day as a fraction, so a minute is 1/1440 and a 5-minute
// slot is 1/288.
constexpr double kStart = 42014.0 + (15 * 60 + 50) / 1440.0;  // 2015/1/10 15:50
constexpr double kMinute = 1.0 / 1440.0;

// A 19-byte frame starting AA A5 and ending AB, with seq little-endian in bytes 2 and 3, so frames
// can be told apart after a round trip.
Bytes Frame(uint16_t seq) {
  Bytes f(19, 0);
  f[0] = 0xAA;
  f[1] = 0xA5;
  f[2] = static_cast<uint8_t>(seq);
  f[3] = static_cast<uint8_t>(seq >> 8);
  f[18] = 0xAB;
  return f;
}

std::unique_ptr<SRecordData> NewStore() { return std::unique_ptr<SRecordData>(SRecordData_New()); }

class CloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages are global, so they are cleared before and after each test to keep counts such as
    // PendingMessages independent of earlier tests.
    platform::ClearMessages();
    sim.AddAccount("lab", "pw");
    sim.SetGroup("room1", {"DEV01", "DEV02", "DEV03"});
    cloud.SetLibrary(sim.Library());
    // The counter starts at 5, so the three listed devices get numbers 5, 6 and 7.
    cloud.SetDeviceCounter(&counter);
  }
  void TearDown() override { platform::ClearMessages(); }
  void LoginAndList() {
    ASSERT_TRUE(cloud.Login("lab", "pw"));
    ASSERT_EQ(cloud.GetDeviceList("room1"), 3);
  }

  platform::MessageRecorder messages;
  CloudSim sim;
  int counter = 5;
  SCloudData cloud;
};

TEST(CloudNoService, LoginFailsAndNothingIsListed) {
  // Without a working service every call fails or returns 0, but Login still records the user
  // name.
  SCloudData cloud;
  EXPECT_FALSE(cloud.Login("someone", ""));
  EXPECT_EQ(cloud.m_UserName, "someone");
  EXPECT_EQ(cloud.GetDeviceList("group"), 0);
  EXPECT_EQ(cloud.GetDeviceCount(), 0);
  EXPECT_FALSE(cloud.StartTransfer());
  EXPECT_FALSE(cloud.FetchPackets());
  int devNo = -1;
  uint8_t frame[19];
  EXPECT_EQ(cloud.ReadData(devNo, frame), 0);
  // Even with a device present, writing without a service sends nothing.
  cloud.AddDevice("X");
  EXPECT_EQ(cloud.WriteData(0, frame, 19), 0);
}

TEST_F(CloudTest, LoginKeepsTheUserNameEitherWay) {
  EXPECT_FALSE(cloud.Login("lab", "wrong"));
  EXPECT_EQ(cloud.m_UserName, "lab");
  EXPECT_TRUE(cloud.Login("lab", "pw"));
}

TEST_F(CloudTest, ListingAddsADevicePerNameEveryTime) {
  EXPECT_FALSE(cloud.IsActive());
  LoginAndList();
  EXPECT_TRUE(cloud.IsActive());
  ASSERT_EQ(cloud.GetDeviceCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const KVTDeviceInfo& d = cloud.GetDevice(i)->m_Info;
    EXPECT_EQ(d.m_DevName, "DEV0" + std::to_string(i + 1));
    EXPECT_EQ(d.m_HwIdText, d.m_DevName);
    EXPECT_EQ(d.m_MinInterval, 10);
    EXPECT_EQ(d.m_Transport, kTransportCloud);
    EXPECT_EQ(d.m_Slot, i);
    EXPECT_EQ(d.m_DevNo, 5 + i);
    EXPECT_EQ(d.m_Enabled, 1);
  }
  // The empty group is answered from the names held.
  const int calls = sim.ListCalls();
  EXPECT_EQ(cloud.GetDeviceList(""), 3);
  EXPECT_EQ(sim.ListCalls(), calls);
  EXPECT_EQ(cloud.GetDeviceCount(), 3);
  // The same group again: its devices are added again.
  EXPECT_EQ(cloud.GetDeviceList("room1"), 3);
  EXPECT_EQ(cloud.GetDeviceCount(), 6);
  EXPECT_EQ(cloud.GetDevice(4)->m_Info.m_DevName, "DEV02");
  // Lookup by name returns the first match, while device number 9 belongs to slot 4; number 11 was
  // never handed out.
  EXPECT_EQ(cloud.FindDeviceIndexById("DEV02"), 1);
  EXPECT_EQ(cloud.FindDeviceById(9)->m_Slot, 4);
  EXPECT_EQ(cloud.FindDeviceById(11), nullptr);
  // DeviceNames holds the names of the last listing, not one entry per device.
  EXPECT_EQ(cloud.DeviceNames().size(), 3u);
}

TEST_F(CloudTest, NamesAreBoundedByTheirField) {
  // Names are cut to 20 characters: the 20-letter name fits exactly and the 25-letter one loses
  // its last five.
  sim.SetGroup("long", {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSTUVWXY", "short"});
  ASSERT_TRUE(cloud.Login("lab", "pw"));
  ASSERT_EQ(cloud.GetDeviceList("long"), 3);
  EXPECT_EQ(cloud.DeviceNames()[0], "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(cloud.DeviceNames()[1], "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(cloud.DeviceNames()[2], "short");
}

TEST(CloudCounts, CountsFromTheLibraryAreClamped) {
  platform::MessageRecorder messages;
  platform::CloudLib lib = platform::NoCloudService();
  int listResult = 0, historyResult = 0, fetchResult = 0;
  // The callback fills the whole names buffer with 'N' and returns the count the test sets; each
  // device it yields is named with 20 'N's.
  lib.listDevices = [&](const char*, char* names, int count, int size) {
    std::memset(names, 'N', static_cast<size_t>(count) * static_cast<size_t>(size));
    return listResult;
  };
  lib.history = [&](const char*, int, float* v, double* t, int cap, double start, double) {
    for (int i = 0; i < cap; ++i) {
      v[i] = 1;
      t[i] = start;
    }
    return historyResult;
  };
  lib.fetchPackets = [&](uint8_t* ids, int32_t*, int32_t*, uint8_t* frames, int bytes) {
    std::memset(ids, 0, static_cast<size_t>(bytes / 19) * 9);
    std::memset(frames, 0, static_cast<size_t>(bytes));
    return fetchResult;
  };
  SCloudData cloud(lib);
  struct Case {
    int reported;
    int names;
  };
  // A negative count lists nothing, a count of 500 is clamped to 100, and 7 passes unchanged.
  for (const Case& c : {Case{-4, 0}, Case{500, 100}, Case{7, 7}}) {
    listResult = c.reported;
    const int before = cloud.GetDeviceCount();
    EXPECT_EQ(cloud.GetDeviceList("g" + std::to_string(c.reported)), c.names);
    EXPECT_EQ(cloud.GetDeviceCount() - before, c.names);
  }
  EXPECT_EQ(cloud.GetDevice(0)->m_Info.m_DevName, std::string(20, 'N'));

  // The history callback reports far more values than its capacity. The count is clamped, and the
  // 1/288-day window yields one slot, record 0.
  historyResult = 1 << 30;
  auto store = NewStore();
  EXPECT_TRUE(cloud.DownloadHistory(0, 42000.0, 42000.0 + 1.0 / 288, store.get()));
  EXPECT_EQ(store->m_LastIndex, 0);
  // A negative history count is a failure.
  historyResult = -3;
  EXPECT_FALSE(cloud.DownloadHistory(0, 42000.0, 42001.0, store.get()));

  // An oversized fetch count fills the queue exactly to kQueueSize. After one pop, a failed fetch
  // returns false and the queue keeps kQueueSize-1 packets.
  fetchResult = 100000;
  EXPECT_TRUE(cloud.FetchPackets());
  EXPECT_EQ(cloud.QueueCount(), SCloudData::kQueueSize);
  fetchResult = -1;
  uint8_t id[9], frame[19];
  cloud.PopPacket(id, frame);
  EXPECT_FALSE(cloud.FetchPackets());
  EXPECT_EQ(cloud.QueueCount(), SCloudData::kQueueSize - 1);
}

TEST_F(CloudTest, PacketsAreHandedOnOnePerPollOldestFirst) {
  LoginAndList();
  EXPECT_TRUE(cloud.StartTransfer());
  EXPECT_TRUE(sim.TransferOn());
  // Packets arrive as DEV02, an unknown name, DEV01, DEV02.
  sim.PushPacket("DEV02", Frame(1).data());
  sim.PushPacket("NOBODY", Frame(2).data());
  sim.PushPacket("DEV01", Frame(3).data());
  sim.PushPacket("DEV02", Frame(4).data());
  struct Expect {
    int result;
    int devNo;
    uint16_t seq;
  };
  // Each poll returns one packet, oldest first, with DEV02 as number 6 and DEV01 as 5. The unknown
  // sender's packet uses up its poll, returning 0 with devNo left at -1.
  const Expect polls[] = {{19, 6, 1}, {0, -1, 0}, {19, 5, 3}, {19, 6, 4}, {0, -1, 0}};
  for (const Expect& e : polls) {
    int devNo = -1;
    uint8_t frame[19] = {};
    EXPECT_EQ(cloud.ReadData(devNo, frame), e.result);
    EXPECT_EQ(devNo, e.devNo);
    if (e.result == 19) {
      EXPECT_EQ(Bytes(frame, frame + 19), Frame(e.seq));
    }
  }
  // Only delivered packets count: DEV02 received two 19-byte frames, 38 bytes.
  EXPECT_EQ(cloud.GetDevice(1)->m_Info.m_RxFrames, 2u);
  EXPECT_EQ(cloud.GetDevice(1)->m_Info.m_RxBytes, 38u);
  EXPECT_EQ(platform::PendingMessages(), 0);

  // Stopping switches the simulated transfer off and leaves the object inactive.
  EXPECT_TRUE(cloud.StopTransfer());
  EXPECT_FALSE(cloud.IsActive());
  EXPECT_FALSE(sim.TransferOn());
}

TEST_F(CloudTest, QueueNeverOverflowsAndKeepsItsOrderAcrossTheRing) {
  LoginAndList();
  cloud.StartTransfer();
  // More packets are pushed than the queue holds; the sequence number in bytes 2..3 tracks their
  // order.
  for (uint16_t i = 0; i < 2000; ++i) sim.PushPacket("DEV01", Frame(i).data());
  EXPECT_TRUE(cloud.FetchPackets());
  // One fetch takes 900 packets and leaves 1100 waiting at the service.
  EXPECT_EQ(cloud.QueueCount(), 900);
  EXPECT_EQ(sim.PendingPackets(), 1100);
  EXPECT_EQ(platform::PendingMessages(), 2);  // more than 50 fetched, more than 100 queued
  platform::ClearMessages();
  EXPECT_FALSE(cloud.FetchPackets());  // full: the rest wait at the service
  EXPECT_EQ(sim.PendingPackets(), 1100);

  uint16_t expect = 0;
  uint8_t id[9], frame[19];
  // Popping 600 frees room at the head of the ring, so the next fetch writes past the end and
  // wraps to the start.
  for (int i = 0; i < 600; ++i) {
    ASSERT_EQ(cloud.PopPacket(id, frame), 19);
    ASSERT_EQ(frame[2] | frame[3] << 8, expect++);
  }
  // The id buffer holds the sender's name in its first bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(id), 5), "DEV01");
  EXPECT_TRUE(cloud.FetchPackets());  // 600 more wrap round the ring
  EXPECT_EQ(cloud.QueueCount(), 900);
  while (cloud.PopPacket(id, frame) == 19) ASSERT_EQ(frame[2] | frame[3] << 8, expect++);
  EXPECT_EQ(expect, 1500);
  EXPECT_EQ(cloud.QueueCount(), 0);
}

TEST_F(CloudTest, HistoryFillsOneRecordPerSlot) {
  LoginAndList();
  // Kind 2 samples go to PM2.5 times 10, rounded (35.26 gives 353), and kind 3 samples go to the 1
  // µm count divided by 10 (1234 gives 123). Minute 12 is 2.4 slots and lands in slot 2; minute 13
  // is 2.6 and lands in slot 3.
  sim.AddSample("DEV01", 2, kStart + 12 * kMinute, 35.26f);  // slot 2
  sim.AddSample("DEV01", 2, kStart + 13 * kMinute, 40.0f);   // slot 3
  sim.AddSample("DEV01", 3, kStart + 13 * kMinute, 1234.0f);
  sim.AddSample("DEV01", 3, kStart + 1439 * kMinute, 20.0f);  // slot 288 is past the window
  auto store = NewStore();
  EXPECT_TRUE(cloud.DownloadHistory(0, kStart, kStart + 1.0, store.get()));
  // A one-day window gives 288 slots, 0..287, all written; slots without a sample hold 0.
  ASSERT_EQ(store->m_LastIndex, 287);
  EXPECT_EQ(store->m_Records[2].m_PM25, 353);
  EXPECT_EQ(store->m_Records[2].m_Count1um, 0);
  EXPECT_EQ(store->m_Records[3].m_PM25, 400);
  EXPECT_EQ(store->m_Records[3].m_Count1um, 123);
  EXPECT_EQ(store->m_Records[0].m_PM25, 0);
  EXPECT_EQ(store->m_Records[287].m_Count1um, 0);
  // A successful download marks the device as having seen data and keeps the window start as the
  // slot origin.
  EXPECT_EQ(cloud.GetDevice(0)->m_Info.m_FrameSeen, 1);
  EXPECT_DOUBLE_EQ(cloud.m_HistoryOrigin, kStart);
  EXPECT_TRUE(messages.entries().empty());
}

TEST_F(CloudTest, HistoryMessagesAndRefusals) {
  LoginAndList();
  // 100 shown PM2.5 samples against 99 of the other series raise exactly one message with both
  // counts, and the download still succeeds.
  for (int i = 0; i < 100; ++i) sim.AddSample("DEV02", 2, kStart + i * 5 * kMinute, 1.0f);
  for (int i = 0; i < 99; ++i) sim.AddSample("DEV02", 3, kStart + i * 5 * kMinute, 1.0f);
  auto store = NewStore();
  EXPECT_TRUE(cloud.DownloadHistory(1, kStart, kStart + 1.0, store.get()));
  ASSERT_EQ(messages.entries().size(), 1u);
  EXPECT_EQ(messages.entries()[0].text, "DEV02:mPM25ShowDataCount=100;mPM25OrigDataCount=99");
  EXPECT_EQ(store->m_LastIndex, 287);

  // No shown series: nothing stored.
  auto empty = NewStore();
  // DEV01 has no kind-2 series here, so nothing is stored; index 7 is out of range and a null
  // store is refused.
  EXPECT_FALSE(cloud.DownloadHistory(0, kStart, kStart + 1.0, empty.get()));
  EXPECT_EQ(empty->m_LastIndex, -1);
  EXPECT_FALSE(cloud.DownloadHistory(7, kStart, kStart + 1.0, empty.get()));
  EXPECT_FALSE(cloud.DownloadHistory(1, kStart, kStart + 1.0, nullptr));

  // A window shorter than half a slot.
  messages.clear();
  sim.AddSample("DEV02", 2, kStart, 1.0f);
  // A one-minute window is under half a slot and gives zero slots, so the call returns true with a
  // message and stores no record.
  EXPECT_TRUE(cloud.DownloadHistory(1, kStart, kStart + kMinute, empty.get()));
  ASSERT_FALSE(messages.entries().empty());
  EXPECT_EQ(messages.entries().back().text, "DEV02:读到数据个数为0");
  EXPECT_EQ(empty->m_LastIndex, -1);
}

TEST_F(CloudTest, SamplesBehindTheSlotDoNotHoldBackTheSeries) {
  LoginAndList();
  struct Sample {
    int minutes;
    float value;
  };
  // 25 min = slot 5; 15 min = slot 3 (backwards, passed over); 25 again (a
  // repeat, passed over); 35 = slot 7; a value out of word range and a
  // negative one saturate.
  const Sample series[] = {{25, 1.0f}, {15, 2.0f}, {25, 3.0f}, {35, 4.0f}, {40, 99999.0f}, {45, -3.0f}};
  for (const Sample& s : series) sim.AddSample("DEV03", 2, kStart + s.minutes * kMinute, s.value);
  auto store = NewStore();
  // A 1/24-day window is 60 minutes, or 12 slots, so the last index is 11.
  ASSERT_TRUE(cloud.DownloadHistory(2, kStart, kStart + 1.0 / 24, store.get()));
  ASSERT_EQ(store->m_LastIndex, 11);
  // Slot 5 stores 1.0 as 10 and slot 7 stores 4.0 as 40. The sample at minute 15 lies behind slot
  // 5 and the repeat at 25 is not newer, so both are passed over. Then 99999 saturates at 65535
  // and -3 gives 0.
  const uint16_t expect[12] = {0, 0, 0, 0, 0, 10, 0, 40, 65535, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(store->m_Records[i].m_PM25, expect[i]) << i;
}

TEST(CloudTimes, TimesBecomeSlotIndexes) {
  SCloudData cloud;
  cloud.m_HistoryOrigin = kStart;
  // The expected indexes fit adding one half to the slot offset and truncating toward zero. So 2.4
  // gives 2, 2.6 gives 3, a full day gives 288, -0.8 gives 0 and -2 gives -1. A huge offset clamps
  // to INT_MAX and NaN gives -1.
  const double times[] = {kStart, kStart + 2.4 * 5 * kMinute, kStart + 13 * kMinute, kStart + 1.0,
                          kStart - 4 * kMinute, kStart - 10 * kMinute, kStart + 1e12, std::nan("")};
  const int expect[] = {0, 2, 3, 288, 0, -1, 2147483647, -1};
  int idx[8] = {};
  // The call returns true even when some indexes come out negative or clamped.
  EXPECT_TRUE(cloud.TimesToIndexes(times, idx, 8));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(idx[i], expect[i]) << i;
}

TEST_F(CloudTest, FramesGoToADeviceByName) {
  LoginAndList();
  const Bytes cmd = Frame(0x1234);
  // WriteData sends the frame to the named device at that index and returns the byte count; an
  // index outside 0..2 returns -1.
  EXPECT_EQ(cloud.WriteData(2, cmd.data(), 19), 19);
  ASSERT_EQ(sim.Sent("DEV03").size(), 1u);
  EXPECT_EQ(sim.Sent("DEV03")[0], cmd);
  EXPECT_EQ(cloud.WriteData(3, cmd.data(), 19), -1);
  EXPECT_EQ(cloud.WriteData(-1, cmd.data(), 19), -1);
}

}  // namespace
