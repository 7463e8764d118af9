/*
 * Checks the calibration map used to turn raw sensor readings into values: piecewise-linear
 * interpolation through the five points, scaling of the outputs, guarded point edits, and the
 * 22-byte map file format. Each test starts from the factory map from CalMap_Init or the identity
 * map from CalMap_SetDefaults. It then calls the CalMap or map-file function and compares the
 * whole record byte for byte. The map-file tests write and read real files in a TempDir, so the
 * on-disk bytes are checked exactly, including the spare byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "model/cal_map.h"
#include "model/map_file.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

// Only CalMap_Init is called here, so everything the tests expect of the "factory" map comes from
// it.
CalMap Factory() {
  CalMap m{};
  CalMap_Init(&m);
  return m;
}

CalMap Identity() {
  CalMap m{};
  CalMap_SetDefaults(&m, kCalMapIdentity);
  return m;
}

// The 22 bytes of the factory map: count 5, spare 0, the points little-endian.
std::string FactoryBytes() {
  return std::string("\x05\x00"
                     "\x00\x00\x00\x00"
                     "\x14\x00\x07\x00"
                     "\x08\x02\xF4\x01"
                     "\xDA\x07\x28\x0A"
                     "\x34\x0D\x03\x15",
                     22);
}

// memcmp covers the whole record, spare byte included, so a function that leaves points alone but
// touches any other byte still fails the check.
bool SameMap(const CalMap& a, const CalMap& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void WriteBytes(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the bytes exactly as given, so hostile lengths and high bytes reach
  // LoadMapFile unchanged.
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::string s;
  platform::ReadWholeFile(path, s);
  return s;
}

}  // namespace

TEST(CalMapInterpolate, FactoryMapValues) {
  const CalMap m = Factory();
  struct Case {
    uint16_t in, out;
  } cases[] = {
      {0, 0},       {10, 3},      {20, 7},      {100, 85},   {520, 500},  {1000, 1176},
      {2010, 2600}, {3380, 5379}, {4000, 6636}, {65535, 386},  // extrapolated; the 16-bit sum wraps
  };
  // 10 lies halfway between the points (0, 0) and (20, 7), which gives 3.5. The expected 3 rather
  // than 4 shows that the fraction is dropped.
  for (const auto& c : cases) EXPECT_EQ(CalMap_Interpolate(&m, c.in), c.out) << "x=" << c.in;
}

TEST(CalMapInterpolate, IdentityMapMapsEveryInputToItself) {
  const CalMap m = Identity();
  for (int x = 1; x <= 3000; ++x) ASSERT_EQ(CalMap_Interpolate(&m, uint16_t(x)), x);
  EXPECT_EQ(CalMap_Interpolate(&m, 4000), 4000);
}

// An input below the first point is taken on the line from the origin: with point 0 at (100, 50),
// input 40 gives 40 × 50 / 100 = 20.
TEST(CalMapInterpolate, LineFromOriginEqualXAndMissingMap) {
  CalMap m = Identity();
  CalMap_SetPoint(&m, 0, 100, 50);
  EXPECT_EQ(CalMap_Interpolate(&m, 40), 20);

  CalMap flat = Identity();
  CalMap_SetPoint(&flat, 4, 1000, 2000);  // the last segment has no width
  // Past the zero-width last segment the result is 0 rather than a division by zero, while 999
  // still falls in the segment before it and maps to itself.
  EXPECT_EQ(CalMap_Interpolate(&flat, 1500), 0);
  EXPECT_EQ(CalMap_Interpolate(&flat, 999), 999);
  EXPECT_EQ(CalMap_Interpolate(nullptr, 100), 0);
}

TEST(CalMapInterpolate, CountByteNeverIndexesOutsideThePoints) {
  // Count 0 and 1 leave too few points for a segment, and 6 and 255 claim more than the five
  // points held.
  for (uint8_t count : {0, 1, 6, 255}) {
    CalMap m = Identity();
    m.count = count;
    (void)CalMap_Interpolate(&m, 2500);  // must stay inside the record (sanitizers)
    (void)CalMap_Interpolate(&m, 65535);
  }
}

TEST(CalMapScaleY, RoundsHalfUpAndIsAllOrNothing) {
  CalMap m = Factory();
  ASSERT_TRUE(CalMap_ScaleY(&m, 1.1f));
  // Each output is multiplied and rounded: 7 × 1.1 = 7.7 becomes 8, and 5379 × 1.1 = 5916.9
  // becomes 5917.
  const uint16_t want[] = {0, 8, 550, 2860, 5917};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.pt[i].y, want[i]) << i;

  struct Case {
    const char* name;
    float factor;
  } refused[] = {
      {"last point overflows", 20.0f},
      {"zero", 0.0f},
      {"negative", -1.0f},
      {"nan", std::numeric_limits<float>::quiet_NaN()},
      {"inf", std::numeric_limits<float>::infinity()},
  };
  // A factor of 20 refuses because 5379 × 20 = 107580 exceeds 65535. Each refused factor must
  // leave the map identical to a fresh factory map.
  for (const auto& c : refused) {
    CalMap f = Factory();
    EXPECT_FALSE(CalMap_ScaleY(&f, c.factor)) << c.name;
    EXPECT_TRUE(SameMap(f, Factory())) << c.name;
  }
  EXPECT_FALSE(CalMap_ScaleY(nullptr, 1.0f));
}

TEST(CalMapScaleY, OverflowInAnEarlierPointLeavesTheLaterOnesUntouched) {
  CalMap m = Factory();
  // Point 4 doubled is 200 and fits, while point 1 doubled is 80000 and does not. The whole map
  // must still come back unchanged.
  CalMap_SetPoint(&m, 4, 3380, 100);
  CalMap_SetPoint(&m, 1, 20, 40000);  // the first point done is fine, this one overflows
  CalMap before = m;
  EXPECT_FALSE(CalMap_ScaleY(&m, 2.0f));
  EXPECT_TRUE(SameMap(m, before));
}

TEST(CalMapPoints, SetCopyAndDefaultsIgnoreBadInput) {
  CalMap m = Factory();
  // Indices 5 and 255 lie outside the five points, copying from 7 or to 9 is out of range, and a
  // defaults selector of 2 is ignored. None of these calls may change a byte.
  CalMap_SetPoint(&m, 5, 1, 1);
  CalMap_SetPoint(&m, 255, 1, 1);
  CalMap_CopyPoint(&m, 0, 7);
  CalMap_CopyPoint(&m, 9, 0);
  CalMap_SetDefaults(&m, 2);
  EXPECT_TRUE(SameMap(m, Factory()));
  CalMap_SetPoint(nullptr, 0, 1, 1);

  CalMap_SetPoint(&m, 4, 1234, 4321);
  CalMap_CopyPoint(&m, 4, 0);
  EXPECT_EQ(m.pt[0].x, 1234);
  EXPECT_EQ(m.pt[0].y, 4321);

  // CalMap_Delete takes the handle itself and leaves it empty, as the final check shows.
  auto fresh = CalMap_New();
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(SameMap(*fresh, Factory()));
  CalMap_Delete(fresh);
  EXPECT_FALSE(fresh);
}

TEST(MapFile, HoldsExactlyTheLittleEndianMapBytes) {
  TempDir dir;
  const CalMap m = Factory();
  ASSERT_TRUE(SaveMapFile(dir.file("a.PM25Map"), &m));
  EXPECT_EQ(ReadBytes(dir.file("a.PM25Map")), FactoryBytes());

  // The load target starts as the identity map, so equality with the factory map proves every byte
  // came from the file.
  CalMap back = Identity();
  ASSERT_TRUE(LoadMapFile(dir.file("a.PM25Map"), &back));
  EXPECT_TRUE(SameMap(back, m));
}

// A map read from a file whose spare byte is set keeps every byte it was
// read with when saved again; initialised, it is the factory map, spare 0,
// byte for byte.
TEST(MapFile, ReadBytesKeptAndInitialisedMapIsTheFactoryBytes) {
  TempDir dir;
  // Count 5 keeps the record loadable. The spare byte 0x7E and the points 0x42 to 0x55 make any
  // byte rewritten on save show up.
  std::string stored = "\x05\x7E";
  for (int i = 2; i < 22; ++i) stored += char(0x40 + i);
  WriteBytes(dir.file("in.PM25Map"), stored);

  CalMap m = Identity();
  ASSERT_TRUE(LoadMapFile(dir.file("in.PM25Map"), &m));
  ASSERT_TRUE(SaveMapFile(dir.file("again.PM25Map"), &m));
  EXPECT_EQ(ReadBytes(dir.file("again.PM25Map")), stored);

  // Init must also clear the spare byte, since the saved file has to match the factory bytes with
  // spare 0.
  CalMap_Init(&m);
  ASSERT_TRUE(SaveMapFile(dir.file("init.PM25Map"), &m));
  EXPECT_EQ(ReadBytes(dir.file("init.PM25Map")), FactoryBytes());
}

TEST(MapFile, HostileOrMissingFilesAreRefusedAndTheMapKept) {
  TempDir dir;
  // Only the length or the count byte is wrong in each case below. Every case must be refused with
  // the map left as it was.
  std::string good(22, '\0');
  good[0] = 5;
  good[2] = 0x11;
  std::string badCount = good;
  badCount[0] = 6;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short", good.substr(0, 21)},
      {"one byte", "\x05"},
      {"long", good + "x"},
      {"count 6", badCount},
      {"count 255", std::string(22, '\xFF')},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.file("m"), c.bytes);
    CalMap m = Factory();
    EXPECT_FALSE(LoadMapFile(dir.file("m"), &m)) << c.name;
    EXPECT_TRUE(SameMap(m, Factory())) << c.name;
  }
  CalMap m = Factory();
  EXPECT_FALSE(LoadMapFile(dir.file("missing"), &m));
  EXPECT_TRUE(SameMap(m, Factory()));
  // The TempDir path itself is a folder, which cannot be read as a map file.
  EXPECT_FALSE(LoadMapFile(dir.path(), &m));  // a folder
  EXPECT_FALSE(LoadMapFile(dir.file("m"), nullptr));
}

TEST(MapFile, WriteFailureIsReported) {
  TempDir dir;
  const CalMap m = Factory();
  // Creating a plain file named "plain" makes "plain/x.PM25Map" impossible to create.
  WriteBytes(dir.file("plain"), "x");  // a file where a folder should be
  EXPECT_FALSE(SaveMapFile(dir.file("plain/x.PM25Map"), &m));
  EXPECT_FALSE(SaveMapFile(dir.file("x"), nullptr));
}

TEST(MapFile, ExtensionsOfEveryType) {
  struct Case {
    int code;
    const char* ext;
  } cases[] = {{2, ".PM25Map"}, {49, ".PM10Map"}, {17, ".JQMap"}, {33, ".TVOCMap"},
               {65, ".THMap"},  {97, ".CHCMap"},  {98, ".CHCMap"}, {0, ""}};
  for (const auto& c : cases) EXPECT_STREQ(MapFileExtension(c.code), c.ext) << c.code;
}
