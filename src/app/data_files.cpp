/*
 * Does the widget-free work of the main window's file commands. Recording names are built from a
 * folder, a cleaned label and a time stamp. A shared `used` set and NumberedName's "_k" suffixes
 * keep those names distinct across devices and against files on disk. The export takes its rows
 * from the store RowStore picks and fills each row with per-store means. CsvBytes renders the
 * rows, and the platform's whole-file or new-file writers store them. Map files are matched to
 * devices by the id text in their names, and stores are copied into SPMData series for the
 * reference plot.
 */
#include "app/data_files.h"

#include <algorithm>
#include <cstdio>

#include "app/display_modes.h"
#include "model/spm_data.h"
#include "model/value_text.h"
#include "platform/atomic_file.h"
#include "platform/date_time.h"
#include "platform/files.h"

namespace datafiles {

void RemoveStaleTemporaries() {
  for (const char* folder : {"", kDataFolder, kWaveFolder, kTsiFolder})
    platform::RemoveStaleTemporaries(platform::ProgramPath(folder));
}

std::string SaveStamp(double dateTime) { return platform::FormatDateTime("_yymmdd_hhnnss", dateTime); }

// Bytes at or above 0x80 are kept, so multibyte labels survive. Only separators, control bytes and
// DEL change.
std::string SafeFileLabel(const std::string& label) {
  if (label.empty()) return "_";
  std::string s = label;
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) c = '_';
  }
  return s;
}

std::string RecordingFileName(const std::string& folder, const std::string& label, const std::string& stamp,
                              std::set<std::string>& used) {
  // Takes the first free name and reserves it in `used` at once, so the next device with the same
  // label gets "_2".
  std::string name = FreeRecordingName(folder, label, stamp, used, 1);
  used.insert(name);
  return name;
}

// Only the file name's extension counts: "d/x.y/rec.str" with k = 3 gives "d/x.y/rec_3.str". A
// name without an extension gets "_3" at its end.
std::string NumberedName(const std::string& path, int k) {
  if (k <= 1) return path;
  const std::string ext = ExtensionOf(path);
  return path.substr(0, path.size() - ext.size()) + "_" + std::to_string(k) + ext;
}

std::string FreeRecordingName(const std::string& folder, const std::string& label, const std::string& stamp,
                              const std::set<std::string>& used, int k) {
  const std::string first = folder + SafeFileLabel(label) + stamp + ".str";
  // k counts down over the names not in `used`. With the plain name and "_2" used, k = 1 gives
  // "_3" and k = 2 gives "_4".
  for (int n = 1;; ++n) {
    std::string name = NumberedName(first, n);
    if (used.count(name) == 0 && --k == 0) return name;
  }
}

int SaveNewRecording(const SRecordData* store, const std::string& folder, const std::string& label,
                     const std::string& stamp, std::set<std::string>& used, std::string& saved) {
  // The save routine gets its k-th candidate through the lambda. Only a result of 0 or more
  // reserves the saved name.
  const int result = SRecordData_SaveToNewFile(
      store, [&](int k) { return FreeRecordingName(folder, label, stamp, used, k); }, saved);
  if (result >= 0) used.insert(saved);
  return result;
}

