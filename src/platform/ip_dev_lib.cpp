#include "platform/ip_dev_lib.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace platform {

IpDevLib::IpDevLib(uint16_t port, uint16_t devicePort, std::string bindAddress)
    : m_Port(port), m_DevicePort(devicePort), m_BindAddress(std::move(bindAddress)) {}

IpDevLib::~IpDevLib() { Close(); }

bool IpDevLib::Init() {
  if (m_Fd >= 0) return true;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(m_Port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!m_BindAddress.empty()) {
    uint32_t a = 0;
    if (!TextToAddress(m_BindAddress, a)) return false;
    local.sin_addr.s_addr = a;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  // Room for a burst from every sensor at once; what the system refuses
  // (above net.core.rmem_max) it cuts, and the socket still works.
  const int wanted = kReceiveBufferBytes;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd);
    return false;
  }
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
    ::close(fd);
    return false;
  }
  m_Fd = fd;
  m_BoundPort = ntohs(bound.sin_port);
  if (ReceiveBufferBytes() < kReceiveBufferBytes)
    std::fprintf(stderr, "LAN receive buffer is %d bytes, not %d: raise net.core.rmem_max\n", ReceiveBufferBytes(),
                 kReceiveBufferBytes);
  m_Dropped = 0;
  m_SocketDrops = 0;
  if (!socketDrops(m_SocketDrops)) std::fprintf(stderr, "LAN messages the system drops are not counted here\n");
  return true;
}

uint64_t IpDevLib::ReadDropped() {
  uint32_t now = 0;
  if (m_Fd < 0 || !socketDrops(now)) return m_Dropped;
  m_Dropped += uint32_t(now - m_SocketDrops);
  m_SocketDrops = now;
  return m_Dropped;
}

bool IpDevLib::socketDrops(uint32_t& count) const {
  // One call whenever asked, rather than a count with every message:
  // receiving with control data costs every message a slower call, and
  // such a count would tell drops only with the next message queued after
  // them, seconds late behind a full buffer.
  uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof info;
  if (::getsockopt(m_Fd, SOL_SOCKET, SO_MEMINFO, info, &len) != 0 ||
      len < socklen_t((SK_MEMINFO_DROPS + 1) * sizeof(uint32_t)))
    return false;
  count = info[SK_MEMINFO_DROPS];
  return true;
}

int IpDevLib::ReceiveBufferBytes() const {
  if (m_Fd < 0) return 0;
  int size = 0;
  socklen_t len = sizeof size;
  return ::getsockopt(m_Fd, SOL_SOCKET, SO_RCVBUF, &size, &len) == 0 ? size : 0;
}

void IpDevLib::Close() {
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
  m_BoundPort = 0;
}

int IpDevLib::Receive(uint32_t* sender, uint8_t* buf, int capacity, uint32_t* extra, int* place) {
  if (sender) *sender = 0;
  if (extra) *extra = 0;
  if (place) *place = -1;
  if (m_Fd < 0) return -1;
  if (!buf || capacity <= 0) return 0;
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // Without MSG_TRUNC the result is what was copied, so a longer message
    // is cut to the capacity and never written past it.
    const ssize_t n = ::recvfrom(m_Fd, buf, static_cast<size_t>(capacity), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
    if (from.sin_family != AF_INET) return 0;
    const uint16_t port = ntohs(from.sin_port);
    const int at = remember(from.sin_addr.s_addr, port);
    if (place) *place = at;
    if (sender) *sender = from.sin_addr.s_addr;
    if (extra) *extra = port;
    if (n == 0) return kEmptyDatagram;
    return static_cast<int>(std::min<ssize_t>(n, capacity));
  }
}

bool IpDevLib::Send(uint32_t address, const uint8_t* bytes, int count) {
  if (m_Fd < 0 || !bytes || count <= 0 || count > kMaxDatagram) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  const Known* k = find(address);
  to.sin_port = htons(k ? k->port : m_DevicePort);
  for (;;) {
    const ssize_t n = ::sendto(m_Fd, bytes, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n < 0 && errno == EINTR) continue;
    return n == count;
  }
}

int IpDevLib::ListAddresses(uint32_t* table, int capacity) const {
  if (!table || capacity <= 0) return 0;
  const int n = std::min({capacity, kMaxListed, static_cast<int>(m_Known.size())});
  for (int i = 0; i < n; ++i) table[i] = m_Known[static_cast<size_t>(i)].address;
  return n;
}

bool IpDevLib::TextToAddress(const std::string& text, uint32_t& out) {
  in_addr a{};
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  out = a.s_addr;
  return true;
}

std::string IpDevLib::AddressToText(uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &a, text, sizeof text)) return "";
  return text;
}

int IpDevLib::remember(uint32_t address, uint16_t port) {
  // Senders tend to come in the order they were first heard (a tick polls
  // the devices in turn): the place after the last one is looked at first.
  if (const size_t next = size_t(m_LastPlace + 1); next < m_Known.size() && m_Known[next].address == address) {
    m_Known[next].port = port;
    return m_LastPlace = int(next);
  }
  if (const int at = m_KnownAt.Find(address); at >= 0) {
    m_LastPlace = at;
    m_Known[size_t(at)].port = port;
    return at;
  }
  if (static_cast<int>(m_Known.size()) >= kMaxKnown) return -1;
  const int at = static_cast<int>(m_Known.size());
  m_KnownAt.Insert(address, at);
  m_Known.push_back({address, port});
  return m_LastPlace = at;
}

const IpDevLib::Known* IpDevLib::find(uint32_t address) const {
  const int at = m_KnownAt.Find(address);
  return at < 0 ? nullptr : &m_Known[size_t(at)];
}

}  // namespace platform
