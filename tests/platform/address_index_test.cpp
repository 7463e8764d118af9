// Addresses to indexes: found again after the table grew, the first index
// of an address kept, unknown addresses not found.
#include "platform/address_index.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressIndex, FindsEveryAddressAndKeepsTheFirstIndex) {
  platform::AddressIndex idx;
  EXPECT_EQ(idx.Find(0x0100007Fu), -1);
  // 127.1.x.y and 10.0.0.y: addresses that differ in one octet only, and 0.
  std::vector<uint32_t> addresses = {0};
  for (uint32_t k = 0; k < 1500; ++k) addresses.push_back(0x7Fu | 1u << 8 | (k / 250) << 16 | (1 + k % 250) << 24);
  for (uint32_t k = 1; k < 200; ++k) addresses.push_back(10u | k << 24);
  for (size_t i = 0; i < addresses.size(); ++i) ASSERT_TRUE(idx.Insert(addresses[i], int(i))) << i;
  EXPECT_EQ(idx.size(), addresses.size());
  for (size_t i = 0; i < addresses.size(); ++i) EXPECT_EQ(idx.Find(addresses[i]), int(i)) << i;

  EXPECT_FALSE(idx.Insert(addresses[7], 99));
  EXPECT_EQ(idx.Find(addresses[7]), 7);
  EXPECT_FALSE(idx.Insert(0xC0A80001u, -1));
  for (uint32_t missing : {0xC0A80001u, 0x0100007Fu, 10u | 200u << 24}) EXPECT_EQ(idx.Find(missing), -1);
}

}  // namespace
