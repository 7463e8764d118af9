// The ZigBee coordinator on a serial port (9600 baud): cuts coordinator
// frames out of the byte stream, routes each node's bytes to the device with
// that network address (adding a device when a new address speaks) and
// hands out the 19-byte device frames, one per call.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/device_list.h"
#include "devices/zigbee_device.h"
#include "devices/zigbee_frame.h"
#include "model/device_info.h"
#include "devices/serial_com.h"

class SZigbeeCom {
 public:
  static constexpr int kMaxDevices = 100;
  static constexpr int kTxCapacity = LPSTDCom::kTxBufferSize;
  static constexpr uint16_t kCoordinatorModel = 187;

  SZigbeeCom();
  ~SZigbeeCom();
  SZigbeeCom(const SZigbeeCom&) = delete;
  SZigbeeCom& operator=(const SZigbeeCom&) = delete;

  // Points the part at the device-number counter shared by all transports.
  void SetDeviceCounter(int* counter) { m_Devices.SetCounter(counter); }

  // Opens the coordinator on the numbered port. Already open on that
  // number: true, the port is kept. On failure the operator is told, the
  // result is false and the coordinator stays closed. Opened anew, its
  // nodes forget their sensors (KVTDeviceInfo::ForgetSensor).
  bool Open(int portNumber);
  // Closes the port; the devices stay listed. True.
  bool Close();

  // Reads what the port has queued and routes one coordinator frame to its
  // node's device. Returns one device frame (19, frame in `frame`, its
  // device number in `devNo`), 0 when none is complete, -1 when a device's
  // buffer overflowed with garbage and was emptied.
  int ReceiveFrame(int& devNo, uint8_t* frame);
  // A device frame already buffered, devices in vector order: its length
  // (or -1, see above) and device number; -1 with devNo -1 when none.
  int PollDeviceFrame(int& devNo, uint8_t* frame);
  // One device frame from any node: one already buffered, else what the
  // port brings (ReceiveFrame). Its length (0 or -1 as above), devNo its
  // device's number (-1 when none came).
  int PollFrame(int& devNo, uint8_t* frame);

  int FindDeviceByAddress(uint16_t address) const;
  // Appends a device for the node and numbers it; its index, or -1 when
  // kMaxDevices are held already.
  int AddDevice(uint16_t address, uint16_t node);
  KVTDeviceInfo* FindDeviceById(int devNo);

  // Sends bytes (a wrapped node command) to the coordinator: the bytes
  // written (> 0), 0 when closed or the count is out of range, -1 on a
  // failed write.
  int WriteData(const uint8_t* bytes, int count);
  // Wraps a 19-byte device command for the node at `address` (the
  // coordinator's own start byte first) and sends it: as WriteData.
  int SendNodeFrame(uint16_t address, const uint8_t* frame);

  int GetDeviceCount() const { return m_Devices.Count(); }
  SZigbeeDevice* GetDevice(int index) { return m_Devices.Get(index); }
  bool IsActive() const { return m_Active != 0; }
  // The coordinator went away under its open port (or could not be opened
  // again after that); its nodes are unreachable until it opens again.
  bool IsLost() const { return m_Port.IsLost(); }
  int PortNumber() const { return m_PortNumber; }
  // Coordinator frame length, start and end byte: 25, 0x7E, 0xCE once opened.
  int CoordinatorFrameLength() const { return m_Port.m_ZigbeeFrameLen; }
  uint8_t CoordinatorStartByte() const { return static_cast<uint8_t>(m_Port.m_ZigbeeStart); }
  uint8_t CoordinatorEndByte() const { return static_cast<uint8_t>(m_Port.m_ZigbeeEnd); }

  // The coordinator's serial port: it reads, holds and cuts the coordinator
  // frames, and counts the bytes and frames in its own record.
  LPSTDCom m_Port;
  uint8_t m_Active = 0;
  KVTDeviceInfo m_Coordinator;  // the coordinator itself, not a numbered device
  uint8_t m_AutoAdd = 1;
  int32_t m_DevFrameLen = zigbee::kDeviceFrameSize;

 private:
  // A device frame from a node whose buffer could not take another
  // coordinator frame's bytes; 0 when every buffer has room.
  int handOutCrowded(int& devNo, uint8_t* frame);
  // Cuts one coordinator frame and hands its bytes to the node's device
  // (added when new and allowed): that device's next frame, or 0.
  int routeOne(int& devNo, uint8_t* frame);

  int m_PortNumber = -1;
  DeviceList<SZigbeeDevice> m_Devices{kTransportZigbee};
};
