// The per-transport device list: numbering from the shared counter and the
// lookup by device number, also after the numbers were closed up.
#include "devices/device_list.h"

#include <gtest/gtest.h>

namespace {

struct Dev {
  KVTDeviceInfo m_Info;
};

TEST(DeviceList, NumbersFromTheSharedCounterAndFindsByNumber) {
  int counter = 0;
  DeviceList<Dev> a(kTransportZigbee), b(kTransportFile);
  a.SetCounter(&counter);
  b.SetCounter(&counter);
  a.AddNew();
  b.AddNew();
  a.AddNew();
  Dev built;
  built.m_Info.m_DevName = "built aside";
  b.Add(std::move(built));
  EXPECT_EQ(counter, 4);

  const struct {
    DeviceList<Dev>* list;
    int devNo, slot, kind;
  } found[] = {{&a, 0, 0, kTransportZigbee}, {&b, 1, 0, kTransportFile}, {&a, 2, 1, kTransportZigbee},
               {&b, 3, 1, kTransportFile}};
  for (const auto& f : found) {
    SCOPED_TRACE(f.devNo);
    const KVTDeviceInfo* rec = f.list->Find(f.devNo);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec, &f.list->Get(f.slot)->m_Info);
    EXPECT_EQ(rec->m_Slot, f.slot);
    EXPECT_EQ(rec->m_Transport, f.kind);
    EXPECT_EQ(rec->m_Enabled, 1);
  }
  EXPECT_EQ(b.Get(1)->m_Info.m_DevName, "built aside");
  for (int missing : {-1, 4, 99}) {
    EXPECT_EQ(a.Find(missing), nullptr) << missing;
    EXPECT_EQ(b.Find(missing), nullptr) << missing;
  }
  EXPECT_EQ(a.Find(1), nullptr);  // another list's number
  EXPECT_EQ(a.Get(2), nullptr);
  EXPECT_EQ(a.Get(-1), nullptr);

  // Numbers closed up in their order are found again.
  a[0].m_Info.m_DevNo = 0;
  a[1].m_Info.m_DevNo = 1;
  EXPECT_EQ(a.Find(1), &a[1].m_Info);
}

}  // namespace
