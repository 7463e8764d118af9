/*
 * Tests LibUsbIO against FakeUsb, a table of UsbApi lambdas that returns results scripted per
 * device and records every call in order. Each test fills fake.devs and any scripted results,
 * calls make() to build LibUsbIO on fake.api() with the shared device counter, then drives
 * OpenUsb, ReadUsbData, WriteUsbData and CloseUsb. Pointers handed to LibUsbIO are addresses
 * inside FakeUsb::storage, so the fake turns them back into device and handle indices by
 * subtraction. The last test runs a default-built LibUsbIO on the real library, where nothing
 * attached is expected to match.
 */
#include "devices/usb_io.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>
#include <memory>
#include <vector>

#include "platform/fake_clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A stand-in for libusb: a list of attached devices with scripted results,
// and a record of the calls made.
struct FakeUsb {
  // One attached device. A nonzero openResult makes open fail without a handle. claimResult is
  // what claimInterface returns. activeConfig is what getConfiguration reports.
  struct Dev {
    uint16_t vid;
    uint16_t pid;
    int openResult = 0;
    int claimResult = 0;
    int activeConfig = 1;
  };
  // One interruptTransfer call. For an IN transfer, data holds the caller's buffer as it was
  // before the fill, so its size is the requested length.
  struct Transfer {
    unsigned char endpoint;
    Bytes data;
    unsigned timeout;
  };
  // One scripted IN transfer. The result is returned as is, and bytes past the requested length
  // are not delivered.
  struct InReport {
    int result;
    Bytes data;
  };

  std::vector<Dev> devs;
  int initResult = 0;
  int nextHandle = 0;
  char storage[64] = {};  // addresses that stand for devices, handles and the context

  // logLevel starts at -1 so that a test can tell that level 0 was actually set.
  int inits = 0, exits = 0, listsFreed = 0, logLevel = -1;
  std::vector<int> setConfigs;
  // claimInterface checks the last entry here, which enforces that auto-detach is enabled on the
  // same handle before it is claimed.
  std::vector<int> autoDetach;  // handle index when enabled
  std::vector<int> claims, releases, closes;
  std::vector<Transfer> transfers;
  std::deque<InReport> inReports;  // what endpoint 0x81 delivers, in order
  int outResult = 0;
  // Subtracted from the length on a successful OUT transfer. For example, 20 against a 20-byte
  // report gives transferred 0.
  int outShort = 0;  // bytes the device does not take

  // Device i is &storage[i], handle n is &storage[32 + n] and the context is the last byte.
  // devIndex and handleIndex undo these by pointer subtraction.
  libusb_context* ctx() { return reinterpret_cast<libusb_context*>(&storage[63]); }
  libusb_device* dev(size_t i) { return reinterpret_cast<libusb_device*>(&storage[i]); }
  size_t devIndex(libusb_device* d) { return static_cast<size_t>(reinterpret_cast<char*>(d) - storage); }
  // Handles are storage[32 + n]; handle n belongs to the device opened n-th.
  std::vector<size_t> handleDev;
  int handleIndex(libusb_device_handle* h) { return static_cast<int>(reinterpret_cast<char*>(h) - &storage[32]); }

