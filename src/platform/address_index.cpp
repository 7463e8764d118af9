/*
 * Maps 32-bit addresses to indexes in a linear-probing table of power-of-two size, so masking
 * wraps each probe. Insert grows the table before it passes half full, which leaves an empty slot
 * for each probe loop to stop at.
 */
#include "platform/address_index.h"

namespace platform {

size_t AddressIndex::home(uint32_t address) const {
  // Multiplicative hashing spreads addresses that differ only in their
  // last octet over the whole table.
  return size_t((uint64_t(address) * 0x9E3779B97F4A7C15ull) >> 32) & (m_Slots.size() - 1);
}

int AddressIndex::Find(uint32_t address) const {
  if (m_Slots.empty()) return -1;
  for (size_t i = home(address);; i = (i + 1) & (m_Slots.size() - 1)) {
    const Slot& s = m_Slots[i];
    if (s.index < 0) return -1;
    if (s.address == address) return s.index;
  }
}

bool AddressIndex::Insert(uint32_t address, int index) {
  if (index < 0) return false;
  // One more entry past half doubles the table: with 32 of 64 slots filled, the 33rd grows it to
  // 128.
  if ((m_Count + 1) * 2 > m_Slots.size()) grow();
  for (size_t i = home(address);; i = (i + 1) & (m_Slots.size() - 1)) {
    Slot& s = m_Slots[i];
    if (s.index >= 0) {
      if (s.address == address) return false;
      continue;
    }
    s = {address, index};
    ++m_Count;
    return true;
  }
}

void AddressIndex::grow() {
  std::vector<Slot> old;
  old.swap(m_Slots);
  m_Slots.assign(old.empty() ? 64 : old.size() * 2, Slot{0, -1});
  // The count restarts because Insert counts each moved entry again.
  m_Count = 0;
  for (const Slot& s : old)
    if (s.index >= 0) Insert(s.address, s.index);
}

}  // namespace platform
