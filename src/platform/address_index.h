// Network addresses (32-bit values) to small indexes, found in constant
// time: an open-addressed table, flat in memory, so that a lookup per
// received message costs a few nanoseconds whatever the number of senders.
// Entries are only added, never removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class AddressIndex {
 public:
  // The index stored for the address; -1 when none.
  int Find(uint32_t address) const;
  // Stores the index for the address unless it already has one; false then.
  bool Insert(uint32_t address, int index);
  size_t size() const { return m_Count; }

 private:
  struct Slot {
    uint32_t address;
    int32_t index;  // -1: empty
  };
  size_t home(uint32_t address) const;
  void grow();

  std::vector<Slot> m_Slots;  // a power of two, at most half full
  size_t m_Count = 0;
};

}  // namespace platform
