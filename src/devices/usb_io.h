// The USB part of the device manager: initialises libusb, opens every
// attached sensor whose vendor/product pair it knows and moves single HID
// reports in and out by vector slot.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/device_list.h"
#include "devices/usb_api.h"
#include "devices/usb_device.h"
#include "model/device_info.h"

class LibUsbIO {
 public:
  static constexpr int kIdPairs = 3;

  explicit LibUsbIO(UsbApi api = RealUsbApi());
  ~LibUsbIO();
  LibUsbIO(const LibUsbIO&) = delete;
  LibUsbIO& operator=(const LibUsbIO&) = delete;

  // Points the part at the device-number counter shared by all transports.
  // Until then it numbers from a counter of its own.
  void SetDeviceCounter(int* counter) { m_Devices.SetCounter(counter); }

  // Initialises the library and opens every known device; the number of
  // devices held. A library left open by an earlier call is closed first
  // (with its devices). A failed initialisation holds no device.
  int OpenUsb();
  // Closes every device and ends the library; always 0. The devices stay
  // listed, closed.
  int CloseUsb();
  bool IsSupportedDevice(const libusb_device_descriptor& desc) const;
  // Opens list entry `index` when it is a known device that can be opened
  // and claimed, and only then appends it with the next device number.
  // Always true.
  bool AddDevice(int index, libusb_device** list);
  // One report from / to the device in vector slot `slot`; 0 when the
  // library is not open or the slot is bad (see SUsbDevice for the rest).
  int ReadUsbData(int slot, uint8_t* buf, int length);
  int WriteUsbData(int slot, const uint8_t* bytes, int length);
  // One device frame of up to `length` bytes: a report of length + 1 read
  // into `frame` (which must hold length + 1 bytes), its leading report
  // number dropped. The frame's length, 0 when nothing (or only the report
  // number) came.
  int ReadFrame(int slot, uint8_t* frame, int length);
  // The record of the first device with that device number, or null.
  KVTDeviceInfo* FindDevice(int devNo);

  int GetDeviceCount() const { return m_Devices.Count(); }
  SUsbDevice* GetDevice(int slot) { return m_Devices.Get(slot); }
  bool IsOpened() const { return m_Opened != 0; }

 private:
  bool SlotUsable(int slot) const;

  UsbApi m_Api;
  DeviceList<SUsbDevice> m_Devices{kTransportUsb};
  uint16_t m_VendorIds[kIdPairs] = {0xFFF1, 0xFFFF, 0x16C0};
  uint16_t m_ProductIds[kIdPairs] = {0xFFF2, 0xFFFF, 0x05DF};
  libusb_context* m_Context = nullptr;
  int32_t m_Opened = 0;
};
