/*
 * Reaches cloud-hosted sensors through a table of library functions; when a function is absent,
 * the call reports failure or no data. Listed names become devices with a fixed key per name. A
 * history download turns two timed series into one record per interval slot. Live packets are
 * fetched into a ring queue, popped one at a time, matched to a device by id text, and passed on
 * as frames.
 */
#include "devices/cloud_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/hooks.h"
#include "platform/number_text.h"

namespace {

// Holds a count from the library to 0..most: -1 gives 0, and 600 with most 500 gives 500.
int ClampCount(int n, int most) { return n < 0 ? 0 : n > most ? most : n; }

// Whole part of a non-negative scaled value, held to a 16-bit word.
uint16_t Word(double v) {
  const double w = std::trunc(v);
  // Written as !(w > 0) so NaN also gives 0. 123.7 gives 123, and 70000.2 gives 65535.
  if (!(w > 0)) return 0;
  return w >= 65535 ? 65535 : static_cast<uint16_t>(w);
}

}  // namespace

SCloudData::SCloudData(platform::CloudLib lib) : m_Lib(std::move(lib)) {}

bool SCloudData::Login(const std::string& user, const std::string& password) {
  m_UserName = user;
  // The user name is kept even when the login fails or there is no login function.
  return m_Lib.login && m_Lib.login(user.c_str(), password.c_str()) != 0;
}

int SCloudData::GetDeviceList(const std::string& group) {
  // Same group as m_LastGroup: the names already held are reused and no devices are added.
  if (group == m_LastGroup) return static_cast<int>(m_DeviceNames.size());
  std::vector<char> names(size_t{platform::kCloudMaxNames} * platform::kCloudNameBytes, 0);
  int n = 0;
  if (m_Lib.listDevices)
    n = m_Lib.listDevices(group.c_str(), names.data(), platform::kCloudMaxNames, platform::kCloudNameBytes);
  n = ClampCount(n, platform::kCloudMaxNames);
  m_DeviceNames.clear();
  for (int i = 0; i < n; ++i) {
    const char* field = names.data() + static_cast<size_t>(i) * platform::kCloudNameBytes;
    // A name that fills its field has no terminator.
    const std::string name(field, strnlen(field, platform::kCloudNameBytes));
    m_DeviceNames.push_back(name);
    // Each listed name adds a new device entry, even a name seen before; only the key is reused.
    AddDevice(name);
  }
  m_Active = 1;
  return n;
}

int SCloudData::AddDevice(const std::string& name) {
  // The name, not the record, tells the sensor: replies rewrite the record's
  // id texts.
  const uint32_t id = m_IdOfName.emplace(name, uint32_t(m_IdOfName.size() + 1)).first->second;
  KVTDeviceInfo& info = m_Devices.AddNew().m_Info;
  info.m_TransportKey = id;
  info.m_DevName = name;
  info.m_HwIdText = name;
  info.m_MinInterval = 10;
  return info.m_Slot;
}

bool SCloudData::TimesToIndexes(const double* times, int* indexes, int count) const {
  const double interval = m_HistoryInterval > 0 ? m_HistoryInterval : 300;
  for (int i = 0; i < count; ++i) {
    // Times are in days. With origin 0 and interval 300 s, 0.0104167 d = 900 s gives 3.0 + 0.5,
    // truncated to slot 3. NaN gives -1, and slots below -1 are held at -1.
    const double x = std::trunc((times[i] - m_HistoryOrigin) * 86400.0 / interval + 0.5);
    if (std::isnan(x)) {
      indexes[i] = -1;
    } else {
      indexes[i] = static_cast<int>(std::clamp(x, -1.0, double(std::numeric_limits<int>::max())));
    }
  }
  return true;
}

