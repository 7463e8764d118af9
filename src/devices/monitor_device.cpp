// Composition, the flat index, per-index accessors, opening and closing.
#include "devices/monitor_device.h"

#include <algorithm>
#include <utility>

#include "devices/transport_table.h"

#include "platform/date_time.h"
#include "platform/hooks.h"

// The LAN part gets the same port for both of its port arguments. Each transport table entry then
// attaches to this manager with the one shared device counter, so every part draws its device
// numbers from a single sequence.
SMonitorDevice::SMonitorDevice(UsbApi usbApi, uint16_t lanPort)
    : m_Usb(std::move(usbApi)), m_Ethernet(lanPort, lanPort) {
  for (const TransportOps& t : Transports()) t.attach(*this, &m_DevCounter);
}

SMonitorDevice::~SMonitorDevice() = default;

namespace {

// Calls f(kind, slot, record) for every device, transport by transport.
template <class F>
void ForEachDevice(SMonitorDevice& m, F&& f) {
  // Visits transports in table order and slots 0 to count-1. It dereferences device(m, slot)
  // unchecked, so it relies on every slot below the count holding a record.
  for (const TransportOps& t : Transports())
    for (int slot = 0; slot < t.count(m); ++slot) f(t.kind, slot, *t.device(m, slot));
}

// The entry for device number n (>= 0) of a table by number, grown to hold it.
template <class T>
T& EntryOf(std::vector<T>& byNumber, int n) {
  // New entries are default-constructed. For example, n = 7 on a 5-entry table resizes it to 8,
  // leaving entries 5 and 6 at their defaults.
  if (size_t(n) >= byNumber.size()) byNumber.resize(size_t(n) + 1);
  return byNumber[size_t(n)];
}

}  // namespace

int64_t SMonitorDevice::nowSeconds() { return platform::DateTimeToSeconds(platform::Now()); }

int SMonitorDevice::GetDeviceCount(int selector) const {
  // A selector in range picks one table entry; SelectorOf maps kind 1 (USB) to 0. Any other
  // selector, kAllDevices included, sums the counts of every transport.
  if (selector >= 0 && size_t(selector) < Transports().size()) return Transports()[size_t(selector)].count(*this);
  int total = 0;
  for (const TransportOps& t : Transports()) total += t.count(*this);
  return total;
}

int SMonitorDevice::IndexOf(int kind, int slot) const {
  const TransportOps* t = TransportOf(kind);
  // The table's device accessor takes a non-const manager, so const is cast away here for a lookup
  // that changes nothing.
  const KVTDeviceInfo* d = t ? t->device(const_cast<SMonitorDevice&>(*this), slot) : nullptr;
  return d ? d->m_DevNo : -1;
}

bool SMonitorDevice::UsesTransport(int kind) const {
  const TransportOps* t = TransportOf(kind);
  // An entry with no flag member counts as always on. Otherwise the manager's own flag byte for
  // that kind decides.
  return t && (!t->flag || this->*t->flag != 0);
}

bool SMonitorDevice::ReadsEveryDevice() const {
  for (const TransportOps& t : Transports())
    if (t.readPerDevice && UsesTransport(t.kind)) return true;
  return false;
}

KVTDeviceInfo* SMonitorDevice::indexed(int n) {
  if (n < 0 || size_t(n) >= m_Index.size()) return nullptr;
  const DeviceRef& r = m_Index[size_t(n)];
  const TransportOps* t = TransportOf(r.kind);
  KVTDeviceInfo* d = t ? t->device(*this, r.slot) : nullptr;
  // The record in the slot must still carry number n. If slots shifted since the index was built,
  // the stale entry gives null instead of another device.
  return d && d->m_DevNo == n ? d : nullptr;
}

void SMonitorDevice::rebuildIndex() {
  // Sized to the counter so every issued number has an entry. A number at or past the counter
  // still fits because EntryOf grows the table. Devices with a negative number stay unindexed.
  m_Index.assign(size_t(std::max(m_DevCounter, 0)), DeviceRef{});
  ForEachDevice(*this, [&](int kind, int slot, const KVTDeviceInfo& d) {
    if (d.m_DevNo >= 0) EntryOf(m_Index, d.m_DevNo) = DeviceRef{kind, slot};
  });
}

KVTDeviceInfo* SMonitorDevice::GetDevice(int n) {
  // The bound is the sum of the transport counts, not m_DevCounter.
  if (n < 0 || n >= GetDeviceCount()) return nullptr;
  // Devices are added by the transports themselves (a node or LAN sender
  // heard for the first time): a miss rebuilds the index once.
  if (KVTDeviceInfo* d = indexed(n)) return d;
  // One rebuild per miss; if n is still unreachable afterwards, the caller gets null.
  rebuildIndex();
  return indexed(n);
}

