// The IP device library: one non-blocking UDP socket through which the
// workbench reaches sensors on the local network. A device is the IPv4
// address it sends from; its messages are raw device frames. The library
// remembers every sender (with the source port it used last) so that
// replies go back to where the device listens and so that a broadcast-like
// "send to everyone" can walk the known addresses.
//
// Addresses are 32-bit IPv4 values in network byte order: the first octet
// is the lowest-addressed byte (what inet_pton writes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/address_index.h"

namespace platform {

class IpDevLib {
 public:
  static constexpr uint16_t kDefaultPort = 6000;
  static constexpr int kMaxListed = 100;     // addresses ListAddresses gives at most
  static constexpr int kMaxKnown = 1024;     // senders remembered (later ones are not)
  static constexpr int kMaxDatagram = 65507;
  // What Receive gives for a datagram of no bytes: one came (its sender is
  // named), yet there is nothing to file.
  static constexpr int kEmptyDatagram = -2;
  // Receive buffer asked of the system: a burst of one small frame from
  // each of kMaxKnown senders fits with room to spare. The system caps it
  // at net.core.rmem_max.
  static constexpr int kReceiveBufferBytes = 2 * 1024 * 1024;

  // `port`: where the socket listens (0 = any free port, see BoundPort).
  // `devicePort`: where messages to a device that has never been heard go.
  // `bindAddress`: the local IPv4 address to bind ("" = every interface).
  explicit IpDevLib(uint16_t port = kDefaultPort, uint16_t devicePort = kDefaultPort,
                    std::string bindAddress = "");
  ~IpDevLib();
  IpDevLib(const IpDevLib&) = delete;
  IpDevLib& operator=(const IpDevLib&) = delete;

  // Opens the socket: UDP, non-blocking, broadcast allowed, bound without
  // address reuse so that a port held by another program is refused. True
  // when ready (also when it already was).
  bool Init();
  void Close();
  bool IsOpen() const { return m_Fd >= 0; }
  // The local IPv4 address the next Init binds ("" = every interface).
  void SetBindAddress(const std::string& address) { m_BindAddress = address; }
  const std::string& BindAddress() const { return m_BindAddress; }
  // The port the next Init binds (0 = any free port).
  void SetPort(uint16_t port) { m_Port = port; }
  // The port actually bound (useful when 0 was asked); 0 when closed.
  uint16_t BoundPort() const { return m_BoundPort; }
  // The receive buffer the system granted (its own bookkeeping included);
  // 0 when closed.
  int ReceiveBufferBytes() const;

  // One waiting message into buf (at most `capacity` bytes; a longer
  // message is cut). Never waits. Returns its length, kEmptyDatagram for a
  // message of no bytes, 0 when nothing waits, -1 when closed or on a
  // socket error. `sender` gets the sender's address
  // (0 when nothing came); `extra`, when given, its source port; `place`,
  // when given, the sender's position in the list of known addresses
  // (which only grows, so a position always names the same address), -1
  // when nothing came or the sender is not remembered.
  int Receive(uint32_t* sender, uint8_t* buf, int capacity, uint32_t* extra = nullptr, int* place = nullptr);
  // Datagrams the system dropped at the socket (no room left in the
  // receive buffer, or malformed) since it was opened, as the socket counts
  // them now: also those behind messages not read yet. The count as last
  // read while closed; a socket opened anew starts from 0.
  uint64_t ReadDropped();

  // Sends `count` bytes to the address, at the source port last seen from
  // it (else the device port). True only when every byte went out.
  bool Send(uint32_t address, const uint8_t* bytes, int count);
  // Writes up to min(capacity, kMaxListed) known addresses, oldest first;
  // returns how many.
  int ListAddresses(uint32_t* table, int capacity) const;

  // Dotted text to address; false for anything that is not an IPv4 address
  // (255.255.255.255 is a valid one).
  static bool TextToAddress(const std::string& text, uint32_t& out);
  static std::string AddressToText(uint32_t address);

 private:
  struct Known {
    uint32_t address;
    uint16_t port;  // host order
  };
  // The address's position in m_Known; -1 when the list is full.
  int remember(uint32_t address, uint16_t port);
  const Known* find(uint32_t address) const;
  // The open socket's own drop count (32 bits, wrapping); false when the
  // system does not report it.
  bool socketDrops(uint32_t& count) const;

  uint16_t m_Port;
  uint16_t m_DevicePort;
  std::string m_BindAddress;
  int m_Fd = -1;
  uint16_t m_BoundPort = 0;
  std::vector<Known> m_Known;                          // oldest first
  AddressIndex m_KnownAt;                              // address -> its place in m_Known
  int m_LastPlace = -1;                                // place of the last sender heard
  uint64_t m_Dropped = 0;
  uint32_t m_SocketDrops = 0;                          // the open socket's count, as last read
};

}  // namespace platform
