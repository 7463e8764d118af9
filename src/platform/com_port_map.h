// Stable serial port numbers. The workbench names serial ports by number
// (1..99, as the port list file and the settings store them); on this
// system a port is a device path. The map lives in the settings file
// "DravoCalibrate.ini", section "ComPorts", one "COM<n>=<device path>" line
// per port. The operator may write lines by hand (e.g. the ZigBee
// coordinator as COM12=/dev/serial/by-id/...); ports found on the machine
// that have no line yet get the lowest free number and are written back, so
// a port keeps its number from run to run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/profile_file.h"
#include "platform/profile_text.h"

namespace platform {

inline constexpr int kMinComPort = 1;
inline constexpr int kMaxComPort = 99;
inline constexpr const char* kComPortSection = "ComPorts";

// Where serial devices are looked for.
struct ComPortScanRoots {
  std::string sysClassTty = "/sys/class/tty";  // entries with a "device" link are ports
  std::string dev = "/dev";
  std::string serialById = "/dev/serial/by-id";  // stable names, preferred
};

class ComPortMap {
 public:
  // iniPath empty: "DravoCalibrate.ini" in the program's directory. Without
  // roots, DefaultComPortScanRoots().
  explicit ComPortMap(std::string iniPath = "");
  ComPortMap(std::string iniPath, ComPortScanRoots roots);

  // The "COM<n>" lines of the settings file with n in 1..99.
  std::map<int, std::string> Entries() const;
  // The device paths of the serial ports on the machine, sorted; a port
  // reachable under /dev/serial/by-id is listed by that name only.
  std::vector<std::string> FindDevices() const;
  // Numbers for the ports found that have no line yet: the lowest free ones,
  // in the order found. Nothing is written.
  std::map<int, std::string> NewNumbers() const;
  // Writes the lines of `numbers` whose number and device both still have
  // no line, with one replace of the file; false when it could not be
  // written.
  bool WriteNumbers(const std::map<int, std::string>& numbers);
  // The numbers of the file's lines and of `more` whose device exists,
  // ascending.
  std::vector<int> Present(const std::map<int, std::string>& more = {}) const;
  // Gives every port found a number (written back), then lists the numbers
  // whose device exists, ascending.
  std::vector<int> Enumerate();
  // The device path of a port number. An unmapped number first runs
  // Enumerate (a port plugged in since); empty when still unmapped.
  std::string PathOf(int number);

  const std::string& IniPath() const { return ini_; }

 private:
  std::string ini_;
  ComPortScanRoots roots_;
  mutable ProfileFile file_;  // read once while it stays the same on disk
};

// The "COM<n>" lines (n in 1..99) of the section "ComPorts" of a settings
// text, the first line of each number; empty paths are left out.
std::map<int, std::string> ComPortEntriesOf(const ProfileText& settings);

// The text for messages about a port: its device path, or "COM<n>" when
// the number is not mapped.
std::string ComPortDisplayPath(int number, const std::string& path);

// The scan roots the program uses (tests point them at a fake tree).
const ComPortScanRoots& DefaultComPortScanRoots();
void SetDefaultComPortScanRoots(const ComPortScanRoots& roots);

}  // namespace platform
