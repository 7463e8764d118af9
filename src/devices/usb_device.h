// One USB HID sensor: its device record and the report buffer through which
// commands go out. The libusb handle lives here, not in the record's 32-bit
// handle field, which only tells open (non-zero) from closed (0).
#pragma once

#include <cstdint>

#include "devices/usb_api.h"
#include "model/device_info.h"

class SUsbDevice {
 public:
  static constexpr int kReportSize = 200;  // report id + up to 199 data bytes
  static constexpr int kMaxPayload = kReportSize - 1;
  static constexpr uint8_t kReportId = 2;
  static constexpr unsigned char kEndpointIn = 0x81;
  static constexpr unsigned char kEndpointOut = 0x02;
  static constexpr unsigned kReadTimeoutMs = 10;
  static constexpr unsigned kWriteTimeoutMs = 200;

  SUsbDevice();

  // Opens the listed device, selects configuration 1 when another one is
  // active and claims interface 0 (the kernel's HID driver is detached
  // automatically). 0 on success; otherwise the failing libusb code, and
  // the device is left closed.
  int Open(const UsbApi& api, libusb_device* dev);
  // Releases interface 0 and closes the handle; true.
  bool Close(const UsbApi& api);
  // One input report into `buf` (zeroed first, `length` bytes). The count
  // received, 0 when nothing came.
  int Read(const UsbApi& api, uint8_t* buf, int length);
  // One output report: report id 2 followed by the `length` bytes. The data
  // bytes sent (> 0) on success; 0 when refused (empty or longer than 199
  // bytes), a negative libusb code when the transfer failed.
  int Write(const UsbApi& api, const uint8_t* bytes, int length);

  bool IsOpen() const { return m_Handle != nullptr; }
  libusb_device_handle* Handle() const { return m_Handle; }
  const uint8_t* Report() const { return m_Report; }

  KVTDeviceInfo m_Info;

 private:
  libusb_device_handle* m_Handle = nullptr;
  uint8_t m_Report[kReportSize] = {};
};
