/*
 * Tests SPMData, which holds a log's text lines and float arrays sized by Allocate. ParseLine
 * reads one comma-separated line into entry i of arrays 0 and 1. ParseAll runs ParseLine over the
 * lines until the entries run out, and ShowInSeries plots one array against the entry index.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "model/spm_data.h"
#include "platform/message_recorder.h"
#include "platform/number_text.h"
#include "support/temp_dir.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SPMDataTest, ParseLineTable) {
  // The second field is stored divided by 100 and the third by 10, truncating toward zero: 1234
  // gives 12, 56 gives 5, -150 gives -1. Spaces and a trailing CR are accepted.
  const struct { const char* line; bool ok; float a0, a1; } cases[] = {
      {"12/01/14 10:00, 1234, 56", true, 12, 5},
      {"12/01/14 10:00,1234,56", true, 12, 5},
      {"t, 99, 9", true, 0, 0},
      {"t, -150, -15", true, -1, -1},
      {"t,  200,  31\r", true, 2, 3},
      {"t,100,10,extra", false, 1, 7},  // the last field is not an integer: the first is kept
      {"12/01/14 10:00, 1234", false, 7, 7},
      {"no separators", false, 7, 7},
      {"", false, 7, 7},
  };
  for (const auto& c : cases) {
    SPMData d;
    ASSERT_TRUE(d.Allocate(1));
    d.m_Arrays[0][0] = 7;
    d.m_Arrays[1][0] = 7;
    bool ok = false;
    // A field that is not an integer may throw ConvertError rather than return false, and the test
    // counts either as a failed parse.
    try {
      ok = d.ParseLine(c.line, 0);
    } catch (const platform::ConvertError&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.line;
    EXPECT_FLOAT_EQ(d.m_Arrays[0][0], c.a0) << c.line;
    EXPECT_FLOAT_EQ(d.m_Arrays[1][0], c.a1) << c.line;
  }
}

TEST(SPMDataTest, ParseLineOutsideTheArraysWritesNothing) {
  SPMData d;
  EXPECT_FALSE(d.ParseLine("t, 100, 10", 0));  // no arrays yet
  ASSERT_TRUE(d.Allocate(2));
  EXPECT_FALSE(d.ParseLine("t, 100, 10", 2));
  EXPECT_FALSE(d.ParseLine("t, 100, 10", -1));
  EXPECT_TRUE(d.ParseLine("t, 100, 10", 1));
  EXPECT_FLOAT_EQ(d.m_Arrays[0][1], 1);
}

TEST(SPMDataTest, NotAnIntegerStopsTheParseWithAStopMessage) {
  // The recorder collects the messages issued while it lives. ParseAll must issue exactly one, a
  // Stop message naming the bad field with its leading space.
  platform::MessageRecorder rec;
  SPMData d;
  d.m_Lines = {"a, 100, 10", "b, 1x0, 10", "c, 300, 30"};
  ASSERT_TRUE(d.Allocate(3));
  EXPECT_THROW(d.ParseLine(d.m_Lines[1], 1), platform::ConvertError);
  // ParseAll catches what ParseLine throws, reports it and returns false, and entry 0, parsed
  // earlier, keeps its value.
  EXPECT_FALSE(d.ParseAll());
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].text, platform::InvalidIntegerMessage(" 1x0"));
  EXPECT_EQ(rec.entries()[0].kind, platform::MsgKind::Stop);
  EXPECT_FLOAT_EQ(d.m_Arrays[0][0], 1);
  EXPECT_FLOAT_EQ(d.m_Arrays[0][2], 0);  // the parse stopped before it
}

TEST(SPMDataTest, LoadsAndParsesACrlfLog) {
  TempDir dir;
  const std::string path = dir.file("dylos.txt");
  WriteFile(path,
            "12/01/14 10:00, 1234, 56\r\n"
            "12/01/14 10:01, 2000, 300\r\n"
            "a header line\r\n"
            "12/01/14 10:03, 99999, 12345\r\n");
  SPMData d;
  ASSERT_TRUE(d.LoadFromFile(path));
  // The header line is an entry too: it fails to parse, yet ParseAll still succeeds and leaves
  // that entry at 0.
  ASSERT_EQ(d.m_Count, 4);
  ASSERT_EQ(d.m_Lines.size(), 4u);
  EXPECT_EQ(d.m_Lines[0], "12/01/14 10:00, 1234, 56");
  EXPECT_TRUE(d.ParseAll());
  const float a0[] = {12, 20, 0, 999}, a1[] = {5, 30, 0, 1234};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(d.m_Arrays[0][i], a0[i]) << i;
    EXPECT_FLOAT_EQ(d.m_Arrays[1][i], a1[i]) << i;
    EXPECT_FLOAT_EQ(d.m_Arrays[2][i], 0) << i;  // allocated zeroed
    EXPECT_FLOAT_EQ(d.m_Arrays[3][i], 0) << i;
  }
  platform::ChartSeries s;
  const platform::Rgb red{255, 0, 0};
  // Each point has the entry index as x and the value from array 1 as y, drawn in the given
  // colour.
  EXPECT_TRUE(d.ShowInSeries(s, 1, red));
  ASSERT_EQ(s.count(), 4u);
  EXPECT_EQ(s.x(3), 3.0);
  EXPECT_EQ(s.y(3), 1234.0);
  EXPECT_EQ(s.pointColour(0), red);
}

TEST(SPMDataTest, MissingFileLeavesTheSeries) {
  TempDir dir;
  SPMData d;
  d.m_Lines = {"t, 100, 10"};
  ASSERT_TRUE(d.Allocate(1));
  // A file that cannot be opened returns false and keeps the lines and count already held.
  EXPECT_FALSE(d.LoadFromFile(dir.file("absent.txt")));
  EXPECT_EQ(d.m_Lines.size(), 1u);
  EXPECT_EQ(d.m_Count, 1);
}

TEST(SPMDataTest, EmptyFileGivesNoPoints) {
  TempDir dir;
  WriteFile(dir.file("empty.txt"), "");
  SPMData d;
  ASSERT_TRUE(d.LoadFromFile(dir.file("empty.txt")));
  EXPECT_EQ(d.m_Count, 0);
  EXPECT_TRUE(d.ParseAll());
  platform::ChartSeries s;
  s.AddY(1);
  // Showing zero entries also clears the point the series held before.
  EXPECT_TRUE(d.ShowInSeries(s, 0, {}));
  EXPECT_EQ(s.count(), 0u);
}

TEST(SPMDataTest, ArraysAllocateZeroedAndFree) {
  SPMData d;
  ASSERT_TRUE(d.Allocate(3));
  d.m_Arrays[2][1] = 5;
  ASSERT_TRUE(d.Allocate(3));
  EXPECT_FLOAT_EQ(d.m_Arrays[2][1], 0);
  // A negative count fails and leaves no entries, even though three were allocated before.
  EXPECT_FALSE(d.Allocate(-1));
  EXPECT_EQ(d.m_Count, 0);
  ASSERT_TRUE(d.Allocate(2));
  d.m_Arrays[3] = {};  // an array gone missing: showing it draws nothing
  platform::ChartSeries s;
  d.ShowInSeries(s, 3, {});
  EXPECT_EQ(s.count(), 0u);
  d.ShowInSeries(s, 4, {});
  EXPECT_EQ(s.count(), 0u);
  EXPECT_TRUE(d.FreeArrays());
  EXPECT_EQ(d.m_Count, 0);
  d.ShowInSeries(s, 0, {});
  EXPECT_EQ(s.count(), 0u);
}

TEST(SPMDataTest, MoreLinesThanEntriesParseOnlyTheEntries) {
  SPMData d;
  d.m_Lines = {"t, 100, 10", "t, 200, 20", "t, 300, 30"};
  ASSERT_TRUE(d.Allocate(2));
  // ParseAll stops once the two entries are filled, so the third line is never read and the arrays
  // keep their size.
  EXPECT_TRUE(d.ParseAll());
  EXPECT_FLOAT_EQ(d.m_Arrays[0][1], 2);
  EXPECT_EQ(d.m_Arrays[0].size(), 2u);
}

}  // namespace
