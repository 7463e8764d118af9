/*
 * Persists chart axis settings in the "Axis" section of the settings ini file: integer maxima per
 * data kind, float scales and 0/1 check flags. The constructor loads everything at once.
 * SetAxisMax changes one maximum and then saves the whole set. GetAxisMax falls back to
 * kDefaultAxisMax when a kind has no field or its stored maximum is not above 0. MaxOf is the one
 * place that maps a kind code to its field, and both accessors go through it.
 */
#include "app/axis_bd_set.h"

#include "model/air_channels.h"
#include "model/ini_file.h"

namespace {
constexpr const char* kSection = "Axis";
}

// m_FileName is set in the initializer list, before Load reads the file in the body.
SAxisBDSet::SAxisBDSet() : m_FileName(kSettingsFileName) { Load(); }

// Kinds without a case here give null, so GetAxisMax returns the default for them and SetAxisMax
// only saves.
int32_t* SAxisBDSet::MaxOf(int kind) {
  switch (kind) {
    case E_AIR_DATA_PM25: return &m_AxisMax_E_AIR_DATA_PM25;
    case E_AIR_DATA_PM10: return &m_AxisMax_E_AIR_DATA_PM10;
    case E_AIR_DATA_1UM: return &m_AxisMax_E_AIR_DATA_1UM;
    case E_AIR_DATA_25UM: return &m_AxisMax_E_AIR_DATA_25UM;
    case E_AIR_DATA_1UM_25UM: return &m_AxisMax_E_AIR_DATA_1UM_25UM;
    case E_AIR_DATA_DOTS: return &m_AxisMax_E_AIR_DATA_DOTS;
    case E_AIR_DATA_1UM_AND_25UM: return &m_AxisMax_E_AIR_DATA_1UM_AND_25UM;
    case E_AIR_DATA_JQAD: return &m_AxisMax_E_AIR_DATA_JQAD;
    case E_AIR_DATA_JQ5SEC: return &m_AxisMax_E_AIR_DATA_JQ5SEC;
    case E_AIR_DATA_TVOCAD: return &m_AxisMax_E_AIR_DATA_TVOCAD;
    case E_AIR_DATA_TVOC5SEC: return &m_AxisMax_E_AIR_DATA_TVOC5SEC;
    default: return nullptr;
  }
}

void SAxisBDSet::Load() {
  // Each load opens a fresh SIniFile and sets its file name before any read.
  SIniFile ini;
  ini.SetFileName(m_FileName);
  m_AxisMax_E_AIR_DATA_1UM = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_1UM");
  m_AxisMax_E_AIR_DATA_1UM_25UM = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_1UM_25UM");
  m_AxisMax_E_AIR_DATA_1UM_AND_25UM = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_1UM_AND_25UM");
  m_AxisMax_E_AIR_DATA_25UM = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_25UM");
  m_AxisMax_E_AIR_DATA_PM25 = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_PM25");
  m_AxisMax_E_AIR_DATA_DOTS = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_DOTS");
  m_AxisMax_E_AIR_DATA_PM10 = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_PM10");
  m_AxisMax_E_AIR_DATA_TVOC5SEC = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_TVOC5SEC");
  m_AxisMax_E_AIR_DATA_TVOCAD = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_TVOCAD");
  m_AxisMax_E_AIR_DATA_JQAD = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_JQAD");
  m_AxisMax_E_AIR_DATA_JQ5SEC = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_JQ5SEC");
  m_AxisMax_E_AIR_DATA_TEMPERATURE = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_TEMPERATURE");
  m_AxisMax_E_AIR_DATA_HUMIDITY = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_HUMIDITY");
  m_AxisMax_E_AIR_DATA_CO2 = ini.ReadInteger(kSection, "m_AxisMax_E_AIR_DATA_CO2");

  m_AxisMax_E_AIR_SCALE_TVOC5SEC = ini.ReadFloat(kSection, "m_AxisMax_E_AIR_SCALE_TVOC5SEC");
  m_AxisMax_E_AIR_SCALE_PM25 = ini.ReadFloat(kSection, "m_AxisMax_E_AIR_SCALE_PM25");
  m_AxisMax_E_AIR_SCALE_TEMPERATURE = ini.ReadFloat(kSection, "m_AxisMax_E_AIR_SCALE_TEMPERATURE");
  m_AxisMax_E_AIR_SCALE_HUMIDITY = ini.ReadFloat(kSection, "m_AxisMax_E_AIR_SCALE_HUMIDITY");
  m_AxisMax_E_AIR_SCALE_CO2 = ini.ReadFloat(kSection, "m_AxisMax_E_AIR_SCALE_CO2");

  // Any non-zero stored value reads as 1, so the flags are always 0 or 1.
  auto check = [&](const char* key) -> uint8_t { return ini.ReadInteger(kSection, key) != 0 ? 1 : 0; };
  m_AxisMax_E_AIR_Check_TVOC5SEC = check("m_AxisMax_E_AIR_Check_TVOC5SEC");
  m_AxisMax_E_AIR_Check_PM25 = check("m_AxisMax_E_AIR_Check_PM25");
  m_AxisMax_E_AIR_Check_TEMPERATURE = check("m_AxisMax_E_AIR_Check_TEMPERATURE");
  m_AxisMax_E_AIR_Check_HUMIDITY = check("m_AxisMax_E_AIR_Check_HUMIDITY");
  m_AxisMax_E_AIR_Check_CO2 = check("m_AxisMax_E_AIR_Check_CO2");
}

