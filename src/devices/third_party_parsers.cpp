// Frames of other makers' particle sensors, chosen by model code. Binary
// formats are read at fixed offsets once the frame is long enough; text
// formats are bounded by the frame length and the first zero byte.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "devices/kvt_decode.h"
#include "platform/number_text.h"

using namespace kvt;

namespace {

// Values above 65535 become 65535, so a reading of 7000 times 10 (70000) is stored as 65535.
uint16_t Sat16(uint64_t v) { return static_cast<uint16_t>(std::min<uint64_t>(v, 65535)); }

// Negative parsed values become 0 and large ones 65535, so text such as "-5" yields 0.
uint16_t Clamp16(long long v) { return static_cast<uint16_t>(std::clamp<long long>(v, 0, 65535)); }

// The text ends at the first zero byte or at `length`, whichever comes first: an 8-byte frame
// "12,34" followed by zeros gives "12,34". The caller has already ensured `length` is at least 1.
std::string FrameText(const uint8_t* f, int length) {
  const void* zero = std::memchr(f, 0, static_cast<size_t>(length));
  const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - f) : static_cast<size_t>(length);
  return std::string(reinterpret_cast<const char*>(f), n);
}

bool ToInt(std::string_view text, long long& out) { return platform::TryStrToInt64(std::string(text), out); }

// Parameter words 0..11 of the sample cleared, as the sensors report a
// fresh set with every frame.
void ClearParams(SAirData& s) {
  for (int i = 0; i < 12; ++i) s.m_Param[i] = 0;
}

// A 4-byte frame whose little-endian word at bytes 1..2, divided by 10, fills both the count and
// PM2.5. For example, 10000 becomes 1000. m_NewFlag is left unchanged.
int Sensor2181(const uint8_t* f, int n, SAirData& s) {
  if (n < 4 || f[0] != 0xA5 || f[3] != 0xAB) return 0;
  const uint16_t v = static_cast<uint16_t>(U16LE(f + 1) / 10);
  s.m_Count1um = v;
  s.m_Count25um = 0;
  s.m_PM25 = v;
  return kReplyData;
}

// Each frame adds its big-endian word at bytes 1..2 to the record's running sum. Every 17th frame
// publishes the average, and ten times it as PM2.5, then restarts the sum. For example, a sum of
// 1700 gives a count of 100 and PM2.5 of 1000. Frames in between still return kReplyData without
// setting a new sample.
int Sensor2182(const uint8_t* f, int n, KVTDeviceInfo& dev) {
  if (n < 7 || f[0] != 0xAA || f[6] != 0xFF) return 0;
  // Averaged over 17 frames; the sum stays far below 32 bits.
  dev.m_ThirdSum += static_cast<uint32_t>(f[1] * 256 + f[2]);
  ++dev.m_ThirdCount;
  if (dev.m_ThirdCount >= 17) {
    SAirData& s = dev.m_Sample;
    const uint64_t sum = dev.m_ThirdSum;
    s.m_Count1um = Sat16(sum / 17);
    s.m_Count25um = 0;
    s.m_PM25 = Sat16(sum * 10 / 17);
    s.m_NewFlag = 1;
    dev.m_ThirdSum = 0;
    dev.m_ThirdCount = 0;
  }
  return kReplyData;
}

// Little-endian words at bytes 1..2 and 5..6 are divided by 10 for PM2.5 and PM10, and the counts
// are those values divided by 10 again. For example, 500 gives PM2.5 50 and a count of 5.
int Sensor2183(const uint8_t* f, int n, SAirData& s) {
  if (n < 11 || f[0] != 0x01 || f[10] != 0x03) return 0;
  s.m_PM25 = static_cast<uint16_t>((f[2] * 256 + f[1]) / 10);
  s.m_PM10 = static_cast<uint16_t>((f[6] * 256 + f[5]) / 10);
  s.m_Count1um = static_cast<uint16_t>(s.m_PM25 / 10);
  s.m_Count25um = static_cast<uint16_t>(s.m_PM10 / 10);
  return kReplyData;
}

// The text is "a,b", and the last two characters after the comma are dropped before b is read.
// Both values are divided by 100: "12345,678900" gives 123 and 67.
int Sensor2184(const std::string& text, SAirData& s) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return 0;
  const std::string_view rest = std::string_view(text).substr(comma + 1);
  if (rest.size() < 2) return 0;
  long long a = 0, b = 0;
  if (!ToInt(std::string_view(text).substr(0, comma), a) || !ToInt(rest.substr(0, rest.size() - 2), b)) return 0;
  s.m_Count1um = Clamp16(a / 100);
  s.m_Count25um = Clamp16(b / 100);
  return kReplyData;
}

// The number after "PM0.5 AVG=" fills PM2.5, and a tenth of it fills the count. The number after
// "PM2.5 AVG=" fills PM10. For example, "PM0.5 AVG=120,Cali = 1 PM2.5 AVG=80,Cali = 1" gives 120,
// 12 and 80.
int Sensor2185(const std::string& text, SAirData& s) {
  static constexpr std::string_view kPm05 = "PM0.5 AVG=", kPm25 = "PM2.5 AVG=", kCali = ",Cali = ";
  const std::string_view t(text);
  const size_t a = t.find(kPm05);
  if (a == std::string_view::npos) return 0;
  const size_t aEnd = t.find(kCali, a + kPm05.size());
  if (aEnd == std::string_view::npos) return 0;
  // The second tag is searched for only after the first ",Cali = ", so its value is read from the
  // later part of the text.
  const std::string_view rest = t.substr(aEnd + kCali.size());
  const size_t b = rest.find(kPm25);
  if (b == std::string_view::npos) return 0;
  const size_t bEnd = rest.find(kCali, b + kPm25.size());
  if (bEnd == std::string_view::npos) return 0;
  long long nv = 0, pv = 0;
  if (!ToInt(t.substr(a + kPm05.size(), aEnd - a - kPm05.size()), nv) ||
      !ToInt(rest.substr(b + kPm25.size(), bEnd - b - kPm25.size()), pv))
    return 0;
  s.m_Count1um = Clamp16(nv / 10);
  s.m_Count25um = 0;
  s.m_PM25 = Clamp16(nv);
  s.m_PM10 = Clamp16(pv);
  s.m_NewFlag = 1;
  return kReplyData;
}