const KVTDeviceInfo* SMonitorDevice::GetDevice(int n) const {
  // The index is a cache; looking up changes no device.
  return const_cast<SMonitorDevice*>(this)->GetDevice(n);
}

std::vector<std::string> SMonitorDevice::DeviceLabels() const {
  // Indexed by device number; a number with no device keeps an empty label.
  std::vector<std::string> labels(size_t(std::max(m_DevCounter, 0)));
  // Reading labels changes no device.
  ForEachDevice(const_cast<SMonitorDevice&>(*this), [&](int, int, const KVTDeviceInfo& d) {
    if (d.m_DevNo >= 0) EntryOf(labels, d.m_DevNo) = d.GetLabel();
  });
  return labels;
}

void SMonitorDevice::RenumberDevices(const std::vector<std::string>& labelsBefore) {
  // Every device, in the order of its number.
  std::vector<KVTDeviceInfo*> all;
  // top starts at the counter and rises to cover any device numbered at or past it, so newNumber
  // has room for every old number.
  int top = m_DevCounter;
  ForEachDevice(*this, [&](int, int, KVTDeviceInfo& d) {
    all.push_back(&d);
    top = std::max(top, d.m_DevNo + 1);
  });
  // Stable, so devices with equal numbers keep transport order. Negative numbers sort first and
  // therefore receive the lowest new numbers.
  std::stable_sort(all.begin(), all.end(),
                   [](const KVTDeviceInfo* a, const KVTDeviceInfo* b) { return a->m_DevNo < b->m_DevNo; });

  DeviceRemap map;
  map.newNumber.assign(size_t(std::max(top, 0)), -1);
  // A count that differs from the counter also means a change: numbers were issued to devices now
  // gone. Example: counter 4 with devices 0, 2, 3 gives 0, 1, 2. The map is 2→1 and 3→2, old 1
  // stays -1, and the counter becomes 3.
  bool changed = int(all.size()) != m_DevCounter;
  int no = 0;
  for (KVTDeviceInfo* d : all) {
    if (d->m_DevNo >= 0) map.newNumber[size_t(d->m_DevNo)] = no;
    changed = changed || d->m_DevNo != no;
    d->m_DevNo = no++;
  }
  m_DevCounter = no;
  rebuildIndex();
  // The index is rebuilt even so; without a change, the step states, current device and listener
  // are left alone.
  if (!changed) return;

  map.oldLabel = labelsBefore;
  // Padded so every old number, up to top, has a label entry, empty when none was given.
  map.oldLabel.resize(map.newNumber.size());
  std::vector<StepState> steps(static_cast<size_t>(no));
  for (size_t old = 0; old < m_StepStates.size(); ++old)
    if (const int n = map.NewOf(int(old)); n >= 0) steps[size_t(n)] = m_StepStates[old];
  m_StepStates = std::move(steps);
  const int current = map.NewOf(m_CurrentDevice);
  // A current device that went away falls back to 0, while the logged device takes NewOf's result
  // with no fallback.
  m_CurrentDevice = current >= 0 ? current : 0;
  m_LogDevice = map.NewOf(m_LogDevice);
  if (m_OnRenumber) m_OnRenumber(map);
}

std::string SMonitorDevice::GetDeviceLabel(int n) const {
  // Out-of-range indices get fixed placeholder labels instead of a lookup.
  if (n < 0) return "F1";
  if (n >= GetDeviceCount()) return "duo";
  const KVTDeviceInfo* d = GetDevice(n);
  return d ? d->GetLabel() : "Unknown";
}

std::string SMonitorDevice::GetDeviceName(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d ? d->m_DevName : "Unknown";
}

std::string SMonitorDevice::GetDeviceIDStr(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d ? d->m_HwIdText : "Unknown";
}

int SMonitorDevice::GetDeviceModel(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d ? d->m_ModelCode : -1;
}

int SMonitorDevice::GetDeviceComType(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d ? d->m_Transport : -1;
}

bool SMonitorDevice::IsDeviceEnabled(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d && d->m_Enabled != 0;
}

bool SMonitorDevice::IsDeviceLost(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d && LostWithTransport(*this, *d);
}

bool SMonitorDevice::IsSensor(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d && RecordsLiveKind(*d);
}

bool SMonitorDevice::HasDeviceId(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d && d->HasDeviceId();
}

bool SMonitorDevice::IsStandardDevice(int n) const {
  const KVTDeviceInfo* d = GetDevice(n);
  return d && d->IsStandard() != 0;
}

SAirData* SMonitorDevice::GetDeviceSample(int n) {
  KVTDeviceInfo* d = GetDevice(n);
  return d ? &d->m_Sample : nullptr;
}

CalMap* SMonitorDevice::GetDeviceMap(int n, int type) {
  KVTDeviceInfo* d = GetDevice(n);
  return d ? d->GetMap(type == -1 ? m_MapType : type) : nullptr;
}

