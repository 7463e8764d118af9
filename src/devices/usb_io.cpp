/*
 * Owns the libusb context and the opened sensors. OpenUsb closes anything left open, starts the
 * library, lists the attached devices and lets AddDevice open and append each known one, and only
 * then sets m_Opened. Reads and writes name a vector slot and must pass SlotUsable, which needs
 * both the context and m_Opened, before reaching the SUsbDevice. CloseUsb undoes the open but
 * keeps the records listed.
 */
#include "devices/usb_io.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/hooks.h"

LibUsbIO::LibUsbIO(UsbApi api) : m_Api(std::move(api)) {}

LibUsbIO::~LibUsbIO() { CloseUsb(); }

int LibUsbIO::OpenUsb() {
  // Handles of an earlier open would otherwise stay claimed for good.
  CloseUsb();
  // Clearing comes after CloseUsb so every handle is closed before its record is dropped, and the
  // list then holds only this call's devices.
  m_Devices.Clear();

  libusb_context* ctx = nullptr;
  // On failure m_Context stays null and m_Opened stays 0, so every slot is refused until a later
  // open succeeds.
  if (m_Api.init(&ctx) != 0 || ctx == nullptr) {
    std::printf("mDeviceCount=0\n");
    return 0;
  }
  m_Context = ctx;
  m_Api.setLogLevel(m_Context, 0);

  libusb_device** list = nullptr;
  ssize_t n = m_Api.getDeviceList(m_Context, &list);
  // A negative count is a libusb error; it is printed and handled as no devices.
  if (n < 0 || list == nullptr) n = 0;
  std::printf("mDeviceCount=%d\n", static_cast<int>(n));
  for (ssize_t i = 0; i < n; ++i) AddDevice(static_cast<int>(i), list);
  // Opened devices hold their own reference.
  if (list != nullptr) m_Api.freeDeviceList(list, 1);

  platform::SleepMs(20);
  m_Opened = 1;
  return GetDeviceCount();
}

int LibUsbIO::CloseUsb() {
  if (m_Opened == 0 && m_Context == nullptr) return 0;
  m_Opened = 0;
  for (SUsbDevice& d : m_Devices) d.Close(m_Api);
  if (m_Context != nullptr) m_Api.exit(m_Context);
  m_Context = nullptr;
  return 0;
}

bool LibUsbIO::IsSupportedDevice(const libusb_device_descriptor& desc) const {
  for (int i = 0; i < kIdPairs; ++i)
    if (desc.idVendor == m_VendorIds[i] && desc.idProduct == m_ProductIds[i]) return true;
  return false;
}

bool LibUsbIO::AddDevice(int index, libusb_device** list) {
  if (list == nullptr || index < 0 || list[index] == nullptr) return true;
  libusb_device_descriptor desc{};
  if (m_Api.getDeviceDescriptor(list[index], &desc) != 0) return true;
  if (!IsSupportedDevice(desc)) return true;

  SUsbDevice dev;
  if (dev.Open(m_Api, list[index]) != 0) return true;
  // Reset keeps the handle mark and the cleared model and firmware date.
  dev.m_Info.Reset();
  m_Devices.Add(std::move(dev));
  return true;
}

bool LibUsbIO::SlotUsable(int slot) const {
  return m_Context != nullptr && m_Opened != 0 && slot >= 0 && slot < GetDeviceCount();
}

int LibUsbIO::ReadUsbData(int slot, uint8_t* buf, int length) {
  if (!SlotUsable(slot)) return 0;
  return m_Devices[slot].Read(m_Api, buf, length);
}

int LibUsbIO::ReadFrame(int slot, uint8_t* frame, int length) {
  if (frame == nullptr || length <= 0) return 0;
  // One extra byte is read for the leading report number: a 19-byte frame reads 20 bytes, and 20
  // received become 19 after the shift.
  const int got = ReadUsbData(slot, frame, length + 1);
  if (got <= 1) return 0;
  std::memmove(frame, frame + 1, size_t(got - 1));
  return got - 1;
}

int LibUsbIO::WriteUsbData(int slot, const uint8_t* bytes, int length) {
  if (!SlotUsable(slot)) return 0;
  return m_Devices[slot].Write(m_Api, bytes, length);
}

KVTDeviceInfo* LibUsbIO::FindDevice(int devNo) { return m_Devices.Find(devNo); }