  // The lambdas capture this, so every call LibUsbIO makes lands in this object's counters and
  // vectors.
  UsbApi api() {
    UsbApi a;
    // On a scripted failure the context comes back null together with the error code.
    a.init = [this](libusb_context** c) {
      ++inits;
      *c = initResult == 0 ? ctx() : nullptr;
      return initResult;
    };
    a.setLogLevel = [this](libusb_context*, int level) {
      logLevel = level;
      return 0;
    };
    // Returns a null-terminated array of devs.size() + 1 entries and the count. freeDeviceList
    // deletes it and counts the frees, so a test can check the list is released once.
    a.getDeviceList = [this](libusb_context*, libusb_device*** list) {
      auto* l = new libusb_device*[devs.size() + 1];
      for (size_t i = 0; i < devs.size(); ++i) l[i] = dev(i);
      l[devs.size()] = nullptr;
      *list = l;
      return static_cast<ssize_t>(devs.size());
    };
    a.freeDeviceList = [this](libusb_device** list, int) {
      ++listsFreed;
      delete[] list;
    };
    a.getDeviceDescriptor = [this](libusb_device* d, libusb_device_descriptor* desc) {
      *desc = {};
      desc->idVendor = devs[devIndex(d)].vid;
      desc->idProduct = devs[devIndex(d)].pid;
      return 0;
    };
    // A failing open returns early, before handleDev or nextHandle change, so the next successful
    // open still gets the next free handle index.
    a.open = [this](libusb_device* d, libusb_device_handle** h) {
      const Dev& dv = devs[devIndex(d)];
      if (dv.openResult != 0) return dv.openResult;
      handleDev.push_back(devIndex(d));
      *h = reinterpret_cast<libusb_device_handle*>(&storage[32 + nextHandle++]);
      return 0;
    };
    a.getConfiguration = [this](libusb_device_handle* h, int* config) {
      *config = devs[handleDev[static_cast<size_t>(handleIndex(h))]].activeConfig;
      return 0;
    };
    a.setConfiguration = [this](libusb_device_handle*, int config) {
      setConfigs.push_back(config);
      return 0;
    };
    a.setAutoDetachKernelDriver = [this](libusb_device_handle* h, int enable) {
      if (enable) autoDetach.push_back(handleIndex(h));
      return 0;
    };
    // The claim is recorded even when claimResult is an error, which lets a test see that a failed
    // claim was attempted.
    a.claimInterface = [this](libusb_device_handle* h, int iface) {
      EXPECT_EQ(iface, 0);
      // The kernel driver must be set to go before the claim.
      EXPECT_FALSE(autoDetach.empty());
      if (!autoDetach.empty()) {
        EXPECT_EQ(autoDetach.back(), handleIndex(h));
      }
      claims.push_back(handleIndex(h));
      return devs[handleDev[static_cast<size_t>(handleIndex(h))]].claimResult;
    };
    a.releaseInterface = [this](libusb_device_handle* h, int iface) {
      EXPECT_EQ(iface, 0);
      releases.push_back(handleIndex(h));
      return 0;
    };
    // Bit 0x80 of the endpoint marks IN. An empty queue answers with a time-out and 0 bytes.
    // Otherwise min(report size, length) bytes are copied, so a time-out can still deliver bytes:
    // a 7-byte report read into 20 gives transferred 7 and LIBUSB_ERROR_TIMEOUT.
    a.interruptTransfer = [this](libusb_device_handle*, unsigned char ep, unsigned char* data, int length,
                                 int* transferred, unsigned timeout) {
      if (ep & 0x80) {
        transfers.push_back({ep, Bytes(data, data + length), timeout});
        if (inReports.empty()) {
          *transferred = 0;
          return static_cast<int>(LIBUSB_ERROR_TIMEOUT);
        }
        InReport r = inReports.front();
        inReports.pop_front();
        size_t n = std::min(r.data.size(), static_cast<size_t>(length));
        std::copy(r.data.begin(), r.data.begin() + static_cast<long>(n), data);
        *transferred = static_cast<int>(n);
        return r.result;
      }
      // OUT transfer: the bytes sent are recorded, and transferred is 0 whenever outResult is an
      // error.
      transfers.push_back({ep, Bytes(data, data + length), timeout});
      *transferred = outResult == 0 ? length - outShort : 0;
      return outResult;
    };
    a.close = [this](libusb_device_handle* h) { closes.push_back(handleIndex(h)); };
    // Fails the test if the library is ended with any context other than the one init handed out.
    a.exit = [this](libusb_context* c) {
      EXPECT_EQ(c, ctx());
      ++exits;
    };
    return a;
  }
};

class UsbIoTest : public ::testing::Test {
 protected:
  platform::FakeClock clock;
  FakeUsb fake;
  // Declared after fake, so it is destroyed first, and the destructor's close and exit calls still
  // reach a live FakeUsb.
  std::unique_ptr<LibUsbIO> usb;
  // LibUsbIO numbers each added device from this counter and advances it.
  int counter = 0;

  void make() {
    usb = std::make_unique<LibUsbIO>(fake.api());
    usb->SetDeviceCounter(&counter);
  }
};