bool SMonitorDevice::SetDeviceType(int n, uint16_t modelCode) {
  KVTDeviceInfo* d = GetDevice(n);
  if (!d) return false;
  d->SetModelCode(modelCode);
  // Every model change also advances the decoder's m_DataFrames. Serial devices additionally have
  // their port told the new model.
  ++m_Decode.m_DataFrames;
  if (d->m_Transport == kTransportSerial) m_Coms.SetComType(*d, modelCode);
  return true;
}

int SMonitorDevice::OpenUsbDevices() {
  if (!m_UseUsb) return 0;
  // Labels are taken before opening so the listener can be handed names keyed by the old numbers.
  const std::vector<std::string> labels = DeviceLabels();
  m_Usb.OpenUsb();
  // A second open drops the devices of the first; the new ones come after
  // every other device.
  RenumberDevices(labels);
  return m_Usb.GetDeviceCount();
}

void SMonitorDevice::CloseAll() {
  const std::vector<std::string> labels = DeviceLabels();
  // Entries without a close action keep their devices.
  for (const TransportOps& t : Transports())
    if (t.close) t.close(*this);
  RenumberDevices(labels);
}

void SMonitorDevice::ReopenComs(int n) {
  std::vector<int> reopened;
  for (int i = 0; i < m_Coms.Count(); ++i) {
    LPSTDCom& port = m_Coms.Port(i);
    if (n != -1 && port.m_Info.m_DevNo != n) continue;
    // Slots are recorded, not flat indices: after the renumbering below, IndexOf turns each slot
    // into the device's current number before it is asked.
    if (port.ReopenCom(1)) reopened.push_back(i);
  }
  // Called without labels, so a listener sees empty old labels.
  RenumberDevices();
  for (int slot : reopened) askAsChosen(IndexOf(kTransportSerial, slot));
}

void SMonitorDevice::ForgetSensorsOf(int kind) {
  const TransportOps* t = TransportOf(kind);
  for (int slot = 0; t && slot < t->count(*this); ++slot)
    if (KVTDeviceInfo* d = t->device(*this, slot)) d->ForgetSensor();
}

std::vector<int> SMonitorDevice::ReadReopenedSensors() {
  std::vector<int> devices;
  // A map write under way is not cut short.
  if (m_Step == kStepWriteMaps) return devices;
  for (int n = 0; n < GetDeviceCount(); ++n) {
    KVTDeviceInfo* d = GetDevice(n);
    // A device counts as reopened only while its opening count differs from the one last read.
    if (!d || d->m_Reopened == d->m_ReopenedRead) continue;
    d->m_ReopenedRead = d->m_Reopened;
    devices.push_back(n);
  }
  if (devices.empty()) return devices;
  // kKeep leaves the other devices' step state and outcomes in place.
  if (m_Step != kStepReadIdVersion) SetStep(kStepReadIdVersion, StepDevices::kKeep);
  for (int n : devices) {
    KVTDeviceInfo* d = GetDevice(n);
    // Devices marked done are recorded as read but not restarted.
    if (!d || d->m_Done) continue;
    d->ClearTimes();
    stepState(n).outcome = StepOutcome::kRunning;
  }
  RunStep();
  return devices;
}

void SMonitorDevice::RescanComs(uint16_t modelCode) {
  // The coordinator's port is not for the serial set to take.
  std::vector<int> held;
  // The coordinator's port is passed as held so the scan leaves it out.
  if (m_Zigbee.IsActive()) held.push_back(m_Zigbee.PortNumber());
  m_Coms.ScanComs(modelCode, "", held);
  RenumberDevices();
  if (modelCode == 188)
    for (int n = 0; n < GetDeviceCount(); ++n) AskData(n);
}

void SMonitorDevice::ListDevices(std::vector<std::string>& lines, const std::vector<std::string>& names) const {
  lines.clear();
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* d = GetDevice(n);
    const std::string state = d ? d->GetStateText() : "Unknown";
    // A names list shorter than the devices leaves the suffix empty; lines are numbered from 1, as
    // "1:state-name".
    const std::string name = size_t(n) < names.size() ? names[size_t(n)] : "";
    lines.push_back(std::to_string(n + 1) + ":" + state + "-" + name);
  }
}

void SMonitorDevice::PrintNetDeviceMap(std::vector<std::string>& lines) const { m_Ethernet.PrintDeviceMap(lines); }

void SMonitorDevice::SetMapStatusAll(int type, uint8_t status) {
  for (int n = 0; n < GetDeviceCount(); ++n) {
    KVTDeviceInfo* d = GetDevice(n);
    // Disabled or missing devices keep their map status.
    if (d && d->m_Enabled) d->SetMapStatus(type, status);
  }
}

bool SMonitorDevice::AllMapsComplete(int type) const {
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* d = GetDevice(n);
    // A missing record does not count as incomplete, so with no devices the answer is true.
    if (d && !d->IsMapComplete(type)) return false;
  }
  return true;
}
