// A libusb stand-in for the device-manager tests: `count` attached sensors
// of a known vendor/product pair, each handing out the reports queued for
// it and recording what was written to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "devices/usb_api.h"

namespace monitortest {

using Bytes = std::vector<uint8_t>;

struct FakeUsbBench {
  explicit FakeUsbBench(int count) : in(size_t(count)), out(size_t(count)), storage(size_t(count) * 2 + 1) {}

  std::vector<std::deque<Bytes>> in;   // reports endpoint 0x81 delivers, per device
  std::vector<std::vector<Bytes>> out; // reports written to endpoint 0x02, per device
  int outResult = 0;                   // libusb result of every write

  int count() const { return int(in.size()); }

  UsbApi api() {
    UsbApi a;
    a.init = [this](libusb_context** c) {
      *c = reinterpret_cast<libusb_context*>(&storage.back());
      return 0;
    };
    a.setLogLevel = [](libusb_context*, int) { return 0; };
    a.getDeviceList = [this](libusb_context*, libusb_device*** list) {
      auto* l = new libusb_device*[size_t(count()) + 1];
      for (int i = 0; i < count(); ++i) l[i] = reinterpret_cast<libusb_device*>(&storage[size_t(i)]);
      l[count()] = nullptr;
      *list = l;
      return ssize_t(count());
    };
    a.freeDeviceList = [](libusb_device** list, int) { delete[] list; };
    a.getDeviceDescriptor = [](libusb_device*, libusb_device_descriptor* d) {
      *d = {};
      d->idVendor = 0xFFF1;
      d->idProduct = 0xFFF2;
      return 0;
    };
    a.open = [this](libusb_device* d, libusb_device_handle** h) {
      // Handle i stands for device i.
      *h = reinterpret_cast<libusb_device_handle*>(&storage[size_t(index(d)) + size_t(count())]);
      return 0;
    };
    a.getConfiguration = [](libusb_device_handle*, int* c) {
      *c = 1;
      return 0;
    };
    a.setConfiguration = [](libusb_device_handle*, int) { return 0; };
    a.setAutoDetachKernelDriver = [](libusb_device_handle*, int) { return 0; };
    a.claimInterface = [](libusb_device_handle*, int) { return 0; };
    a.releaseInterface = [](libusb_device_handle*, int) { return 0; };
    a.interruptTransfer = [this](libusb_device_handle* h, unsigned char ep, unsigned char* data, int length,
                                 int* transferred, unsigned) {
      const size_t dev = size_t(reinterpret_cast<char*>(h) - &storage[size_t(count())]);
      if (ep & 0x80) {
        if (in[dev].empty()) {
          *transferred = 0;
          return int(LIBUSB_ERROR_TIMEOUT);
        }
        const Bytes r = in[dev].front();
        // A report stays for the next read when `keep` is set (benchmarks).
        if (!keep) in[dev].pop_front();
        const int n = std::min(int(r.size()), length);
        std::copy(r.begin(), r.begin() + n, data);
        *transferred = n;
        return 0;
      }
      out[dev].push_back(Bytes(data, data + length));
      *transferred = outResult == 0 ? length : 0;
      return outResult;
    };
    a.close = [](libusb_device_handle*) {};
    a.exit = [](libusb_context*) {};
    return a;
  }

  bool keep = false;

 private:
  int index(libusb_device* d) { return int(reinterpret_cast<char*>(d) - storage.data()); }
  std::vector<char> storage;  // addresses that stand for devices, handles and the context
};

}  // namespace monitortest