// Six devices, three of them known. Because the known ones are listed first, the opens go to
// indices 0 to 2. Unknown pairs are never opened, and the device list is freed once.
TEST_F(UsbIoTest, OpensOnlyKnownVendorProductPairs) {
  struct Case {
    uint16_t vid, pid;
    bool known;
  } cases[] = {
      {0xFFF1, 0xFFF2, true},  {0xFFFF, 0xFFFF, true},  {0x16C0, 0x05DF, true},
      {0x16C0, 0x05DE, false}, {0xFFF1, 0xFFFF, false}, {0x1234, 0x5678, false},
  };
  for (const Case& c : cases) fake.devs.push_back({c.vid, c.pid});
  make();
  EXPECT_EQ(usb->OpenUsb(), 3);
  EXPECT_EQ(fake.logLevel, 0);
  EXPECT_EQ(fake.listsFreed, 1);
  EXPECT_EQ(fake.handleDev, (std::vector<size_t>{0, 1, 2}));  // unknown ones never opened
  for (const Case& c : cases) {
    libusb_device_descriptor d{};
    d.idVendor = c.vid;
    d.idProduct = c.pid;
    EXPECT_EQ(usb->IsSupportedDevice(d), c.known) << std::hex << c.vid << "/" << c.pid;
  }
}

// Starting at 7, the known devices at indices 0 and 2 take slots 0 and 1 and numbers 7 and 8, and
// the counter ends at 9. Numbers 9 and 6 were never given out, so FindDevice returns null for
// both.
TEST_F(UsbIoTest, NumbersDevicesFromSharedCounter) {
  fake.devs = {{0x16C0, 0x05DF}, {0x1111, 0x2222}, {0xFFF1, 0xFFF2}};
  counter = 7;
  make();
  ASSERT_EQ(usb->OpenUsb(), 2);
  EXPECT_EQ(counter, 9);
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    SUsbDevice* d = usb->GetDevice(slot);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_Info.m_Slot, slot);
    EXPECT_EQ(d->m_Info.m_DevNo, 7 + slot);
    EXPECT_EQ(d->m_Info.m_Transport, 1);
    EXPECT_EQ(d->m_Info.m_Enabled, 1);
    EXPECT_NE(d->m_Info.mp_Handle, 0u);
    EXPECT_EQ(d->m_Info.m_ModelCode, 0);
    // The report buffer starts with 2, the same report ID that WriteUsbData puts before a command.
    EXPECT_EQ(d->Report()[0], 2);
    EXPECT_EQ(usb->FindDevice(7 + slot), &d->m_Info);
  }
  EXPECT_EQ(usb->FindDevice(9), nullptr);
  EXPECT_EQ(usb->FindDevice(6), nullptr);
}

// Only the device reporting active configuration 0 gets setConfiguration(1). Both devices are
// still claimed.
TEST_F(UsbIoTest, SelectsConfigurationOneOnlyWhenAnotherIsActive) {
  fake.devs = {{0x16C0, 0x05DF}, {0x16C0, 0x05DF}};
  fake.devs[0].activeConfig = 1;
  fake.devs[1].activeConfig = 0;
  make();
  ASSERT_EQ(usb->OpenUsb(), 2);
  EXPECT_EQ(fake.setConfigs, std::vector<int>{1});
  EXPECT_EQ(fake.claims, (std::vector<int>{0, 1}));
}

// Device 0 fails to open and takes no handle. Device 1 gets handle 0 but its claim fails, so it is
// closed at once. Device 2 gets handle 1 and device number 0.
TEST_F(UsbIoTest, DeviceThatCannotBeOpenedOrClaimedIsNotAdded) {
  fake.devs = {{0x16C0, 0x05DF}, {0x16C0, 0x05DF}, {0x16C0, 0x05DF}};
  fake.devs[0].openResult = LIBUSB_ERROR_ACCESS;
  fake.devs[1].claimResult = LIBUSB_ERROR_BUSY;
  make();
  EXPECT_EQ(usb->OpenUsb(), 1);
  EXPECT_EQ(counter, 1);  // no number consumed by the failures
  EXPECT_EQ(usb->GetDevice(0)->m_Info.m_DevNo, 0);
  // The handle whose claim failed is closed at once, without a release.
  EXPECT_EQ(fake.closes, std::vector<int>{0});
  EXPECT_TRUE(fake.releases.empty());
}

