// Bytes arriving on a serial port (a pseudo-terminal) in pieces of any size,
// read by the frame reader, the raw read and the stable read in any order:
// a whole frame handed out always starts with the head byte.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/serial_com.h"
#include "fuzz_input.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/profile_file.h"

namespace {

constexpr int kPort = 5;
constexpr int kMaxPieces = 3;  // each piece waits for the terminal to pass it on
constexpr int kMaxOps = 48;    // every read asks the terminal first

// A pseudo-terminal behind port 5 of a settings file of our own.
struct Line {
  int master = -1;
  int keeper = -1;  // the slave kept open: its queue is the port's
  Line() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    const std::string slave = ::ptsname(master);
    keeper = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char dir[] = "/tmp/wbfuzz-serial-XXXXXX";
    if (keeper < 0 || !::mkdtemp(dir)) std::abort();
    platform::SetProgramDir(dir);
    if (!platform::WriteProfileString(platform::ProgramPath("DravoCalibrate.ini"), "ComPorts",
                                      "COM" + std::to_string(kPort), slave))
      std::abort();
    QuietMessages();
    platform::hooks().sleepMs = [](unsigned) {};
  }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Line line;
  // One open port for the run (opening one costs more than an input's
  // reads); each input starts with an empty queue and no frame begun.
  static LPSTDCom port;
  if (!port.IsOpened() && !port.OpenCom(kPort, 1)) std::abort();
  port.ClearRxBuffer();
  if (size > 0) port.m_HeadByte = (data[0] & 1) ? data[0] : 0xAA;
  size_t at = 1;
  int pieces = 0;
  for (int ops = 0; at < size && ops < kMaxOps; ++ops) {
    const uint8_t op = data[at++];
    switch (op % 4) {
      case 0: {
        const size_t want = at < size ? size_t{data[at++]} + 1 : 1;
        const size_t n = want < size - at ? want : size - at;
        if (n == 0 || pieces == kMaxPieces) break;
        ++pieces;
        if (!line.Deliver(data + at, n)) return 0;
        at += n;
        break;
      }
      case 1: {
        const int expected = (op >> 2) % 4 == 0 ? 19 : (op >> 2) % 4 == 1 ? 10 : (op >> 2) % 4 == 2 ? 0 : op >> 4;
        const int r = port.ReadFrame(expected, port.m_HeadByte);
        if (expected > 0 && r > expected) std::abort();
        if (expected > 0 && r == expected && port.RxBuffer()[0] != port.m_HeadByte) std::abort();
        break;
      }
      case 2: {
        uint8_t out[LPSTDCom::kRxCapacity];
        if (port.ReadDataTo(out, 1 + (op >> 2) * 16) > static_cast<int>(LPSTDCom::kRxCapacity)) std::abort();
        break;
      }
      case 3:
        if (op & 4)
          port.ClearRxBuffer();
        else
          port.ReadDataStableOnce();
        break;
    }
  }
  platform::ClearMessages();
  return 0;
}
