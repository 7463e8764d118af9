// Datagrams of any size and content from several loopback senders to the
// LAN transport's socket: the receive path with auto-add, each sender's
// receive buffer and the frames cut from it. Every datagram sent is
// accounted for: filed under a device, thrown away by the program
// (SEthernet::Discarded) or dropped by the system (ReadDropped).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "devices/ethernet_com.h"
#include "fuzz_input.h"

namespace {

constexpr int kSenders = 8;

// Sockets on 127.0.0.2 .. 127.0.0.9: distinct addresses are distinct devices.
struct Senders {
  int fd[kSenders];
  Senders() {
    for (int i = 0; i < kSenders; ++i) {
      fd[i] = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(0x7F000002u + static_cast<uint32_t>(i));
      if (fd[i] < 0 || ::bind(fd[i], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    }
  }
  // True when the datagram went out whole.
  bool Send(int i, uint16_t port, const uint8_t* p, size_t n) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::sendto(fd[i], p, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == ssize_t(n);
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Bytes the devices' buffers took: a read that files a message adds to it.
uint64_t FiledBytes(SEthernet& net) {
  uint64_t n = 0;
  for (int slot = 0; slot < net.GetDeviceCount(); ++slot) n += net.GetDevice(slot)->m_Info.m_RxBytes;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Senders senders;
  QuietMessages();
  SEthernet net(0);
  if (!net.InitSocket()) std::abort();
  const uint16_t port = net.Lib().BoundPort();
  uint64_t sent = 0, filed = 0;
  auto accounted = [&] { return filed + net.Discarded() + net.ReadDropped(); };
  size_t at = 0;
  for (int message = 0; at < size && message < 32; ++message) {
    // Two control bytes: sender, auto-add, which device to read, whether
    // to read before the next message comes; length.
    const uint8_t control = data[at++];
    const size_t want = at < size ? data[at++] : 0;
    const size_t n = want < size - at ? want : size - at;
    net.m_AutoAdd = (control & 8) ? 0 : 1;
    if (senders.Send(control & 7, port, data + at, n)) ++sent;
    at += n;
    if (control & 0x40) continue;  // several wait for one read
    uint8_t frame[19];
    const uint64_t before = FiledBytes(net);
    const int r = net.ReadDeviceFrame((control >> 4) % 4, frame);
    if (FiledBytes(net) != before) ++filed;
    if (r == 19 && (frame[0] != 0xAA || frame[18] != 0xAB)) std::abort();
    int devNo = -1;
    while (net.ReadData(devNo) > 0) ++filed;
    Check(accounted() <= sent);
  }
  // Loopback has a datagram waiting before its send returns; one late all
  // the same is waited for, 2 s at most, after which the count fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    int devNo = -1;
    while (net.ReadData(devNo) > 0) ++filed;
    if (accounted() >= sent || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Check(accounted() == sent);
  if (net.GetDeviceCount() > kSenders) std::abort();
  for (int slot = 0; slot < net.GetDeviceCount(); ++slot) {
    uint8_t frame[19];
    while (net.GetDevice(slot)->GetFrame(frame) == 19)
      if (frame[0] != 0xAA || frame[18] != 0xAB) std::abort();
  }
  return 0;
}
