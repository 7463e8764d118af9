// The libusb-1.0 calls the USB transport makes, gathered in one table so that
// tests can replace them. RealUsbApi() forwards to the library itself.
#pragma once

#include <libusb-1.0/libusb.h>

#include <functional>

struct UsbApi {
  std::function<int(libusb_context** ctx)> init;
  // Sets the library's log level (0 = silent) for the context.
  std::function<int(libusb_context* ctx, int level)> setLogLevel;
  std::function<ssize_t(libusb_context* ctx, libusb_device*** list)> getDeviceList;
  std::function<void(libusb_device** list, int unrefDevices)> freeDeviceList;
  std::function<int(libusb_device* dev, libusb_device_descriptor* desc)> getDeviceDescriptor;
  std::function<int(libusb_device* dev, libusb_device_handle** handle)> open;
  std::function<int(libusb_device_handle* h, int* config)> getConfiguration;
  std::function<int(libusb_device_handle* h, int config)> setConfiguration;
  std::function<int(libusb_device_handle* h, int enable)> setAutoDetachKernelDriver;
  std::function<int(libusb_device_handle* h, int iface)> claimInterface;
  std::function<int(libusb_device_handle* h, int iface)> releaseInterface;
  std::function<int(libusb_device_handle* h, unsigned char endpoint, unsigned char* data, int length,
                    int* transferred, unsigned int timeoutMs)>
      interruptTransfer;
  std::function<void(libusb_device_handle* h)> close;
  std::function<void(libusb_context* ctx)> exit;
};

// The table of the real library calls.
const UsbApi& RealUsbApi();