std::string FolderOf(const std::string& path) {
  // Both separators count. The folder keeps its separator, so FolderOf plus FileNameOf gives back
  // the path.
  const size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string FileNameOf(const std::string& path) {
  const size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtensionOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  // Searches the file name alone, so a dotted folder never yields an extension.
  const size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

Match MatchFileToText(const std::string& fileName, const std::string& text, size_t minChars) {
  // The text is checked first, so a too-short text reports kTextTooShort even when the file name
  // is short too.
  if (text.size() < minChars) return Match::kTextTooShort;
  if (fileName.size() < minChars) return Match::kFileTooShort;
  return fileName.find(text) != std::string::npos ? Match::kYes : Match::kNo;
}

Match MatchMapFileToId(const std::string& fileName, const std::string& idText, size_t minChars) {
  const Match m = MatchFileToText(fileName, idText, minChars);
  if (m != Match::kYes) return m;
  // Only digits and upper-case A-F count as hex here.
  auto hexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  // Every occurrence is tried. The name matches as soon as one occurrence is not followed by two
  // hex digits and a space, so a longer id after one copy does not hide a clean copy later in the
  // name.
  for (size_t p = fileName.find(idText); p != std::string::npos; p = fileName.find(idText, p + 1)) {
    const size_t after = p + idText.size();
    const bool idByteFollows = after + 3 <= fileName.size() && hexDigit(fileName[after]) &&
                               hexDigit(fileName[after + 1]) && fileName[after + 2] == ' ';
    if (!idByteFollows) return Match::kYes;
  }
  return Match::kNo;
}

int MapCodeOfExtension(const std::string& ext) {
  // Compared case-sensitively, so ".pm25map" gives 0.
  if (ext == ".PM25Map") return 2;
  if (ext == ".JQMap") return 17;
  if (ext == ".TVOCMap") return 33;
  if (ext == ".PM10Map") return 49;
  return 0;
}

std::string OpenDialogFilter(int selected) {
  static const char* const kFilters[] = {
      "Dylos文件(*.txt)",        "KVT文件(*.str)",        "PM2.5的标定文件(*.PM25map)",
      "甲醛的标定文件(*.JQmap)", "TVoc的标定文件(*.TVOCmap)", "TSI文件(*.csv)",
      "波形文件(*.bin)"};
  constexpr int kCount = static_cast<int>(std::size(kFilters));
  std::string s;
  // Selecting 3 gives entry 3, then 1, 2, 4, 5, 6, 7. A selection outside 1..7 keeps the listed
  // order.
  if (selected >= 1 && selected <= kCount) s = kFilters[selected - 1];
  for (int i = 1; i <= kCount; ++i) {
    if (i == selected) continue;
    if (!s.empty()) s += ";;";
    s += kFilters[i - 1];
  }
  return s;
}

int ExportRowSeconds(int item) {
  switch (item) {
    case 1: return 60;
    case 2: return 600;
    case 3: return 3600;
    default: return 1;
  }
}

int ExportStep(int rowSeconds, uint32_t stepSeconds) {
  // A step of 0 is taken as 1 second. Rows of 60 s over 1 s records give 60; over 600 s records,
  // 60 / 600 is 0 and becomes 1.
  const long long step = stepSeconds == 0 ? 1 : stepSeconds;
  return static_cast<int>(std::max<long long>(1, rowSeconds / step));
}

int ExportRecordsForFirstRow(int rowSeconds, uint32_t stepSeconds) {
  // With a step of 60 records, the first row needs 64 records. Rows start at record 2, and a row
  // starting at r needs r < m_LastIndex - step.
  return ExportStep(rowSeconds, stepSeconds) + 4;
}

int ExportDivisor(int channel) { return channel == E_AIR_DATA_DOTS ? 1 : 10; }

std::string ExportHeaderPiece(int channel) {
  switch (channel) {
    case app::kModePM25: return "PM2.5【ug/m^3】,";
    case app::kModePM10: return "PM10【ug/m^3】,";
    case app::kModePM25AndPM10: return "PM2.5【ug/m^3】,PM10【ug/m^3】,";
    case app::kModeParticleCount: return "颗粒数【个/0.01立方英寸】,";
    default: return "";
  }
}

namespace {

// One cell: the mean in the export's unit of the records the store holds
// in the window, or nothing when it holds none.
std::string MeanCell(const SRecordData* s, int channel, int start, int end, int divisor) {
  if (!s) return ",";
  const float mean = SRecordData_GetHeldAvg(s, channel, start, end);
  // Means of the exported channels are never negative: below 0 is a refusal.
  if (mean < 0) return ",";
  return FloatToText(mean / static_cast<float>(divisor), 6, 1) + ",";
}

}  // namespace

const SRecordData* RowStore(const std::vector<const SRecordData*>& stores) {
  // Strict > keeps the first of equal last indexes. Stores that are null, hold no records or have
  // a negative last index are passed over.
  const SRecordData* best = nullptr;
  for (const SRecordData* s : stores) {
    if (!s || !s->m_Records || s->m_Count == 0 || s->m_LastIndex < 0) continue;
    if (!best || s->m_LastIndex > best->m_LastIndex) best = s;
  }
  return best;
}

std::vector<std::string> ExportLines(const ExportInput& in) {
  std::vector<std::string> lines;
  std::string header;
  // One header piece per store with the time column last, the same order as the cells of each row.
  for (size_t k = 0; k < in.stores.size(); ++k) header += ExportHeaderPiece(in.channel);
  header += "时间";
  lines.push_back(header);
  // Without a row store only the header line is returned.
  if (!in.first) return lines;

  const int s = ExportStep(in.rowSeconds, in.first->m_StepSeconds);
  const long long last = static_cast<long long>(in.first->m_LastIndex) - s;
  const int divisor = ExportDivisor(in.channel);
  const double stepSeconds = in.first->m_StepSeconds == 0 ? 1 : in.first->m_StepSeconds;
  // Rows start at record 2 and each covers s records. With s = 60 and m_LastIndex 200, last is 140
  // and the rows cover [2,62), [62,122) and [122,182).
  for (long long r = 2; r < last; r += s) {
    const int start = static_cast<int>(r);
    const int end = static_cast<int>(r + s);
    std::string line;
    for (const SRecordData* store : in.stores) {
      line += MeanCell(store, in.channel, start, end, divisor);
      // Channel 9 adds a PM10 cell after each store's own cell.
      if (in.channel == 9) line += MeanCell(store, E_AIR_DATA_PM10, start, end, divisor);
    }
    // Record r began r steps of the store after record 0.
    if (in.first->m_StartTime > 0)
      line += platform::FormatDateTime(kExportTimeFormat, in.first->m_StartTime + r * stepSeconds / 86400.0);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string CsvBytes(const std::vector<std::string>& lines) {
  // Each line, the last included, ends in CR LF. An empty list gives only the leading mark.
  std::string out = "\xEF\xBB\xBF";
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  // Replaced whole or not at all: a failed export never costs the old file.
  return platform::ReplaceFileWhole(path, bytes.data(), bytes.size());
}

bool WriteNewFile(const std::string& path, const std::string& bytes, std::string& saved) {
  platform::AtomicFile f(path, platform::AtomicFile::Place::kNew);
  // && short-circuits: CommitNew runs only after every byte was written, and it takes its
  // candidate names from NumberedName.
  return f.Write(bytes.data(), bytes.size()) &&
         f.CommitNew([&path](int k) { return NumberedName(path, k); }, saved);
}

XYPoints ReferencePoints(const SPMData& device, const SPMData& reference) {
  XYPoints p;
  // Counts are clamped at 0 and capped by the array sizes, so a count larger than the arrays never
  // reads past them.
  const size_t n = static_cast<size_t>(std::max(0, std::min(device.m_Count, reference.m_Count)));
  const size_t have = std::min(device.m_Arrays[0].size(), reference.m_Arrays[0].size());
  const size_t m = std::min(n, have);
  p.x.reserve(m);
  p.y.reserve(m);
  for (size_t i = 0; i < m; ++i) {
    p.x.push_back(device.m_Arrays[0][i]);
    p.y.push_back(reference.m_Arrays[0][i]);
  }
  return p;
}

bool StoreToSeries(const SRecordData& store, SPMData& series) {
  // m_Count is capped by the capacity. Without a records pointer n is 0, so the series is freed
  // and false returned.
  const uint32_t n = store.m_Records ? std::min(store.m_Count, store.m_Capacity) : 0;
  if (n == 0 || !series.Allocate(static_cast<int>(n))) {
    series.FreeArrays();
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const SAirData& a = store.m_Records[i];
    // Raw words are copied unscaled.
    series.m_Arrays[0][i] = a.m_Count1um;
    series.m_Arrays[1][i] = a.m_Count25um;
    series.m_Arrays[2][i] = a.m_PM25;
  }
  return true;
}

}  // namespace datafiles
