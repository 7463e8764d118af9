// What the main window keeps for each device, one entry per flat device
// index: the live and second record stores, the measurement counter, the
// curve colour and the label the records were last shown under. When the
// device manager renumbers its devices the entries move with them as a
// whole. A device that went away leaves its entry, records and all, among
// the departed ones (written with the others when recordings are saved)
// and its place gets a fresh entry, so no record ever lands under another
// device. No widgets here: the window draws from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/device_remap.h"
#include "model/record_data.h"

struct SRecordStoreFree {
  void operator()(SRecordData* s) const { SRecordData_Delete(&s); }
};
using SRecordStorePtr = std::unique_ptr<SRecordData, SRecordStoreFree>;

struct SDeviceState {
  SRecordStorePtr live;    // null only when memory ran out
  SRecordStorePtr second;
  int32_t measureCount = 0;  // measurement replies
  // A sample of the device's own came since this entry was made: until
  // then its current sample is empty, and timed recording waits for it.
  bool sampled = false;
  int colour = 0;            // index into the colour cycle and the colour list
  std::string label;         // the device's label when last listed (or when it went away)

  bool HasRecords() const;
};

class SDeviceStates {
 public:
  static constexpr int kSlots = 50;

  // kSlots fresh entries, entry n in colour n.
  SDeviceStates();

  // The entry of device n; null outside 0..kSlots-1.
  SDeviceState* At(int n);
  const SDeviceState* At(int n) const;
  SRecordData* Live(int n) const;
  SRecordData* Second(int n) const;
  // Device n's colour index (n itself when it has no entry).
  int ColourOf(int n) const;

  // Moves every entry to its device's new number. The entry of a device
  // that went away joins the departed ones when it holds records (under
  // the label the device had), otherwise it is freed; entries beyond the
  // old numbers stay where they are. Places left empty get fresh entries
  // in the colours no remaining entry uses.
  void Remap(const DeviceRemap& map);
  // Entries of devices that went away while holding records, oldest first.
  const std::vector<SDeviceState>& Departed() const { return m_Departed; }
  // Frees every store: each entry's live, then its second store.
  void FreeAll();

 private:
  static SDeviceState Fresh(int colour);

  std::vector<SDeviceState> m_Slots;
  std::vector<SDeviceState> m_Departed;
};
