#include "devices/transport_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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
// A port that hung up, could not be opened again or is not open at all
// reads nothing.
bool SerialLost(const SMonitorDevice& m, const KVTDeviceInfo& d) {
  const LPSTDCom* port = m.m_Coms.GetPort(d.m_Slot);
  return !port || !port->IsOpened() || port->IsLost();
}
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
// frames come from the coordinator's stream, a few polls each tick.

int ZigbeeCount(const SMonitorDevice& m) { return m.m_Zigbee.GetDeviceCount(); }
KVTDeviceInfo* ZigbeeDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_Zigbee.GetDevice(slot)); }
int ZigbeeSend(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* frame, int) {
  return m.m_Zigbee.SendNodeFrame(d.m_ZigbeeAddr, frame);
}
int ZigbeePoll(SMonitorDevice& m, int& devIndex) { return m.PollZigbee(devIndex); }
// Nodes are heard only through an open coordinator: one pulled out and one
// closed ("关闭设备") leave them unreachable alike.
bool ZigbeeLost(const SMonitorDevice& m, const KVTDeviceInfo&) { return !m.m_Zigbee.m_Port.IsOpened(); }

// ---- LAN: a read files the next datagram worth keeping under its sender
// (passing over, up to a bound, those it throws away), then hands out one
// frame of the device; each tick one more such read.

int NetCount(const SMonitorDevice& m) { return m.m_Ethernet.GetDeviceCount(); }
KVTDeviceInfo* NetDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_Ethernet.GetDevice(slot)); }
int NetSend(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* frame, int) {
  return m.m_Ethernet.WriteData(d.m_Slot, frame, kvt::kLongFrameLen);
}
int NetRead(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* buf, int capacity) {
  return capacity < kvt::kLongFrameLen ? 0 : m.m_Ethernet.ReadDeviceFrame(d.m_Slot, buf);
}
// One message filed under its sender (a new sender becomes a device); its
// frames wait for that device's own read.
int NetPoll(SMonitorDevice& m, int& devIndex) { return m.PollLan(devIndex); }

// ---- cloud: packets fetched from the service's queue, a few polls each
// tick, 1 ms apart.

int CloudCount(const SMonitorDevice& m) { return m.m_Cloud.GetDeviceCount(); }
KVTDeviceInfo* CloudDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_Cloud.GetDevice(slot)); }
int CloudSend(SMonitorDevice& m, const KVTDeviceInfo& d, uint8_t* frame, int) {
  return m.m_Cloud.WriteData(d.m_Slot, frame, kvt::kLongFrameLen);
}
int CloudPoll(SMonitorDevice& m, int& devIndex) { return m.PollCloud(devIndex); }

// ---- files: nothing goes out or comes in.

int FileCount(const SMonitorDevice& m) { return m.m_AirFile.GetDeviceCount(); }

// Where a sensor is reached: the port number, the LAN address or the
// cloud id its transport keeps, or the node's network address.
uint32_t KeyPlace(const KVTDeviceInfo& d) { return d.m_TransportKey; }
uint32_t NodePlace(const KVTDeviceInfo& d) { return d.m_ZigbeeAddr; }
KVTDeviceInfo* FileDevice(SMonitorDevice& m, int slot) { return InfoOf(m.m_AirFile.GetDevice(slot)); }

// Transports whose frames do not come by a read of the device.
int NoRead(SMonitorDevice&, const KVTDeviceInfo&, uint8_t*, int) { return 0; }
// A transport that cannot send.
int NoSend(SMonitorDevice&, const KVTDeviceInfo&, uint8_t*, int) { return -3; }

