#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "data/number_format.h"
#include "data/worksheet_columns.h"
#include "support/number_reference.h"

namespace zk {
namespace {

TEST(NumberFormat, TextsOfTheThreeForms) {
  struct Case { int width, spec; double x; const char* text; };
  const Case cases[] = {
      // exponent form: two exponent digits when they fit, the sign's place kept
      {12, -1, 12345.67, " 1.23457E+04"},
      {13, -1, -0.00001234568, "-1.234568E-05"},
      {12, -1, 0, " 0.00000E+00"},
      {12, -1, 1e100, " 1.00000E+0100"},
      // flexible: fixed from e = -4 to 6 at width 12, else exponent form
      {12, -2, 0.001, " 0.001000000"},
      {12, -2, 123.456, "    123.4560"},
      {12, -2, 1000000, "     1000000"},
      {12, -2, 5000000, " 5.00000E+06"},
      {12, -2, 0.0001, "0.0001000000"},
      {12, -2, 0, "    0.000000"},
      {13, -2, 10000000, "     10000000"},
      {12, -2, -0.00001, "-1.00000E-05"},
      // fixed: longer than the width when it must be, never cut to a smaller number
      {12, 2, 3.14159, "        3.14"},
      {12, 0, -7, "          -7"},
      {4, 3, 123.5, "123.500"},
      {12, 0, 1e30, " 1.000E+0030"},
      {13, 3, 1e36, " 1.0000E+0036"},
      {13, 9, 1e20, " 1.0000E+0020"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.width, c.spec, c.x), c.text) << c.width << " " << c.spec << " " << c.x;
}

TEST(NumberFormat, SinglesGiveExactlyTheWidthInExponentForm) {
  const float values[] = {1.0f, -3.3e-38f, 3.39e38f, 1.17549435e-38f, 9.99999e9f, -0.5f};
  for (int w = 8; w <= 24; ++w)
    for (float v : values) EXPECT_EQ(FormatExpNumber(w, v).size(), static_cast<std::size_t>(w)) << w << " " << v;
}

TEST(NumberFormat, NonFiniteValuesShowAsMissing) {
  for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    for (int spec : {-2, -1, 0, 5}) EXPECT_EQ(FormatNumber(13, spec, x), "----");
}

// Every layout the program uses, against the plain to_chars formatter.
void ExpectSameTexts(double x) {
  for (int width = 6; width <= 16; ++width) {
    for (int spec = -2; spec <= 9; ++spec)
      ASSERT_EQ(FormatNumber(width, spec, x), reference::FormatNumber(width, spec, x)) << width << " " << spec << " " << x;
    ASSERT_EQ(FormatFixedNumber(width, 3, x), reference::FormatFixedNumber(width, 3, x)) << width << " " << x;
  }
  for (int width : {20, 27, 40})
    ASSERT_EQ(FormatExpNumber(width, x), reference::FormatNumber(width, -1, x)) << width << " " << x;
}

TEST(NumberFormat, TheSameTextsAsToChars) {
  std::vector<double> values = {0.0, -0.0, 0.5, 1, -1, 9.9999995, 9.99999949999, 9.9999996, 99999995, 999999950,
                                1024.0625, 1024.1875, 0.3, 1.0 / 3, 2.0 / 3, 123456.5, 1234567.5, 12345678.5,
                                1E-50, 1E50, 9.99999949e49, 1.00000005e-50, 1E22, 1E23, 1E-22, 1E-23, 9.5E99, 1E100,
                                1E-99, 1E-100, 1E300, 1E-300, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, FLT_MAX, FLT_MIN,
                                static_cast<double>(3.4E38f), 1.2E-38, 1.4E-45};
  // Exact halves of the last digit shown, which go to the even neighbour.
  for (std::int64_t n : {10000005LL, 10000015LL, 12345665LL, 99999995LL, 123456785LL, 999999995LL})
    for (double scale = 1; scale < 1e6; scale *= 10) values.push_back(static_cast<double>(n) * scale);
  for (int e = -45; e <= 38; ++e) {
    const float p = std::pow(10.0f, static_cast<float>(e));
    values.push_back(p);
    values.push_back(std::nextafter(p, 0.0f));
    values.push_back(std::nextafter(p, std::numeric_limits<float>::infinity()));
  }
  for (double x : values) {
    ExpectSameTexts(x);
    ExpectSameTexts(-x);
  }

  std::mt19937_64 random(20240611);
  for (int k = 0; k < 5000; ++k) {
    // Any single (what the store holds), any double, and dyadic fractions, which
    // end in 5 and so meet exact halves.
    float f;
    do f = std::bit_cast<float>(static_cast<std::uint32_t>(random())); while (!std::isfinite(f));
    ExpectSameTexts(f);
    double d;
    do d = std::bit_cast<double>(random()); while (!std::isfinite(d));
    ExpectSameTexts(d);
    ExpectSameTexts(std::ldexp(static_cast<double>(random() % 100000000), -static_cast<int>(random() % 30)));
  }
}

// The TXT field, on many more singles.
TEST(NumberFormat, TheTxtFieldOfEverySingleKindAsToChars) {
  std::mt19937 random(7);
  for (int k = 0; k < 300000; ++k) {
    float f;
    do f = std::bit_cast<float>(static_cast<std::uint32_t>(random())); while (!std::isfinite(f));
    const std::string want = reference::FormatNumber(13, -1, f);
    ASSERT_EQ(FormatExpNumber(13, f), want) << f;
    char field[32];
    ASSERT_EQ(std::string(field, WriteExpNumber(field, 13, f)), want) << f;
  }
}

// A row of fields at once is the fields one by one, also for values the fast
// digits leave to the plain road (near a half, zero, the ends of the range)
// and for rows longer than the digits worked out at once.
TEST(NumberFormat, FieldsOfARowAreTheFieldsOneByOne) {
  std::mt19937 random(11);
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1.25f, 9.9999995e6f, 1.0000005f, 2.5e-7f,
                               std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::min(), 1e-40f, 3.4E38f, 123456.75f, 1e20f, 1e-20f};
  while (values.size() < 200) {
    float f;
    do f = std::bit_cast<float>(static_cast<std::uint32_t>(random())); while (!std::isfinite(f));
    values.push_back(f);
  }
  for (int count : {0, 1, 17, 32, 33, 200}) {
    std::string want;
    for (int k = 0; k < count; ++k) {
      char field[32];
      want += ' ';
      want.append(field, WriteExpNumber(field, 13, values[static_cast<std::size_t>(k)]));
    }
    std::vector<char> got(static_cast<std::size_t>(count) * 14 + 1);
    char* end = WriteExpFields(got.data(), values.data(), count);
    EXPECT_EQ(std::string(got.data(), end), want) << count;
  }
}

TEST(ColumnLetters, BothWaysAndTheClampingReader) {
  EXPECT_EQ(ColumnLetters(0), "A ");
  EXPECT_EQ(ColumnLetters(25), "Z ");
  EXPECT_EQ(ColumnLetters(26), "AA");
  EXPECT_EQ(ColumnLetters(509), "SP");
  for (int c = 0; c < 510; ++c) ASSERT_EQ(ParseColumnLetters(ColumnLetters(c)), c);
  struct Case { const char* text; int column; };
  const Case cases[] = {{"ab", 27}, {" b", 1}, {"z", 25}, {"zz", 509}, {"1", 0}, {"A1", 10}, {"", 0}, {"   ", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseColumnLetters(c.text), c.column) << c.text;
}

TEST(ColumnLetters, StrictReaderTakesOnlyLettersNamingAColumn) {
  EXPECT_EQ(ParseColumnLettersStrict("ab"), 27);
  EXPECT_EQ(ParseColumnLettersStrict(" b"), 1);
  EXPECT_EQ(ParseColumnLettersStrict("C "), 2);
  EXPECT_EQ(ParseColumnLettersStrict("sp"), 509);
  for (const char* bad : {"", " ", "1", "A1", "zz", "SQ", "ABC", "A-"}) EXPECT_FALSE(ParseColumnLettersStrict(bad)) << bad;
  // The selection boxes clamp what is beyond SP instead.
  EXPECT_EQ(ParseSelectionLetters(" zz "), 509);
  EXPECT_EQ(ParseSelectionLetters("SQ"), 509);
  EXPECT_EQ(ParseSelectionLetters("ab"), 27);
  for (const char* bad : {"", " ", "1", "A1", "ABC", "A-"}) EXPECT_FALSE(ParseSelectionLetters(bad)) << bad;
}

}  // namespace
}  // namespace zk
