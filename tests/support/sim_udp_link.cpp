/*
 * Adapts a UDP peer to SimLink: reads take what the peer has now, and writes go to workbenchPort.
 */
#include "support/sim_udp_link.h"

#include <vector>

namespace testsupport {

SimLink UdpLink(UdpPeer& peer, uint16_t workbenchPort) {
  SimLink l;
  // Both lambdas hold a reference, so the peer must outlive the returned link.
  l.read = [&peer](uint8_t* p, size_t n) { return peer.receiveNow(p, n); };
  l.write = [&peer, workbenchPort](const uint8_t* p, size_t n) {
    return peer.sendTo(workbenchPort, std::vector<uint8_t>(p, p + n));
  };
  return l;
}

}  // namespace testsupport
