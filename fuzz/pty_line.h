// A pseudo-terminal standing behind a numbered serial port of a settings
// file of the target's own, for fuzz targets that feed bytes to the real
// serial path. The slave stays open here too, so its queue is the port's.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/profile_file.h"

struct PtyLine {
  int master = -1;
  int keeper = -1;

  explicit PtyLine(int port) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    const std::string slave = ::ptsname(master);
    keeper = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char dir[] = "/tmp/wbfuzz-pty-XXXXXX";
    if (keeper < 0 || !::mkdtemp(dir)) std::abort();
    platform::SetProgramDir(dir);
    if (!platform::WriteProfileString(platform::ProgramPath("DravoCalibrate.ini"), "ComPorts",
                                      "COM" + std::to_string(port), slave))
      std::abort();
    QuietMessages();
    platform::hooks().sleepMs = [](unsigned) {};
  }
  // Bytes waiting at the port.
  int Queued() const {
    int n = 0;
    return ::ioctl(keeper, FIONREAD, &n) == 0 ? n : -1;
  }
  // Sends the bytes and waits (bounded) until the port has them all.
  bool Deliver(const uint8_t* p, size_t n) {
    const int want = Queued() + static_cast<int>(n);
    if (::write(master, p, n) != static_cast<ssize_t>(n)) return false;
    for (int tries = 0; tries < 2000; ++tries) {
      if (Queued() >= want) return true;
      pollfd f{keeper, POLLIN, 0};
      ::poll(&f, 1, 1);
    }
    return false;
  }
};
