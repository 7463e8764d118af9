#include "app/map_file_names.h"

#include "devices/monitor_device.h"

SMapFileNames::SMapFileNames(const SMonitorDevice& devices) : m_Devices(devices) {
  for (int n = 0; n < devices.GetDeviceCount(); ++n)
    if (const KVTDeviceInfo* d = devices.GetDevice(n); d && !d->m_MapFileId.empty())
      m_Holder.emplace(d->m_MapFileId, n);
}

bool SMapFileNames::MayWrite(int n) {
  const KVTDeviceInfo* d = m_Devices.GetDevice(n);
  if (!d) return false;
  const std::string name = d->GetMapFileId();
  const auto it = m_Holder.find(name);
  if (name.empty() || it == m_Holder.end() || it->second == n) return true;
  m_Refused.push_back({n, it->second, name});
  return false;
}

void SMapFileNames::Wrote(int n) {
  if (const KVTDeviceInfo* d = m_Devices.GetDevice(n); d && !d->m_MapFileId.empty())
    m_Holder.emplace(d->m_MapFileId, n);
}

std::string SMapFileNames::RefusalText() const {
  if (m_Refused.empty()) return "";
  std::string s = "标定文件未保存，同名文件属于其他设备：";
  for (const Refusal& r : m_Refused)
    s += "\n" + m_Devices.GetDeviceLabel(r.device) + "：\"" + r.name + "\"属于 " + m_Devices.GetDeviceLabel(r.holder);
  return s;
}
