// A serial port on POSIX termios. The port is opened exclusively (no other
// process may open it while we hold it), switched to raw binary mode, and
// only its line speed, data bits, parity and stop bits are ever changed.
// Reads never wait: ask Queued() and read what is there. Works on real
// serial devices and on pseudo-terminals alike.
//
// The object owns its file descriptor: it can be moved but not copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class SerialMemoryLine;

enum class SerialParity : uint8_t { None, Odd, Even, Mark, Space };
enum class SerialStopBits : uint8_t { One, OneAndHalf, Two };

struct SerialSettings {
  uint32_t baud = 9600;
  uint8_t dataBits = 8;  // 5..8
  SerialParity parity = SerialParity::None;
  SerialStopBits stopBits = SerialStopBits::One;
};

// Why the last operation failed.
enum class SerialError {
  None,
  NotFound,     // no such device
  Busy,         // held by someone else (exclusive open refused)
  OpenFailed,   // any other open failure (permissions, not a tty, ...)
  Unsupported,  // a setting the port or its driver cannot do
  Io,           // read/write/ioctl failure on an open port
  Gone,         // the device went away (unplugged, hung up): nothing more will come
  NotOpen,
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;

  // Opens `path` for reading and writing, exclusively, in raw mode, without
  // waiting for carrier. An open port is closed first. False on failure
  // (see LastError); the port then stays closed. A path that names a
  // SerialMemoryLine opens that line.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0 || mem_ != nullptr; }
  // The path of the last Open (kept after Close, for messages).
  const std::string& Path() const { return path_; }
  int Fd() const { return fd_; }

  // Applies the four line settings; everything else stays as it is. False,
  // with the port unchanged, when a value is out of range or the driver does
  // not take it (4 data bits, 1.5 stop bits, a refused baud rate).
  bool Configure(const SerialSettings& s);
  // Reads the line settings in force; false when closed or unreadable.
  bool GetSettings(SerialSettings& s) const;
  // The same for any tty descriptor (e.g. the other side's view of a pty).
  static bool GetSettingsOf(int fd, SerialSettings& s);

  // Bytes waiting in the receive queue; -1 when closed or on error (the
  // device gone too: a hung-up terminal).
  int Queued() const;
  // Reads at most `n` bytes without waiting. Returns the bytes read (0 when
  // nothing waits), -1 on error or when closed.
  int Read(uint8_t* buf, size_t n);
  // Writes all `n` bytes, waiting (bounded) while the output queue is full.
  // Returns the bytes written (> 0 on success for n > 0), -1 when nothing
  // could be written or the port is closed.
  int Write(const uint8_t* buf, size_t n);
  // Drops every byte waiting in the receive queue.
  bool PurgeRx();

  SerialError LastError() const { return err_; }
  // The system's text for the last failure (empty when none).
  const std::string& LastErrorText() const { return errText_; }

 private:
  bool fail(SerialError e, int sysErr) const;
  // The failure of an operation on the open port: Gone when the error says
  // the device went away, else `other`.
  bool failOnPort(SerialError other, int sysErr) const;

  int fd_ = -1;
  SerialMemoryLine* mem_ = nullptr;  // a line in memory instead of a terminal
  std::string path_;
  // Asking how many bytes wait changes no port, but may find it gone.
  mutable SerialError err_ = SerialError::None;
  mutable std::string errText_;
};

}  // namespace platform
