/*
 * Keeps the map from port numbers to device paths in the settings file and extends it from a scan
 * of the machine. Enumerate runs the whole path: NewNumbers takes the file's lines from Entries
 * and the scan from FindDevices, gives each unlisted device the lowest free number, WriteNumbers
 * stores those lines, and Present lists the numbers whose device exists. PathOf answers from the
 * file and falls back to Enumerate.
 */
#include "platform/com_port_map.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/profile_file.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A function-local static built on first use; each map copies the roots when constructed, so
// SetDefaultComPortScanRoots affects only maps constructed afterwards.
ComPortScanRoots& Roots() {
  static ComPortScanRoots roots;
  return roots;
}

// "COM12" (any case) -> 12; 0 for anything else or a number out of range.
int KeyNumber(const std::string& key) {
  // Example: "com07" gives 7; "COM100" gives 0 because the loop stops once n passes 99, which also
  // keeps n from overflowing; "COM0" fails the lower bound.
  if (key.size() < 4) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(key[i])) != "COM"[i]) return 0;
  int n = 0;
  for (size_t i = 3; i < key.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(key[i]))) return 0;
    n = n * 10 + (key[i] - '0');
    if (n > kMaxComPort) return 0;
  }
  return n >= kMinComPort ? n : 0;
}

// A device node (plain files stand in for nodes in a test tree).
bool IsCharDevice(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a by-id link counts when the node it leads to is a device or a
  // regular file.
  return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISREG(st.st_mode));
}

// The file a path finally names, for telling two names of one port apart.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path c = fs::canonical(path, ec);
  return ec ? path : c.string();
}

bool ReadFirstLine(const fs::path& p, std::string& out) {
  std::string all;
  if (!ReadWholeFile(p.string(), all)) return false;
  out = all.substr(0, all.find('\n'));
  return true;
}

}  // namespace

ComPortMap::ComPortMap(std::string iniPath)
    : ComPortMap(std::move(iniPath), DefaultComPortScanRoots()) {}

// file_ is built from ini_, which works only because ini_ is declared before file_ and so is
// already set.
ComPortMap::ComPortMap(std::string iniPath, ComPortScanRoots roots)
    : ini_(iniPath.empty() ? ProgramPath("DravoCalibrate.ini") : std::move(iniPath)),
      roots_(std::move(roots)),
      file_(ini_) {}

std::map<int, std::string> ComPortEntriesOf(const ProfileText& settings) {
  std::map<int, std::string> out;
  for (const std::string& key : ProfileKeysOf(settings, kComPortSection)) {
    const int n = KeyNumber(key);
    // The first key for a number wins, so "COM7" and a later "COM07" give one entry; an empty
    // first path adds nothing and leaves the number open to a later key.
    if (n == 0 || out.count(n)) continue;
    std::string path;
    FindProfileValue(settings, kComPortSection, key, path);
    if (!path.empty()) out[n] = path;
  }
  return out;
}

std::map<int, std::string> ComPortMap::Entries() const { return ComPortEntriesOf(file_.Text()); }

std::vector<std::string> ComPortMap::FindDevices() const {
  std::vector<std::string> byId;
  std::set<std::string> byIdTargets;
  std::error_code ec;
  for (fs::directory_iterator it(roots_.serialById, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string p = it->path().string();
    if (!IsCharDevice(p)) continue;
    byId.push_back(p);
    // Where each by-id name leads is remembered so the tty scan can skip the same port under its
    // /dev name.
    byIdTargets.insert(Canonical(p));
  }
  std::vector<std::string> found = byId;
  for (fs::directory_iterator it(roots_.sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    std::error_code e2;
    if (!fs::exists(entry / "device", e2)) continue;  // virtual terminals have no device
    // Legacy UART slots that the kernel reserves without hardware report
    // type 0 (unknown port).
    std::string type;
    if (ReadFirstLine(entry / "type", type) && type == "0") continue;
    const std::string dev = roots_.dev + "/" + entry.filename().string();
    if (!IsCharDevice(dev) || byIdTargets.count(Canonical(dev))) continue;
    found.push_back(dev);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

namespace {

// Every path of the lines, as written and with its links followed.
std::set<std::string> KnownPaths(const std::map<int, std::string>& entries) {
  std::set<std::string> known;
  for (const auto& [n, path] : entries) {
    known.insert(path);
    known.insert(Canonical(path));
  }
  return known;
}

}  // namespace

std::map<int, std::string> ComPortMap::NewNumbers() const {
  std::map<int, std::string> taken = Entries();
  std::set<std::string> known = KnownPaths(taken);
  std::map<int, std::string> out;
  for (const std::string& dev : FindDevices()) {
    // Both the path and its link target are checked, so a port known by its by-id name gets no
    // second number under its /dev name.
    if (known.count(dev) || known.count(Canonical(dev))) continue;
    // Example: with lines COM1 and COM3, two new devices get 2 and then 4, since each number
    // handed out joins taken before the next search.
    int free = kMinComPort;
    while (free <= kMaxComPort && taken.count(free)) ++free;
    if (free > kMaxComPort) break;  // every number taken: the rest stay unnumbered
    taken[free] = dev;
    out[free] = dev;
    known.insert(dev);
    known.insert(Canonical(dev));
  }
  return out;
}

bool ComPortMap::WriteNumbers(const std::map<int, std::string>& numbers) {
  const std::map<int, std::string> entries = Entries();
  const std::set<std::string> known = KnownPaths(entries);
  bool taken = true;
  for (const auto& [n, dev] : numbers) {
    // Checked again against the file as it is now, so a number or device that got a line since
    // NewNumbers ran is not written twice.
    if (entries.count(n) || known.count(dev) || known.count(Canonical(dev))) continue;
    if (!file_.Set(kComPortSection, "COM" + IntToStr(n), dev)) {
      taken = false;
      // After the first failed Set the rest are skipped, but the lines already set are still saved
      // and the result is false.
      break;
    }
  }
  return file_.Save() && taken;
}

std::vector<int> ComPortMap::Present(const std::map<int, std::string>& more) const {
  std::map<int, std::string> all = Entries();
  // map::insert keeps existing keys, so for a number in both maps the file's path is the one
  // tested.
  all.insert(more.begin(), more.end());
  std::vector<int> out;
  for (const auto& [n, path] : all)
    if (IsCharDevice(path)) out.push_back(n);
  return out;
}

std::vector<int> ComPortMap::Enumerate() {
  // Only numbers the file keeps are listed: a number that could not be
  // written would not find its port again when it is opened.
  WriteNumbers(NewNumbers());
  return Present();
}

std::string ComPortMap::PathOf(int number) {
  if (number < kMinComPort || number > kMaxComPort) return "";
  auto entries = Entries();
  auto it = entries.find(number);
  if (it != entries.end()) return it->second;
  Enumerate();
  entries = Entries();
  it = entries.find(number);
  return it != entries.end() ? it->second : "";
}

std::string ComPortDisplayPath(int number, const std::string& path) {
  return path.empty() ? "COM" + IntToStr(number) : path;
}

const ComPortScanRoots& DefaultComPortScanRoots() { return Roots(); }
void SetDefaultComPortScanRoots(const ComPortScanRoots& roots) { Roots() = roots; }

}  // namespace platform
