// Names of saved recordings, file-to-device matching and the averaged-curve
// export, without any window.
#include "app/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/spm_data.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "support/save_faults.h"
#include "support/temp_dir.h"

namespace {

using datafiles::Match;

// Builds a local date-time value from calendar parts through the platform encoder, with months and
// days counted from 1 as written; save stamps and export start times in these tests come from it.
double At(int y, int mo, int d, int h, int mi, int s) {
  platform::DateTimeParts p;
  p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s;
  return platform::EncodeDateTime(p);
}

// A store of n records whose PM2.5, PM10 and dot words follow the index.
void Fill(SRecordData& s, int n, uint32_t stepSeconds = 1) {
  // The step is set before any record is appended. The ASSERT_TRUE below only returns from this
  // void helper when an append fails; the calling test carries on with fewer records.
  s.m_StepSeconds = stepSeconds;
  for (int i = 0; i < n; ++i) {
    SAirData a{};
    // Record i holds PM2.5 word 10 i, PM10 word 20 i, dot word 2 i and counts 1000 + i and 100 +
    // i. The export tests divide the PM words by 10, so record 3 shows as 3.0.
    a.m_PM25 = static_cast<uint16_t>(i * 10);
    a.m_PM10 = static_cast<uint16_t>(i * 20);
    a.m_Dots = static_cast<uint16_t>(2 * i);
    a.m_Count1um = static_cast<uint16_t>(1000 + i);
    a.m_Count25um = static_cast<uint16_t>(100 + i);
    ASSERT_TRUE(SRecordData_AppendRecord(&s, a));
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // Binary mode and istreambuf_iterator read the bytes unformatted, so CR LF pairs and a byte
  // order mark arrive unchanged; a file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(DataFilesNames, StampIsLocalDateAndTimeWithLeadingUnderscore) {
  struct Case {
    double when;
    const char* stamp;
  };
  // Each field is two digits with a leading zero: 2001-01-02 03:04:05 gives _010102_030405, and
  // the year 2099 keeps only 99.
  for (const Case& c : {Case{At(2015, 8, 14, 10, 30, 45), "_150814_103045"},
                        Case{At(2001, 1, 2, 3, 4, 5), "_010102_030405"},
                        Case{At(2099, 12, 31, 23, 59, 59), "_991231_235959"}}) {
    EXPECT_EQ(datafiles::SaveStamp(c.when), c.stamp);
  }
}

TEST(DataFilesNames, LabelsLoseSeparatorsAndControlCharacters) {
  struct Case {
    std::string label, safe;
  };
  // Slash and backslash each become an underscore, while dots stay, so "../../etc" keeps no
  // separator. Tab, newline and DEL each become one underscore, an empty label becomes "_", and
  // UTF-8 text passes unchanged. The explicit length 6 keeps all six characters, the trailing DEL
  // included.
  for (const Case& c : {Case{"N_1A2B_C3_120_A0", "N_1A2B_C3_120_A0"}, Case{"a/b\\c", "a_b_c"},
                        Case{"../../etc", ".._.._etc"}, Case{std::string("x\ty\nz\x7f", 6), "x_y_z_"},
                        Case{"", "_"}, Case{"传感器_U_120", "传感器_U_120"}}) {
    EXPECT_EQ(datafiles::SafeFileLabel(c.label), c.safe) << c.label;
  }
}

TEST(DataFilesNames, SameLabelTwiceNeverOverwrites) {
  std::set<std::string> used;
  // The used set is shared by these four calls. The second save of a_b gets _2 before .str, and
  // "a\\b" cleans to the same a_b, so it collides and gets _3. A label not yet used gets no
  // suffix.
  EXPECT_EQ(datafiles::RecordingFileName("d/", "a/b", "_150814_103045", used), "d/a_b_150814_103045.str");
  EXPECT_EQ(datafiles::RecordingFileName("d/", "a/b", "_150814_103045", used), "d/a_b_150814_103045_2.str");
  EXPECT_EQ(datafiles::RecordingFileName("d/", "a\\b", "_150814_103045", used), "d/a_b_150814_103045_3.str");
  EXPECT_EQ(datafiles::RecordingFileName("d/", "c", "_150814_103045", used), "d/c_150814_103045.str");
}

// Two programs saving recordings of one label in the same second: each
// recording lands under a name of its own, of the form one save gives two
// devices of one label, and none replaces another.
TEST(DataFilesNames, ConcurrentSavesOfOneLabelKeepEveryRecording) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  const std::string stamp = "_150814_103045";
  // Each save below uses a set of its own, so nothing in memory can keep the two programs apart;
  // only the files already in the folder can.
  constexpr int kPrograms = 2, kSaves = 30;
  const int failed = testsupport::FailuresInProcesses(kPrograms, [&](int p) {
    int failures = 0;
    for (int k = 0; k < kSaves; ++k) {
      SRecordData* store = SRecordData_New();
      SAirData a{};
      // The PM2.5 word p * 1000 + k differs for every save of every program, so counting distinct
      // values after loading shows whether any file replaced another.
      a.m_PM25 = static_cast<uint16_t>(p * 1000 + k);
      std::set<std::string> used;  // a save of its own each time
      std::string saved;
      // A save counts as failed when it returns a negative value or when the name it reports was
      // not added to the used set.
      if (!SRecordData_AppendRecord(store, a) ||
          datafiles::SaveNewRecording(store, folder, "N_1A2B", stamp, used, saved) < 0 || used.count(saved) != 1)
        ++failures;
      SRecordData_Delete(&store);
    }
    // Each program returns the count of its own failed saves.
    return failures;
  });
  EXPECT_EQ(failed, 0);
  std::set<std::string> names;
  std::set<int> values;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename().string());
    SRecordData* store = SRecordData_New();
    EXPECT_GT(SRecordData_LoadFromFile(store, e.path().string()), 0) << e.path();
    // Only stores holding exactly one record add a value; the load check above already flags any
    // file that does not load.
    if (store->m_Count == 1) values.insert(store->m_Records[0].m_PM25);
    SRecordData_Delete(&store);
  }
  std::set<std::string> expectedNames = {"N_1A2B" + stamp + ".str"};
  // The 60 saves expect one name without a suffix and the suffixes _2 to _60, with no gaps.
  for (int k = 2; k <= kPrograms * kSaves; ++k) expectedNames.insert("N_1A2B" + stamp + "_" + std::to_string(k) + ".str");
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(values.size(), size_t{kPrograms * kSaves});
}

