// The cloud transport: devices of a cloud data service. It logs in, lists a
// device group (one device per listed name), downloads a device's history
// of two PM2.5 series into a record store, starts and stops the service's
// real-time transfer, queues the real-time packets it fetches and hands
// them on, one per poll, to their devices as 19-byte frames, and sends
// frames to a device by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "devices/device_list.h"
#include "devices/ethernet_device.h"
#include "model/device_info.h"
#include "model/record_data.h"
#include "platform/cloud_lib.h"

// A listed device: record and receive buffer, cut like a LAN device's.
struct SCloudDataDevice : SNetDevice {};

class SCloudData {
 public:
  static constexpr int kQueueSize = platform::kCloudMaxPackets;
  static constexpr int kIdBytes = platform::kCloudIdBytes;
  static constexpr int kFrameLen = platform::kCloudFrameBytes;
  static constexpr int kShownKind = 2;   // PM2.5 as shown
  static constexpr int kSourceKind = 3;  // PM2.5 as measured

  explicit SCloudData(platform::CloudLib lib = platform::NoCloudService());
  SCloudData(const SCloudData&) = delete;
  SCloudData& operator=(const SCloudData&) = delete;

  // Chooses the service (NoCloudService() or a simulated one).
  void SetLibrary(platform::CloudLib lib) { m_Lib = std::move(lib); }
  // Points the part at the device-number counter shared by all transports.
  void SetDeviceCounter(int* counter) { m_Devices.SetCounter(counter); }

  // True when the service accepted the login; the user name is kept anyway.
  bool Login(const std::string& user, const std::string& password);
  // Lists a group and adds a device per listed name; the number of names.
  // A group equal to m_LastGroup (empty, so the empty group) is answered
  // from the names held without asking the service; any other group is
  // listed anew, so listing it twice adds its devices twice.
  int GetDeviceList(const std::string& group);
  // Appends a device for a listed name; its slot. Its m_TransportKey is the
  // sensor's numeric id: one per name, from 1 in the order names are first
  // listed, so a name listed again is the same sensor.
  int AddDevice(const std::string& name);
  // Fills `store` with one record per 300-second slot of [start, end] from
  // the device's two series (zero where a series has no sample). False for
  // a bad slot, a missing store or an empty shown series.
  bool DownloadHistory(int slot, double start, double end, SRecordData* store);
  // Slot index of each time, counted from the history origin. Times that
  // are not numbers get -1.
  bool TimesToIndexes(const double* times, int* indexes, int count) const;
  // Tell the service to start / stop its real-time transfer; true when it
  // accepted. Stopping ends the polling in any case.
  bool StartTransfer();
  bool StopTransfer();
  // Fetches pending packets into the free part of the queue; false when
  // none came (or the queue is full: the rest stay with the service).
  bool FetchPackets();
  // The oldest queued packet: 19, or 0 when the queue is empty.
  int PopPacket(uint8_t* id, uint8_t* frame);
  // One poll: fetch, take one packet, hand it to its device and cut one
  // frame into `frame`; the frame cutter's result (19, 0 or -1), 0 when no
  // packet or no such device. devNo := the device's number when it had one.
  int ReadData(int& devNo, uint8_t* frame);
  int FindDeviceIndexById(const std::string& id) const;
  KVTDeviceInfo* FindDeviceById(int devNo);
  // Bytes to the device in `slot`: the bytes sent (> 0), 0 when the service
  // refused, -1 for a bad slot.
  int WriteData(int slot, const uint8_t* bytes, int length);

  int GetDeviceCount() const { return m_Devices.Count(); }
  SCloudDataDevice* GetDevice(int slot) { return m_Devices.Get(slot); }
  bool IsActive() const { return m_Active != 0; }
  int QueueCount() const { return m_QueueCount; }
  const std::vector<std::string>& DeviceNames() const { return m_DeviceNames; }

  std::string m_UserName;
  std::string m_LastGroup;
  double m_HistoryOrigin = 0;
  int32_t m_HistoryInterval = 300;

 private:
  DeviceList<SCloudDataDevice> m_Devices{kTransportCloud};
  uint8_t m_Active = 0;
  std::vector<std::string> m_DeviceNames;
  std::map<std::string, uint32_t> m_IdOfName;  // every name listed so far
  // Packet queue: a ring of kQueueSize entries, m_QueueHead the oldest.
  std::vector<uint8_t> m_Frames = std::vector<uint8_t>(size_t{kQueueSize} * kFrameLen);
  std::vector<uint8_t> m_Ids = std::vector<uint8_t>(size_t{kQueueSize} * kIdBytes);
  int32_t m_QueueHead = 0;
  int32_t m_QueueCount = 0;
  platform::CloudLib m_Lib;
};
