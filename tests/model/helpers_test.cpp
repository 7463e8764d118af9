/*
 * Covers the small helpers the model code is built on: hex digit and byte text, number formatting,
 * little- and big-endian reads and byte search, a saturating 16-bit sum with an 8-bit count, float
 * mean, smoothing and correlation, splitting paths into parts, and file length. Each test calls
 * the helpers directly with table-driven inputs. Edge values such as empty, negative, NaN and
 * overflowing inputs are checked next to the ordinary ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/byte_read.h"
#include "model/float_stats.h"
#include "model/hex_text.h"
#include "model/path_part.h"
#include "model/slot_sum.h"
#include "model/value_text.h"
#include "support/temp_dir.h"

TEST(HexText, DigitValues) {
  // Letters beyond f still count on (G is 16, Z is 35), case does not matter, and any other
  // character gives 255.
  const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'F', 15}, {'G', 16},
                                        {'z', 35}, {'Z', 35}, {'-', 255}, {' ', 255}, {'\xE6', 255}};
  for (auto [c, v] : cases) EXPECT_EQ(HexDigitValue(c), v) << c;
}

TEST(HexText, BytesAndTexts) {
  // Bytes are taken two digits at a time. A trailing odd digit is dropped, so a single digit gives
  // nothing.
  EXPECT_EQ(HexTextToBytes("1A2B3"), (std::vector<uint8_t>{0x1A, 0x2B}));
  EXPECT_EQ(HexTextToBytes("ff"), (std::vector<uint8_t>{0xFF}));
  EXPECT_EQ(HexTextToBytes("G0"), (std::vector<uint8_t>{0x00}));  // 16 * 16 truncated to 8 bits
  EXPECT_TRUE(HexTextToBytes("1").empty());
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(ByteToHex(0xFF), "FF");
  HEXTrans log;
  const uint8_t frame[] = {0xAA, 0x05, 0x00};
  // The frame formatter puts a space after every byte, including the last.
  EXPECT_EQ(log.BytesToHex(frame, 2), "AA 05 ");
  EXPECT_EQ(log.BytesToHex(frame, 3), "AA 05 00 ");
  EXPECT_EQ(log.BytesToHex(frame, 0), "");
  EXPECT_EQ(log.ByteToHex(0xAB), "AB");
}

TEST(ValueText, Formats) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {IntToText(-42), "-42"},
      {IntToText(0), "0"},
      {IntToText2(8), "08"},
      {IntToText2(9), "09"},
      {IntToText2(0), "00"},
      {IntToText2(10), "10"},
      {IntToText2(-3), "-3"},
      {FloatToText1(0.005f), "0"},
      {FloatToText1(-3.0f), "0"},
      {FloatToText1(std::nanf("")), "0"},
      {FloatToText1(12.34f), "12.3"},
      {FloatToText1(123.4f), "123.4"},
      {FloatToText1(4.1f), "4.1"},
      {FloatToText1(0.05f), "0.1"},
      {RatioToText(500, 5, 10), " 50.0"},
      {RatioToText(7, 5, 10), "  0.7"},
      {RatioToText(-15, 5, 10), " -1.5"},
      {RatioToText(123456, 5, 10), "12345.6"},
      {RatioToText(5, 5, 0), "  0.0"},
      {FloatToText(3.14159f, 15, 2), "3.14"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ByteRead, EndianReadsAndSearch) {
  const uint8_t b[] = {0x34, 0x12, 0x78, 0x56, 0xAA};
  EXPECT_EQ(GetU16(b), 0x1234);
  EXPECT_EQ(GetU32(b), 0x56781234u);
  EXPECT_EQ(GetU16BE(b), 0x3412);
  // FindByte returns the index of the first match, or -1 when there is none; a zero or negative
  // length searches nothing.
  EXPECT_EQ(FindByte(b, 5, 0xAA), 4);
  EXPECT_EQ(FindByte(b, 4, 0xAA), -1);
  EXPECT_EQ(FindByte(b, 5, 0x12), 1);
  EXPECT_EQ(FindByte(b, 0, 0x34), -1);
  EXPECT_EQ(FindByte(b, -3, 0x34), -1);
}

TEST(SlotSum, SaturatesAndAverages) {
  SlotSum s;
  SlotSum_Reset(&s);
  EXPECT_EQ(SlotSum_Mean(&s), 0);
  // 60000 + 6000 would pass 65535, so the sum stops there, and the mean is 65535 / 2 = 32767.
  SlotSum_Add(&s, 60000);
  SlotSum_Add(&s, 6000);
  EXPECT_EQ(s.sum, 65535);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(SlotSum_Mean(&s), 32767);

  SlotSum_Reset(&s);
  SlotSum_Add(&s, 65535);  // 65535 - 0 <= v: saturates
  EXPECT_EQ(s.sum, 65535);
  SlotSum_Reset(&s);
  SlotSum_Add(&s, 100);
  SlotSum_Add(&s, 65435);  // exactly reaching the top saturates as well
  EXPECT_EQ(s.sum, 65535);
  SlotSum_Reset(&s);
  // The count is 8 bits wide, so 256 adds bring it back to 0. The mean then returns 0 instead of
  // dividing by zero.
  for (int i = 0; i < 256; ++i) SlotSum_Add(&s, 0);
  EXPECT_EQ(s.count, 0);  // the count wraps
  EXPECT_EQ(SlotSum_Mean(&s), 0);
}

TEST(FloatStats, MeanAndSmoothing) {
  const float v[] = {1, 2, 3, 4, 5, 6};
  EXPECT_FLOAT_EQ(DataMean(v, 3, 2), 3.5f);
  EXPECT_FLOAT_EQ(DataMean(v, 2, 1), 1.5f);
  EXPECT_EQ(DataMean(v, 0, 5), 0.0f);
  EXPECT_EQ(DataMean(nullptr, 3, 1), 0.0f);

  std::vector<float> s = {1, 2, 3, 4};
  // A radius of 1 averages up to three neighbours and fewer at the ends: (1+2)/2 = 1.5 and
  // (1+2+3)/3 = 2.
  EXPECT_TRUE(SmoothData(s.data(), 4, 1));
  EXPECT_EQ(s, (std::vector<float>{1.5f, 2, 3, 3.5f}));
  s = {1, 2, 3, 4};
  SmoothData(s.data(), 4, 10);  // window wider than the data: every value the mean
  for (float x : s) EXPECT_FLOAT_EQ(x, 2.5f);
  s = {1, 2, 3};
  SmoothData(s.data(), 3, 0);
  EXPECT_EQ(s, (std::vector<float>{1, 2, 3}));
  // A negative radius sets every value to 0 and does not leave the data as it was.
  SmoothData(s.data(), 3, -1);
  EXPECT_EQ(s, (std::vector<float>{0, 0, 0}));
  EXPECT_TRUE(SmoothData(nullptr, 0, 1));
}

TEST(FloatStats, Correlation) {
  const float a[] = {1, 2, 3, 4, 5};
  const float up[] = {2, 4, 6, 8, 10};
  const float down[] = {5, 4, 3, 2, 1};
  const float flat[] = {7, 7, 7, 7, 7};
  EXPECT_NEAR(CorrelationCoefficient(a, up, 5), 1.0f, 1e-6);
  EXPECT_NEAR(CorrelationCoefficient(a, down, 5), -1.0f, 1e-6);
  // A series with no spread, or fewer than two values, gives 0 instead of a division by zero.
  EXPECT_EQ(CorrelationCoefficient(a, flat, 5), 0.0f);
  EXPECT_EQ(CorrelationCoefficient(flat, flat, 5), 0.0f);
  EXPECT_EQ(CorrelationCoefficient(a, up, 0), 0.0f);
  EXPECT_EQ(CorrelationCoefficient(a, up, 1), 0.0f);
}

TEST(PathPart, Pieces) {
  struct Case {
    const char* path;
    const char* parts[5];
  } cases[] = {
      {"C:\\data\\run.1.str", {"C:", "C:\\data", "run.1.str", "run.1", "str"}},
      {"C:\\a\\b.c.d", {"C:", "C:\\a", "b.c.d", "b.c", "d"}},
      {"a\\b.txt", {"", "\\a", "b.txt", "b", "txt"}},
      {"/home/op/PCUsbData/x_150720.str", {"", "/home/op/PCUsbData", "x_150720.str", "x_150720", "str"}},
      {"rel/dir/f.csv", {"", "/rel/dir", "f.csv", "f", "csv"}},
      {"C:/maps/m.PM25Map", {"C:", "C:/maps", "m.PM25Map", "m", "PM25Map"}},
      {"noext", {"", "", "noext", "", "noext"}},
      {"", {"", "", "", "", ""}},
  };
  for (const auto& c : cases)
    for (int p = 0; p < 5; ++p) EXPECT_EQ(GetPathPart(c.path, p), c.parts[p]) << c.path << " part " << p;
  // Part indices outside 0 to 4 give an empty string.
  EXPECT_EQ(GetPathPart("C:\\a\\b.c", 5), "");
  EXPECT_EQ(GetPathPart("C:\\a\\b.c", -1), "");
}

TEST(PathPart, FileLengthKeepsThePosition) {
  TempDir dir;
  std::FILE* f = std::fopen(dir.file("x").c_str(), "wb+");
  ASSERT_NE(f, nullptr);
  std::fwrite("0123456789", 1, 10, f);
  // The position is set to 3 before the call so the test can show that GetFileLength puts it back
  // after measuring.
  std::fseek(f, 3, SEEK_SET);
  EXPECT_EQ(GetFileLength(f), 10);
  EXPECT_EQ(std::ftell(f), 3);
  std::fclose(f);
  EXPECT_EQ(GetFileLength(nullptr), -1);
}