TEST(DataFilesNames, PathPieces) {
  // FolderOf keeps the trailing slash and gives an empty string for a bare name.
  EXPECT_EQ(datafiles::FolderOf("/a/b/c.str"), "/a/b/");
  EXPECT_EQ(datafiles::FolderOf("c.str"), "");
  EXPECT_EQ(datafiles::FileNameOf("/a/b/c.str"), "c.str");
  // Only the last path component is searched, so the dot in the folder "b.x" is ignored; the
  // extension keeps its case and its dot.
  EXPECT_EQ(datafiles::ExtensionOf("/a/b.x/c.PM25Map"), ".PM25Map");
  EXPECT_EQ(datafiles::ExtensionOf("/a/b.x/c"), "");
}

TEST(DataFilesMatch, ShortTextsAreRefusedAndOtherwiseTheTextMustOccur) {
  // The last argument of each case is the least length accepted: a text shorter than it gives
  // kTextTooShort, and a file path shorter than it gives kFileTooShort ("short.PM25Map" is 13
  // characters against 17, "a.s" 3 against 4).
  const std::string id = "AA BB CC DD EE FF ";  // 18 characters
  struct Case {
    std::string file, text;
    size_t min;
    Match expected;
  };
  for (const Case& c : {
           Case{"/p/PCUsbData/AA BB CC DD EE FF .PM25Map", id, 17, Match::kYes},
           Case{"/p/PCUsbData/AA BB CC DD EE 00 .PM25Map", id, 17, Match::kNo},
           Case{"/p/PCUsbData/AA BB CC DD EE FF .PM25Map", "AA BB", 17, Match::kTextTooShort},
           Case{"short.PM25Map", id, 17, Match::kFileTooShort},
           Case{"/p/x_1A2B_C3_150814_103045.str", "1A2B", 4, Match::kYes},
           Case{"/p/x_1A2C_C3_150814_103045.str", "1A2B", 4, Match::kNo},
           Case{"/p/x.str", "1A2", 4, Match::kTextTooShort},
           Case{"a.s", "1A2B", 4, Match::kFileTooShort},
       }) {
    EXPECT_EQ(datafiles::MatchFileToText(c.file, c.text, c.min), c.expected) << c.file << " / " << c.text;
  }
}

