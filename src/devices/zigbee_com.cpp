#include "devices/zigbee_com.h"

#include "platform/hooks.h"
#include "platform/com_port_map.h"

SZigbeeCom::SZigbeeCom() { m_Devices.Reserve(kMaxDevices); }

SZigbeeCom::~SZigbeeCom() { m_Port.Close(); }

bool SZigbeeCom::Open(int portNumber) {
  if (m_Port.IsOpen() && m_PortNumber == portNumber) {
    m_Active = 1;
    return true;
  }
  m_Active = 0;
  if (m_Port.IsOpen()) {
    m_Port.Close();
    platform::SleepMs(20);
  }
  m_PortNumber = portNumber;
  m_Coordinator.m_ModelCode = kCoordinatorModel;
  m_Coordinator.m_DevName = "ZigBees";
  m_CoordFrameLen = m_DevFrameLen + 6;
  m_CoordStart = zigbee::kFrameStart;
  m_CoordEnd = zigbee::kFrameEnd;

  const std::string path = platform::ComPortMap().PathOf(portNumber);
  if (path.empty() || !m_Port.Open(path)) {
    platform::ShowMessage("抱歉！打开 " + platform::ComPortDisplayPath(portNumber, path) + " 错误!!");
    return false;
  }
  platform::SerialSettings s;  // 9600 baud, 8 data bits, no parity, 1 stop bit
  if (!m_Port.Configure(s)) {
    platform::ShowMessage("通讯端口设置错误！！！");
    m_Port.Close();
    return false;
  }
  m_Coordinator.m_TransportKey = static_cast<uint32_t>(portNumber);
  m_Port.PurgeRx();
  m_RxFill = 0;
  m_Active = 1;
  return true;
}

bool SZigbeeCom::Close() {
  m_Active = 0;
  m_PortNumber = 0;
  m_Coordinator.m_ModelCode = 0;
  m_Port.Close();
  return true;
}

int SZigbeeCom::ReadAppend() {
  if (!m_Port.IsOpen()) return 0;
  int queued = m_Port.Queued();
  if (queued <= 0) return 0;
  int room = kRxCapacity - m_RxFill;
  int n = queued < room ? queued : room;
  if (n <= 0) return 0;
  int got = m_Port.Read(m_Rx + m_RxFill, static_cast<size_t>(n));
  if (got <= 0) return 0;
  m_RxFill += got;
  m_Coordinator.m_RxBytes += static_cast<uint32_t>(got);
  return got;
}

void SZigbeeCom::DropHeld(int n) { zigbee::DropFront(m_Rx, m_RxFill, n); }

int SZigbeeCom::ReceiveFrame(int& devNo, uint8_t* frame) {
  devNo = -1;
  if (frame == nullptr || !m_Port.IsOpen()) return 0;
  ReadAppend();

  // Every complete frame held is routed now, also when nothing new came:
  // a buffer full of frames must drain, not wait for bytes it has no room
  // for.
  int first = -1;
  for (;;) {
    zigbee::FrameSpot spot = zigbee::FindCoordinatorFrame(m_Rx, m_RxFill);
    DropHeld(spot.skip);
    if (spot.length == 0) break;

    zigbee::NodeFrame nf;
    if (!zigbee::ParseCoordinatorFrame(m_Rx, spot.length, nf)) {
      // A status frame without address and node: nothing to route.
      ++m_Coordinator.m_RxFrames;
      DropHeld(spot.length);
      continue;
    }
    int idx = FindDeviceByAddress(nf.address);
    if (idx < 0 && m_AutoAdd != 0) idx = AddDevice(nf.address, nf.node);
    if (idx < 0) {
      ++m_Coordinator.m_RxFrames;
      DropHeld(spot.length);
      continue;
    }
    SZigbeeDevice& d = m_Devices[idx];
    if (d.Fill() + nf.dataLen > SZigbeeDevice::kMaxHeld) {
      // The device's earlier frames leave first; this coordinator frame
      // stays held until the next call.
      int r = d.ExtractFrame(frame);
      if (r > 0) {
        devNo = d.m_Info.m_DevNo;
        return r;
      }
      // No frame in it: at most kMaxHeld bytes remain, room for this one.
    }
    d.AppendBytes(nf.data, nf.dataLen);
    ++m_Coordinator.m_RxFrames;
    DropHeld(spot.length);
    if (first < 0) first = idx;
  }

  if (first >= 0) {
    SZigbeeDevice& fd = m_Devices[first];
    devNo = fd.m_Info.m_DevNo;
    int r = fd.ExtractFrame(frame);
    if (r != 0) return r;
  }
  // Frames completed for other nodes, or left behind when routing had to
  // wait for a device to empty, go out before newer ones are cut.
  for (int i = 0; i < m_Devices.Count(); ++i) {
    if (i == first) continue;
    int r = m_Devices[i].ExtractFrame(frame);
    if (r != 0) {
      devNo = m_Devices[i].m_Info.m_DevNo;
      return r;
    }
  }
  return 0;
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
  if (!m_Port.IsOpen() || bytes == nullptr || count <= 0 || count > kTxCapacity) return 0;
  return m_Port.Write(bytes, static_cast<size_t>(count));
}

int SZigbeeCom::SendNodeFrame(uint16_t address, const uint8_t* frame) {
  if (frame == nullptr) return 0;
  uint8_t wrapped[zigbee::kCommandSize];
  const uint8_t start = CoordinatorStartByte() ? CoordinatorStartByte() : zigbee::kFrameStart;
  zigbee::BuildNodeCommand(address, frame, start, wrapped);
  return WriteData(wrapped, zigbee::kCommandSize);
}
