#include "devices/serial_com_set.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "model/ini_file.h"
#include "platform/com_port_map.h"

ComPortRoles ReadComPortRoles(SIniFile& ini) {
  auto portOrNone = [&ini](const char* key) {
    const int port = ini.ReadInteger(platform::kComPortSection, key);
    return port >= platform::kMinComPort && port <= platform::kMaxComPort ? port : 0;
  };
  ComPortRoles roles;
  roles.fanPort = portOrNone("FanPort");
  roles.excludedPort = portOrNone("ExcludedPort");
  return roles;
}

LPComs::LPComs() { m_Ports.Reserve(kMaxPorts); }

LPComs::~LPComs() = default;

void LPComs::ApplyComType(LPSTDCom& port, uint16_t model) {
  switch (model) {
    case 2181: port.m_BaudIndex = kComBaud57600; port.m_HeadByte = 0xA5; break;
    case 2182: port.m_BaudIndex = kComBaud57600; port.m_HeadByte = 0xAA; break;
    case 2183: port.m_BaudIndex = kComBaud115200; break;
    case 2185: port.m_BaudIndex = kComBaud9600; break;
    case 2186: port.m_BaudIndex = kComBaud115200; break;
    case 2187:
    case 2189: port.m_BaudIndex = kComBaud9600; port.m_HeadByte = 0x42; break;
    case 2190: port.m_BaudIndex = kComBaud9600; port.m_HeadByte = 0x32; break;
    case 2191: port.m_BaudIndex = kComBaud9600; port.m_HeadByte = 0x16; break;
    default: port.m_BaudIndex = kComBaud9600; port.m_HeadByte = 0xAA; break;
  }
}

bool LPComs::AddCom(int port, uint16_t model, const std::string& name) {
  if (GoesToRelay(port, model, m_FanPort)) {
    m_Fan.OpenFanCom(port);
    return true;
  }
  // A terminal plugged in again under a held port's path is not locked
  // against us: opening it anew would make one sensor two devices.
  for (LPSTDCom& held : m_Ports) {
    if (held.PortNumber() != port) continue;
    if (held.IsOpened() && !held.CheckLost()) return true;
    return held.ReopenCom(1);
  }
  // The one place the port limit is kept.
  if (Count() >= kMaxPorts) return false;
  // Built aside and appended only once open, so a port that fails leaves
  // the set and the device numbering as they were.
  LPSTDCom com;
  KVTDeviceInfo& rec = com.m_Info;
  rec.Reset();
  rec.m_DevName = name;
  rec.SetModelCode(model);
  ApplyComType(com, model);
  if (!com.OpenCom(port, 1)) return false;
  m_Ports.Add(std::move(com));
  return true;
}

bool LPComs::ScanComs(uint16_t model, const std::string& name, const std::vector<int>& heldElsewhere) {
  std::vector<int> list;
  list.reserve(256);
  EnumComPorts(list);
  // Opening a held port again would fail at best (the open is exclusive),
  // so held ports are skipped, also under another number of the same
  // device file.
  const std::map<int, std::string> paths = platform::ComPortMap().Entries();
  // The file a port's path finally names (links followed).
  auto fileOf = [&](int port) -> std::string {
    auto it = paths.find(port);
    if (it == paths.end()) return "";
    std::error_code ec;
    const std::filesystem::path c = std::filesystem::canonical(it->second, ec);
    return ec ? it->second : c.string();
  };
  std::vector<std::string> heldFiles;
  auto holdPath = [&](int port) {
    const std::string f = fileOf(port);
    if (!f.empty()) heldFiles.push_back(f);
  };
  std::vector<int> held = heldElsewhere;
  for (LPSTDCom& p : m_Ports)
    if (p.IsOpened() && !p.CheckLost()) held.push_back(p.PortNumber());
  if (m_Fan.m_Port.IsOpened()) held.push_back(m_Fan.m_Port.PortNumber());
  for (int port : held) holdPath(port);
  auto isHeld = [&](int port) {
    if (std::find(held.begin(), held.end(), port) != held.end()) return true;
    const std::string f = fileOf(port);
    return !f.empty() && std::find(heldFiles.begin(), heldFiles.end(), f) != heldFiles.end();
  };

  for (int port : list) {
    if (isHeld(port)) continue;
    bool opened = false;
    if (m_FanPort != 0 && port == m_FanPort) {
      m_Fan.OpenFanCom(port);
      opened = m_Fan.m_Port.IsOpened();
    } else if (m_ExcludedPort != 0 && port == m_ExcludedPort) {
      continue;
    } else {
      opened = AddCom(port, model, name);
    }
    if (opened) {
      held.push_back(port);
      holdPath(port);
    }
  }
  return true;
}

bool LPComs::SetComType(KVTDeviceInfo& rec, uint16_t model) {
  rec.SetModelCode(model);
  if (LPSTDCom* port = GetPort(rec.m_Slot)) ApplyComType(*port, model);
  return true;
}

KVTDeviceInfo* LPComs::FindCom(int devNo) { return m_Ports.Find(devNo); }

void EnumComPorts(std::vector<int>& list) {
  list.clear();
  for (int n : platform::ComPortMap().Enumerate()) list.push_back(n);
}
