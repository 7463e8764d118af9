// File replay devices: reference-instrument exports (TSI CSV), recordings
// (".str") and computed results stand in the device list beside live
// devices. A file device never sends or receives frames; its whole content
// goes into the record store the caller gives when it is added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/device_list.h"
#include "model/air_data.h"
#include "model/device_info.h"
#include "model/record_data.h"

struct SAirFileDevice {
  KVTDeviceInfo m_Info;
};

class SAirFile {
 public:
  static constexpr int kTsiHeaderLines = 20;
  static constexpr int kIdChars = 9;  // characters of the name kept as the id text

  // Points the part at the device-number counter shared by all transports.
  // Until then it numbers from a counter of its own.
  void SetDeviceCounter(int* counter) { m_Devices.SetCounter(counter); }

  // Adds a device for a TSI export and appends one record per data line
  // (lines 20 on) to `store`. A value that is not a number stops the import
  // with the conversion message (stop icon); the device and the records
  // before it stay. False when the file could not be read or the import
  // stopped; the device is added in every case.
  bool AddTsiFile(const std::string& fileName, SRecordData* store);
  // Line kind 1: the value between the first and second comma, times 10000
  // rounded half up and held to 0..65535, into m_PM25 and m_Count1um;
  // m_NewFlag := 1. Other kinds leave the sample alone. Throws
  // platform::ConvertError when the value is not a number.
  bool ParseTsiLine(const std::string& line, int kind, SAirData& sample);
  // Loads a recording into `store` and adds a device for it. A file that
  // does not load (or no store) adds no device and leaves the store as it
  // was: false.
  bool AddDataFile(const std::string& fileName, SRecordData* store);
  // Adds a device named "AirFile" + number for a computed result; its
  // records are filled by the caller. True.
  bool AddComputedDevice(int number);

  KVTDeviceInfo* FindDeviceById(int devNo);
  int GetDeviceCount() const { return m_Devices.Count(); }
  SAirFileDevice* GetDevice(int slot) { return m_Devices.Get(slot); }
  // File devices have nothing to read or send.
  int ReadData(int /*slot*/, uint8_t* /*frame*/) { return 0; }

  // The value text of a TSI line: after the first ",", up to the next ",";
  // "" for a line with fewer than two commas.
  static std::string TsiValueText(const std::string& line);
  // Device name and id text of a file: its name without the folders, and
  // the first kIdChars characters of that (whole UTF-8 characters).
  static std::string FileDeviceName(const std::string& fileName);
  static std::string IdTextOf(const std::string& name);

 private:
  SAirFileDevice& addDevice(const std::string& name, const std::string& idText, bool frameSeen);

  DeviceList<SAirFileDevice> m_Devices{kTransportFile};
};
