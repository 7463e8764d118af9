#include "devices/usb_device.h"

#include <cstdio>
#include <cstring>

SUsbDevice::SUsbDevice() { m_Report[0] = kReportId; }

int SUsbDevice::Open(const UsbApi& api, libusb_device* dev) {
  libusb_device_handle* h = nullptr;
  int r = api.open(dev, &h);
  if (r != 0) return r;
  if (h == nullptr) return LIBUSB_ERROR_OTHER;
  std::printf("m_UsbDeviceInfo.mp_Handle=%p\n========================\n", static_cast<void*>(h));

  // The HID driver usually owns the interface; let libusb detach it while
  // we hold the claim (not every platform supports this, hence no check).
  api.setAutoDetachKernelDriver(h, 1);
  // Re-selecting the active configuration resets the device on some hosts.
  int config = 0;
  if (api.getConfiguration(h, &config) != 0 || config != 1) api.setConfiguration(h, 1);
  r = api.claimInterface(h, 0);
  if (r != 0) {
    api.close(h);
    return r;
  }
  m_Handle = h;
  m_Info.mp_Handle = 1;
  m_Info.m_ModelCode = 0;
  m_Info.m_FwYear = 0;
  m_Info.m_FwMonth = 0;
  m_Info.m_FwDay = 0;
  return 0;
}

bool SUsbDevice::Close(const UsbApi& api) {
  if (m_Handle != nullptr) {
    api.releaseInterface(m_Handle, 0);
    api.close(m_Handle);
  }
  m_Handle = nullptr;
  m_Info.mp_Handle = 0;
  return true;
}

int SUsbDevice::Read(const UsbApi& api, uint8_t* buf, int length) {
  if (m_Handle == nullptr || buf == nullptr || length <= 0) return 0;
  std::memset(buf, 0, static_cast<size_t>(length));
  int got = 0;
  int r = 0;
  try {
    r = api.interruptTransfer(m_Handle, kEndpointIn, buf, length, &got, kReadTimeoutMs);
  } catch (...) {
    return 0;
  }
  if (got < 0) got = 0;
  if (got > length) got = length;
  // A time-out that delivered bytes still delivered them.
  if (r != 0 && got == 0) return 0;
  return got;
}

int SUsbDevice::Write(const UsbApi& api, const uint8_t* bytes, int length) {
  if (m_Handle == nullptr || bytes == nullptr || length <= 0 || length > kMaxPayload) return 0;
  std::memcpy(m_Report + 1, bytes, static_cast<size_t>(length));
  int sent = 0;
  int r = 0;
  try {
    r = api.interruptTransfer(m_Handle, kEndpointOut, m_Report, length + 1, &sent, kWriteTimeoutMs);
  } catch (...) {
    return LIBUSB_ERROR_OTHER;
  }
  if (r != 0) return r < 0 ? r : LIBUSB_ERROR_OTHER;
  // The caller counts its own bytes, not the report id in front of them.
  int data = sent - 1;
  if (data > length) data = length;
  return data > 0 ? data : 0;
}
