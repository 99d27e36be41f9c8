#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "data/number_format.h"
#include "data/worksheet_columns.h"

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
}

}  // namespace
}  // namespace zk
