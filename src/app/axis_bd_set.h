// Display settings of the live chart that survive a restart: the left-axis
// maximum of each channel kind and the multi-parameter view's factors and
// choices, kept in section "Axis" of the settings file.
#pragma once

#include <cstdint>
#include <string>

class SAxisBDSet {
 public:
  // The maximum given for a kind without a setting of its own, and for a
  // kind whose stored maximum is 0 or negative (a first run, or a bad
  // file), so an axis never collapses to 0..0.
  static constexpr int32_t kDefaultAxisMax = 688;

  // Loads the settings at once.
  SAxisBDSet();

  void Load();
  // Writes the whole section.
  void Save();

  // The maximum of kind 7, 8, 10, 11, 12, 13, 14, 16, 17, 18 or 19 when it
  // is above 0; kDefaultAxisMax otherwise.
  int32_t GetAxisMax(int kind) const;
  // Stores the maximum of one of those kinds (any other kind stores
  // nothing), then saves the whole section.
  void SetAxisMax(int kind, int32_t value);

  std::string m_FileName;

  int32_t m_AxisMax_E_AIR_DATA_1UM_25UM = 0;      // kind 12
  int32_t m_AxisMax_E_AIR_DATA_1UM_AND_25UM = 0;  // kind 14
  int32_t m_AxisMax_E_AIR_DATA_1UM = 0;           // kind 10
  int32_t m_AxisMax_E_AIR_DATA_25UM = 0;          // kind 11
  int32_t m_AxisMax_E_AIR_DATA_PM25 = 0;          // kind 7
  int32_t m_AxisMax_E_AIR_DATA_DOTS = 0;          // kind 13
  int32_t m_AxisMax_E_AIR_DATA_PM10 = 0;          // kind 8
  int32_t m_AxisMax_E_AIR_DATA_TVOC5SEC = 0;      // kind 19
  int32_t m_AxisMax_E_AIR_DATA_TVOCAD = 0;        // kind 18
  int32_t m_AxisMax_E_AIR_DATA_JQAD = 0;          // kind 16
  int32_t m_AxisMax_E_AIR_DATA_JQ5SEC = 0;        // kind 17
  // Kept in the file only; no axis uses them.
  int32_t m_AxisMax_E_AIR_DATA_HUMIDITY = 0;
  int32_t m_AxisMax_E_AIR_DATA_TEMPERATURE = 0;
  int32_t m_AxisMax_E_AIR_DATA_CO2 = 0;

  // Display factors of the multi-parameter view.
  float m_AxisMax_E_AIR_SCALE_PM25 = 0;
  float m_AxisMax_E_AIR_SCALE_TEMPERATURE = 0;
  float m_AxisMax_E_AIR_SCALE_HUMIDITY = 0;
  float m_AxisMax_E_AIR_SCALE_TVOC5SEC = 0;
  float m_AxisMax_E_AIR_SCALE_CO2 = 0;

  // Which quantities the multi-parameter view draws (0 or 1).
  uint8_t m_AxisMax_E_AIR_Check_PM25 = 0;
  uint8_t m_AxisMax_E_AIR_Check_TEMPERATURE = 0;
  uint8_t m_AxisMax_E_AIR_Check_HUMIDITY = 0;
  uint8_t m_AxisMax_E_AIR_Check_TVOC5SEC = 0;
  uint8_t m_AxisMax_E_AIR_Check_CO2 = 0;

 private:
  // The stored maximum of a kind with a setting, or nullptr.
  int32_t* MaxOf(int kind);
};