// A 6-byte id text begins the name of every 7-byte id that starts with the
// same bytes: those files belong to other sensors.
TEST(DataFilesMatch, AMapFileMatchesAnIdTextNoFurtherIdByteFollows) {
  const std::string six = "AA BB CC DD EE FF ", seven = "AA BB CC DD EE FF 07 ";
  struct Case {
    std::string file, id;
    Match expected;
  };
  for (const Case& c : {
           // A match needs the id text with no further two-digit byte right after it: "FF 07 "
           // refuses the 6-byte id, while "0 " and "old" do not count as a byte. Text before the
           // id and a folder named after a longer id leave the file's own name to decide.
           Case{"/p/AA BB CC DD EE FF .PM25Map", six, Match::kYes},
           Case{"/p/AA BB CC DD EE FF 07 .PM25Map", six, Match::kNo},
           Case{"/p/AA BB CC DD EE FF 07 .PM25Map", seven, Match::kYes},
           Case{"/p/AA BB CC DD EE FF .PM25Map", seven, Match::kNo},
           Case{"/p/copy of AA BB CC DD EE FF .PM25Map", six, Match::kYes},
           Case{"/p/AA BB CC DD EE FF old.PM25Map", six, Match::kYes},
           Case{"/p/AA BB CC DD EE FF 0 .PM25Map", six, Match::kYes},
           Case{"/p/AA BB CC DD EE FF 07 /AA BB CC DD EE FF .PM25Map", six, Match::kYes},
           Case{"/p/AA BB CC DD EE 00 .PM25Map", six, Match::kNo},
           Case{"/p/AA BB CC DD EE FF .PM25Map", "AA BB", Match::kTextTooShort},
           Case{"short.PM25Map", six, Match::kFileTooShort},
       }) {
    EXPECT_EQ(datafiles::MatchMapFileToId(c.file, c.id, datafiles::kIdTextMinChars), c.expected)
        << c.file << " / " << c.id;
  }
}

TEST(DataFilesMatch, MapExtensionsAreComparedExactly) {
  struct Case {
    const char* ext;
    int code;
  };
  // The four map codes 2, 17, 33 and 49 are also the map types CaptionsForMode gives. Matching is
  // case-sensitive, so any other spelling, an unknown map or an empty extension gives 0.
  for (const Case& c : {Case{".PM25Map", 2}, Case{".JQMap", 17}, Case{".TVOCMap", 33}, Case{".PM10Map", 49},
                        Case{".pm25map", 0}, Case{".PM25map", 0}, Case{".THMap", 0}, Case{"", 0}}) {
    EXPECT_EQ(datafiles::MapCodeOfExtension(c.ext), c.code) << c.ext;
  }
}

TEST(DataFilesMatch, TheSelectedFilterComesFirstAndNoneIsLost) {
  const std::string f = datafiles::OpenDialogFilter(2);
  // rfind with position 0 checks for a prefix: selection 2 puts the KVT entry first, then Dylos,
  // then the PM2.5 map.
  EXPECT_EQ(f.rfind("KVT文件(*.str);;Dylos文件(*.txt);;PM2.5的标定文件(*.PM25map)", 0), 0u) << f;
  for (int sel : {1, 3, 7}) {
    const std::string g = datafiles::OpenDialogFilter(sel);
    // For every selection tried, all seven entries remain somewhere in the filter text.
    for (const char* part : {"Dylos文件(*.txt)", "KVT文件(*.str)", "PM2.5的标定文件(*.PM25map)",
                             "甲醛的标定文件(*.JQmap)", "TVoc的标定文件(*.TVOCmap)", "TSI文件(*.csv)",
                             "波形文件(*.bin)"})
      EXPECT_NE(g.find(part), std::string::npos) << sel << " " << part;
  }
  EXPECT_EQ(datafiles::OpenDialogFilter(3).rfind("PM2.5的标定文件(*.PM25map);;", 0), 0u);
}

