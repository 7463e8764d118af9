// The serial ports of the workbench: one LPSTDCom per port that carries a
// device, each device numbered from the counter shared by every transport,
// its line speed and frame head byte set from its model code, plus the
// fan/purifier relay, which takes any port named for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/device_list.h"
#include "devices/fan_com.h"
#include "devices/serial_com.h"
#include "model/device_info.h"

inline constexpr uint16_t kFanRelayModel = 2198;
// How the relay is named where ports are listed.
inline constexpr const char* kFanRelayName = "风扇/净化器继电器";

class SIniFile;

// The ports the settings give a role (section "ComPorts": "FanPort" is the
// relay's, "ExcludedPort" one that scanning leaves alone); 0 = none.
struct ComPortRoles {
  int fanPort = 0;
  int excludedPort = 0;
};
ComPortRoles ReadComPortRoles(SIniFile& ini);

// Whether a port named with `model` opens the relay rather than a device.
inline bool GoesToRelay(int port, int model, int fanPort) {
  return model == kFanRelayModel || (fanPort != 0 && port == fanPort);
}

class LPComs {
 public:
  static constexpr int kMaxPorts = 50;

  LPComs();
  ~LPComs();
  LPComs(const LPComs&) = delete;
  LPComs& operator=(const LPComs&) = delete;

  // Points the set at the device-number counter shared by all transports.
  void SetDeviceCounter(int* counter) { m_Ports.SetCounter(counter); }

  // Opens the numbered port as a device of the model, or hands it to the
  // relay (model 2198 or the fan port: true, no device). False when the
  // port cannot be opened or kMaxPorts are open; nothing is added then and
  // no device number is used. A port number the set already has stays one
  // device: left as it is while its device is there, otherwise reopened
  // into its own entry (as ReopenCom does; false when that fails).
  bool AddCom(int port, uint16_t model, const std::string& name);
  // Adds every port of the machine (the fan port goes to the relay, the
  // excluded port is left alone). Ports already held, by this set, its
  // relay or another part (`heldElsewhere`: port numbers), are skipped, so
  // a rescan adds only what is new; a port of the set whose device went
  // away is not held, and is reopened into its entry when it is back.
  // Always true.
  bool ScanComs(uint16_t model, const std::string& name, const std::vector<int>& heldElsewhere = {});
  // The record's model code, and the line speed and head byte of its port
  // (m_Slot). The port takes the speed at its next open. Always true.
  bool SetComType(KVTDeviceInfo& rec, uint16_t model);
  // The record whose m_DevNo is the number; null when none.
  KVTDeviceInfo* FindCom(int devNo);
  // Closes and removes every device port (the relay stays).
  void CloseAll() { m_Ports.Clear(); }

  int Count() const { return m_Ports.Count(); }
  LPSTDCom& Port(int slot) { return m_Ports[slot]; }
  // The port in a slot; null for a bad slot.
  LPSTDCom* GetPort(int slot) { return m_Ports.Get(slot); }
  const LPSTDCom* GetPort(int slot) const { return m_Ports.Get(slot); }

  DeviceList<LPSTDCom> m_Ports{kTransportSerial};
  int32_t m_FanPort = 0;       // a port number that goes to the relay
  int32_t m_ExcludedPort = 0;  // a port number ScanComs leaves alone
  SFanCom m_Fan;

 private:
  static void ApplyComType(LPSTDCom& port, uint16_t model);
};

// The machine's serial port numbers (list replaced): every mapped port
// that exists, ascending; ports found without a number get one first.
void EnumComPorts(std::vector<int>& list);
