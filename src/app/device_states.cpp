/*
 * Keeps one SDeviceState per device number. Each entry owns its live and second record stores
 * through unique pointers that free them with SRecordData_Delete. Remap rebuilds the slot list
 * when devices are renumbered: entries move to their new numbers, entries of vanished devices that
 * hold records join the departed list, and gaps get fresh entries in unused colours. FreeAll
 * releases every store but leaves the entries in place.
 */
#include "app/device_states.h"

#include <utility>

bool SDeviceState::HasRecords() const {
  // A record in either store counts; a null store counts as empty.
  return (live && live->m_Count > 0) || (second && second->m_Count > 0);
}

SDeviceState SDeviceStates::Fresh(int colour) {
  SDeviceState s;
  s.live.reset(SRecordData_New());
  s.second.reset(SRecordData_New());
  s.colour = colour;
  return s;
}

SDeviceStates::SDeviceStates() {
  m_Slots.reserve(kSlots);
  for (int n = 0; n < kSlots; ++n) m_Slots.push_back(Fresh(n));
}

SDeviceState* SDeviceStates::At(int n) {
  return n >= 0 && n < static_cast<int>(m_Slots.size()) ? &m_Slots[size_t(n)] : nullptr;
}

const SDeviceState* SDeviceStates::At(int n) const {
  return n >= 0 && n < static_cast<int>(m_Slots.size()) ? &m_Slots[size_t(n)] : nullptr;
}

SRecordData* SDeviceStates::Live(int n) const {
  const SDeviceState* s = At(n);
  return s ? s->live.get() : nullptr;
}

SRecordData* SDeviceStates::Second(int n) const {
  const SDeviceState* s = At(n);
  return s ? s->second.get() : nullptr;
}

int SDeviceStates::ColourOf(int n) const {
  const SDeviceState* s = At(n);
  return s ? s->colour : n;
}

void SDeviceStates::Remap(const DeviceRemap& map) {
  if (m_Slots.empty()) return;
  // next is built apart from m_Slots, so moving one entry never overwrites an entry not yet moved.
  std::vector<SDeviceState> next(m_Slots.size());
  std::vector<bool> filled(m_Slots.size(), false);
  for (int old = 0; old < static_cast<int>(m_Slots.size()); ++old) {
    SDeviceState& s = m_Slots[size_t(old)];
    if (size_t(old) >= map.newNumber.size()) {
      // No device had this number: whatever it holds stays.
      next[size_t(old)] = std::move(s);
      filled[size_t(old)] = true;
      continue;
    }
    const int n = map.NewOf(old);
    // When two old numbers map to one new number, the later one wins and the earlier entry's
    // stores are freed. A vanished entry without records stays behind and is freed when m_Slots is
    // replaced.
    if (n >= 0 && n < static_cast<int>(next.size())) {
      next[size_t(n)] = std::move(s);
      filled[size_t(n)] = true;
    } else if (s.HasRecords()) {
      if (const std::string label = map.LabelOf(old); !label.empty()) s.label = label;
      m_Departed.push_back(std::move(s));
    }
  }
  std::vector<bool> used(m_Slots.size(), false);
  // Colours of moved entries are reserved, and fresh entries take the lowest free colours in slot
  // order. Kept colours 0 and 2 give an empty slot colour 1; with none left, a slot takes its own
  // number.
  for (size_t k = 0; k < next.size(); ++k)
    if (filled[k] && next[k].colour >= 0 && size_t(next[k].colour) < used.size()) used[size_t(next[k].colour)] = true;
  size_t colour = 0;
  for (size_t k = 0; k < next.size(); ++k) {
    if (filled[k]) continue;
    while (colour < used.size() && used[colour]) ++colour;
    next[k] = Fresh(colour < used.size() ? static_cast<int>(colour) : static_cast<int>(k));
    if (colour < used.size()) used[colour] = true;
  }
  m_Slots = std::move(next);
}

void SDeviceStates::FreeAll() {
  // Entries, labels and colours remain; only the stores are released.
  for (SDeviceState& s : m_Slots) {
    s.live.reset();
    s.second.reset();
  }
  for (SDeviceState& s : m_Departed) {
    s.live.reset();
    s.second.reset();
  }
}