TEST(DataFilesExport, RowIntervalAndStep) {
  // A choice of 0 or below gives 1 s rows, and choices 1, 2 and 3 give a minute, ten minutes and
  // an hour.
  EXPECT_EQ(datafiles::ExportRowSeconds(-1), 1);
  EXPECT_EQ(datafiles::ExportRowSeconds(0), 1);
  EXPECT_EQ(datafiles::ExportRowSeconds(1), 60);
  EXPECT_EQ(datafiles::ExportRowSeconds(2), 600);
  EXPECT_EQ(datafiles::ExportRowSeconds(3), 3600);
  struct Case {
    int row;
    uint32_t step;
    int records;
  };
  // Records per row is the row length over the step, truncated and at least 1: 600 / 7 gives 85, a
  // step longer than the row gives 1, and a step of 0 counts as 1 s, giving 60.
  for (const Case& c : {Case{1, 1, 1}, Case{60, 1, 60}, Case{60, 2, 30}, Case{600, 7, 85},
                        // records longer than a row: one record per row, never 0
                        Case{1, 2, 1}, Case{60, 4000000000u, 1}, Case{60, 0, 60}}) {
    EXPECT_EQ(datafiles::ExportStep(c.row, c.step), c.records) << c.row << "/" << c.step;
  }
}

TEST(DataFilesExport, OneMinuteRowsOverTwoHundredRecords) {
  SRecordData s;
  Fill(s, 200);
  datafiles::ExportInput in;
  in.channel = 7;
  in.rowSeconds = 60;
  in.stores = {&s};
  in.first = &s;
  s.m_StartTime = At(2015, 8, 14, 10, 0, 0);
  // Each row's time is the start time plus its first record's index times the step: record 2 at 1
  // s per record gives 10:00:02, and record 62 gives 10:01:02.
  const std::vector<std::string> lines = datafiles::ExportLines(in);
  // Rows start at records 2, 62 and 122 (122 < 199 - 60); m_PM25 = 10 i, so
  // the mean over r .. r+59 in ug/m3 is r + 29.5.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "PM2.5【ug/m^3】,时间");
  EXPECT_EQ(lines[1], "31.5,2015-08-14 10:00:02");
  EXPECT_EQ(lines[2], "91.5,2015-08-14 10:01:02");
  EXPECT_EQ(lines[3], "151.5,2015-08-14 10:02:02");
}

TEST(DataFilesExport, ChannelsChooseHeaderDivisorAndCells) {
  SRecordData s;
  Fill(s, 20);
  struct Case {
    int channel;
    const char* header;
    const char* row2;  // records 2 to 4 (row interval 3 s)
  };
  for (const Case& c : {
           // Records 2 to 4 hold PM2.5 words 20, 30 and 40, mean 30, which shows as 3.0; PM10
           // gives 6.0 from 40, 60 and 80. Channel 9 fills two cells, and the time cell stays
           // empty because no start time is set.
           Case{7, "PM2.5【ug/m^3】,时间", "3.0,"},
           Case{8, "PM10【ug/m^3】,时间", "6.0,"},
           Case{9, "PM2.5【ug/m^3】,PM10【ug/m^3】,时间", "3.0,6.0,"},
           Case{13, "颗粒数【个/0.01立方英寸】,时间", "6.0,"},  // dots 4, 6, 8: not divided
           Case{10, "时间", "100.3,"},                          // no header piece, counts / 10
           Case{20, "时间", ","},                               // refused channel: empty cell
       }) {
    datafiles::ExportInput in;
    in.channel = c.channel;
    in.rowSeconds = 3;
    in.stores = {&s};
    in.first = &s;
    const std::vector<std::string> lines = datafiles::ExportLines(in);
    ASSERT_GE(lines.size(), 2u) << c.channel;
    EXPECT_EQ(lines[0], c.header) << c.channel;
    EXPECT_EQ(lines[1], c.row2) << c.channel;
  }
}

TEST(DataFilesExport, ShorterStoresGiveTheMeanOfWhatTheyHoldAndEmptyCellsOnlyWithout) {
  SRecordData longer, shorter, empty;
  Fill(longer, 30);
  Fill(shorter, 9);
  datafiles::ExportInput in;
  in.channel = 7;
  in.rowSeconds = 4;
  in.stores = {&longer, &shorter, nullptr, &empty};
  in.first = &longer;
  // The cells run in store order, with the time column last: the null store and the store without
  // records give the two empty cells before it, and the time cell stays empty because no start
  // time is set.
  const std::vector<std::string> lines = datafiles::ExportLines(in);
  // Rows 2, 6, ..., 22 (< 29 - 4). The shorter store (records 0..8) fills
  // the row of records 2..5 and, with its last three, the row of 6..9; its
  // newest record counts too. Later rows and the stores without records
  // leave their cells empty.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "3.5,3.5,,,");
  // The longer store's records 6 to 9 hold words 60 to 90, giving 7.5; the shorter one holds only
  // 6 to 8, with words 60, 70 and 80, giving 7.0.
  EXPECT_EQ(lines[2], "7.5,7.0,,,");
  EXPECT_EQ(lines[3], "11.5,,,,");
  EXPECT_EQ(lines[6], "23.5,,,,");
  // No cell may contain a minus sign, so neither a date nor a negative mean appears while the
  // start time is unknown.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].find('-'), std::string::npos) << lines[i];
}

