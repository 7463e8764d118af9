// The record the workbench keeps for every connected device, whatever its
// transport: identity, model and frame rules, firmware date, protocol
// state, pending command sequence numbers, the six calibration maps with
// their point status, the current sample and the history area. A plain
// value type: transports keep devices by value and copy them as their
// arrays grow; a copy owns maps of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/air_data.h"
#include "model/cal_map.h"
#include "model/dravo_task.h"
#include "model/sensor_facts.h"

// Transport kinds (m_Transport).
enum DeviceTransport : int {
  kTransportNone = -1,
  kTransportUsb = 1,
  kTransportSerial = 2,
  kTransportZigbee = 3,
  kTransportEthernet = 4,
  kTransportCloud = 5,
  kTransportFile = 6,
};

inline constexpr int kMaxPending = 1023;   // sequence numbers held at most
inline constexpr uint8_t kMapStatusRead = 1;  // a map point read from the device

// The name another maker's sensor is shown by, which its model gives it;
// null for every model whose sensors report an id of their own.
const char* ModelSensorName(uint16_t code);

// What the record learned from its sensor is its KVTSensorFacts part, so
// that one call forgets all of it when the place opens again.
class KVTDeviceInfo : public KVTSensorFacts {
 public:
  KVTDeviceInfo();

  // Protocol defaults for a newly added device; always true.
  bool Reset();
  // The place opened again (a port, the coordinator of a node): whoever
  // answers there now is not known yet. Every fact learned from the sensor
  // goes back to what a new device knows (factory maps, no status, no
  // sample, ids and firmware not read, scrambling not reported); another
  // maker's sensor keeps the name its model gives it. The place, the
  // model and frame rules, the step state and the marks the operator set
  // stay. Counts in m_Reopened.
  void ForgetSensor();
  // Releases the six maps; the record holds none afterwards.
  bool ClearMaps();

