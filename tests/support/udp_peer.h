// A device on the loopback network for tests of the IP transports: a UDP
// socket bound to one 127.0.0.x address (distinct addresses are distinct
// devices) that sends to and receives from the workbench's socket. Sends
// only ever go to loopback addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class UdpPeer {
 public:
  // Binds to `address` (a 127.x.y.z text) on `port` (0 = any free port).
  explicit UdpPeer(const std::string& address, uint16_t port = 0);
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  bool ok() const { return fd_ >= 0; }
  uint16_t port() const { return port_; }
  // Network-order address (first octet in the lowest byte).
  uint32_t address() const { return address_; }

  // Sends to 127.0.0.1:`port`; true when every byte went.
  bool sendTo(uint16_t port, const std::vector<uint8_t>& bytes);
  // Sends to `address` (a 127.x.y.z text):`port`.
  bool sendTo(const std::string& address, uint16_t port, const std::vector<uint8_t>& bytes);
  // One datagram, waiting at most timeoutMs; empty when none came.
  std::vector<uint8_t> receive(int timeoutMs = 2000);
  // One waiting datagram into p (cut at n bytes) without waiting: its
  // length, 0 when none waits, -1 on an error.
  int receiveNow(uint8_t* p, size_t n);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  uint32_t address_ = 0;
};

// Network-order address of a dotted text (0 when it is not one).
uint32_t Ipv4(const std::string& text);

// The datagrams the system dropped on the IPv4 UDP socket bound to local
// port `port`, as /proc/net/udp counts them: -1 when no such socket is
// listed (or the file cannot be read).
long long KernelDrops(uint16_t port);

// `peer` sends `bytes` to 127.0.0.1:`port` again and again, nobody reading,
// until the system has dropped more at that socket than before, or `limit`
// datagrams went out; the system's drop count then (see KernelDrops).
long long FloodUntilDropped(UdpPeer& peer, uint16_t port, const std::vector<uint8_t>& bytes, int limit = 1 << 20);

}  // namespace testsupport