TEST(DataFilesExport, RowsWithoutAKnownStartTimeHaveNoTime) {
  SRecordData s;
  Fill(s, 10);  // appended, as a loaded or computed trace: no start time
  datafiles::ExportInput in;
  in.stores = {&s};
  in.first = &s;
  const std::vector<std::string> lines = datafiles::ExportLines(in);
  ASSERT_EQ(lines.size(), 7u);
  // With the input left at its defaults, the first row is record 2 alone, whose PM2.5 word 20
  // shows as 2.0; six rows, 2 to 7, follow the header.
  EXPECT_EQ(lines[1], "2.0,");
  s.m_StartTime = At(2015, 8, 14, 23, 59, 58);  // the rows run into the next day
  // Record 2 at 1 s after 23:59:58 lands exactly on midnight, and the date moves to the next day.
  EXPECT_EQ(datafiles::ExportLines(in)[1], "2.0,2015-08-15 00:00:00");
}

TEST(DataFilesExport, LongRecordsGiveOneRowEachAndTimeFollowsTheStep) {
  SRecordData s;
  Fill(s, 10, 2);  // each record stands for 2 s: more than the 1 s rows
  datafiles::ExportInput in;
  in.channel = 7;
  in.rowSeconds = 1;
  in.stores = {&s};
  in.first = &s;
  s.m_StartTime = At(2015, 8, 14, 10, 0, 0);
  // One record per row, and time advances by the 2 s step: record 2 is 4 s after the start and
  // record 7 is 14 s after it.
  const std::vector<std::string> lines = datafiles::ExportLines(in);
  ASSERT_EQ(lines.size(), 7u);  // rows 2 .. 7 (< 9 - 1)
  EXPECT_EQ(lines[1], "2.0,2015-08-14 10:00:04");
  EXPECT_EQ(lines[6], "7.0,2015-08-14 10:00:14");
}

TEST(DataFilesExport, EmptyFirstStoreGivesTheHeaderOnly) {
  SRecordData empty;
  datafiles::ExportInput in;
  in.stores = {&empty, &empty};
  in.first = &empty;
  // The header still names one column per store even when neither holds a record, and a null first
  // store also gives only the header.
  EXPECT_EQ(datafiles::ExportLines(in), std::vector<std::string>{"PM2.5【ug/m^3】,PM2.5【ug/m^3】,时间"});
  in.first = nullptr;
  EXPECT_EQ(datafiles::ExportLines(in).size(), 1u);
}

TEST(DataFilesExport, RowsFollowTheStoreThatHoldsTheMostRecords) {
  SRecordData empty, five, nine, alsoNine;
  Fill(five, 5);
  Fill(nine, 9);
  Fill(alsoNine, 9);
  struct Case {
    const char* name;
    std::vector<const SRecordData*> stores;
    const SRecordData* expected;
  };
  const Case cases[] = {
      {"an empty store first", {&empty, nullptr, &five}, &five},
      {"the longest wherever it stands", {&five, &nine, &empty}, &nine},
      {"the first of equals", {&nine, &alsoNine}, &nine},
      {"no store holds a record", {&empty, nullptr}, nullptr},
      {"no store", {}, nullptr},
  };
  // A null entry is skipped, ties go to the earlier store, and no store with records gives null.
  for (const Case& c : cases) EXPECT_EQ(datafiles::RowStore(c.stores), c.expected) << c.name;
}

TEST(DataFilesExport, CsvBytesHaveByteOrderMarkAndCrLf) {
  // The UTF-8 byte order mark comes first, and every line, the last included, ends in CR LF; an
  // empty list gives only the mark.
  EXPECT_EQ(datafiles::CsvBytes({"PM2.5【ug/m^3】,时间", "1.5,x"}),
            "\xEF\xBB\xBF"
            "PM2.5【ug/m^3】,时间\r\n1.5,x\r\n");
  EXPECT_EQ(datafiles::CsvBytes({}), "\xEF\xBB\xBF");
}

