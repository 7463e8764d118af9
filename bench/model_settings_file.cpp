// Settings file costs, on a big file (4.4 MB: years of notes and port lines)
// and on a usual one (2 KB). A load reads the file once and a save writes it
// once, whatever the number of keys. Goals: a window's load of its keys (the
// selection window's 7, the axis settings' 24) from the big file at >= 0.05
// of a plain read() of it (the file is split into lines, which a plain read
// does not do); a save of the axis settings' 24 keys at >= 0.3 of a plain
// write() and fsync() of the same bytes (the save also renames and syncs the
// folder).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "file_anchor.h"
#include "model/ini_file.h"
#include "platform/files.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// What the windows read: the selection window's keys, the axis settings'.
const Keys kSelectionKeys = {
    {"DeviceTypeSelect", "m_DeviceTypeIndex"}, {"CommType", "m_CheckBoxNet"},
    {"CommType", "m_CheckBoxCom"},             {"CommType", "m_CheckBoxCloudData"},
    {"CommType", "m_CheckBoxZigbee"},          {"CommType", "m_CheckBoxUsb"},
    {"Main", "m_CheckBoxSetToLongReport"},
};

std::string AxisKey(int i) { return "m_AxisMax_Key" + std::to_string(i); }

Keys AxisKeys() {
  Keys keys;
  for (int i = 0; i < 24; ++i) keys.emplace_back("Axis", AxisKey(i));
  return keys;
}

// A program folder of its own with a settings file of about `bytes` bytes:
// the windows' sections come last, behind the bulk.
class SettingsFolder {
 public:
  explicit SettingsFolder(size_t bytes) {
    char pattern[] = "/tmp/bench_settings_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    old_ = platform::ProgramDir();
    platform::SetProgramDir(dir_);
    std::string text = "[Notes]\n";
    for (int i = 0; text.size() < bytes; ++i)
      text += "note" + std::to_string(i) + "=measured at the bench, chamber 2, fan on\n";
    text += "[DeviceTypeSelect]\nm_DeviceTypeIndex=3\n[CommType]\n";
    for (size_t i = 1; i < 6; ++i) text += kSelectionKeys[i].second + "=1\n";
    text += "[Main]\nm_CheckBoxSetToLongReport=0\n[Axis]\n";
    for (int i = 0; i < 24; ++i) text += AxisKey(i) + "=" + std::to_string(1000 + i) + "\n";
    if (!platform::WriteFileAtomic(Path(), text)) std::abort();
  }
  ~SettingsFolder() {
    platform::SetProgramDir(old_);
    std::filesystem::remove_all(dir_);
  }
  std::string Path() const { return dir_ + "/" + kSettingsFileName; }

 private:
  std::string dir_, old_;
};

size_t SizeArg(const benchmark::State& state) { return static_cast<size_t>(state.range(0)); }

void BM_Load(benchmark::State& state, const Keys& keys) {
  SettingsFolder folder(SizeArg(state));
  int sum = 0;
  benchanchor::LoadAgainstPlainRead(state, folder.Path(), [&] {
    SIniFile ini;
    ini.SetFileName(kSettingsFileName);
    for (const auto& [section, key] : keys) sum += ini.ReadInteger(section, key);
  });
  benchmark::DoNotOptimize(sum);
}
BENCHMARK_CAPTURE(BM_Load, selection_window, kSelectionKeys)
    ->Arg(4400000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Load, axis_settings, AxisKeys())
    ->Arg(4400000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_AxisSave(benchmark::State& state) {
  SettingsFolder folder(SizeArg(state));
  int round = 0;
  benchanchor::SaveAgainstPlainWrite(state, folder.Path(), [&] {
    SIniFile ini;
    ini.SetFileName(kSettingsFileName);
    ini.HoldWrites();
    ++round;
    for (int i = 0; i < 24; ++i) ini.WriteInteger("Axis", AxisKey(i), 1000 + (i + round) % 10);
    if (!ini.Flush()) std::abort();
  });
}
BENCHMARK(BM_AxisSave)->Arg(4400000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
