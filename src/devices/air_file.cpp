/*
 * Adds file devices to the device list and fills the caller's record store. TSI exports are parsed
 * line by line, recordings load in one call, and computed devices only get a name. A file device
 * is named after its file name, and its id text is the first characters of that name.
 */
#include "devices/air_file.h"

#include <cmath>
#include <filesystem>

#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/number_text.h"

SAirFileDevice& SAirFile::addDevice(const std::string& name, const std::string& idText, bool frameSeen) {
  SAirFileDevice& d = m_Devices.AddNew();
  KVTDeviceInfo& info = d.m_Info;
  info.m_DevName = name;
  info.m_HwIdText = idText;
  // Only recordings and computed devices are marked as having delivered a frame; a TSI device
  // keeps the flag its new entry has.
  if (frameSeen) info.m_FrameSeen = 1;
  return d;
}

std::string SAirFile::FileDeviceName(const std::string& fileName) {
  return std::filesystem::path(fileName).filename().string();
}

std::string SAirFile::IdTextOf(const std::string& name) {
  size_t i = 0;
  for (int chars = 0; i < name.size() && chars < kIdChars; ++chars) {
    ++i;
    while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) ++i;
  }
  return name.substr(0, i);
}

std::string SAirFile::TsiValueText(const std::string& line) {
  const size_t first = line.find(',');
  if (first == std::string::npos) return "";
  const size_t second = line.find(',', first + 1);
  if (second == std::string::npos) return "";
  return line.substr(first + 1, second - first - 1);
}

bool SAirFile::ParseTsiLine(const std::string& line, int kind, SAirData& sample) {
  if (kind != 1) return true;
  const float number = static_cast<float>(platform::StrToFloat(TsiValueText(line)));
  // The words are unsigned 16-bit: out-of-range readings saturate rather
  // than wrap (a small negative value would otherwise read as ~65535).
  const double scaled = std::floor(static_cast<double>(number) * 10000.0 + 0.5);
  const uint16_t v = scaled <= 0 ? 0 : scaled >= 65535 ? 65535 : static_cast<uint16_t>(scaled);
  sample.m_PM25 = v;
  sample.m_Count1um = v;
  sample.m_NewFlag = 1;
  return true;
}

bool SAirFile::AddTsiFile(const std::string& fileName, SRecordData* store) {
  const std::string name = FileDeviceName(fileName);
  addDevice(name, IdTextOf(name), false);
  std::vector<std::string> lines;
  if (!platform::LoadTextLines(fileName, lines)) return false;
  if (!store) return false;
  try {
    // Each line is parsed into the store's current sample and appended at once, so a throw keeps
    // the records already added.
    for (size_t i = kTsiHeaderLines; i < lines.size(); ++i) {
      ParseTsiLine(lines[i], 1, store->m_Current);
      SRecordData_AddCurrentSample(store, -1);
    }
  } catch (const platform::ConvertError& e) {
    platform::ShowMessage(e.what(), "", platform::MsgKind::Stop);
    return false;
  }
  return true;
}

bool SAirFile::AddDataFile(const std::string& fileName, SRecordData* store) {
  // A refused load leaves the store as it was; no device then stands for
  // a recording it does not hold.
  if (!store || SRecordData_LoadFromFile(store, fileName) < 0) return false;
  const std::string name = FileDeviceName(fileName);
  addDevice(name, IdTextOf(name), true);
  return true;
}

bool SAirFile::AddComputedDevice(int number) {
  const std::string name = "AirFile" + platform::IntToStr(number);
  addDevice(name, name, true);
  return true;
}

KVTDeviceInfo* SAirFile::FindDeviceById(int devNo) { return m_Devices.Find(devNo); }
