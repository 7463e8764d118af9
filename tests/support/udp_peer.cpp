/*
 * Wraps one UDP socket bound to a loopback address, sending and receiving datagrams, and reads
 * /proc/net/udp for the kernel's per-port drop count. The constructor leaves fd_ at -1 on any
 * failure, and each method checks fd_ first, so a failed peer neither sends nor receives.
 * FloodUntilDropped compares drop counts before and after bursts of sends to detect an overflowing
 * receive queue.
 */
#include "support/udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace testsupport {

uint32_t Ipv4(const std::string& text) {
  in_addr a{};
  // inet_pton returns 1 only for valid dotted text; anything else yields 0, which then fails the
  // loopback checks.
  return inet_pton(AF_INET, text.c_str(), &a) == 1 ? a.s_addr : 0;
}

UdpPeer::UdpPeer(const std::string& address, uint16_t port) {
  address_ = Ipv4(address);
  // Refuse anything off the loopback network (first octet 127).
  if ((address_ & 0xFF) != 127) return;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = address_;
  // getsockname reports the port actually bound, which the system picks when port is 0.
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  port_ = ntohs(bound.sin_port);
}

UdpPeer::~UdpPeer() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpPeer::sendTo(uint16_t port, const std::vector<uint8_t>& bytes) {
  return sendTo("127.0.0.1", port, bytes);
}

bool UdpPeer::sendTo(const std::string& address, uint16_t port, const std::vector<uint8_t>& bytes) {
  const uint32_t a = Ipv4(address);
  // Fails on a closed socket or an unparsable or non-loopback destination.
  if (fd_ < 0 || (a & 0xFF) != 127) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = a;
  const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return n == static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> UdpPeer::receive(int timeoutMs) {
  std::vector<uint8_t> out;
  if (fd_ < 0) return out;
  pollfd p{fd_, POLLIN, 0};
  // A timeout (0) or a poll error (-1) both give an empty result.
  if (::poll(&p, 1, timeoutMs) != 1) return out;
  uint8_t buf[2048];
  // Datagrams over 2048 bytes are cut, and an empty datagram looks the same as none arriving.
  const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n > 0) out.assign(buf, buf + n);
  return out;
}

int UdpPeer::receiveNow(uint8_t* p, size_t n) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t r = ::recv(fd_, p, n, MSG_DONTWAIT);
    if (r >= 0) return static_cast<int>(r);
    // An interrupted recv is retried rather than reported.
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

namespace {

long long KernelDropsOnce(uint16_t port) {
  // Lines: "sl local_address rem_address st ... inode ref pointer drops",
  // addresses as HEXADDR:HEXPORT.
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, field;
    fields >> slot >> local;
    const size_t colon = local.find(':');
    // The port after the colon is hex, so "0035" is port 53.
    if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port) continue;
    long long drops = -1;
    while (fields >> field) drops = std::stoll(field);
    return drops;
  }
  return -1;
}

}  // namespace

long long KernelDrops(uint16_t port) {
  // The kernel writes the table in pieces: a socket opened or closed
  // elsewhere between two pieces can hide a line for one read.
  long long drops = -1;
  for (int k = 0; k < 20 && drops < 0; ++k) drops = KernelDropsOnce(port);
  return drops;
}

long long FloodUntilDropped(UdpPeer& peer, uint16_t port, const std::vector<uint8_t>& bytes, int limit) {
  const long long before = KernelDrops(port);
  long long drops = before;
  // When before is -1 the loop never runs and -1 is returned.
  for (int sent = 0; before >= 0 && drops == before && sent < limit;) {
    // Sends come in bursts of 256 before each check, so with limit 1000 the loop sends 1024.
    for (int k = 0; k < 256; ++k, ++sent) peer.sendTo(port, bytes);
    drops = KernelDrops(port);
  }
  return drops;
}

}  // namespace testsupport
