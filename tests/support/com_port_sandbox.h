// Port numbers for serial tests: while alive, the program directory is a
// temporary folder (so "DravoCalibrate.ini" is a fresh file) and the port
// scan looks at an empty fake machine, so no real port of the test machine
// is ever numbered or opened. map() names a port number for a path (a pty);
// link() makes a path show up in the scan.
#pragma once

#include <string>

#include "platform/com_port_map.h"
#include "support/temp_dir.h"

namespace testsupport {

class ComPortSandbox {
 public:
  ComPortSandbox();
  ~ComPortSandbox();
  ComPortSandbox(const ComPortSandbox&) = delete;
  ComPortSandbox& operator=(const ComPortSandbox&) = delete;

  // Writes COM<number>=<path> into the settings file.
  bool map(int number, const std::string& path);
  // A /dev/serial/by-id link named `name` to `path`: the scan finds it. A
  // link already under that name is replaced (a sensor plugged in again).
  bool link(const std::string& name, const std::string& path);
  // The link goes, as a stable name does when its adapter is pulled out.
  void unlink(const std::string& name);
  // Where the link named `name` stands.
  static std::string linkPath(const std::string& name);
  std::string iniPath() const;
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string oldProgramDir_;
  platform::ComPortScanRoots oldRoots_;
};

}  // namespace testsupport
