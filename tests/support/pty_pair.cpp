/*
 * Opens a raw 9600-baud pseudo-terminal pair and holds two descriptors: the master for the test
 * side, and a slave descriptor kept open so the master never sees a hang-up. Writes to the master
 * retry through EAGAIN with short polls. Reads empty the non-blocking master until nothing is
 * left. readExactly and waitSlaveQueued are built on WaitFor, which checks a condition every
 * millisecond until a deadline.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace testsupport {

PtyPair::PtyPair() {
  struct termios raw {};
  cfmakeraw(&raw);
  // CLOCAL ignores modem control lines and CREAD turns on the receiver, so opens and reads do not
  // wait on carrier.
  raw.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&raw, B9600);
  cfsetospeed(&raw, B9600);
  char name[128] = {};
  int m = -1, s = -1;
  // On failure both members stay -1 and ok() is false.
  if (openpty(&m, &s, name, &raw, nullptr) != 0) return;
  // A non-blocking master lets readAvailable stop as soon as the queue is empty.
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
  fcntl(m, F_SETFD, FD_CLOEXEC);
  fcntl(s, F_SETFD, FD_CLOEXEC);
  // The master's own line discipline must not translate what the slave sends.
  struct termios mt {};
  if (tcgetattr(m, &mt) == 0) {
    cfmakeraw(&mt);
    tcsetattr(m, TCSANOW, &mt);
  }
  master_ = m;
  keeper_ = s;
  slavePath_ = name;
}

PtyPair::~PtyPair() { unplug(); }

void PtyPair::unplug() {
  if (keeper_ >= 0) ::close(keeper_);
  if (master_ >= 0) ::close(master_);
  // Resetting to -1 keeps the destructor from closing descriptors again after an explicit
  // unplug().
  keeper_ = master_ = -1;
}

bool PtyPair::write(const std::vector<uint8_t>& bytes) { return write(bytes.data(), bytes.size()); }

bool PtyPair::write(const uint8_t* p, size_t n) {
  size_t done = 0;
  int spins = 0;
  while (done < n) {
    const ssize_t w = ::write(master_, p + done, n - done);
    if (w > 0) {
      done += size_t(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
    // At most 200 stalled tries of up to 10 ms each, so a full queue gives up after roughly two
    // seconds.
    if (++spins > 200) return false;
    pollfd pf{master_, POLLOUT, 0};
    ::poll(&pf, 1, 10);
  }
  return true;
}

std::vector<uint8_t> PtyPair::readAvailable() {
  std::vector<uint8_t> out;
  uint8_t buf[4096];
  for (;;) {
    const ssize_t r = ::read(master_, buf, sizeof buf);
    if (r <= 0) break;
    out.insert(out.end(), buf, buf + r);
  }
  return out;
}

std::vector<uint8_t> PtyPair::readExactly(size_t n, int timeoutMs) {
  std::vector<uint8_t> out;
  WaitFor(
      [&] {
        const auto more = readAvailable();
        out.insert(out.end(), more.begin(), more.end());
        // The result can be longer than n, because readAvailable takes everything that is waiting.
        return out.size() >= n;
      },
      timeoutMs);
  return out;
}

int PtyPair::slaveQueued() const {
  int n = 0;
  // Asks through the kept slave descriptor, so the count is the queue the code under test reads
  // from.
  return ioctl(keeper_, FIONREAD, &n) == 0 ? n : -1;
}

bool PtyPair::waitSlaveQueued(int n, int timeoutMs) const {
  return WaitFor([&] { return slaveQueued() == n; }, timeoutMs);
}

bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The condition is checked before the deadline, so a timeout of 0 still tries once.
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testsupport
