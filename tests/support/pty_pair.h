// A pseudo-terminal for transport tests: the code under test opens the
// slave path like a serial port; the test (or a simulated sensor) talks
// through the master descriptor. Both sides start in raw mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class PtyPair {
 public:
  // Opens the pair; ok() tells whether it worked.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // A descriptor of the slave side that the pair keeps open: its line
  // settings and receive queue are those the code under test sees.
  int slaveFd() const { return keeper_; }
  // Bytes waiting in the slave's receive queue (-1 on error).
  int slaveQueued() const;
  // Waits (bounded) until the slave's receive queue holds exactly `n` bytes.
  bool waitSlaveQueued(int n, int timeoutMs = 2000) const;

  // Writes bytes into the slave's receive queue; true when all went out.
  bool write(const std::vector<uint8_t>& bytes);
  bool write(const uint8_t* p, size_t n);
  // Everything the slave side has sent so far (does not wait).
  std::vector<uint8_t> readAvailable();
  // Reads until `n` bytes have arrived or `timeoutMs` passed.
  std::vector<uint8_t> readExactly(size_t n, int timeoutMs = 2000);

  // Closes the pair's own descriptors, as when the cable is pulled: the
  // code under test is left holding a hung-up terminal whose path is gone.
  void unplug();

 private:
  int master_ = -1;
  int keeper_ = -1;  // a slave descriptor kept open so the master never sees a hang-up
  std::string slavePath_;
};

// Polls `cond` until it holds or `timeoutMs` passed; true when it held.
// Pty data arrives asynchronously, so tests wait for it this way instead
// of sleeping a fixed time.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 2000);

}  // namespace testsupport
