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
  // The index stored for the address; -1 when none. Inline: it is on the
  // path of every received message.
  int Find(uint32_t address) const {
    if (m_Slots.empty()) return -1;
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = home(address);; i = (i + 1) & mask) {
      const Slot& s = m_Slots[i];
      if (s.index < 0) return -1;
      if (s.address == address) return s.index;
    }
  }
  // Stores the index for the address unless it already has one; false then.
  bool Insert(uint32_t address, int index);
  size_t size() const { return m_Count; }

 private:
  struct Slot {
    uint32_t address;
    int32_t index;  // -1: empty
  };
  size_t home(uint32_t address) const {
    // Multiplicative hashing spreads addresses that differ only in their
    // last octet over the whole table.
    return size_t((uint64_t(address) * 0x9E3779B97F4A7C15ull) >> 32) & (m_Slots.size() - 1);
  }
  void grow();

  std::vector<Slot> m_Slots;  // a power of two, at most half full
  size_t m_Count = 0;
};

}  // namespace platform
