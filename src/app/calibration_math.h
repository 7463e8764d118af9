// The arithmetic and texts of the calibration workflows, without any
// window: the reference-value checks of the user calibration, the map-point
// edits of the mapping panel, the status digits of the map views and the
// messages that end a map write. Every edit is all or nothing: a refused
// edit leaves the map exactly as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/cal_map.h"

class KVTDeviceInfo;

namespace calmath {

// Operator texts of the user calibration.
extern const char* const kMsgNotNumber;
extern const char* const kMsgOldTooSmall;
extern const char* const kMsgRatio;
extern const char* const kMsgScaleFailed;
// A current value below 20 while acquisition is stopped: an old reading,
// not what the device measures now.
extern const char* const kMsgAcquisitionStopped;
// No reading of the current device yet: the field is emptied whenever
// another device becomes current.
extern const char* const kMsgNoReading;
// The current device's id or calibration map has not been read from it
// since it was opened: it is asked again, and nothing is written.
extern const char* const kMsgMapBeingRead;
// ... and it cannot be asked (not connected).
extern const char* const kMsgMapUnreadable;
// Status line of a map write that had to switch acquisition on, as the
// device's echoes are read by the acquisition tick.
extern const char* const kTextAcquisitionStartedForWrite;

// ---- user calibration

enum class RefCheck {
  kOk,
  kNotNumber,      // the reference text is not a finite number
  kOldTooSmall,    // the current value is below 20 (or not finite)
  kRatioOutOfRange // reference / current outside [0.5, 2.0]
};

struct RefResult {
  RefCheck check = RefCheck::kNotNumber;
  double reference = 0;  // the reference value typed
  float ratio = 0;       // reference / current, single precision
};

// Checks the reference text against the device's current value.
RefResult CheckReference(const std::string& referenceText, double current);
// The operator text of a refused check; empty for kOk.
std::string RefusalText(RefCheck check);
// The confirmation question for device `name` and the reference value.
std::string ConfirmText(const std::string& name, double reference);

// ---- map-point edits (points 0..4; 64-bit intermediates; a result that
// does not fit a 16-bit point field refuses the edit)

// Point k on the straight line through points a and b (by index).
// Refused: an index outside 0..4, a == b.
bool InterpolatePoint(CalMap& map, int a, int b, int k);
// Point k := (x, y) with x read off the line through points a and b at
// height y. Refused: an index outside 0..4, y_a == y_b, y outside 0..65535.
bool InterpolatePointY(CalMap& map, int a, int b, int64_t y, int k);
// Point k := (x, y) with x extended from points k+1 and k+2 down to height
// y's zero: s := slope of k+1..k+2 (single precision), x := x_{k+1} -
// trunc(y_{k+1} / s). Refused: k outside 0..2, a vertical or flat segment,
// y outside 0..65535.
bool SetZeroPoint(CalMap& map, int k, int64_t y);
// Points of the factory table into the map; the count byte stays.
void SetFactoryPoints(CalMap& map);

// A value typed in ug/m3 as tenths: v * 10 (+ 0.5 when `roundHalfUp`),
// truncated. False for a value whose tenths do not fit 32 bits.
bool ToTenths(double v, bool roundHalfUp, int64_t& out);

// ---- map views

// The five status digits of the map type (point 0 first); "---" for a map
// type without status (98, 0 before any type is in force).
std::string StatusDigits(const KVTDeviceInfo& dev, int mapType);
// Index of the map curve of device n in the window's series (0..49), -1
// for any other n.
int MapSeriesIndex(int n);

// ---- end of a map write

struct Completion {
  std::string text;    // empty: nothing to say
  bool toLog = false;  // goes to the frame log instead of a message box
};
// What a finished map write of every device tells the operator.
Completion CompletionFor(int mapType, bool pm25AndPm10);

// A device whose map write did not end confirmed.
struct WriteFailure {
  int index = 0;     // flat index
  std::string name;  // the device's name text
  bool echoedOther = false;  // echoed with other values (else: no answer)
  bool markedBad = false;    // marked bad by the operator: the step left it out
};
std::string WriteFailureText(const std::vector<WriteFailure>& failed);

// ---- device commands

// Cycle minutes typed by the operator: an integer 0..30.
bool ParseCycleMinutes(const std::string& text, int& minutes);
extern const char* const kMsgCycleMinutes;
// A new device id as the set-id frame takes it: four hex digits, either case.
bool IsHexIdText(const std::string& text);
extern const char* const kMsgIdHexDigits;
// Model code of a row of the sensor-type list; -1 outside the list.
int SensorTypeCode(int row);
// Texts of the sensor-type list, in row order.
const std::vector<std::string>& SensorTypeItems();

}  // namespace calmath