bool SCloudData::DownloadHistory(int slot, double start, double end, SRecordData* store) {
  SCloudDataDevice* dev = GetDevice(slot);
  if (!dev || !store) return false;
  KVTDeviceInfo& info = dev->m_Info;
  m_HistoryOrigin = start;

  const size_t cap = platform::kCloudMaxSamples;
  // Zeroed in one fill each (a value-initialised array), not element by
  // element: a download is one poll's worth of work.
  const std::unique_ptr<float[]> shownBuf(new float[cap]()), sourceBuf(new float[cap]());
  const std::unique_ptr<double[]> shownTimesBuf(new double[cap]()), sourceTimesBuf(new double[cap]());
  float* const shown = shownBuf.get();
  float* const source = sourceBuf.get();
  double* const shownTimes = shownTimesBuf.get();
  double* const sourceTimes = sourceTimesBuf.get();
  int n2 = 0, n3 = 0;
  if (m_Lib.history) {
    // Both series use the same range; the shown kind fills m_PM25 and the source kind fills
    // m_Count1um.
    n2 = m_Lib.history(info.m_HwIdText.c_str(), kShownKind, shown, shownTimes,
                       platform::kCloudMaxSamples, start, end);
    n3 = m_Lib.history(info.m_HwIdText.c_str(), kSourceKind, source, sourceTimes,
                       platform::kCloudMaxSamples, start, end);
  }
  n2 = ClampCount(n2, platform::kCloudMaxSamples);
  n3 = ClampCount(n3, platform::kCloudMaxSamples);
  if (n2 != n3)
    platform::ShowMessage(info.m_DevName + ":mPM25ShowDataCount=" + platform::IntToStr(n2) +
                          ";mPM25OrigDataCount=" + platform::IntToStr(n3));
  // No shown samples means nothing is stored, even when source samples came back.
  if (n2 == 0) return false;

  // One hour at 300 s gives 3600 / 300 = 12 slots. Each slot appends one record, with zeros where
  // no sample falls.
  const double span = std::trunc((end - start) * 86400.0 / m_HistoryInterval + 0.5);
  const int slots = std::isnan(span) ? 0 : static_cast<int>(std::clamp(span, 0.0, double(std::numeric_limits<int>::max())));
  if (slots < 1) platform::ShowMessage(info.m_DevName + ":读到数据个数为0");

  std::vector<int> shownIdx(static_cast<size_t>(n2)), sourceIdx(static_cast<size_t>(n3));
  TimesToIndexes(shownTimes, shownIdx.data(), n2);
  TimesToIndexes(sourceTimes, sourceIdx.data(), n3);

  int k2 = 0, k3 = 0;
  SAirData& cur = store->m_Current;
  for (int i = 0; i < slots; ++i) {
    cur.m_PM25 = 0;
    cur.m_Count1um = 0;
    cur.m_Count25um = 0;
    // Samples behind the slot being filled (repeated or backward times,
    // times before the start) are passed over so they hold nothing back.
    while (k2 < n2 && shownIdx[static_cast<size_t>(k2)] < i) ++k2;
    while (k3 < n3 && sourceIdx[static_cast<size_t>(k3)] < i) ++k3;
    // At most one sample of each series fills a slot; later samples with the same index are
    // skipped on the next slot. Shown values go ×10 (35.2 gives 352), source values ×0.1 (1234
    // gives 123.9, truncated to 123).
    if (k2 < n2 && shownIdx[static_cast<size_t>(k2)] == i) cur.m_PM25 = Word(shown[static_cast<size_t>(k2++)] * 10.0 + 0.5);
    if (k3 < n3 && sourceIdx[static_cast<size_t>(k3)] == i)
      cur.m_Count1um = Word(source[static_cast<size_t>(k3++)] * 0.1 + 0.5);
    cur.m_NewFlag = 1;
    SRecordData_AddCurrentSample(store, -1);
  }
  // Marked as having delivered data only when a download stored records.
  info.m_FrameSeen = 1;
  return true;
}

bool SCloudData::StartTransfer() { return m_Lib.startTransfer && m_Lib.startTransfer() != 0; }

