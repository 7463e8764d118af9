// The payload of 0xA5 measurement frames, by data type.
#include "devices/kvt_decode.h"

using namespace kvt;

// Fills the fields of s that dataType carries, from the payload at p, and returns dataType. It
// returns 255 for a null payload or one under 14 bytes. Unknown types change nothing but still
// return their type.
int SKVTDecode::ParseDataFrame(const uint8_t* p, int n, int dataType, SAirData& s, uint16_t modelCode) {
  if (p == nullptr || n < 14) return 255;
  switch (dataType) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6: {
      const bool tenths = dataType >= 3;
      // Counts of types 3, 5 and 6 come in tenths.
      s.m_Count1um = tenths ? static_cast<uint16_t>(U16LE(p) / 10) : U16LE(p);
      s.m_Count25um = tenths ? static_cast<uint16_t>(U16LE(p + 2) / 10) : U16LE(p + 2);
      s.m_PM25 = U16LE(p + 4);
      s.m_PM10 = U16LE(p + 8);
      s.m_SensorType = p[10];
      s.m_NewFlag = 1;
      if (dataType == 3) ++m_Type3Frames;
      break;
    }
    case 17:
      s.m_JqAD = U16LE(p);
      s.m_Jq = U16LE(p + 4);
      s.m_NewFlag = 0;
      break;
    case 33:
    case 34:
      s.m_TempInt = p[0];
      s.m_HumiInt = p[1];
      s.m_TvocAD = U16LE(p + 2);
      s.m_Tvoc = U16LE(p + 4);
      s.m_CO2 = U16LE(p + 8);
      s.m_TempFrac = p[10];
      s.m_HumiFrac = p[13];
      // Only models 30 and 60 clear the new-sample flag here; other models keep its earlier value.
      if (modelCode == 30 || modelCode == 60) s.m_NewFlag = 0;
      ++m_MultiFrames;
      break;
    default:
      break;
  }
  return dataType;
}