// The number before the first 'v' is multiplied by 1000 and rounded, then limited to 0..65535. For
// example, "0.123v" gives PM2.5 123 and a count of 12. Non-finite numbers are rejected.
int Sensor2186(const std::string& text, SAirData& s) {
  const size_t at = text.find('v');
  if (at == std::string::npos) return 0;
  double x = 0;
  if (!platform::TryStrToFloat(text.substr(0, at), x) || !std::isfinite(x)) return 0;
  const double scaled = x * 1000 + 0.5;
  const uint16_t v = scaled <= 0 ? 0 : scaled >= 65535 ? 65535 : static_cast<uint16_t>(scaled);
  s.m_Count1um = static_cast<uint16_t>(v / 10);
  s.m_Count25um = 0;
  s.m_PM25 = v;
  s.m_PM10 = 0;
  s.m_NewFlag = 1;
  return kReplyData;
}

// The big-endian word at bytes 2..3 is the count, and the words at 6 and 8 times 10 give PM2.5 and
// PM10. The six words at 10..21 fill parameters 0..5, and the rest stay cleared.
int Sensor2187(const uint8_t* f, int n, SAirData& s) {
  if (n < 22 || f[0] != 0x42 || f[1] != 0x4D) return 0;
  s.m_Count1um = U16BE(f + 2);
  s.m_Count25um = 0;
  s.m_PM25 = Sat16(U16BE(f + 6) * 10ull);
  s.m_PM10 = Sat16(U16BE(f + 8) * 10ull);
  s.m_NewFlag = 1;
  s.m_SensorType = 6;
  ClearParams(s);
  for (int i = 0; i < 6; ++i) s.m_Param[i] = U16BE(f + 10 + 2 * i);
  return kReplyData;
}

// Words at 6 and 8 times 10 give the counts, and words at 12 and 14 times 10 give the PM values.
// Parameters 0 and 1 take the words at 4 and 10.
int Sensor2189(const uint8_t* f, int n, SAirData& s) {
  if (n < 16 || f[0] != 0x42 || f[1] != 0x4D) return 0;
  s.m_Count1um = Sat16(U16BE(f + 6) * 10ull);
  s.m_Count25um = Sat16(U16BE(f + 8) * 10ull);
  s.m_PM25 = Sat16(U16BE(f + 12) * 10ull);
  s.m_PM10 = Sat16(U16BE(f + 14) * 10ull);
  s.m_NewFlag = 1;
  s.m_SensorType = 6;
  ClearParams(s);
  s.m_Param[0] = U16BE(f + 4);
  s.m_Param[1] = U16BE(f + 10);
  return kReplyData;
}

// The word at 6 serves twice: as the count, and times 10 as PM2.5.
int Sensor2190(const uint8_t* f, int n, SAirData& s) {
  if (n < 10 || f[0] != 0x32 || f[1] != 0x3D) return 0;
  s.m_Count1um = U16BE(f + 6);
  s.m_Count25um = U16BE(f + 4);
  s.m_PM25 = Sat16(U16BE(f + 6) * 10ull);
  s.m_PM10 = Sat16(U16BE(f + 8) * 10ull);
  s.m_SensorType = 6;
  s.m_NewFlag = 1;
  ClearParams(s);
  return kReplyData;
}

// Unlike Sat16, the cast keeps only the low 16 bits, so a reading of 7000 (70000) is stored as
// 4464.
int Sensor2191(const uint8_t* f, int n, SAirData& s) {
  if (n < 11 || f[0] != 0x16 || f[1] != 0x11 || f[2] != 0x0B) return 0;
  s.m_Count1um = 0;
  s.m_Count25um = 0;
  // The sensor's 32-bit readings x10, kept to 16 bits as the workbench
  // always stored them.
  s.m_PM25 = static_cast<uint16_t>(U32BE(f + 3) * 10ull);
  s.m_PM10 = static_cast<uint16_t>(U32BE(f + 7) * 10ull);
  s.m_SensorType = 6;
  s.m_NewFlag = 1;
  ClearParams(s);
  return kReplyData;
}

}  // namespace

// A null or empty frame, or any model code not listed (2188 among them), yields 0. Model 2182 is
// given the whole record because its running sum lives there. The text formats see the frame cut
// at its first zero byte.
int SKVTDecode::DecodeThirdParty(const uint8_t* f, int n, KVTDeviceInfo& dev) {
  if (f == nullptr || n < 1) return 0;
  SAirData& s = dev.m_Sample;
  switch (dev.m_ModelCode) {
    case 2181: return Sensor2181(f, n, s);
    case 2182: return Sensor2182(f, n, dev);
    case 2183: return Sensor2183(f, n, s);
    case 2184: return Sensor2184(FrameText(f, n), s);
    case 2185: return Sensor2185(FrameText(f, n), s);
    case 2186: return Sensor2186(FrameText(f, n), s);
    case 2187: return Sensor2187(f, n, s);
    case 2189: return Sensor2189(f, n, s);
    case 2190: return Sensor2190(f, n, s);
    case 2191: return Sensor2191(f, n, s);
    default: return 0;
  }
}
