// How the workbench reaches each transport: one entry of plain functions
// per transport kind (1 USB, 2 serial, 3 ZigBee, 4 LAN, 5 cloud, 6 file),
// no virtual calls. Each transport owns its framing (the USB report number,
// the ZigBee coordinator wrapper, the LAN frame cutter); an entry only picks
// the calls. Counting, the flat index, sending, reading, the acquisition
// tick's polls, closing, the selection window's check box with its
// settings key, map-file ownership, live recording and lost devices all go
// through the entries.
//
// Besides its own part (a class that keeps its devices in a DeviceList of
// its kind), a new transport touches these places, and no others:
//  1. model/device_info.h: its kind, the next number in DeviceTransport.
//  2. model/device_info_text.cpp: its mark in a device's list line
//     (KVTDeviceInfo::GetLabel).
//  3. devices/monitor_device.h: its part, a member of SMonitorDevice beside
//     the others, and, when the operator switches it, its m_Use flag beside
//     the others (with its value before the settings are read). When the
//     part is built with arguments, also the manager's constructor
//     (monitor_device.cpp).
//  4. devices/transport_table.cpp: its entry, last in kTable (entries are
//     in kind order, the order of GetDeviceCount's selectors): its calls,
//     its flag, the flag's check box in the selection window, which also
//     gives the flag's key in the settings file, and its three answers
//     below (place, recordsLive, lost) where the defaults do not fit.
//  5. app/form_main_acquisition.cpp, TFormMain::MnUsbLibInitClick: opening
//     it at start, when it opens there.
//  6. When its part adds devices by itself (as ZigBee nodes and LAN senders
//     are added when first heard): its poll calls
//     SMonitorDevice::askAddedDevices for them (as PollZigbee and PollLan
//     do), so they are told the operator's scrambling choice first. When a
//     place of it can open again (a port, a coordinator): the road that
//     opens it calls KVTDeviceInfo::ForgetSensor for the devices there (as
//     LPSTDCom::ReopenCom and SZigbeeCom::Open do).
//  7. The tests that pin the set of kinds:
//     tests/devices/monitor_index_test.cpp (UsbThenTwoSerialPortsAreZeroOneTwo:
//     the count of every kind, and the selector past the last kind, which
//     counts all devices; EveryKindAnswersPlaceRecordingAndLoss: each
//     kind's three answers),
//     tests/app/form_select_device_test.cpp
//     (OkWritesTheTransportKeysInTheirUsualOrder: the [CommType] keys the
//     selection window writes).
//
// Three questions about a device are answered by its entry, never by
// naming kinds elsewhere: how its sensor is told apart across closing and
// opening (`place`), whether its store grows with what it sends
// (`recordsLive`) and whether it went away with its transport (`lost`). A
// new kind that leaves them out gets the defaults: told apart by its slot,
// records live, never lost.
//
// Features of some kinds name those kinds where they live, and a new kind
// joins one only when it has that feature; by default it has none of them:
//  - reopening and rescanning serial ports (SMonitorDevice::ReopenComs,
//    RescanComs, the port list's model in SMonitorDevice::SetDeviceType);
//    "重新连接所有设备" leaves other kinds as they are;
//  - the ZigBee coordinator's own messages and commands (its lost or closed
//    text in TFormMain::ShowLostDevices, SyncZigbeeIdToAddress, "打开Zigbee串口12");
//  - history reading (SMonitorDevice::ReadHistory refuses ZigBee and cloud
//    devices, whose replies never come through a device read): a new kind
//    is read like a serial sensor;
//  - the LAN address map ("显示网络设备", SEthernet::PrintDeviceMap) and the
//    LAN sender's port and last address number in its list line;
//  - frame formats (SetFrameFormat skips USB; IsReportable leaves cloud and
//    file devices out): a new kind is sent them;
//  - the cloud download (its devices' stores) and recordings opened from
//    files (which are saved and numbered as files): a new kind is neither.
#pragma once

#include <cstdint>
#include <span>

class KVTDeviceInfo;
class SMonitorDevice;

struct TransportOps {
  int kind = 0;
  // The manager's flag that switches the transport on; null: always on.
  uint8_t SMonitorDevice::*flag = nullptr;
  // The flag's check box in the selection window: object name, caption and
  // place among the boxes (0 first). The box's state is kept in the
  // settings file, section "CommType", key "m_" + name, written in the
  // order of the places. Null name: no box.
  const char* boxName = nullptr;
  const char* boxCaption = nullptr;
  int boxPlace = 0;

  // Points the part at the device-number counter every part shares.
  void (*attach)(SMonitorDevice&, int32_t* counter) = nullptr;
  int (*count)(const SMonitorDevice&) = nullptr;
  // The device in a vector slot; null when none.
  KVTDeviceInfo* (*device)(SMonitorDevice&, int slot) = nullptr;
  // Sends a frame to the device: `commandLength` bytes on a direct link,
  // the whole 19-byte frame otherwise. The transport's result (> 0: the
  // bytes sent).
  int (*send)(SMonitorDevice&, const KVTDeviceInfo&, uint8_t* frame, int commandLength) = nullptr;

  // Whether the acquisition tick reads its devices one by one (then every
  // device is read each tick while its flag is set).
  bool readPerDevice = false;
  // One read of the device into `buf` (room for `capacity` bytes): the
  // length read, 0 when nothing came.
  int (*read)(SMonitorDevice&, const KVTDeviceInfo&, uint8_t* buf, int capacity) = nullptr;

  // The transport's own stream, drained by every acquisition tick while
  // its flag is set: `pollsPerTick` polls, each followed by `pollPauseMs`.
  // A poll gives the reply code (0: nothing decoded) and the device it
  // came from in `devIndex`. Null: no stream.
  int (*poll)(SMonitorDevice&, int& devIndex) = nullptr;
  int (*pollsPerTick)(const SMonitorDevice&) = nullptr;
  unsigned pollPauseMs = 0;

  // Closes the part when every device is closed; null: its devices stay.
  void (*close)(SMonitorDevice&) = nullptr;

  // Where the device's sensor is reached, the same across closing and
  // opening the devices (a port number, a node address, a LAN address);
  // null: the kind has no such place and its devices are told apart by
  // their slot, which a reopen may give to another sensor.
  uint32_t (*place)(const KVTDeviceInfo&) = nullptr;
  // Whether the device's store grows with what the device sends; false for
  // recordings and computed results, which only keep what they hold.
  bool recordsLive = true;
  // Whether the device went away with its transport (a port hung up or
  // could not be opened again, a coordinator pulled out or closed); its
  // entry stays, but nothing is read from it. Null: never lost.
  bool (*lost)(const SMonitorDevice&, const KVTDeviceInfo&) = nullptr;
};

// The entries in kind order (entry i is kind i + 1, the order of the
// manager's count selectors).
std::span<const TransportOps> Transports();
// The entry of a kind; null for any other value.
const TransportOps* TransportOf(int kind);

// The entry's three answers for one device (the defaults for a kind
// without an entry: slot, records live, never lost).
uint32_t PlaceOf(const KVTDeviceInfo& dev);
bool RecordsLiveKind(const KVTDeviceInfo& dev);
bool LostWithTransport(const SMonitorDevice& m, const KVTDeviceInfo& dev);
