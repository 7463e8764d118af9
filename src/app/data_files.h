// The arithmetic behind the main window's file commands, without any widget:
// names of saved recordings, matching files to devices by name, the
// averaged-curve export and the points of the reference scatter plot.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/record_data.h"

class SPMData;

namespace datafiles {

// ---- files beside the program
// The data folders beside the program: recordings and exports, raw AD
// recordings, reference-instrument files.
inline constexpr const char* kDataFolder = "PCUsbData";
inline constexpr const char* kWaveFolder = "WaveData";
inline constexpr const char* kTsiFolder = "TSIData";
// Removes the temporaries that saves cut short by a crash left in the
// program's folder and its data folders; run at start-up.
void RemoveStaleTemporaries();

// ---- saved recordings
// "_yymmdd_hhmmss" of a local date-time (14 Aug 2015 10:30:45 ->
// "_150814_103045"). Formatted here so no program-wide format changes.
std::string SaveStamp(double dateTime);
// A device label made safe as part of a file name: "/", "\" and control
// characters become "_"; an empty label becomes "_".
std::string SafeFileLabel(const std::string& label);
// folder + safe label + stamp + ".str". A name already in `used` gets "_2",
// "_3", ... before ".str" so that two devices with the same label never
// overwrite each other's recording; the name returned is added to `used`.
std::string RecordingFileName(const std::string& folder, const std::string& label, const std::string& stamp,
                              std::set<std::string>& used);
// The k-th (from 1) name to try for a new file at `path`: the path, then
// "_2", "_3", ... before its extension.
std::string NumberedName(const std::string& path, int k);
// The k-th (from 1) name of that form not in `used`: the name
// RecordingFileName gives, then the ones after it.
std::string FreeRecordingName(const std::string& folder, const std::string& label, const std::string& stamp,
                              const std::set<std::string>& used, int k);
// Saves the store as a new recording: under the first name of that form
// that neither `used` nor a file on disk holds, so that it never replaces a
// file (another program's saving in the same second included). `saved`
// gets the name, which is added to `used`; the results of
// SRecordData_SaveToNewFile.
int SaveNewRecording(const SRecordData* store, const std::string& folder, const std::string& label,
                     const std::string& stamp, std::set<std::string>& used, std::string& saved);
// The folder of a path with its trailing "/" ("" for a bare name).
std::string FolderOf(const std::string& path);
// The file name without its folders.
std::string FileNameOf(const std::string& path);
// The extension with its dot ("" when there is none), as written.
std::string ExtensionOf(const std::string& path);

// ---- matching files to devices
enum class Match { kYes, kNo, kTextTooShort, kFileTooShort };
// Whether `text` (a device's id text or name) occurs in `fileName`. A text
// or a file name shorter than `minChars` bytes cannot be matched.
Match MatchFileToText(const std::string& fileName, const std::string& text, size_t minChars);
// The same for a map file and a device's id text, except that an
// occurrence followed by a further id byte ("07 ") does not count: a 6-byte
// id text begins the name of every 7-byte id with the same first bytes.
Match MatchMapFileToId(const std::string& fileName, const std::string& idText, size_t minChars);
constexpr size_t kIdTextMinChars = 17;
constexpr size_t kDevNameMinChars = 4;
// The map type of a map file's extension (compared exactly): ".PM25Map" 2,
// ".JQMap" 17, ".TVOCMap" 33, ".PM10Map" 49; 0 for anything else.
int MapCodeOfExtension(const std::string& ext);

// ---- open dialog filters
// The filter list of the open dialog with entry `selected` (1-based:
// 1 Dylos, 2 ".str", 3 PM2.5 maps, 4 JQ maps, 5 TVOC maps, 6 TSI, 7 wave)
// first, so it is the one in force; entries separated by ";;".
std::string OpenDialogFilter(int selected);

// ---- averaged-curve export
// Row interval in seconds of the interval list's item (no selection: 1).
int ExportRowSeconds(int item);
// Records per row: row seconds / seconds per record, at least 1 (records
// that each stand for more than a row still give one row each).
int ExportStep(int rowSeconds, uint32_t stepSeconds);
// Records a store needs before the export writes its first row: the two
// it skips, one row's, and one more (the last row ends before the last
// record).
int ExportRecordsForFirstRow(int rowSeconds, uint32_t stepSeconds);
// Channel 13 (dot counts) is exported as is; the PM channels in tenths.
int ExportDivisor(int channel);
// The header piece of one device for the channel on display ("" for
// channels without one).
std::string ExportHeaderPiece(int channel);
// The time column's format: date and time of the row.
constexpr const char* kExportTimeFormat = "yyyy-mm-dd hh:nn:ss";

struct ExportInput {
  int channel = E_AIR_DATA_PM25;
  int rowSeconds = 1;
  // The stores of the devices in range, in order; null for a device
  // without a store (its cells stay empty).
  std::vector<const SRecordData*> stores;
  // The store that sets the rows: its step and last index give them, its
  // start time their times.
  const SRecordData* first = nullptr;
};
// The store that sets the rows of an export: of the stores that hold
// records the one that holds the most (the first of equals), so that a
// device without records never empties the export; null when none holds a
// record.
const SRecordData* RowStore(const std::vector<const SRecordData*>& stores);
// Header line then one line per row. A device's cell is the mean of the
// records it holds in the row's window (a window it only partly holds
// too); it is empty when it holds none, never a refusal code. A row's time
// is that of its first record: the start time of `first` plus the row's
// record index times its seconds per record (empty when the start time is
// not known).
std::vector<std::string> ExportLines(const ExportInput& in);
// UTF-8 with byte-order mark, lines ended by CR LF.
std::string CsvBytes(const std::vector<std::string>& lines);
// Writes the bytes, replacing the file whole. False when they could not all
// reach the disk; the old file then keeps every byte.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
// Writes the bytes as a new file under the first NumberedName of `path`
// that no file holds, replacing nothing; `saved` gets the name. False when
// they could not all reach the disk (nothing is left then).
bool WriteNewFile(const std::string& path, const std::string& bytes, std::string& saved);

// ---- reference against device
struct XYPoints {
  std::vector<double> x, y;
};
// x = device series a0, y = reference series a0, for as many entries as the
// shorter series holds.
XYPoints ReferencePoints(const SPMData& device, const SPMData& reference);
// The device series from a store: a0 = m_Count1um, a1 = m_Count25um,
// a2 = m_PM25, for m_Count records. False (series emptied) without records.
bool StoreToSeries(const SRecordData& store, SPMData& series);

}  // namespace datafiles
