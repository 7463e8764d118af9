// The local-network transport: devices send their frames as UDP messages
// to the workbench's socket; each sender address is one device, added the
// first time it sends a frame-sized message. Frames are cut per device and
// commands go back to the device's address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/device_list.h"
#include "devices/ethernet_device.h"
#include "model/device_info.h"
#include "platform/address_index.h"
#include "platform/ip_dev_lib.h"

class SEthernet {
 public:
  static constexpr int kMsgCapacity = 1024;
  static constexpr int kFrameLen = 19;
  static constexpr int kMaxDevices = 1024;  // senders beyond this are not added
  // Datagrams one read throws away at most before it gives up for this
  // time: more than a full receive buffer of small ones holds, so that one
  // read gets past them, yet bounded under a flood that never ends.
  static constexpr int kDropsPerRead = 8192;

  // `port`: where the socket listens; `devicePort`: where commands to a
  // device that has not been heard from go.
  explicit SEthernet(uint16_t port = platform::IpDevLib::kDefaultPort,
                     uint16_t devicePort = platform::IpDevLib::kDefaultPort);

  // Points the part at the device-number counter shared by all transports.
  // Until then it numbers from a counter of its own.
  void SetDeviceCounter(int* counter) { m_Devices.SetCounter(counter); }

  // InitSocket; true whatever it gave (the program goes on without LAN).
  bool Open();
  // Opens the socket; on failure tells the operator that the port may be
  // taken. True when ready.
  bool InitSocket();
  // Closes the socket; the devices stay listed.
  void Close();

  // Files at most one message under its sender: the bytes appended to a
  // device's buffer (devNo := that device's number), 0 when nothing was
  // filed (devNo unchanged). Messages thrown away on the way (see
  // Discarded) do not count: the next waiting one is taken, up to
  // m_DropsPerRead of them.
  int ReadData(int& devNo);
  // The device manager's read of one device: ReadData, then one frame of
  // the device in `slot` into `frame` (19 bytes); the frame length, 0, or
  // -1 (a bad slot, or a garbage-filled buffer that was emptied).
  int ReadDeviceFrame(int slot, uint8_t* frame);

  int FindDeviceByIP(uint32_t address) const;
  int AddDevice(uint32_t address);
  KVTDeviceInfo* FindDeviceById(int devNo);

  // Sends to the device in `slot`: the bytes sent (> 0), 0 when the send
  // failed (every 100th failure from the second on is shown), -1 for a
  // bad slot.
  int WriteData(int slot, const uint8_t* bytes, int length);
  // Sends to every address the library knows; true.
  bool WriteAll(const uint8_t* bytes, int length);
  // The presence grid of the devices' last address octets; true.
  bool PrintDeviceMap(std::vector<std::string>& lines) const;

  // Messages the socket had no room for since it was opened (frames that
  // never reached a device's buffer), counted as the system reports them;
  // see IpDevLib::ReadDropped.
  uint64_t ReadDropped() { return m_Lib.ReadDropped(); }

  // Messages read and thrown away since the socket was opened: from
  // senders that are no device (and did not become one), past the device
  // cap, or empty.
  uint64_t Discarded() const { return m_Discarded; }
  // The device list holds kMaxDevices: new senders are no longer added.
  bool IsFull() const { return GetDeviceCount() >= kMaxDevices; }

  int GetDeviceCount() const { return m_Devices.Count(); }
  SEthernetDevice* GetDevice(int slot) { return m_Devices.Get(slot); }
  bool IsReady() const { return m_SocketReady != 0; }
  platform::IpDevLib& Lib() { return m_Lib; }

  // Library address (network order in memory) <-> record key (first octet
  // in the lowest bits).
  static uint32_t KeyFromAddress(uint32_t address);
  static uint32_t AddressFromKey(uint32_t key);

  uint8_t m_SocketReady = 0;
  uint8_t m_AutoAdd = 1;
  int m_DropsPerRead = kDropsPerRead;  // lowered by tests and benchmarks

 private:
  // The slot a message from a sender not placed yet is filed under, the
  // sender added when it qualifies; -1: the message is to be thrown away.
  int slotFor(uint32_t sender, int place, int length);

  platform::IpDevLib m_Lib;
  uint64_t m_Discarded = 0;
  DeviceList<SEthernetDevice> m_Devices{kTransportEthernet};
  platform::AddressIndex m_SlotOfKey;  // the first device of each address
  // The same by the sender's position in the library's list of known
  // addresses (-1: not looked up yet), so that a message costs one address
  // lookup, the library's. Devices are never removed, so slots stay valid.
  std::vector<int32_t> m_SlotOfPlace;
};
