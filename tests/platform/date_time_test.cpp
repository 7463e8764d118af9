/*
 * Tests the date-time helpers, which keep a moment as a day count with the time of day as its
 * fraction. The tests check that encoding and decoding round-trip to the millisecond, that the
 * conversion to seconds neither wraps past 32 bits nor misbehaves on huge or NaN input, and that
 * formatting and parsing accept both pattern spellings used below.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

TEST(DateTime, EncodesTheClassLibraryDayCount) {
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30}), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1970, 1, 1}), 25569.0);
  // Noon adds half a day, so the result is day 36526 plus 0.5.
  EXPECT_DOUBLE_EQ(EncodeDateTime({2000, 1, 1, 12, 0, 0, 0}), 36526.5);
  DateTimeParts p = DecodeDateTime(EncodeDateTime({2015, 7, 20, 13, 45, 1, 250}));
  EXPECT_EQ(p.year, 2015);
  EXPECT_EQ(p.month, 7);
  EXPECT_EQ(p.day, 20);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 45);
  EXPECT_EQ(p.second, 1);
  EXPECT_EQ(p.msec, 250);
}

TEST(DateTime, SecondsDoNotWrapAfter2036) {
  double dt = EncodeDateTime({2040, 1, 1});
  // 0xFFFFFFFF is the largest unsigned 32-bit count, and a later moment must still come out above
  // it.
  EXPECT_GT(DateTimeToSeconds(dt), int64_t{0xFFFFFFFF});
  EXPECT_GT(DateTimeToSeconds(1e300), 0);  // clamped, not undefined
  EXPECT_EQ(DateTimeToSeconds(std::nan("")), 0);
}

TEST(DateTime, FormatsAndParses) {
  double dt = EncodeDateTime({2015, 7, 20, 3, 4, 5, 0});
  EXPECT_EQ(FormatDateTime("_yymmdd_hhnnss", dt), "_150720_030405");
  EXPECT_EQ(FormatDateTime("yyyy/m/d h:nn:ss", dt), "2015/7/20 3:04:05");
  double back = 0;
  ASSERT_TRUE(ParseDateTime("2015/7/20 3:04:05", "yyyy/M/d H:mm:ss", back));
  EXPECT_NEAR(back, dt, 1e-9);
  EXPECT_EQ(FormatDateTime("yyyy/M/d H:mm:ss", dt), "2015/7/20 3:04:05");
  // This is rejected because the day does not exist in that month, not because of its format.
  EXPECT_FALSE(ParseDateTime("2015/2/30 1:00:00", "yyyy/m/d h:nn:ss", back));
  EXPECT_FALSE(ParseDateTime("2015/7/20", "yyyy/m/d h:nn:ss", back));
}
