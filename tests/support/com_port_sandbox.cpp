/*
 * Sets a test's program directory and port-scan roots to a temporary folder, and the destructor
 * puts the saved ones back. The saved values come from the initializer list, which runs before the
 * body changes them. map() writes port numbers into the settings file there, and link()/unlink()
 * add or remove symlinks in the fake by-id folder.
 */
#include "support/com_port_sandbox.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/profile_file.h"

namespace testsupport {

ComPortSandbox::ComPortSandbox()
    : oldProgramDir_(platform::ProgramDir()), oldRoots_(platform::DefaultComPortScanRoots()) {
  platform::SetProgramDir(dir_.path());
  platform::ComPortScanRoots roots;
  roots.sysClassTty = dir_.file("sys/class/tty");
  roots.dev = dir_.file("dev");
  roots.serialById = dir_.file("dev/serial/by-id");
  // Errors are ignored. "dev" comes into being as a parent of the by-id folder.
  std::error_code ec;
  std::filesystem::create_directories(roots.sysClassTty, ec);
  std::filesystem::create_directories(roots.serialById, ec);
  platform::SetDefaultComPortScanRoots(roots);
}

ComPortSandbox::~ComPortSandbox() {
  // Restores in the reverse order of the constructor.
  platform::SetDefaultComPortScanRoots(oldRoots_);
  platform::SetProgramDir(oldProgramDir_);
}

std::string ComPortSandbox::iniPath() const { return dir_.file("DravoCalibrate.ini"); }

bool ComPortSandbox::map(int number, const std::string& path) {
  return platform::WriteProfileString(iniPath(), platform::kComPortSection,
                                      "COM" + std::to_string(number), path);
}

bool ComPortSandbox::link(const std::string& name, const std::string& path) {
  // create_symlink fails on an existing name, so any old link is removed first.
  unlink(name);
  std::error_code ec;
  std::filesystem::create_symlink(path, linkPath(name), ec);
  return !ec;
}

void ComPortSandbox::unlink(const std::string& name) {
  std::error_code ec;
  std::filesystem::remove(linkPath(name), ec);
}

std::string ComPortSandbox::linkPath(const std::string& name) {
  // Reads the current default roots, so the path is inside a sandbox only while one is alive.
  return platform::DefaultComPortScanRoots().serialById + "/" + name;
}

}  // namespace testsupport