  // --- identity
  // n up to 6 (SetHardwareId) or 7 (SetHardwareId7). Refused, nothing
  // changed, when n is above the limit or the leading bytes (up to four)
  // are all zero.
  bool SetHardwareId(const uint8_t* bytes, int n);
  bool SetHardwareId7(const uint8_t* bytes, int n);
  // A device reporting FF FF 00 00 has no id yet: m_IdState 1 -> 0. False
  // for n above 4.
  bool CheckBlankId(const uint8_t* bytes, int n) {
    if (n > 4) return false;
    if (bytes && n == 4 && bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] == 0 && bytes[3] == 0 && m_IdState == 1)
      m_IdState = 0;
    return true;
  }
  // m_DevName := hex text of a 2-, 3- or 4-byte id ("1A2B", "1234-5678").
  // False, nothing changed, for n below 1.
  bool SetDeviceId(const uint8_t* bytes, int n);
  // The id bytes commands carry: FF FF for an empty name, 2 bytes from a
  // name of 4 characters, 4 bytes from the "xxxx-xxxx" form. Empty for any
  // other name (other makers' sensors, file devices): no id, and the
  // command builders then send nothing.
  std::vector<uint8_t> GetDeviceIdText() const;
  bool HasDeviceId() const { return m_IdKnown != 0; }
  bool CheckIdSet();
  bool IsCnName() const;
  uint8_t IsStandard() const { return m_Standard; }
  void SetStandard(uint8_t v) { m_Standard = v; }

  bool SetModelCode(uint16_t code);
  int GetFrameLength() const { return m_FrameLen; }
  int GetCommandLength() const;

  bool SetFirmwareDate(uint8_t y, uint8_t m, uint8_t d);
  bool FirmwareAtLeast(uint8_t y, uint8_t m, uint8_t d) const;
  bool SupportsNewCommands() const;

  // --- maps and their status
  // The map of a type code (97 and 98 share the channel-threshold map);
  // null for any other code and before Reset.
  CalMap* GetMap(int code);
  const CalMap* GetMap(int code) const;
  // Status row of a type code: 2->0, 17->1, 33->2, 49->3, 65->4, 97->5,
  // -1 for any other code (98 included): those have no row, reads give 0
  // and writes change nothing.
  static int MapTypeIndex(int code);
  bool SetMapStatus(int code, uint8_t value);
  bool SetMapPointStatus(int code, int point, uint8_t value);
  // Status of a point whose write the device echoed: confirmed, (code >> 4)
  // + 2, when it echoed the values sent; 9 when it echoed others.
  static uint8_t EchoedStatus(int code, bool sameValues);
  bool SetPointStatusIf(int code, int point, uint32_t sent, uint32_t echoed);
  int GetMapStatusCount(int code) const;
  bool IsMapComplete(int code) const;
  // Every point of the map of that type is what the sensor holds: read
  // from it, or echoed by it with the values written (the channel map's
  // own received states count too). False for codes without a status row.
  bool IsMapRead(int code) const;
  // The points of that type the sensor has not vouched for (as above) lose
  // their status, so a read asks for them; how many did.
  int ForgetUnvouchedPoints(int code);
  std::string GetMapText(int code, int point) const;

  // Writes the six maps to path + GetMapFileId() + extension, in the order
  // PM2.5, PM10, JQ, TVOC, TH, CHC. False when a file could not be written,
  // when the record holds no maps, or when the id text is empty (every such
  // device would write the same files).
  bool SaveMaps(const std::string& path);
  // The id text the map files are named by: the one they were first
  // written under since the sensor was last forgotten, else the current
  // m_HwIdText.
  std::string GetMapFileId() const { return m_MapFileId.empty() ? m_HwIdText : m_MapFileId; }
  // Reads a map file into the map of the code (2, 49, 17, 33, 65, 97).
  // Codes without a map of their own (98 and others) read nothing and give
  // true; a missing or malformed file gives false and keeps the map.
  bool LoadMap(const std::string& fileName, int code);

  // Channel-threshold map from a signal-threshold reply (first argument
  // unused) and from a base-and-noise reply.
  bool ComputeChannelBounds(int ignored, float gainLow, float gainHigh);
  bool SetChannelMap(int width, int lowOffset, int highOffset);

  // --- protocol state
  int AddPendingSequence(uint16_t seq);
  bool IsPendingSequence(uint16_t seq) const;
  bool ClearPending();
  bool IsReportable() const;
  // `now` in whole seconds (platform::DateTimeToSeconds of a date-time).
  bool IntervalElapsed(int64_t now);
  // m_LastTime := seconds of the date-time (days since 1899-12-30).
  bool SetLastTime(double dateTime);
  bool ClearTimes();
  bool ClearWave();
  bool GetCurrentSample(SAirData* out) const;

  // --- texts
  std::string GetFirmwareDateText() const;
  std::string GetIpText(int n) const;
  std::string GetLabel() const;
  std::string GetStateText() const;

  // Fields of the entry itself (the learned ones are in KVTSensorFacts),
  // except those every received frame touches: they come last, together,
  // with the facts' own frame fields just before them.
  uint32_t mp_Handle = 0;  // kept for layout; the USB transport holds its own handle
  std::vector<DravoTask> m_Tasks;
  uint16_t m_ZigbeeAddr = 0;
  uint32_t m_TransportKey = 0;  // port number, IPv4 (first octet lowest), or numeric id
  uint16_t m_ZigbeeNode = 0;
  int32_t m_FrameLen = 0;
  int32_t m_StepDone = 0;
  int32_t m_StepRetry = 0;
  int32_t m_Slot = 0;
  uint8_t m_SubType = 0;
  int32_t m_Transport = 0;
  uint8_t m_Done = 0;
  uint8_t m_Enabled = 0;
  int64_t m_LastTime = 0;  // seconds; 64 bits so dates after 2036 do not wrap
  int32_t m_MinInterval = 0;
  // How often the place opened again since the entry was made (each
  // ForgetSensor): whoever keeps something of the sensor beside the record
  // compares it to know when to forget theirs.
  uint32_t m_Reopened = 0;
  // The opening count whose sensor the device manager has set out to read.
  uint32_t m_ReopenedRead = 0;
  // What a received frame reads or writes.
  int32_t m_DevNo = 0;
  uint32_t m_RxBytes = 0, m_RxFrames = 0;
  uint16_t m_Family = 0;
  uint16_t m_ModelCode = 0;

 private:
  bool storeHardwareId(const uint8_t* bytes, int n, int limit);
  // Six factory maps, no point status, the channel map's x at 0..4.
  void factoryMaps();
};
