/*
 * Builds the UsbApi table whose every member forwards its arguments unchanged to the matching
 * libusb call, and hands out one shared instance of it. Code that takes a const UsbApi& can use
 * this table or a test's own.
 */
#include "devices/usb_api.h"

namespace {

UsbApi MakeRealApi() {
  UsbApi a;
  a.init = [](libusb_context** ctx) { return libusb_init(ctx); };
  // The log level goes through libusb_set_option with LIBUSB_OPTION_LOG_LEVEL.
  a.setLogLevel = [](libusb_context* ctx, int level) {
    return libusb_set_option(ctx, LIBUSB_OPTION_LOG_LEVEL, level);
  };
  a.getDeviceList = [](libusb_context* ctx, libusb_device*** list) { return libusb_get_device_list(ctx, list); };
  a.freeDeviceList = [](libusb_device** list, int unref) { libusb_free_device_list(list, unref); };
  a.getDeviceDescriptor = [](libusb_device* dev, libusb_device_descriptor* desc) {
    return libusb_get_device_descriptor(dev, desc);
  };
  a.open = [](libusb_device* dev, libusb_device_handle** h) { return libusb_open(dev, h); };
  a.getConfiguration = [](libusb_device_handle* h, int* config) { return libusb_get_configuration(h, config); };
  a.setConfiguration = [](libusb_device_handle* h, int config) { return libusb_set_configuration(h, config); };
  a.setAutoDetachKernelDriver = [](libusb_device_handle* h, int enable) {
    return libusb_set_auto_detach_kernel_driver(h, enable);
  };
  a.claimInterface = [](libusb_device_handle* h, int iface) { return libusb_claim_interface(h, iface); };
  a.releaseInterface = [](libusb_device_handle* h, int iface) { return libusb_release_interface(h, iface); };
  a.interruptTransfer = [](libusb_device_handle* h, unsigned char ep, unsigned char* data, int length,
                           int* transferred, unsigned int timeoutMs) {
    return libusb_interrupt_transfer(h, ep, data, length, transferred, timeoutMs);
  };
  a.close = [](libusb_device_handle* h) { libusb_close(h); };
  a.exit = [](libusb_context* ctx) { libusb_exit(ctx); };
  return a;
}

}  // namespace

// The function-local static is built once, on the first call, with initialisation made thread-safe
// by the language. Every call returns the same table, which lives until the program ends.
const UsbApi& RealUsbApi() {
  static const UsbApi api = MakeRealApi();
  return api;
}