// Without a context, every later call returns 0 and exit is never called.
TEST_F(UsbIoTest, FailedInitHoldsNothing) {
  fake.devs = {{0x16C0, 0x05DF}};
  fake.initResult = LIBUSB_ERROR_OTHER;
  make();
  EXPECT_EQ(usb->OpenUsb(), 0);
  EXPECT_EQ(usb->GetDeviceCount(), 0);
  EXPECT_FALSE(usb->IsOpened());
  uint8_t buf[20];
  const uint8_t cmd[19] = {0xAA};
  EXPECT_EQ(usb->ReadUsbData(0, buf, 20), 0);
  EXPECT_EQ(usb->WriteUsbData(0, cmd, 19), 0);
  EXPECT_EQ(usb->CloseUsb(), 0);
  EXPECT_EQ(fake.exits, 0);
  EXPECT_TRUE(fake.transfers.empty());
}

TEST_F(UsbIoTest, ReadsOneReport) {
  fake.devs = {{0x16C0, 0x05DF}};
  make();
  ASSERT_EQ(usb->OpenUsb(), 1);

  uint8_t buf[20];
  std::fill(std::begin(buf), std::end(buf), 0x55);
  // An empty queue times out: the result is 0 and the whole buffer is zeroed, overwriting the 0x55
  // fill.
  EXPECT_EQ(usb->ReadUsbData(0, buf, 20), 0);  // nothing pending
  EXPECT_EQ(Bytes(buf, buf + 20), Bytes(20, 0));
  ASSERT_EQ(fake.transfers.size(), 1u);
  EXPECT_EQ(fake.transfers[0].endpoint, 0x81);
  EXPECT_EQ(fake.transfers[0].timeout, 10u);
  EXPECT_EQ(fake.transfers[0].data.size(), 20u);

  // Each read returns the bytes delivered, even on a time-out. The tail of the 20-byte buffer past
  // them is zeroed, which the 0x55 prefill makes visible.
  struct Case {
    const char* name;
    int result;
    Bytes data;
    int expect;
  } cases[] = {
      {"whole report", 0, Bytes(20, 0x11), 20},
      {"time-out that delivered bytes", LIBUSB_ERROR_TIMEOUT, Bytes(7, 0x22), 7},
      {"error without bytes", LIBUSB_ERROR_IO, {}, 0},
      {"short report", 0, Bytes(3, 0x33), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.inReports.push_back({c.result, c.data});
    std::fill(std::begin(buf), std::end(buf), 0x55);
    EXPECT_EQ(usb->ReadUsbData(0, buf, 20), c.expect);
    Bytes expect = c.data;
    expect.resize(20, 0);
    EXPECT_EQ(Bytes(buf, buf + 20), expect);
  }
}

// A 19-byte command goes out on endpoint 0x02 with a 200 ms time-out, as a 20-byte report whose
// byte 0 is 2. The command length is returned.
TEST_F(UsbIoTest, WritesReportIdThenCommand) {
  fake.devs = {{0x16C0, 0x05DF}};
  make();
  ASSERT_EQ(usb->OpenUsb(), 1);

  Bytes cmd(19);
  for (size_t i = 0; i < cmd.size(); ++i) cmd[i] = static_cast<uint8_t>(0xA0 + i);
  EXPECT_EQ(usb->WriteUsbData(0, cmd.data(), 19), 19);
  ASSERT_EQ(fake.transfers.size(), 1u);
  EXPECT_EQ(fake.transfers[0].endpoint, 0x02);
  EXPECT_EQ(fake.transfers[0].timeout, 200u);
  Bytes report(cmd.size() + 1);
  report[0] = 2;
  std::copy(cmd.begin(), cmd.end(), report.begin() + 1);
  EXPECT_EQ(fake.transfers[0].data, report);

  // Failures report <= 0 so that callers testing "> 0" see them.
  fake.outResult = LIBUSB_ERROR_NO_DEVICE;
  EXPECT_EQ(usb->WriteUsbData(0, cmd.data(), 19), LIBUSB_ERROR_NO_DEVICE);
  fake.outResult = 0;
  // With all 20 bytes refused, transferred is 0 and so the result is 0.
  fake.outShort = 20;  // nothing taken
  EXPECT_EQ(usb->WriteUsbData(0, cmd.data(), 19), 0);
  fake.outShort = 0;

  // Longer than the report holds, or empty: refused, nothing sent.
  const size_t sent = fake.transfers.size();
  Bytes big(200, 0xAA);
  EXPECT_EQ(usb->WriteUsbData(0, big.data(), 200), 0);
  EXPECT_EQ(usb->WriteUsbData(0, cmd.data(), 0), 0);
  EXPECT_EQ(fake.transfers.size(), sent);
  EXPECT_EQ(usb->WriteUsbData(0, big.data(), 199), 199);
  EXPECT_EQ(fake.transfers.back().data.size(), 200u);
}

// Slots -1, 1 and 100 are out of range for one device. Like calls before OpenUsb or after
// CloseUsb, they return 0, make no transfer and leave buf[0] at 0x55.
TEST_F(UsbIoTest, BadSlotAndClosedLibraryTouchNothing) {
  fake.devs = {{0x16C0, 0x05DF}};
  make();
  uint8_t buf[20] = {0x55};
  const uint8_t cmd[19] = {0xAA};
  EXPECT_EQ(usb->ReadUsbData(0, buf, 20), 0);  // before OpenUsb
  ASSERT_EQ(usb->OpenUsb(), 1);
  for (int slot : {-1, 1, 100}) {
    EXPECT_EQ(usb->ReadUsbData(slot, buf, 20), 0);
    EXPECT_EQ(usb->WriteUsbData(slot, cmd, 19), 0);
  }
  usb->CloseUsb();
  EXPECT_EQ(usb->ReadUsbData(0, buf, 20), 0);
  EXPECT_EQ(usb->WriteUsbData(0, cmd, 19), 0);
  EXPECT_TRUE(fake.transfers.empty());
  EXPECT_EQ(buf[0], 0x55);
}

// The second CloseUsb does nothing more: each handle is released and closed once, in order, and
// exit runs once. The devices stay listed with handle 0 and IsOpen false.
TEST_F(UsbIoTest, CloseTwiceClosesOnceAndKeepsDevicesListed) {
  fake.devs = {{0x16C0, 0x05DF}, {0xFFFF, 0xFFFF}};
  make();
  ASSERT_EQ(usb->OpenUsb(), 2);
  EXPECT_EQ(usb->CloseUsb(), 0);
  EXPECT_EQ(usb->CloseUsb(), 0);
  EXPECT_EQ(fake.exits, 1);
  EXPECT_EQ(fake.releases, (std::vector<int>{0, 1}));
  EXPECT_EQ(fake.closes, (std::vector<int>{0, 1}));
  ASSERT_EQ(usb->GetDeviceCount(), 2);
  EXPECT_EQ(usb->GetDevice(0)->m_Info.mp_Handle, 0u);
  EXPECT_FALSE(usb->GetDevice(1)->IsOpen());
}

// Reopening first releases, closes and exits the earlier set, then inits again. The device number
// continues from the counter at 1. Destroying usb closes handle 1 and ends the library a second
// time.
TEST_F(UsbIoTest, SecondOpenClosesTheFirstSet) {
  fake.devs = {{0x16C0, 0x05DF}};
  make();
  ASSERT_EQ(usb->OpenUsb(), 1);
  ASSERT_EQ(usb->OpenUsb(), 1);
  EXPECT_EQ(fake.releases, std::vector<int>{0});
  EXPECT_EQ(fake.closes, std::vector<int>{0});
  EXPECT_EQ(fake.exits, 1);
  EXPECT_EQ(fake.inits, 2);
  EXPECT_EQ(usb->GetDeviceCount(), 1);
  EXPECT_EQ(usb->GetDevice(0)->m_Info.m_DevNo, 1);  // numbers are never reused
  usb.reset();  // the destructor ends the library
  EXPECT_EQ(fake.exits, 2);
  EXPECT_EQ(fake.closes, (std::vector<int>{0, 1}));
}

// The real library on this machine: whatever is attached, nothing of ours
// is expected, and every path must hold up without devices.
TEST(UsbIoReal, OpensWithoutDevices) {
  platform::FakeClock clock;
  LibUsbIO usb;
  int n = usb.OpenUsb();
  EXPECT_GE(n, 0);
  EXPECT_EQ(n, usb.GetDeviceCount());
  uint8_t buf[20];
  const uint8_t cmd[19] = {0xAA};
  // Slot n is one past the last device, so both calls return 0 whatever is attached.
  EXPECT_EQ(usb.ReadUsbData(n, buf, 20), 0);
  EXPECT_EQ(usb.WriteUsbData(n, cmd, 19), 0);
  EXPECT_EQ(usb.CloseUsb(), 0);
  EXPECT_EQ(usb.CloseUsb(), 0);
}

}  // namespace