void SAxisBDSet::Save() {
  SIniFile ini;
  ini.SetFileName(m_FileName);
  ini.HoldWrites();  // one replace of the file for the whole save
  // Every field is written on each save, not only the one that changed.
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_1UM", m_AxisMax_E_AIR_DATA_1UM);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_1UM_25UM", m_AxisMax_E_AIR_DATA_1UM_25UM);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_1UM_AND_25UM", m_AxisMax_E_AIR_DATA_1UM_AND_25UM);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_25UM", m_AxisMax_E_AIR_DATA_25UM);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_PM25", m_AxisMax_E_AIR_DATA_PM25);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_DOTS", m_AxisMax_E_AIR_DATA_DOTS);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_PM10", m_AxisMax_E_AIR_DATA_PM10);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_TVOC5SEC", m_AxisMax_E_AIR_DATA_TVOC5SEC);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_TVOCAD", m_AxisMax_E_AIR_DATA_TVOCAD);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_JQAD", m_AxisMax_E_AIR_DATA_JQAD);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_JQ5SEC", m_AxisMax_E_AIR_DATA_JQ5SEC);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_TEMPERATURE", m_AxisMax_E_AIR_DATA_TEMPERATURE);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_HUMIDITY", m_AxisMax_E_AIR_DATA_HUMIDITY);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_DATA_CO2", m_AxisMax_E_AIR_DATA_CO2);

  ini.WriteFloat(kSection, "m_AxisMax_E_AIR_SCALE_TVOC5SEC", m_AxisMax_E_AIR_SCALE_TVOC5SEC);
  ini.WriteFloat(kSection, "m_AxisMax_E_AIR_SCALE_PM25", m_AxisMax_E_AIR_SCALE_PM25);
  ini.WriteFloat(kSection, "m_AxisMax_E_AIR_SCALE_TEMPERATURE", m_AxisMax_E_AIR_SCALE_TEMPERATURE);
  ini.WriteFloat(kSection, "m_AxisMax_E_AIR_SCALE_HUMIDITY", m_AxisMax_E_AIR_SCALE_HUMIDITY);
  ini.WriteFloat(kSection, "m_AxisMax_E_AIR_SCALE_CO2", m_AxisMax_E_AIR_SCALE_CO2);

  // Flags are written as 0 or 1, matching the check lambda in Load.
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_Check_TVOC5SEC", m_AxisMax_E_AIR_Check_TVOC5SEC ? 1 : 0);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_Check_PM25", m_AxisMax_E_AIR_Check_PM25 ? 1 : 0);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_Check_TEMPERATURE", m_AxisMax_E_AIR_Check_TEMPERATURE ? 1 : 0);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_Check_HUMIDITY", m_AxisMax_E_AIR_Check_HUMIDITY ? 1 : 0);
  ini.WriteInteger(kSection, "m_AxisMax_E_AIR_Check_CO2", m_AxisMax_E_AIR_Check_CO2 ? 1 : 0);
}

int32_t SAxisBDSet::GetAxisMax(int kind) const {
  // MaxOf is not const, so const_cast is used here; the field is only read through the pointer.
  const int32_t* m = const_cast<SAxisBDSet*>(this)->MaxOf(kind);
  // A stored 0 or -5 gives kDefaultAxisMax, and a stored 500 gives 500.
  return (m && *m > 0) ? *m : kDefaultAxisMax;
}

void SAxisBDSet::SetAxisMax(int kind, int32_t value) {
  // For a kind without a field nothing changes, but Save still rewrites all current values.
  if (int32_t* m = MaxOf(kind)) *m = value;
  Save();
}
