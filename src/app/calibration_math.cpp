/*
 * Each map edit works its new point out in local 64-bit or float values and writes map.pt[k] only
 * as its last step, after every range check has passed. The reference check, the refusal and
 * completion texts and the input parsers hold no state; the sensor-type texts and their model
 * codes are two parallel tables read by the same row number.
 */
#include "app/calibration_math.h"

#include <cmath>

#include "app/series_numbers.h"
#include "model/device_info.h"
#include "model/hex_text.h"
#include "platform/number_text.h"

namespace calmath {

const char* const kMsgNotNumber = "请填写正确的数据！";
const char* const kMsgOldTooSmall =
    "标定失败：初始值太小误差容易太大，请用大于20ug/m^3进行标定，请检查！";
const char* const kMsgRatio = "标定失败：标定差异太大，请检查！";
const char* const kMsgScaleFailed = "标定失败：标定后的参数超出范围，未写入设备，请检查！";
const char* const kMsgAcquisitionStopped = "采集已停止，请先开始采集再标定";
const char* const kMsgNoReading = "没有当前设备的读数：请开始采集，等该设备有读数后再标定";
const char* const kTextAcquisitionStartedForWrite = "已开始采集以完成标定写入";
const char* const kMsgMapBeingRead = "正在读取当前设备的ID和标定参数，请稍候再标定";
const char* const kMsgMapUnreadable = "无法读取当前设备的ID和标定参数：设备没有连接，请检查连接后再标定";
const char* const kMsgCycleMinutes = "Please Input Integer : 0-30";
const char* const kMsgIdHexDigits = "ID必须是4位十六进制数字（0-9, A-F）";

namespace {

bool ValidIndex(int i) { return i >= 0 && i < kCalMapPoints; }
bool FitsPoint(int64_t v) { return v >= 0 && v <= 65535; }

}  // namespace

RefResult CheckReference(const std::string& referenceText, double current) {
  RefResult r;
  double ref = 0;
  // r.check still holds its default kNotNumber here, so an early return reports an unreadable
  // text, with reference left at 0.
  if (!platform::TryStrToFloat(referenceText, ref) || !std::isfinite(ref)) return r;
  r.reference = ref;
  // A current value that is not finite can give no ratio either.
  if (!std::isfinite(current) || current < 20) {
    // The typed reference is already stored, so the caller still has it when the current value is
    // refused.
    r.check = RefCheck::kOldTooSmall;
    return r;
  }
  // Single-precision division; for example, a reference of 40 against a current 20 gives 2.0,
  // which passes, while 50 against 20 gives 2.5, which is refused.
  r.ratio = static_cast<float>(ref) / static_cast<float>(current);
  // The bounds themselves pass; NaN and infinities do not.
  if (!(r.ratio >= 0.5f && r.ratio <= 2.0f)) {
    r.check = RefCheck::kRatioOutOfRange;
    return r;
  }
  r.check = RefCheck::kOk;
  return r;
}

std::string RefusalText(RefCheck check) {
  switch (check) {
    case RefCheck::kNotNumber:
      return kMsgNotNumber;
    case RefCheck::kOldTooSmall:
      return kMsgOldTooSmall;
    case RefCheck::kRatioOutOfRange:
      return kMsgRatio;
    case RefCheck::kOk:
      break;
  }
  // Reached only for kOk, which has no refusal text.
  return "";
}

std::string ConfirmText(const std::string& name, double reference) {
  return "是否标定：" + name + "为：" + platform::FloatToStrFixed(reference, 6, 1) +
         "ug/m^3 ?【标定结束后，反应时间约30秒】";
}

bool InterpolatePoint(CalMap& map, int a, int b, int k) {
  if (!ValidIndex(a) || !ValidIndex(b) || !ValidIndex(k) || a == b) return false;
  const CalMapPoint& pa = map.pt[a];
  const CalMapPoint& pb = map.pt[b];
  // A weighted mean of the two points that truncates toward zero; for example, a=0 at (100, 0),
  // b=4 at (500, 1000) and k=2 give x=(500*2+100*2)/4=300 and y=500. A k outside a..b
  // extrapolates, and a negative or too-large result is refused by FitsPoint.
  const int64_t x = (int64_t(pb.x) * (k - a) + int64_t(pa.x) * (b - k)) / (b - a);
  const int64_t y = (int64_t(pb.y) * (k - a) + int64_t(pa.y) * (b - k)) / (b - a);
  if (!FitsPoint(x) || !FitsPoint(y)) return false;
  map.pt[k] = {uint16_t(x), uint16_t(y)};
  return true;
}

bool InterpolatePointY(CalMap& map, int a, int b, int64_t y, int k) {
  if (!ValidIndex(a) || !ValidIndex(b) || !ValidIndex(k) || !FitsPoint(y)) return false;
  const CalMapPoint& pa = map.pt[a];
  const CalMapPoint& pb = map.pt[b];
  const int64_t d1 = y - pa.y;
  const int64_t d2 = int64_t(pb.y) - y;
  // d1+d2 equals y_b - y_a, so 0 means a flat line, which no height can be read off.
  if (d1 + d2 == 0) return false;
  // For example, a at (100, 200), b at (300, 600) and y=400 give d1=d2=200, so
  // x=(300*200+100*200)/400=200.
  const int64_t x = (int64_t(pb.x) * d1 + int64_t(pa.x) * d2) / (d1 + d2);
  if (!FitsPoint(x)) return false;
  map.pt[k] = {uint16_t(x), uint16_t(y)};
  return true;
}

bool SetZeroPoint(CalMap& map, int k, int64_t y) {
  // k+2 must still be a point, so k can only be 0, 1 or 2.
  if (k < 0 || k + 2 >= kCalMapPoints || !FitsPoint(y)) return false;
  const CalMapPoint& p1 = map.pt[k + 1];
  const CalMapPoint& p2 = map.pt[k + 2];
  const int64_t dx = int64_t(p2.x) - p1.x;
  const int64_t dy = int64_t(p2.y) - p1.y;
  if (dx == 0 || dy == 0) return false;
  const float s = static_cast<float>(dy) / static_cast<float>(dx);
  const float q = static_cast<float>(p1.y) / s;
  // Bounding q keeps the cast to int64_t defined when a very small slope makes the quotient huge
  // or infinite.
  if (!std::isfinite(q) || std::fabs(q) > 1e9f) return false;
  // For example, k+1 at (100, 50) and k+2 at (200, 150) give s=1.0 and q=50, so x=50; the stored
  // height is the y passed in, not one taken from the line.
  const int64_t x = int64_t(p1.x) - static_cast<int64_t>(q);
  if (!FitsPoint(x)) return false;
  map.pt[k] = {uint16_t(x), uint16_t(y)};
  return true;
}

void SetFactoryPoints(CalMap& map) {
  // A fresh zeroed table is filled, and only its points are copied, so every other field of `map`
  // is kept.
  CalMap factory{};
  CalMap_SetDefaults(&factory, kCalMapFactory);
  for (int i = 0; i < kCalMapPoints; ++i) map.pt[i] = factory.pt[i];
}

bool ToTenths(double v, bool roundHalfUp, int64_t& out) {
  // For example, 12.34 gives 123.4, truncated to 123; 12.36 with roundHalfUp gives 124.1,
  // truncated to 124.
  double t = v * 10.0 + (roundHalfUp ? 0.5 : 0.0);
  if (!std::isfinite(t) || std::fabs(t) > 2147483647.0) return false;
  out = static_cast<int64_t>(t);
  return true;
}

std::string StatusDigits(const KVTDeviceInfo& dev, int mapType) {
  const int row = KVTDeviceInfo::MapTypeIndex(mapType);
  if (row < 0) return "---";
  std::string text;
  // One IntToStr per point, with no separator, from point 0 to point 4.
  for (int p = 0; p < kCalMapPoints; ++p) text += platform::IntToStr(dev.m_MapStatus[row][p]);
  return text;
}

int MapSeriesIndex(int n) {
  if (n < 0 || n >= app::kLiveCurves) return -1;
  // One map curve per device from the first map series on, stepping over
  // the averaged dot view.
  const int k = app::kFirstMapSeries + n;
  // Indices from kAvgDotsSeries on are shifted up by one, so no map curve lands on that series.
  return k < app::kAvgDotsSeries ? k : k + 1;
}

Completion CompletionFor(int mapType, bool pm25AndPm10) {
  switch (mapType) {
    case kMapPM25:
      // This is the only case that goes to the log instead of a message box.
      if (pm25AndPm10) return {"PM2.5标定设置完成", true};
      return {"PM2.5标定设置完成！", false};
    case kMapCHC:
      return {"底噪标定设置完成！", false};
    case kMapPM10:
      return {pm25AndPm10 ? "PM2.5+PM10标定设置完成！" : "PM10标定设置完成！", false};
    case kMapTVOC:
      return {"TVOC标定设置完成！", false};
    case kMapJQ:
      return {"甲醛标定设置完成！", false};
    default:
      // An unknown map type gives empty text, which means nothing is shown.
      return {};
  }
}

std::string WriteFailureText(const std::vector<WriteFailure>& failed) {
  std::string text = "标定设置失败，以下设备未确认标定参数：";
  for (const WriteFailure& f : failed) {
    // Devices are numbered from 1; markedBad is tested before echoedOther, so a device marked bad
    // is never reported with a mismatch.
    text += "\n【" + platform::IntToStr(f.index + 1) + "】" + f.name +
            (f.markedBad     ? "：已标记为坏设备，标定写入未完成"
             : f.echoedOther ? "：回应的参数与设置的不一致"
                             : "：无应答");
  }
  return text;
}

bool ParseCycleMinutes(const std::string& text, int& minutes) {
  int v = 0;
  // On refusal `minutes` is left untouched.
  if (!platform::TryStrToInt(text, v) || v < 0 || v > 30) return false;
  minutes = v;
  return true;
}

bool IsHexIdText(const std::string& text) {
  if (text.size() != 4) return false;
  for (char c : text)
    if (HexDigitValue(c) > 15) return false;
  return true;
}

const std::vector<std::string>& SensorTypeItems() {
  static const std::vector<std::string> kItems = {
      "VXA120激光传感器", "VXM440检测仪", "VXL220激光检测仪", "VXL240激光检测仪",
      "VXM420云测仪",     "自适应",       "Dylos DC1100",     "攀藤一代",
      "攀藤三代",         "益杉传感器",   "四方光电",         "PM100传感器VXA160"};
  return kItems;
}

int SensorTypeCode(int row) {
  // The rows run parallel to SensorTypeItems, and rows 5 and 6 both give 0.
  static const int kCodes[] = {120, 133, 131, 130, 132, 0, 0, 2187, 2189, 2190, 2191, 126};
  if (row < 0 || row >= int(sizeof kCodes / sizeof kCodes[0])) return -1;
  return kCodes[row];
}

}  // namespace calmath
