// A simulated sensor as a LAN device: a SimLink over a UDP peer bound to
// its own 127.0.0.x address. Every write goes out as one datagram to the
// workbench's socket on 127.0.0.1; reads take the datagrams sent to the
// peer. Nothing is ever sent off the loopback network.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/sim_sensor.h"
#include "support/udp_peer.h"

namespace testsupport {

// The peer must outlive the link.
SimLink UdpLink(UdpPeer& peer, uint16_t workbenchPort);

// A simulated sensor with its own loopback address, ready to talk to the
// workbench's LAN port.
struct SimLanSensor {
  SimLanSensor(const std::string& address, uint16_t workbenchPort)
      : peer(std::make_unique<UdpPeer>(address)), sim(UdpLink(*peer, workbenchPort)) {}
  bool ok() const { return peer->ok(); }

  std::unique_ptr<UdpPeer> peer;
  SimSensor sim;
};

}  // namespace testsupport