constexpr TransportOps kTable[] = {
    {.kind = kTransportUsb,
     .flag = &SMonitorDevice::m_UseUsb,
     .boxName = "CheckBoxUsb",
     .boxCaption = "usb设备",
     .boxPlace = 4,
     .attach = [](SMonitorDevice& m, int32_t* c) { m.m_Usb.SetDeviceCounter(c); },
     .count = UsbCount,
     .device = UsbDevice,
     .send = UsbSend,
     .readPerDevice = true,
     .read = UsbRead,
     .close = [](SMonitorDevice& m) { m.m_Usb.CloseUsb(); }},
    {.kind = kTransportSerial,
     .flag = &SMonitorDevice::m_UseSerial,
     .boxName = "CheckBoxCom",
     .boxCaption = "串口设备",
     .boxPlace = 1,
     .attach = [](SMonitorDevice& m, int32_t* c) { m.m_Coms.SetDeviceCounter(c); },
     .count = SerialCount,
     .device = SerialDevice,
     .send = SerialSend,
     .readPerDevice = true,
     .read = SerialRead,
     .close = [](SMonitorDevice& m) { m.m_Coms.CloseAll(); },
     .place = KeyPlace,
     .lost = SerialLost},
    {.kind = kTransportZigbee,
     .flag = &SMonitorDevice::m_UseZigbee,
     .boxName = "CheckBoxZigbee",
     .boxCaption = "Zigbee设备",
     .boxPlace = 3,
     .attach = [](SMonitorDevice& m, int32_t* c) { m.m_Zigbee.SetDeviceCounter(c); },
     .count = ZigbeeCount,
     .device = ZigbeeDevice,
     .send = ZigbeeSend,
     .read = NoRead,
     .poll = ZigbeePoll,
     .pollsPerTick = [](const SMonitorDevice& m) { return ZigbeeCount(m) + 1; },
     .close = [](SMonitorDevice& m) { m.m_Zigbee.Close(); },
     .place = NodePlace,
     .lost = ZigbeeLost},
    {.kind = kTransportEthernet,
     .flag = &SMonitorDevice::m_UseEthernet,
     .boxName = "CheckBoxNet",
     .boxCaption = "局域网",
     .boxPlace = 0,
     .attach = [](SMonitorDevice& m, int32_t* c) { m.m_Ethernet.SetDeviceCounter(c); },
     .count = NetCount,
     .device = NetDevice,
     .send = NetSend,
     .readPerDevice = true,
     .read = NetRead,
     .poll = NetPoll,
     .pollsPerTick = [](const SMonitorDevice&) { return 1; },
     .place = KeyPlace},
    {.kind = kTransportCloud,
     .flag = &SMonitorDevice::m_UseCloud,
     .boxName = "CheckBoxCloudData",
     .boxCaption = "云服务器",
     .boxPlace = 2,
     .attach = [](SMonitorDevice& m, int32_t* c) { m.m_Cloud.SetDeviceCounter(c); },
     .count = CloudCount,
     .device = CloudDevice,
     .send = CloudSend,
     .read = NoRead,
     .poll = CloudPoll,
     .pollsPerTick = [](const SMonitorDevice& m) { return CloudCount(m) / 10 + 1; },
     .pollPauseMs = 1,
     .place = KeyPlace},
    {.kind = kTransportFile,
     .attach = [](SMonitorDevice& m, int32_t* c) { m.m_AirFile.SetDeviceCounter(c); },
     .count = FileCount,
     .device = FileDevice,
     .send = NoSend,
     .read = NoRead,
     .recordsLive = false},
};

// Entry i must be kind i + 1.
constexpr bool InKindOrder() {
  for (size_t i = 0; i < std::size(kTable); ++i)
    if (kTable[i].kind != int(i) + 1) return false;
  return true;
}
static_assert(InKindOrder(), "transport entries are in kind order");

}  // namespace

std::span<const TransportOps> Transports() { return kTable; }

const TransportOps* TransportOf(int kind) {
  return kind >= 1 && size_t(kind) <= std::size(kTable) ? &kTable[size_t(kind - 1)] : nullptr;
}

uint32_t PlaceOf(const KVTDeviceInfo& dev) {
  const TransportOps* t = TransportOf(dev.m_Transport);
  return t && t->place ? t->place(dev) : uint32_t(dev.m_Slot);
}

bool RecordsLiveKind(const KVTDeviceInfo& dev) {
  const TransportOps* t = TransportOf(dev.m_Transport);
  return !t || t->recordsLive;
}

bool LostWithTransport(const SMonitorDevice& m, const KVTDeviceInfo& dev) {
  const TransportOps* t = TransportOf(dev.m_Transport);
  return t && t->lost && t->lost(m, dev);
}
