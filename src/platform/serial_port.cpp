// Uses the kernel's termios2 interface throughout (not <termios.h>) so that
// any line speed can be asked for and read back exactly.
#include "platform/serial_port.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/serial_memory_line.h"

namespace platform {

namespace {

// How long a write may wait for room in a full output queue.
constexpr int kWriteWaitMs = 2000;

bool GetTermios(int fd, struct termios2& t) { return ioctl(fd, TCGETS2, &t) == 0; }
bool SetTermios(int fd, const struct termios2& t) { return ioctl(fd, TCSETS2, &t) == 0; }

tcflag_t SizeBits(uint8_t dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// A driver that rounds the rate to what its clock can do is fine; one that
// falls back to some other rate is not.
bool BaudClose(uint32_t want, uint32_t got) {
  const uint64_t diff = want > got ? want - got : got - want;
  return diff * 100 <= uint64_t(want) * 2;
}

}  // namespace

SerialPort::~SerialPort() { Close(); }

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      mem_(std::exchange(other.mem_, nullptr)),
      path_(std::move(other.path_)),
      err_(other.err_),
      errText_(std::move(other.errText_)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    mem_ = std::exchange(other.mem_, nullptr);
    path_ = std::move(other.path_);
    err_ = other.err_;
    errText_ = std::move(other.errText_);
  }
  return *this;
}

bool SerialPort::fail(SerialError e, int sysErr) const {
  err_ = e;
  errText_ = sysErr ? std::strerror(sysErr) : "";
  return false;
}

bool SerialPort::failOnPort(SerialError other, int sysErr) const {
  // What a terminal answers once its device is unplugged or its other side
  // closed: it never comes back under this descriptor.
  const bool gone = sysErr == EIO || sysErr == ENXIO || sysErr == ENODEV || sysErr == EBADF;
  return fail(gone ? SerialError::Gone : other, sysErr);
}

bool SerialPort::Open(const std::string& path) {
  Close();
  path_ = path;
  err_ = SerialError::None;
  errText_.clear();
  if (SerialMemoryLine* line = SerialMemoryLine::Find(path)) {
    if (line->m_Held) return fail(SerialError::Busy, EBUSY);
    line->m_Held = true;
    mem_ = line;
    return true;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT || e == ENODEV || e == ENXIO) return fail(SerialError::NotFound, e);
    if (e == EBUSY) return fail(SerialError::Busy, e);
    return fail(SerialError::OpenFailed, e);
  }
  auto giveUp = [&](SerialError err, int e) {
    ::close(fd);
    return fail(err, e);
  };
  if (!::isatty(fd)) return giveUp(SerialError::OpenFailed, ENOTTY);
  // TIOCEXCL keeps other processes out but root ignores it; the lock also
  // stops a second open by root or by this process.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    return giveUp(e == EWOULDBLOCK ? SerialError::Busy : SerialError::OpenFailed, e);
  }
  if (ioctl(fd, TIOCEXCL) != 0) return giveUp(SerialError::OpenFailed, errno);

  // Raw binary line, as a COM port is: no echo, no line editing, no
  // character translation, no software or hardware flow control, reads
  // that never wait. Speed, data bits, parity and stop bits stay as found.
  struct termios2 t {};
  if (!GetTermios(fd, t)) {
    ioctl(fd, TIOCNXCL);
    return giveUp(SerialError::OpenFailed, errno);
  }
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                 IUCLC | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~CRTSCTS;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (!SetTermios(fd, t)) {
    ioctl(fd, TIOCNXCL);
    return giveUp(SerialError::OpenFailed, errno);
  }
  fd_ = fd;
  return true;
}

