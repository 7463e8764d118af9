// What a device entry has learned from the sensor at its place (a port, a
// node address, a LAN address) since that place last opened: its ids and
// name, firmware, maps with their point status, the last sample, the
// protocol state it reported, and what was sent to it and not yet
// answered. Another sensor may answer at the same place after the place
// opens again, so all of it is forgotten together (KVTDeviceInfo::
// ForgetSensor): a fact added here is forgotten on every road that reopens
// a place, without any road having to name it.
//
// The values below are those of a record never told anything; forgetting
// then gives the protocol defaults of a newly added device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/air_data.h"
#include "model/cal_map.h"

inline constexpr int kWaveWords = 300;
inline constexpr int kMapTypeRows = 6;

struct KVTSensorFacts {
  // --- identity
  std::string m_DevName;   // the device id as hex text, or another maker's sensor name
  std::string m_HwIdText;  // hardware id, "%02X " per byte; names the map files
  // The id text the map files were first written under. Which reply set
  // m_HwIdText last decides its length (6 or 7 bytes); the files keep one
  // name for as long as the same sensor answers here.
  std::string m_MapFileId;
  uint8_t m_HwId[7] = {};
  uint8_t m_IdKnown = 0;   // m_DevName came from the sensor
  int32_t m_IdState = 0;   // 1 not known yet, 0 blank id, 2 hardware id stored
  uint8_t m_Standard = 0;  // reference-standard mark (a name beginning "E")

  // --- firmware
  uint8_t m_FwYear = 0, m_FwMonth = 0, m_FwDay = 0;
  uint8_t m_VersionKnown = 0;

  // --- channel thresholds and reported settings
  float m_ChcBase = 0;
  float m_ChcRatio = 0;
  uint32_t m_SignalA = 0, m_SignalB = 0, m_SignalC = 0;
  uint16_t m_ChcLow = 0;
  uint16_t m_ChcHigh = 0;
  uint8_t m_ChcMode = 0;
  int32_t m_WorkState = -1;
  int32_t m_CycleMinutes = 0;
  int32_t m_ReportMode = -1;

  // --- commands sent and not yet answered
  // Sequence numbers sent (the first m_PendingCount count). Held apart from
  // the record, grown on the first number, so that a record without map
  // commands stays small.
  std::vector<uint16_t> m_Pending;
  int32_t m_PendingCount = 0;
  // When a scrambling-mode command went out whose answer has not come
  // (seconds, as m_LastTime; 0: none). Until it comes, or the wait runs
  // out, the sensor's other answers cannot be read with certainty.
  int64_t m_ScrambleAskedAt = 0;
  // Commands that went out while the sensor's scrambling was undecided,
  // to be sent again once it is known (bits of SMonitorDevice's kResend…).
  uint8_t m_ResendOnMode = 0;

  // --- maps, in the order PM2.5, PM10, JQ, TVOC, TH, CHC (none until the
  // record is reset or forgets: then the factory tables)
  std::optional<CalMap> m_MapPM25, m_MapPM10, m_MapJQ, m_MapTVOC, m_MapTH, m_MapCHC;
  int8_t m_ThDT = 0;
  uint8_t m_ThST = 0;
  int8_t m_ThDH = 0;
  uint8_t m_ThSH = 0;
  uint8_t m_MapStatus[kMapTypeRows][kCalMapPoints] = {};

  // --- history read from the sensor's memory
  std::vector<uint16_t> m_Wave = std::vector<uint16_t>(kWaveWords);  // held apart
  int32_t m_WaveCount = 0;
  int32_t m_WaveProgress = 0;

  // --- what every received frame reads or writes (kept together, last)
  uint32_t m_ThirdSum = 0, m_ThirdCount = 0;
  uint8_t m_ScrambleState = 0;  // 255 on, 0 off, 128 not reported yet
  uint8_t m_ScrambleKey = 0;
  uint8_t m_FrameSeen = 0;
  int32_t m_ReportState = 0;
  SAirData m_Sample{};

  bool operator==(const KVTSensorFacts&) const = default;
};