bool SCloudData::StopTransfer() {
  m_Active = 0;
  return m_Lib.stopTransfer && m_Lib.stopTransfer() != 0;
}

bool SCloudData::FetchPackets() {
  // Asks the library for no more packets than the ring has room for; a full queue fetches nothing.
  const int room = kQueueSize - m_QueueCount;
  if (room <= 0 || !m_Lib.fetchPackets) return false;
  // Zeroed arrays (one fill each): a fetch runs at every poll.
  const std::unique_ptr<uint8_t[]> ids(new uint8_t[static_cast<size_t>(room) * kIdBytes]());
  const std::unique_ptr<uint8_t[]> frames(new uint8_t[static_cast<size_t>(room) * kFrameLen]());
  const std::unique_ptr<int32_t[]> values(new int32_t[static_cast<size_t>(room)]());
  int32_t extra = 0;
  const int got = m_Lib.fetchPackets(ids.get(), values.get(), &extra, frames.get(), room * kFrameLen);
  const int n = ClampCount(got, room);
  if (n <= 0) return false;
  if (n > 50) platform::QueueMessage("mPacketCntResult=" + platform::IntToStr(n));
  for (int i = 0; i < n; ++i) {
    // Appends after the last queued packet, wrapping: with a size of 32, head 30 and count 5 put
    // the next packet at 35 % 32 = 3.
    const int at = (m_QueueHead + m_QueueCount) % kQueueSize;
    std::memcpy(&m_Frames[static_cast<size_t>(at) * kFrameLen], &frames[static_cast<size_t>(i) * kFrameLen], kFrameLen);
    std::memcpy(&m_Ids[static_cast<size_t>(at) * kIdBytes], &ids[static_cast<size_t>(i) * kIdBytes], kIdBytes);
    ++m_QueueCount;
  }
  if (m_QueueCount > 100) platform::QueueMessage("m_PacketCountRead=" + platform::IntToStr(m_QueueCount));
  return true;
}

int SCloudData::PopPacket(uint8_t* id, uint8_t* frame) {
  if (m_QueueCount <= 0) return 0;
  // Either output may be null to drop that part; the packet leaves the queue either way.
  if (id) std::memcpy(id, &m_Ids[static_cast<size_t>(m_QueueHead) * kIdBytes], kIdBytes);
  if (frame) std::memcpy(frame, &m_Frames[static_cast<size_t>(m_QueueHead) * kFrameLen], kFrameLen);
  m_QueueHead = (m_QueueHead + 1) % kQueueSize;
  --m_QueueCount;
  return kFrameLen;
}

int SCloudData::ReadData(int& devNo, uint8_t* frame) {
  uint8_t packet[kFrameLen] = {};
  char id[20] = {};
  FetchPackets();
  if (PopPacket(reinterpret_cast<uint8_t*>(id), packet) == 0) return 0;
  // The id ends at its first zero byte or at kIdBytes; a packet with an unknown id is dropped.
  const int slot = FindDeviceIndexById(std::string(id, strnlen(id, kIdBytes)));
  if (slot < 0) return 0;
  SCloudDataDevice& d = m_Devices[slot];
  devNo = d.m_Info.m_DevNo;
  d.AppendRx(packet, kFrameLen);
  return d.GetFrame(frame);
}

int SCloudData::FindDeviceIndexById(const std::string& id) const {
  for (const SCloudDataDevice& d : m_Devices)
    if (d.m_Info.m_HwIdText == id) return d.m_Info.m_Slot;
  return -1;
}

KVTDeviceInfo* SCloudData::FindDeviceById(int devNo) { return m_Devices.Find(devNo); }

int SCloudData::WriteData(int slot, const uint8_t* bytes, int length) {
  SCloudDataDevice* d = GetDevice(slot);
  if (!d) return -1;
  // The full length on a reported success, 0 when send fails or is absent, -1 for an unknown slot.
  if (m_Lib.send && m_Lib.send(d->m_Info.m_HwIdText.c_str(), bytes, length) != 0) return length;
  return 0;
}
