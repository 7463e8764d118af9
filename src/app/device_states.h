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
#include "model/sensor_identity.h"

struct SRecordStoreFree {
  void operator()(SRecordData* s) const { SRecordData_Delete(&s); }
};
using SRecordStorePtr = std::unique_ptr<SRecordData, SRecordStoreFree>;

// A stretch of an entry's live store: what one sensor at the entry's place
// sent, from an opening of the place on, with who that sensor is as far as
// it told.
struct StoreStretch {
  // Where it begins, as seconds of the trace (index x step), which the
  // store's halving of its resolution keeps.
  uint64_t fromSeconds = 0;
  SensorIdentity sensor;
  std::string label;  // the device's label while that sensor answered
};

struct SDeviceState {
  SRecordStorePtr live;    // null only when memory ran out
  SRecordStorePtr second;
  int32_t measureCount = 0;  // measurement replies
  // A sample of the device's own came since this entry was made: until
  // then its current sample is empty, and timed recording waits for it.
  bool sampled = false;
  int colour = 0;            // index into the colour cycle and the colour list
  std::string label;         // the device's label when last listed (or when it went away)
  // The device record's opening count (KVTDeviceInfo::m_Reopened) this
  // entry last followed: when they differ, the place opened again and what
  // the entry kept of the sensor there is forgotten too.
  uint32_t reopened = 0;
  // The live store's stretches, oldest first; the last one is being
  // recorded. More than one only until the sensor now answering has said
  // who it is (SDeviceStates::SettleStretches).
  std::vector<StoreStretch> stretches{StoreStretch{}};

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

  // Entry n's place opened again: its records from here on may be another
  // sensor's. `labelNow` names the stretch that ends when its sensor never
  // said who it is.
  void BeginStretch(int n, const std::string& labelNow);
  // What the sensor answering at entry n's place said of itself, and the
  // device's label now.
  void NoteSensor(int n, const SensorIdentity& sensor, const std::string& label);
  // Every stretch of entry n that the sensor now answering did not send
  // goes, with its records, to a store of its own among the departed
  // entries, under the label it was recorded under; the live store keeps
  // the rest. Decided once that sensor has said who it is; `forSave` (the
  // records are about to be written) also before: then a stretch goes when
  // its own sensor is known, so its records are saved under its name.
  // `keepIndex` (timed recording: row k is firing k) empties the rows that
  // go instead of taking them out. True when a stretch went.
  bool SettleStretches(int n, bool keepIndex, bool forSave);
  // Frees every store: each entry's live, then its second store.
  void FreeAll();

 private:
  static SDeviceState Fresh(int colour);

  std::vector<SDeviceState> m_Slots;
  std::vector<SDeviceState> m_Departed;
};
