// Composition, the flat index, per-index accessors, opening and closing.
#include "devices/monitor_device.h"

#include <utility>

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
  switch (selector) {
    case 0: return m_Usb.GetDeviceCount();
    case 1: return m_Coms.Count();
    case 2: return m_Zigbee.GetDeviceCount();
    case 3: return m_Ethernet.GetDeviceCount();
    case 4: return m_Cloud.GetDeviceCount();
    case 5: return m_AirFile.GetDeviceCount();
    default:
      return m_Usb.GetDeviceCount() + m_Coms.Count() + m_Zigbee.GetDeviceCount() + m_Ethernet.GetDeviceCount() +
             m_Cloud.GetDeviceCount() + m_AirFile.GetDeviceCount();
  }
}

KVTDeviceInfo* SMonitorDevice::GetDevice(int n) {
  if (n < 0 || n >= GetDeviceCount()) return nullptr;
  if (KVTDeviceInfo* d = m_Usb.FindDevice(n)) return d;
  if (KVTDeviceInfo* d = m_Coms.FindCom(n)) return d;
  if (KVTDeviceInfo* d = m_Zigbee.FindDeviceById(n)) return d;
  if (KVTDeviceInfo* d = m_Ethernet.FindDeviceById(n)) return d;
  if (KVTDeviceInfo* d = m_Cloud.FindDeviceById(n)) return d;
  return m_AirFile.FindDeviceById(n);
}

const KVTDeviceInfo* SMonitorDevice::GetDevice(int n) const {
  // The parts' finders are not const; looking up changes nothing.
  return const_cast<SMonitorDevice*>(this)->GetDevice(n);
}

void SMonitorDevice::RenumberDevices() {
  int no = 0;
  for (int i = 0; i < m_Usb.GetDeviceCount(); ++i) m_Usb.GetDevice(i)->m_Info.m_DevNo = no++;
  for (int i = 0; i < m_Coms.Count(); ++i) m_Coms.Port(i).m_Info.m_DevNo = no++;
  for (int i = 0; i < m_Zigbee.GetDeviceCount(); ++i) m_Zigbee.GetDevice(i)->m_Info.m_DevNo = no++;
  for (int i = 0; i < m_Ethernet.GetDeviceCount(); ++i) m_Ethernet.GetDevice(i)->m_Info.m_DevNo = no++;
  for (int i = 0; i < m_Cloud.GetDeviceCount(); ++i) m_Cloud.GetDevice(i)->m_Info.m_DevNo = no++;
  for (int i = 0; i < m_AirFile.GetDeviceCount(); ++i) m_AirFile.GetDevice(i)->m_Info.m_DevNo = no++;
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
