// Datagrams of any size and content from several loopback senders to the
// LAN transport's socket: the receive path with auto-add, each sender's
// receive buffer and the frames cut from it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
  void Send(int i, uint16_t port, const uint8_t* p, size_t n) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd[i], p, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Senders senders;
  QuietMessages();
  SEthernet net(0);
  if (!net.InitSocket()) std::abort();
  const uint16_t port = net.Lib().BoundPort();
  size_t at = 0;
  for (int message = 0; at < size && message < 32; ++message) {
    // Two control bytes: sender, auto-add, which device to read; length.
    const uint8_t control = data[at++];
    const size_t want = at < size ? data[at++] : 0;
    const size_t n = want < size - at ? want : size - at;
    net.m_AutoAdd = (control & 8) ? 0 : 1;
    senders.Send(control & 7, port, data + at, n);
    at += n;
    uint8_t frame[19];
    const int r = net.ReadDeviceFrame((control >> 4) % 4, frame);
    if (r == 19 && (frame[0] != 0xAA || frame[18] != 0xAB)) std::abort();
    int devNo = -1;
    while (net.ReadData(devNo) > 0) {
    }
  }
  if (net.GetDeviceCount() > kSenders) std::abort();
  for (int slot = 0; slot < net.GetDeviceCount(); ++slot) {
    uint8_t frame[19];
    while (net.GetDevice(slot)->GetFrame(frame) == 19)
      if (frame[0] != 0xAA || frame[18] != 0xAB) std::abort();
  }
  return 0;
}
