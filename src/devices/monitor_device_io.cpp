// Sending and reading frames whatever the transport, and the frame log.
#include <algorithm>
#include <cstring>

#include "devices/monitor_device.h"
#include "devices/transport_table.h"
#include "devices/zigbee_frame.h"
#include "platform/hooks.h"

namespace {

// Model codes of coordinators and relays that take no device frames.
bool TakesNoFrames(uint16_t model) { return model == 187 || model == 189 || model == 190; }

}  // namespace

int SMonitorDevice::SendCommand(int n, const uint8_t* frame, int frameSize) {
  KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return -1;
  if (TakesNoFrames(dev->m_ModelCode)) return 0;
  dev->SetLastTime(platform::Now());

  // The model's command length rules what the direct links (USB, serial)
  // write; the coordinator, LAN and cloud always carry the whole frame.
  const int len = dev->GetCommandLength();
  if (frame == nullptr || frameSize < len) return 0;
  // A copy: the caller may send the same frame to several devices, each
  // scrambled with its own key.
  uint8_t out[kTxBufferLen] = {};
  std::memcpy(out, frame, size_t(std::clamp(frameSize, 0, kTxBufferLen)));
  if (dev->m_ScrambleState == 255 && out[kvt::kCmd] != kvt::kCmdScramble) {
    m_Decode.Scramble(out, dev->m_ScrambleKey);
    SKVTDecode::SetChecksum(out);
  }

  if (n == m_LogDevice) AddLog(n, m_Hex.BytesToHex(out, len), "-W:");

  const TransportOps* t = TransportOf(dev->m_Transport);
  return t ? t->send(*this, *dev, out, len) : -3;
}

int SMonitorDevice::ReadDeviceData(int n, uint8_t* buffer, int capacity) {
  KVTDeviceInfo* dev = GetDevice(n);
  if (!dev) return -1;
  if (buffer == nullptr || capacity <= 0) return 0;
  // ZigBee, cloud and file devices read nothing here: their frames come
  // through PollZigbee, PollCloud and the file part.
  const TransportOps* t = TransportOf(dev->m_Transport);
  if (!t) return -3;
  // A LAN read files whatever message comes, a new sender's too.
  const int before = t->count(*this);
  const int r = t->read(*this, *dev, buffer, capacity);
  askAddedDevices(t->kind, before, true);
  return r;
}

int SMonitorDevice::ReadAndProcess(int n, SAirData* sample) {
  const KVTDeviceInfo* dev = GetDevice(n);
  if (!dev || !dev->m_Enabled) return 0;
  m_LastReadLen = ReadDeviceData(n, m_RxBuf, kRxBufferLen);
  ++m_Decode.m_ReadCount;
  if (m_LastReadLen < 1) return 0;
  if (m_MapType == kMapRaw) return kvt::kReplyRaw;
  // Looked up again: a LAN read that hears a new sender adds a device, and
  // the part's vector may have moved.
  if (!(dev = GetDevice(n))) return 0;
  const int frameLen = dev->GetFrameLength();
  if (frameLen > 0 && m_LastReadLen != frameLen) return 0;
  const int r = OnDeviceData(n, m_RxBuf, m_LastReadLen);
  // Looked up again: a part's device vector may have grown meanwhile.
  if (KVTDeviceInfo* d = GetDevice(n)) d->GetCurrentSample(sample);
  return r;
}

int SMonitorDevice::PollZigbee(int& devIndex) {
  devIndex = -1;
  if (!m_Zigbee.IsActive()) return 0;
  uint8_t frame[zigbee::kMaxFrame] = {};
  int devNo = -1;
  const int before = m_Zigbee.GetDeviceCount();
  const int len = m_Zigbee.PollFrame(devNo, frame);
  // Before its first frame asks anything of it.
  askAddedDevices(kTransportZigbee, before);
  if (len <= 0 || devNo < 0) return 0;
  devIndex = devNo;
  const int r = OnDeviceData(devNo, frame, len);
  const KVTDeviceInfo* dev = GetDevice(devNo);
  if (dev && !dev->HasDeviceId()) {
    platform::SleepMs(20);
    QueryDeviceInfo(devNo);
    platform::SleepMs(10);
  }
  return r;
}

int SMonitorDevice::PollLan(int& devIndex) {
  devIndex = -1;
  const int before = m_Ethernet.GetDeviceCount();
  m_Ethernet.ReadData(devIndex);
  // Asked for its id as a new node is, so it is known by name.
  askAddedDevices(kTransportEthernet, before, true);
  return 0;
}

int SMonitorDevice::PollCloud(int& devIndex) {
  devIndex = -1;
  if (!m_Cloud.IsActive()) return 0;
  uint8_t frame[kvt::kLongFrameLen] = {};
  int devNo = -1;
  const int len = m_Cloud.ReadData(devNo, frame);
  if (len <= 0 || devNo < 0) return 0;
  devIndex = devNo;
  // Logged as it arrived, before decoding changes anything in place.
  const std::string hex = m_Hex.BytesToHex(frame, kvt::kLongFrameLen);
  const int r = OnDeviceData(devNo, frame, len);
  AddLog(devNo, hex, "-R:");
  return r;
}

void SMonitorDevice::DrainTransports(const std::function<void(int, int)>& onReply) {
  for (const TransportOps& t : Transports()) {
    if (!t.poll || !UsesTransport(t.kind)) continue;
    const int polls = t.pollsPerTick(*this);
    for (int k = 0; k < polls; ++k) {
      int devIndex = -1;
      const int code = t.poll(*this, devIndex);
      if (code != kvt::kReplyNone && onReply) onReply(devIndex, code);
      if (t.pollPauseMs > 0) platform::SleepMs(t.pollPauseMs);
    }
  }
}

bool SMonitorDevice::SendZigbeeByAddress(const std::string& address, const uint8_t* frame) {
  uint16_t addr = 0;
  if (frame == nullptr || !zigbee::ParseNodeAddressText(address, addr)) return false;
  return m_Zigbee.SendNodeFrame(addr, frame) > 0;
}

bool SMonitorDevice::QueryZigbeeNode(const std::string& address) {
  if (!m_Decode.BuildInfoQuery(m_TxBuf)) return false;
  return SendZigbeeByAddress(address, m_TxBuf);
}

bool SMonitorDevice::AddLog(int n, const std::string& hex, const std::string& direction) {
  if (n < 0) return false;
  m_Log.AddFrame(direction, hex);
  return true;
}
