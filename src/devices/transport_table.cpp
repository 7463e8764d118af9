#include "devices/transport_table.h"

#include <algorithm>
#include <cstring>

#include "devices/monitor_device.h"

namespace {

// The record of a transport's device, or null.
template <class T>
KVTDeviceInfo* InfoOf(T* d) {
  return d ? &d->m_Info : nullptr;
}

// ---- USB: one HID report per frame, its report number dropped on reading.

int UsbCount(const SMonitorDevice& m) { return m.m_Usb.GetDeviceCount(); }
KVTDeviceInfo* UsbDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_Usb.GetDevice(slot)); }
int UsbSend(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* frame, int len) {
  return len > 0 ? m.m_Usb.WriteUsbData(d.m_Slot, frame, len) : 0;
}
int UsbRead(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* buf, int capacity) {
  // A device whose frame length is not known yet reports long frames.
  const int frameLen = d.GetFrameLength() > 0 ? d.GetFrameLength() : kvt::kLongFrameLen;
  return m.m_Usb.ReadFrame(d.m_Slot, buf, std::min(frameLen, capacity - 1));
}

// ---- serial: frames cut by length and head byte; raw reading takes every
// waiting byte.

int SerialCount(const SMonitorDevice& m) { return m.m_Coms.Count(); }
KVTDeviceInfo* SerialDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_Coms.GetPort(slot)); }
int SerialSend(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* frame, int len) {
  LPSTDCom* port = m.m_Coms.GetPort(d.m_Slot);
  return len > 0 && port ? port->WriteData(frame, len) : 0;
}
int SerialRead(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* buf, int capacity) {
  LPSTDCom* port = m.m_Coms.GetPort(d.m_Slot);
  if (!port) return 0;
  if (m.m_MapType == kMapRaw) return port->ReadDataTo(buf, std::min(capacity, SMonitorDevice::kRxBufferLen));
  const int r = port->ReadFrame(d.GetFrameLength(), port->m_HeadByte);
  if (r < 1) return r;
  const int copied = std::min({r, capacity, LPSTDCom::kRxBufferSize});
  std::memcpy(buf, port->RxBuffer(), size_t(copied));
  return copied;
}

// ---- ZigBee: commands wrapped for the node by the coordinator part;
// frames come from the coordinator's stream.

int ZigbeeCount(const SMonitorDevice& m) { return m.m_Zigbee.GetDeviceCount(); }
KVTDeviceInfo* ZigbeeDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_Zigbee.GetDevice(slot)); }
int ZigbeeSend(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* frame, int) {
  return m.m_Zigbee.SendNodeFrame(d.m_ZigbeeAddr, frame);
}

// ---- LAN: one datagram received per read, then one frame of the device.

int NetCount(const SMonitorDevice& m) { return m.m_Ethernet.GetDeviceCount(); }
KVTDeviceInfo* NetDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_Ethernet.GetDevice(slot)); }
int NetSend(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* frame, int) {
  return m.m_Ethernet.WriteData(d.m_Slot, frame, kvt::kLongFrameLen);
}
int NetRead(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* buf, int capacity) {
  return capacity < kvt::kLongFrameLen ? 0 : m.m_Ethernet.ReadDeviceFrame(d.m_Slot, buf);
}

// ---- cloud: packets fetched from the service's queue.

int CloudCount(const SMonitorDevice& m) { return m.m_Cloud.GetDeviceCount(); }
KVTDeviceInfo* CloudDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_Cloud.GetDevice(slot)); }
int CloudSend(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* frame, int) {
  return m.m_Cloud.WriteData(d.m_Slot, frame, kvt::kLongFrameLen);
}

// ---- files: nothing goes out or comes in.

int FileCount(const SMonitorDevice& m) { return m.m_AirFile.GetDeviceCount(); }
KVTDeviceInfo* FileDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_AirFile.GetDevice(slot)); }

// Transports whose frames do not come by a read of the device.
int NoRead(SMonitorDevice&, const KVTDeviceInfo&, uint8_t*, int) { return 0; }
// A transport that cannot send.
int NoSend(SMonitorDevice&, const KVTDeviceInfo&, uint8_t*, int) { return -3; }

const std::array<TransportOps, kTransportKinds> kTable = {{
    {kTransportUsb, &SMonitorDevice::m_UseUsb, true, UsbCount, UsbDevice, UsbSend, UsbRead},
    {kTransportSerial, &SMonitorDevice::m_UseSerial, true, SerialCount, SerialDevice, SerialSend, SerialRead},
    {kTransportZigbee, &SMonitorDevice::m_UseZigbee, false, ZigbeeCount, ZigbeeDevice, ZigbeeSend, NoRead},
    {kTransportEthernet, &SMonitorDevice::m_UseEthernet, true, NetCount, NetDevice, NetSend, NetRead},
    {kTransportCloud, &SMonitorDevice::m_UseCloud, false, CloudCount, CloudDevice, CloudSend, NoRead},
    {kTransportFile, nullptr, false, FileCount, FileDevice, NoSend, NoRead},
}};

}  // namespace

const std::array<TransportOps, kTransportKinds>& Transports() { return kTable; }

const TransportOps* TransportOf(int kind) {
  return kind >= 1 && kind <= kTransportKinds ? &kTable[size_t(kind - 1)] : nullptr;
}
