// Channel codes: each names one quantity of a sample record. Curves,
// averages, axis settings and the calibration workflows select quantities by
// these numbers, so the values are fixed.
//
// Two codes have no name of their own: 9 (PM2.5 shown with PM10; the store's
// average treats it as 7) and 23 (parameter word k, k given separately).
#pragma once

enum EAirDataChannel : int {
  E_AIR_DATA_PM25 = 7,            // m_PM25, tenths of ug/m3
  E_AIR_DATA_PM10 = 8,            // m_PM10, tenths of ug/m3
  E_AIR_DATA_1UM = 10,            // m_Count1um
  E_AIR_DATA_25UM = 11,           // m_Count25um
  E_AIR_DATA_1UM_25UM = 12,       // compensated count: 1 um minus 2.5 um x 10 / d
  E_AIR_DATA_DOTS = 13,           // m_Dots
  E_AIR_DATA_1UM_AND_25UM = 14,   // the store computes it as 12
  E_AIR_DATA_JQAD = 16,           // m_JqAD
  E_AIR_DATA_JQ5SEC = 17,         // m_Jq, tenths
  E_AIR_DATA_TVOCAD = 18,         // m_TvocAD
  E_AIR_DATA_TVOC5SEC = 19,       // m_Tvoc, tenths
  E_AIR_DATA_CO2 = 20,            // m_CO2 (multi-parameter chart only)
  E_AIR_DATA_TEMPERATURE = 21,    // m_TempInt + m_TempFrac x 0.01
  E_AIR_DATA_HUMIDITY = 22,       // m_HumiInt + m_HumiFrac x 0.01
};
