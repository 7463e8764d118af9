/*
 * Keeps a session record of which sensor holds each map-file name. The constructor seeds it from
 * the present devices. MayWrite is asked before a device writes and keeps each refusal, Wrote
 * claims the name afterwards, and RefusalText joins the refusals into one message.
 */
#include "app/map_file_names.h"

#include "devices/monitor_device.h"
#include "devices/transport_table.h"

MapFileOwner MapFileOwnerOf(const KVTDeviceInfo& dev) {
  return {SensorIdentity::Of(dev), dev.m_Transport, PlaceOf(dev)};
}

bool MapFileOwner::SameSensor(const MapFileOwner& o) const {
  // Any result other than same or other falls back to equal transport and place.
  switch (CompareSensors(sensor, o.sensor)) {
    case SensorMatch::kSame: return true;
    case SensorMatch::kOther: return false;
    default: return transport == o.transport && place == o.place;
  }
}

SMapFileNames::SMapFileNames(const SMonitorDevice& devices, MapFileHolders& holders)
    : m_Devices(devices), m_Holders(holders) {
  // Names a device holds without the record knowing it.
  for (int n = 0; n < devices.GetDeviceCount(); ++n)
    if (const KVTDeviceInfo* d = devices.GetDevice(n); d && !d->m_MapFileId.empty())
      m_Holders.emplace(d->m_MapFileId, MapFileHolder{MapFileOwnerOf(*d), devices.GetDeviceLabel(n)});
}

bool SMapFileNames::MayWrite(int n) {
  const KVTDeviceInfo* d = m_Devices.GetDevice(n);
  if (!d) return false;
  const std::string name = d->GetMapFileId();
  const auto it = m_Holders.find(name);
  // Only a recorded name held by a different sensor is refused.
  if (name.empty() || it == m_Holders.end() || it->second.owner.SameSensor(MapFileOwnerOf(*d))) return true;
  m_Refused.push_back({n, name, holderLabel(it->second)});
  return false;
}

void SMapFileNames::Wrote(int n) {
  const KVTDeviceInfo* d = m_Devices.GetDevice(n);
  if (!d || d->m_MapFileId.empty()) return;
  const MapFileHolder now{MapFileOwnerOf(*d), m_Devices.GetDeviceLabel(n)};
  const auto [it, added] = m_Holders.emplace(d->m_MapFileId, now);
  // A name held by another sensor stays with it; the same sensor's entry is refreshed with its
  // current label.
  if (!added && it->second.owner.SameSensor(now.owner)) it->second = now;
}

std::string SMapFileNames::holderLabel(const MapFileHolder& h) const {
  // The current label of a present device that is the same sensor is preferred over the stored
  // one.
  for (int n = 0; n < m_Devices.GetDeviceCount(); ++n)
    if (const KVTDeviceInfo* d = m_Devices.GetDevice(n); d && MapFileOwnerOf(*d).SameSensor(h.owner))
      return m_Devices.GetDeviceLabel(n);
  return h.label;
}

std::string SMapFileNames::RefusalText() const {
  if (m_Refused.empty()) return "";
  std::string s = "标定文件未保存，同名文件属于其他设备：";
  for (const Refusal& r : m_Refused)
    s += "\n" + m_Devices.GetDeviceLabel(r.device) + "：\"" + r.name + "\"属于 " + r.holder;
  return s;
}
