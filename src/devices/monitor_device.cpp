// Composition, the flat index, per-index accessors, opening and closing.
#include "devices/monitor_device.h"

#include <utility>

#include "devices/transport_table.h"

#include "platform/date_time.h"
#include "platform/hooks.h"

SMonitorDevice::SMonitorDevice(UsbApi usbApi, uint16_t lanPort)
    : m_Usb(std::move(usbApi)), m_Ethernet(lanPort, lanPort) {
  m_Usb.SetDeviceCounter(&m_DevCounter);
  m_Coms.SetDeviceCounter(&m_DevCounter);
  m_Zigbee.SetDeviceCounter(&m_DevCounter);
  m_Ethernet.SetDeviceCounter(&m_DevCounter);
  m_Cloud.SetDeviceCounter(&m_DevCounter);
  m_AirFile.SetDeviceCounter(&m_DevCounter);
}

SMonitorDevice::~SMonitorDevice() = default;

int64_t SMonitorDevice::nowSeconds() { return platform::DateTimeToSeconds(platform::Now()); }

int SMonitorDevice::GetDeviceCount(int selector) const {
  if (selector >= 0 && selector < kTransportKinds) return Transports()[size_t(selector)].count(*this);
  int total = 0;
  for (const TransportOps& t : Transports()) total += t.count(*this);
  return total;
}

int SMonitorDevice::IndexOf(int kind, int slot) const {
  const TransportOps* t = TransportOf(kind);
  const KVTDeviceInfo* d = t ? t->device(const_cast<SMonitorDevice&>(*this), slot) : nullptr;
  return d ? d->m_DevNo : -1;
}

bool SMonitorDevice::ReadsEveryDevice() const {
  for (const TransportOps& t : Transports())
    if (t.readPerDevice && t.flag && this->*t.flag) return true;
  return false;
}

KVTDeviceInfo* SMonitorDevice::GetDevice(int n) {
  if (n < 0 || n >= GetDeviceCount()) return nullptr;
  for (const TransportOps& t : Transports())
    if (KVTDeviceInfo* d = t.find(*this, n)) return d;
  return nullptr;
}

const KVTDeviceInfo* SMonitorDevice::GetDevice(int n) const {
  // The parts' finders are not const; looking up changes nothing.
  return const_cast<SMonitorDevice*>(this)->GetDevice(n);
}

void SMonitorDevice::RenumberDevices() {
  int no = 0;
  for (const TransportOps& t : Transports())
    for (int slot = 0; slot < t.count(*this); ++slot) t.device(*this, slot)->m_DevNo = no++;
  m_DevCounter = no;
  // Step bookkeeping is kept by index: after a renumbering it would point at
  // other devices.
  m_StepStates.clear();
}

std::string SMonitorDevice::GetDeviceLabel(int n) const {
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
  ++m_Decode.m_DataFrames;
  if (d->m_Transport == kTransportSerial) m_Coms.SetComType(*d, modelCode);
  return true;
}

int SMonitorDevice::OpenUsbDevices() {
  if (!m_UseUsb) return 0;
  m_Usb.OpenUsb();
  // A second open drops the old devices and numbers the new ones after
  // every other device.
  RenumberDevices();
  return m_Usb.GetDeviceCount();
}

void SMonitorDevice::CloseAll() {
  m_Coms.CloseAll();
  m_Usb.CloseUsb();
  m_Zigbee.Close();
  RenumberDevices();
}

void SMonitorDevice::ReopenComs(int n) {
  for (int i = 0; i < m_Coms.Count(); ++i) {
    LPSTDCom& port = m_Coms.Port(i);
    if (n != -1 && port.m_Info.m_DevNo != n) continue;
    port.ReopenCom(1);
  }
  RenumberDevices();
}

void SMonitorDevice::RescanComs(uint16_t modelCode) {
  // The coordinator's port is not for the serial set to take.
  std::vector<int> held;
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
    const std::string name = size_t(n) < names.size() ? names[size_t(n)] : "";
    lines.push_back(std::to_string(n + 1) + ":" + state + "-" + name);
  }
}

void SMonitorDevice::PrintNetDeviceMap(std::vector<std::string>& lines) const { m_Ethernet.PrintDeviceMap(lines); }

void SMonitorDevice::SetMapStatusAll(int type, uint8_t status) {
  for (int n = 0; n < GetDeviceCount(); ++n) {
    KVTDeviceInfo* d = GetDevice(n);
    if (d && d->m_Enabled) d->SetMapStatus(type, status);
  }
}

bool SMonitorDevice::AllMapsComplete(int type) const {
  for (int n = 0; n < GetDeviceCount(); ++n) {
    const KVTDeviceInfo* d = GetDevice(n);
    if (d && !d->IsMapComplete(type)) return false;
  }
  return true;
}
