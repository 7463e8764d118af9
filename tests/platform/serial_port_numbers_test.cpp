/*
 * Tests the mapping from COM numbers to serial device paths on a simulated machine inside a
 * temporary folder. The map reads COMn lines from the ComPorts section of the settings file, scans
 * the tty class folder for ports with a device behind them, and lists a by-id link in place of the
 * kernel name it points to. Unmapped ports take free numbers from 1 to 99. Each test builds a
 * FakeMachine, writes settings text, constructs a ComPortMap on those roots and checks entries,
 * enumeration, lookups or what reached the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/com_port_map.h"
#include "platform/files.h"
#include "platform/profile_file.h"
#include "support/temp_dir.h"

using platform::ComPortMap;
using platform::ComPortScanRoots;

namespace {

namespace fs = std::filesystem;

// A fake machine: /sys/class/tty entries, device nodes (plain files) and
// /dev/serial/by-id links, all under a temporary folder.
class FakeMachine {
 public:
  // All scan roots sit in the temporary folder so the map never sees the real machine's devices;
  // serialById lies under dev as on a real system.
  FakeMachine() {
    roots.sysClassTty = dir.file("sys/class/tty");
    roots.dev = dir.file("dev");
    roots.serialById = dir.file("dev/serial/by-id");
    fs::create_directories(roots.sysClassTty);
    fs::create_directories(roots.serialById);
    ini = dir.file("DravoCalibrate.ini");
  }
  // A tty with a device behind it (type: the legacy UART type file, "" none).
  void tty(const std::string& name, bool hasDevice, const std::string& type = "") {
    // A port counts only with a device subfolder, and its node in dev is an empty plain file,
    // enough for the path to exist.
    const fs::path entry = fs::path(roots.sysClassTty) / name;
    fs::create_directories(entry);
    if (hasDevice) fs::create_directories(entry / "device");
    if (!type.empty()) platform::WriteFileAtomic((entry / "type").string(), type + "\n");
    platform::WriteFileAtomic(roots.dev + "/" + name, std::string());
  }
  void byId(const std::string& link, const std::string& target) {
    // The target is relative to the link's folder, so ../../ttyUSB0 from dev/serial/by-id reaches
    // the node in dev.
    fs::create_symlink(target, fs::path(roots.serialById) / link);
  }
  std::string devPath(const std::string& name) const { return roots.dev + "/" + name; }

  TempDir dir;
  ComPortScanRoots roots;
  std::string ini;
};

TEST(ComPortNumbers, OnlyWellFormedEntriesCount) {
  FakeMachine m;
  std::string text =
      "[Set]\nCOM1=/not/this/section\n"
      "[ComPorts]\nCOM12=/dev/serial/by-id/coordinator\ncom3=/dev/ttyUSB0\nCOM0=/dev/a\n"
      "COM100=/dev/b\nCOMx=/dev/c\nPort4=/dev/d\nCOM5=\nCOM07=/dev/ttyACM0\n";
  ASSERT_TRUE(platform::WriteFileAtomic(m.ini, text));
  ComPortMap map(m.ini, m.roots);
  const std::map<int, std::string> want = {
      {3, "/dev/ttyUSB0"}, {7, "/dev/ttyACM0"}, {12, "/dev/serial/by-id/coordinator"}};
  // Only ComPorts keys of COM plus a number from 1 to 99 with a nonempty value count; case and
  // leading zeros do not matter, so com3 and COM07 give 3 and 7, while COM0, COM100, COMx, Port4,
  // COM5= and the Set line are dropped.
  EXPECT_EQ(map.Entries(), want);
}

TEST(ComPortNumbers, FindsRealPortsAndPrefersStableNames) {
  FakeMachine m;
  m.tty("ttyUSB0", true);
  m.tty("ttyUSB1", true);
  m.tty("ttyS0", true, "0");  // a reserved UART slot without hardware
  m.tty("ttyS1", true, "4");  // a real UART
  m.tty("tty1", false);       // a virtual terminal
  m.byId("usb-Maker_Sensor_A-if00-port0", "../../ttyUSB0");
  ComPortMap map(m.ini, m.roots);
  const std::vector<std::string> want = {
      m.roots.serialById + "/usb-Maker_Sensor_A-if00-port0", m.devPath("ttyS1"), m.devPath("ttyUSB1")};
  // ttyUSB0 appears only under its by-id name, while ttyS0 and tty1 are left out.
  EXPECT_EQ(map.FindDevices(), want);
}

TEST(ComPortNumbers, NewPortsTakeTheLowestFreeNumbersAndKeepThem) {
  FakeMachine m;
  m.tty("ttyUSB0", true);
  m.tty("ttyUSB1", true);
  m.tty("ttyACM0", true);
  m.tty("ttyUSB9", true);
  ASSERT_TRUE(platform::WriteFileAtomic(m.dir.file("explicit"), std::string()));
  // COM1 names ttyUSB1 by hand; COM3 names a port that is gone.
  const std::string text = "[Form]\nTop=5\n[ComPorts]\nCOM1=" + m.devPath("ttyUSB1") +
                           "\nCOM3=/gone/ttyUSB7\nCOM4=" + m.dir.file("explicit") + "\n";
  ASSERT_TRUE(platform::WriteFileAtomic(m.ini, text));

  ComPortMap map(m.ini, m.roots);
  // Found in sorted order: ttyACM0, ttyUSB0, ttyUSB9 -> 2, 5, 6.
  EXPECT_EQ(map.Enumerate(), (std::vector<int>{1, 2, 4, 5, 6}));
  EXPECT_EQ(map.PathOf(2), m.devPath("ttyACM0"));
  EXPECT_EQ(map.PathOf(5), m.devPath("ttyUSB0"));
  EXPECT_EQ(map.PathOf(6), m.devPath("ttyUSB9"));
  // Writing the new numbers leaves other sections in place.
  EXPECT_EQ(platform::ReadProfileString(m.ini, "Form", "Top"), "5");

  // Next run: the same numbers, the file not grown.
  std::string before;
  ASSERT_TRUE(platform::ReadWholeFile(m.ini, before));
  EXPECT_EQ(ComPortMap(m.ini, m.roots).Enumerate(), (std::vector<int>{1, 2, 4, 5, 6}));
  std::string after;
  ASSERT_TRUE(platform::ReadWholeFile(m.ini, after));
  // Byte equality shows a second map reuses the stored numbers instead of adding lines.
  EXPECT_EQ(before, after);

  // A port unplugged keeps its number but is not listed.
  fs::remove(m.devPath("ttyACM0"));
  fs::remove_all(m.roots.sysClassTty + "/ttyACM0");
  EXPECT_EQ(ComPortMap(m.ini, m.roots).Enumerate(), (std::vector<int>{1, 4, 5, 6}));
  // The line for 2 survives the unplug, so the number stays reserved.
  EXPECT_EQ(ComPortMap(m.ini, m.roots).Entries().at(2), m.devPath("ttyACM0"));
}

TEST(ComPortNumbers, NumbersForNewPortsAreWrittenOnlyWhenAsked) {
  FakeMachine m;
  m.tty("ttyUSB0", true);
  m.tty("ttyACM0", true);
  m.tty("ttyUSB1", true);
  ASSERT_TRUE(platform::WriteFileAtomic(m.ini, "[ComPorts]\nCOM2=" + m.devPath("ttyUSB1") + "\n"));
  std::string before;
  ASSERT_TRUE(platform::ReadWholeFile(m.ini, before));

  ComPortMap map(m.ini, m.roots);
  const std::map<int, std::string> found = map.NewNumbers();
  // Nothing is written here: 2 belongs to ttyUSB1, so ttyACM0 and ttyUSB0 take 1 and 3.
  EXPECT_EQ(found, (std::map<int, std::string>{{1, m.devPath("ttyACM0")}, {3, m.devPath("ttyUSB0")}}));
  EXPECT_EQ(map.Present(found), (std::vector<int>{1, 2, 3}));
  // Without the proposal only the stored COM2 is present.
  EXPECT_EQ(map.Present(), (std::vector<int>{2}));
  std::string after;
  ASSERT_TRUE(platform::ReadWholeFile(m.ini, after));
  EXPECT_EQ(after, before);

  // Written later: a number or a port given a line meanwhile keeps it.
  ASSERT_TRUE(platform::WriteProfileString(m.ini, "ComPorts", "COM3", m.dir.file("by hand")));
  // WriteNumbers works on the file as it is now: COM3, set by hand meanwhile, keeps its path and
  // ttyUSB0 gets no line, yet the call still succeeds.
  EXPECT_TRUE(map.WriteNumbers(found));
  EXPECT_EQ(map.Entries(), (std::map<int, std::string>{{1, m.devPath("ttyACM0")},
                                                       {2, m.devPath("ttyUSB1")},
                                                       {3, m.dir.file("by hand")}}));
}

TEST(ComPortNumbers, AnEntryUnderAnotherNameOfThePortIsTheSamePort) {
  FakeMachine m;
  m.tty("ttyUSB0", true);
  m.byId("usb-coordinator", "../../ttyUSB0");
  // Mapped by its kernel name, found by its stable name: no second number.
  ASSERT_TRUE(platform::WriteFileAtomic(m.ini, "[ComPorts]\nCOM12=" + m.devPath("ttyUSB0") + "\n"));
  // The link and the COM12 entry resolve to the same node, so the found port matches the mapped
  // one.
  EXPECT_EQ(ComPortMap(m.ini, m.roots).Enumerate(), (std::vector<int>{12}));
}

TEST(ComPortNumbers, UnmappedNumberLooksForNewPortsOnce) {
  FakeMachine m;
  ComPortMap map(m.ini, m.roots);
  EXPECT_EQ(map.PathOf(1), "");
  m.tty("ttyUSB0", true);  // plugged in meanwhile
  // An unmapped number makes the map scan again, so a port plugged in after construction is found
  // and numbered 1.
  EXPECT_EQ(map.PathOf(1), m.devPath("ttyUSB0"));
  // Zero, numbers over 99 and negatives give an empty path.
  EXPECT_EQ(map.PathOf(0), "");
  EXPECT_EQ(map.PathOf(100), "");
  EXPECT_EQ(map.PathOf(-3), "");
}

TEST(ComPortNumbers, NoNumberLeftLeavesTheRestUnnumbered) {
  FakeMachine m;
  std::string text = "[ComPorts]\n";
  for (int n = 1; n <= 99; ++n) text += "COM" + std::to_string(n) + "=/gone/" + std::to_string(n) + "\n";
  ASSERT_TRUE(platform::WriteFileAtomic(m.ini, text));
  m.tty("ttyUSB0", true);
  // Every number is held by a missing device, so ttyUSB0 gets none and the file keeps exactly 99
  // entries.
  EXPECT_TRUE(ComPortMap(m.ini, m.roots).Enumerate().empty());
  EXPECT_EQ(ComPortMap(m.ini, m.roots).Entries().size(), 99u);
}

TEST(ComPortNumbers, DisplayPathNamesTheDeviceOrTheNumber) {
  EXPECT_EQ(platform::ComPortDisplayPath(5, ""), "COM5");
  EXPECT_EQ(platform::ComPortDisplayPath(5, "/dev/ttyUSB0"), "/dev/ttyUSB0");
}

TEST(ComPortNumbers, DefaultFileIsTheSettingsFileBesideTheProgram) {
  // A default-constructed map uses the settings file beside the program.
  EXPECT_EQ(ComPortMap().IniPath(), platform::ProgramPath("DravoCalibrate.ini"));
}

}  // namespace
