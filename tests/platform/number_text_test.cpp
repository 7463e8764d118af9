/*
 * Checks conversions between numbers and text: general formatting that switches to exponent form
 * at very small or large magnitudes, fixed formats with a width or a digit limit, strict parsing
 * that takes a whole token or fails, exceptions whose message quotes the text, and independence
 * from the C numeric locale. Each test compares exact strings for literal inputs.
 */
#include "platform/number_text.h"

#include <clocale>

#include <gtest/gtest.h>

using namespace platform;

// The cases bracket where notation changes: 0.001 stays plain but 0.0001 becomes 1E-4, and 1e15
// prints all its digits while 1.5e20 becomes 1.5E20.
TEST(NumberText, GeneralFormat) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},          {1.5, "1.5"},        {-2.25, "-2.25"},       {100, "100"},
      {0.1, "0.1"},      {0.001, "0.001"},    {0.0001, "1E-4"},       {1e15, "1000000000000000"},
      {1.5e20, "1.5E20"}, {123456.789, "123456.789"}, {1.0 / 3, "0.333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
}

TEST(NumberText, FixedFormats) {
  EXPECT_EQ(FormatFixed(50.0, 1, 5), " 50.0");
  EXPECT_EQ(FormatFixed(12.34, 1), "12.3");
  EXPECT_EQ(FormatFixed(-0.05, 2), "-0.05");
  EXPECT_EQ(FloatToStrFixed(3.14159, 15, 2), "3.14");
  EXPECT_EQ(FloatToStrFixed(12345.67, 6, 1), "12345.7");
  // 123456.7 needs six digits, more than the four allowed, so exponent form 1.235E5 is expected;
  // 12345.67 fits in six and rounds to one decimal.
  EXPECT_EQ(FloatToStrFixed(123456.7, 4, 1), "1.235E5");
  EXPECT_EQ(FloatToStrFixed(1.5e20, 7, 2), "1.5E20");
}

TEST(NumberText, StrictConversions) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } floats[] = {
      {"12.5", true, 12.5}, {" 7 ", true, 7},   {"-1e3", true, -1000}, {"+.5", true, 0.5},
      {"nan", false, 0},    {"inf", false, 0},  {"12abc", false, 0},   {"", false, 0},
      {"1,5", false, 0},    {"1e999", false, 0}, {"-", false, 0},      {"--1", false, 0},
  };
  for (const auto& c : floats) {
    // The value is compared only when the call reports success, so failed cases may leave it as
    // they like.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  struct ICase {
    const char* text;
    bool ok;
    int value;
  } ints[] = {
      {"42", true, 42},      {"-7", true, -7},           {"$1F", true, 31},   {"0x10", true, 16},
      {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1}, {"4.5", false, 0}, {"abc", false, 0},
  };
  // Both a $ prefix and 0x are read as hex, and 2147483648 fails as one past the int range while
  // its negative just fits.
  for (const auto& c : ints) {
    int v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(NumberText, ConversionErrorsCarryTheOperatorMessage) {
  try {
    StrToInt("12abc");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'12abc' is not a valid integer value");
  }
  try {
    StrToFloat("nan");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'nan' is not a valid floating point value");
  }
}

TEST(NumberText, IgnoresTheCLocale) {
  // A locale with a decimal comma must change neither output nor parsing.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because the pointer from setlocale may be overwritten by the next call;
  // restoring it keeps later tests on the old locale.
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("2.5", v));
  EXPECT_EQ(FormatFixed(2.5, 1), "2.5");
  EXPECT_EQ(FloatToStr(2.5), "2.5");
  std::setlocale(LC_NUMERIC, saved.c_str());
}