void SerialPort::Close() {
  if (mem_) {
    mem_->m_Held = false;
    mem_ = nullptr;
  }
  if (fd_ < 0) return;
  // The exclusive flag lives on the tty, not on our descriptor: a pty
  // whose other side stays open would keep refusing everyone else.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool SerialPort::Configure(const SerialSettings& s) {
  if (!IsOpen()) return fail(SerialError::NotOpen, 0);
  if (s.dataBits < 5 || s.dataBits > 8 || s.stopBits == SerialStopBits::OneAndHalf ||
      s.baud == 0 || s.parity > SerialParity::Space || s.stopBits > SerialStopBits::Two)
    return fail(SerialError::Unsupported, 0);
  if (mem_) {
    mem_->m_Settings = s;
    return true;
  }

  struct termios2 old {};
  if (!GetTermios(fd_, old)) return fail(SerialError::Io, errno);
  struct termios2 t = old;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  t.c_cflag |= SizeBits(s.dataBits);
  switch (s.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case SerialParity::Even: t.c_cflag |= PARENB; break;
    case SerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (s.stopBits == SerialStopBits::Two) t.c_cflag |= CSTOPB;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = s.baud;
  t.c_ospeed = s.baud;
  if (!SetTermios(fd_, t)) {
    const int e = errno;
    SetTermios(fd_, old);
    return fail(e == EINVAL ? SerialError::Unsupported : SerialError::Io, e);
  }
  // Drivers take what they can and quietly keep the rest: read back and
  // refuse anything that did not stick.
  struct termios2 got {};
  const tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  if (!GetTermios(fd_, got) || (got.c_cflag & mask) != (t.c_cflag & mask) ||
      !BaudClose(s.baud, got.c_ospeed)) {
    SetTermios(fd_, old);
    return fail(SerialError::Unsupported, 0);
  }
  err_ = SerialError::None;
  errText_.clear();
  return true;
}

bool SerialPort::GetSettings(SerialSettings& s) const {
  if (mem_) {
    s = mem_->m_Settings;
    return true;
  }
  return GetSettingsOf(fd_, s);
}

bool SerialPort::GetSettingsOf(int fd, SerialSettings& s) {
  struct termios2 t {};
  if (fd < 0 || !GetTermios(fd, t)) return false;
  s.baud = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  if (!(t.c_cflag & PARENB))
    s.parity = SerialParity::None;
  else if (t.c_cflag & CMSPAR)
    s.parity = (t.c_cflag & PARODD) ? SerialParity::Mark : SerialParity::Space;
  else
    s.parity = (t.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
  s.stopBits = (t.c_cflag & CSTOPB) ? SerialStopBits::Two : SerialStopBits::One;
  return true;
}

int SerialPort::Queued() const {
  if (mem_) return mem_->Queued();
  if (fd_ < 0) {
    fail(SerialError::NotOpen, 0);
    return -1;
  }
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) {
    failOnPort(SerialError::Io, errno);
    return -1;
  }
  if (n > 0) return n;
  // An empty queue may be a quiet device or a hung-up line; only the
  // second reports a hang-up.
  pollfd p{fd_, 0, 0};
  if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    fail(SerialError::Gone, EIO);
    return -1;
  }
  return 0;
}

int SerialPort::Read(uint8_t* buf, size_t n) {
  if (mem_) return mem_->take(buf, n);
  if (fd_ < 0) {
    fail(SerialError::NotOpen, 0);
    return -1;
  }
  if (n == 0) return 0;
  for (;;) {
    const ssize_t r = ::read(fd_, buf, n);
    if (r >= 0) return int(r);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    failOnPort(SerialError::Io, errno);
    return -1;
  }
}

int SerialPort::Write(const uint8_t* buf, size_t n) {
  if (mem_) {
    mem_->m_Out.insert(mem_->m_Out.end(), buf, buf + n);
    return int(n);
  }
  if (fd_ < 0) {
    fail(SerialError::NotOpen, 0);
    return -1;
  }
  size_t done = 0;
  int waitedMs = 0;
  while (done < n) {
    const ssize_t w = ::write(fd_, buf + done, n - done);
    if (w > 0) {
      done += size_t(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      failOnPort(SerialError::Io, errno);
      break;
    }
    // Output queue full: wait for room, but never hang the caller for long.
    if (waitedMs >= kWriteWaitMs) {
      fail(SerialError::Io, EAGAIN);
      break;
    }
    pollfd p{fd_, POLLOUT, 0};
    const int slice = 50;
    ::poll(&p, 1, slice);
    waitedMs += slice;
  }
  if (done == 0 && n > 0) return -1;
  return int(done);
}

bool SerialPort::PurgeRx() {
  if (mem_) {
    mem_->purge();
    return true;
  }
  if (fd_ < 0) return fail(SerialError::NotOpen, 0);
  if (ioctl(fd_, TCFLSH, TCIFLUSH) != 0) return failOnPort(SerialError::Io, errno);
  return true;
}

}  // namespace platform
