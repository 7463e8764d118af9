#include "devices/zigbee_com.h"

#include <cstring>

SZigbeeCom::SZigbeeCom() { m_Devices.Reserve(kMaxDevices); }

SZigbeeCom::~SZigbeeCom() = default;

bool SZigbeeCom::Open(int portNumber) {
  m_Active = 0;
  m_PortNumber = portNumber;
  m_Coordinator.m_ModelCode = kCoordinatorModel;
  m_Coordinator.m_DevName = "ZigBees";
  m_Port.m_BaudIndex = kComBaud9600;
  m_Port.m_HeadByte = 0xAA;
  m_Port.m_ZigbeeFrameLen = m_DevFrameLen + 6;
  m_Port.m_ZigbeeStart = zigbee::kFrameStart;
  m_Port.m_ZigbeeEnd = zigbee::kFrameEnd;
  // Already open on this number: true at once, the port and what it holds
  // are kept, unless the coordinator went away under it since the last
  // read; then it is opened anew, and a failure is told as any other.
  // On another number the old port is let go first.
  m_Port.CheckLost();
  const bool wasOpen = m_Port.IsOpened() && m_Port.PortNumber() == portNumber;
  if (!m_Port.OpenCom(portNumber, 1)) return false;
  // Nodes may have been swapped while nobody listened: nothing is known of
  // the sensor at an address until it says it again.
  if (!wasOpen)
    for (SZigbeeDevice& d : m_Devices) d.m_Info.ForgetSensor();
  m_Coordinator.m_TransportKey = static_cast<uint32_t>(portNumber);
  m_Active = 1;
  return true;
}

bool SZigbeeCom::Close() {
  m_Active = 0;
  m_PortNumber = 0;
  m_Coordinator.m_ModelCode = 0;
  m_Port.CloseCom();
  return true;
}

int SZigbeeCom::handOutCrowded(int& devNo, uint8_t* frame) {
  // A buffer this full would spill the next coordinator frame's bytes (or be
  // emptied as garbage); its frames go out before anything more is routed.
  constexpr int kCrowded = SZigbeeDevice::kMaxHeld - zigbee::kMaxNodeBytes;
  for (SZigbeeDevice& d : m_Devices) {
    if (d.Fill() <= kCrowded) continue;
    const int r = d.ExtractFrame(frame);
    if (r != 0) {
      devNo = d.m_Info.m_DevNo;
      return r;
    }
  }
  return 0;
}

int SZigbeeCom::ReceiveFrame(int& devNo, uint8_t* frame) {
  devNo = -1;
  if (frame == nullptr || !m_Port.IsOpened()) return 0;
  // Held frames are cut also when nothing new came in this call: a frame
  // left to wait for the next arrival waits forever once the nodes fall
  // silent or the held bytes fill the port's buffer.
  m_Port.ReadAppend();
  if (const int r = handOutCrowded(devNo, frame); r != 0) return r;
  if (const int r = routeOne(devNo, frame); r != 0) return r;
  // Nothing for the routed node: a frame buffered earlier goes out instead,
  // so a caller that only ever receives still gets every frame.
  int held = -1;
  const int r = PollDeviceFrame(held, frame);
  if (held < 0) return 0;
  devNo = held;
  return r;
}

int SZigbeeCom::routeOne(int& devNo, uint8_t* frame) {
  uint8_t cut[zigbee::kMaxFrame];
  const int len = m_Port.GetZigbeeFrame(cut);
  if (len <= 0) return 0;
  zigbee::NodeFrame nf;
  // A status frame without address and node: nothing to route.
  if (!zigbee::ParseCoordinatorFrame(cut, len, nf)) return 0;
  int idx = FindDeviceByAddress(nf.address);
  if (idx < 0) {
    if (m_AutoAdd == 0) return 0;
    idx = AddDevice(nf.address, nf.node);
    if (idx < 0) return 0;
  }
  SZigbeeDevice& d = m_Devices[idx];
  devNo = d.m_Info.m_DevNo;
  d.AppendBytes(nf.data, nf.dataLen);
  return d.ExtractFrame(frame);
}

int SZigbeeCom::PollDeviceFrame(int& devNo, uint8_t* frame) {
  if (frame != nullptr) {
    for (SZigbeeDevice& d : m_Devices) {
      int r = d.ExtractFrame(frame);
      if (r != 0) {
        devNo = d.m_Info.m_DevNo;
        return r;
      }
    }
  }
  devNo = -1;
  return -1;
}

int SZigbeeCom::PollFrame(int& devNo, uint8_t* frame) {
  const int len = PollDeviceFrame(devNo, frame);
  if (len > 0 || devNo >= 0) return len;
  return ReceiveFrame(devNo, frame);
}

int SZigbeeCom::FindDeviceByAddress(uint16_t address) const {
  for (int i = 0; i < m_Devices.Count(); ++i)
    if (m_Devices[i].m_Info.m_ZigbeeAddr == address) return i;
  return -1;
}

int SZigbeeCom::AddDevice(uint16_t address, uint16_t node) {
  // The room reserved at construction is never exceeded, so devices are
  // never moved while callers hold pointers to their records.
  if (GetDeviceCount() >= kMaxDevices) return -1;
  KVTDeviceInfo& rec = m_Devices.AddNew().m_Info;
  rec.m_ZigbeeAddr = address;
  rec.m_ZigbeeNode = node;
  return rec.m_Slot;
}

KVTDeviceInfo* SZigbeeCom::FindDeviceById(int devNo) { return m_Devices.Find(devNo); }

int SZigbeeCom::WriteData(const uint8_t* bytes, int count) {
  if (!m_Port.IsOpened() || bytes == nullptr || count <= 0 || count > kTxCapacity) return 0;
  // The port may transform what it sends in place; the caller's bytes stay.
  uint8_t tx[kTxCapacity];
  std::memcpy(tx, bytes, static_cast<size_t>(count));
  return m_Port.WriteData(tx, count);
}

int SZigbeeCom::SendNodeFrame(uint16_t address, const uint8_t* frame) {
  if (frame == nullptr) return 0;
  uint8_t wrapped[zigbee::kCommandSize];
  const uint8_t start = CoordinatorStartByte() ? CoordinatorStartByte() : zigbee::kFrameStart;
  zigbee::BuildNodeCommand(address, frame, start, wrapped);
  return WriteData(wrapped, zigbee::kCommandSize);
}