TEST(DataFilesExport, WriteReportsFailure) {
  TempDir dir;
  const std::string ok = dir.file("out.csv");
  EXPECT_TRUE(datafiles::WriteWholeFile(ok, "abc"));
  EXPECT_EQ(ReadAll(ok), "abc");
  // A second write replaces the whole file.
  EXPECT_TRUE(datafiles::WriteWholeFile(ok, "d"));  // replaced, not appended
  EXPECT_EQ(ReadAll(ok), "d");
  // A folder that is a regular file, a folder that does not exist, a full
  // device: each is refused (as root too).
  EXPECT_FALSE(datafiles::WriteWholeFile(ok + "/x.csv", "abc"));
  // A missing folder is not created, so the write fails.
  EXPECT_FALSE(datafiles::WriteWholeFile(dir.file("missing/x.csv"), "abc"));
  // The 70000-byte body goes to /dev/full, which takes no data, so the write must report failure.
  EXPECT_FALSE(datafiles::WriteWholeFile("/dev/full", std::string(70000, 'x')));
}

TEST(DataFilesReference, PointsPairTheShorterSeries) {
  SPMData device, reference;
  device.Allocate(3);
  for (int i = 0; i < 3; ++i) device.m_Arrays[0][size_t(i)] = float(i + 1);
  // Index i of the device's array 0 pairs with index i of the reference's array 0.
  datafiles::XYPoints p = datafiles::ReferencePoints(device, reference);
  EXPECT_TRUE(p.x.empty());  // empty reference: no point
  reference.Allocate(2);
  reference.m_Arrays[0] = {10, 20};
  p = datafiles::ReferencePoints(device, reference);
  // Three device values against two reference values give two points, cut to the shorter series.
  EXPECT_EQ(p.x, (std::vector<double>{1, 2}));
  EXPECT_EQ(p.y, (std::vector<double>{10, 20}));
}

TEST(DataFilesReference, StoreToSeriesCopiesCountsAndPm) {
  SRecordData s;
  Fill(s, 3);
  SPMData series;
  ASSERT_TRUE(datafiles::StoreToSeries(s, series));
  EXPECT_EQ(series.m_Count, 3);
  // Array 0 takes the first count words, array 1 the second, and array 2 the PM2.5 words
  // undivided: 0, 10 and 20.
  EXPECT_EQ(series.m_Arrays[0], (std::vector<float>{1000, 1001, 1002}));
  EXPECT_EQ(series.m_Arrays[1], (std::vector<float>{100, 101, 102}));
  EXPECT_EQ(series.m_Arrays[2], (std::vector<float>{0, 10, 20}));
  SRecordData empty;
  // An empty store returns false and still leaves the series with a count of 0.
  EXPECT_FALSE(datafiles::StoreToSeries(empty, series));
  EXPECT_EQ(series.m_Count, 0);
}

// Saves cut short by a crash leave their temporaries beside the settings,
// the port list and the data folders; the next start removes them.
TEST(DataFilesStartUp, StaleTemporariesBesideTheProgramAreRemoved) {
  TempDir dir;
  const std::string saved = platform::ProgramDir();
  // The program folder is pointed at the temporary folder so that the clean-up only sees these
  // files; it is restored before the checks.
  platform::SetProgramDir(dir.path());
  const std::vector<std::string> stale = {"DravoCalibrate.ini.tmpa1B2c3", "KVTComList.txt.tmpXyZ123",
                                          "PCUsbData/dev1_150814_103045.str.tmpQQQQQQ",
                                          "WaveData/all.bin.tmp000000", "TSIData/t.csv.tmpabcdef"};
  // Only names with characters after ".tmp" count as stale, so "notes.tmp" stays, and so do the
  // files the temporaries would have replaced.
  const std::vector<std::string> kept = {"DravoCalibrate.ini", "PCUsbData/dev1_150814_103045.str",
                                         "PCUsbData/notes.tmp"};
  for (const auto& n : kept) ASSERT_TRUE(platform::WriteFileAtomic(dir.file(n), std::string("x")));
  for (const auto& n : stale) ASSERT_TRUE(platform::WriteFileAtomic(dir.file(n), std::string("x")));
  datafiles::RemoveStaleTemporaries();
  platform::SetProgramDir(saved);
  for (const auto& n : stale) EXPECT_FALSE(std::filesystem::exists(dir.file(n))) << n;
  for (const auto& n : kept) EXPECT_TRUE(std::filesystem::exists(dir.file(n))) << n;
}

}  // namespace
