#include "graphics/stroke_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zk {
namespace {

struct Extent {
  int X0 = 1000, X1 = -1000, Y0 = 1000, Y1 = -1000;
};

Extent ExtentOf(std::string_view glyph) {
  Extent e;
  for (std::size_t i = 0; i < GlyphSegmentCount(glyph); ++i) {
    const GlyphSegment s = GlyphSegmentAt(glyph, i);
    e.X0 = std::min({e.X0, s.X1, s.X2});
    e.X1 = std::max({e.X1, s.X1, s.X2});
    e.Y0 = std::min({e.Y0, s.Y1, s.Y2});
    e.Y1 = std::max({e.Y1, s.Y1, s.Y2});
  }
  return e;
}

void ExpectWellFormed(std::string_view glyph, const std::string& what) {
  EXPECT_FALSE(glyph.empty()) << what;
  EXPECT_EQ(glyph.size() % 4, 0u) << what;
  EXPECT_LE(glyph.size(), kGlyphCapacity) << what;
}

TEST(StrokeGlyphs, SegmentDecodingUsesTheBiases) {
  // "A" is x 0, "<" is y 0; code 24 is y -36 and code 132 is y 72.
  const std::string glyph = {'A', '<', static_cast<char>(75), static_cast<char>(24),
                             'B', static_cast<char>(132), 'C'};
  ASSERT_EQ(GlyphSegmentCount(glyph), 1u);  // the incomplete tail is not a segment
  const GlyphSegment s = GlyphSegmentAt(glyph, 0);
  EXPECT_EQ(s.X1, 0);
  EXPECT_EQ(s.Y1, 0);
  EXPECT_EQ(s.X2, 10);
  EXPECT_EQ(s.Y2, -36);
}

TEST(StrokeGlyphs, LettersKeepTheCellAndHeights) {
  for (unsigned char c = 'A'; c <= 'Z'; ++c) {
    for (const std::string_view g : {GetRomanGlyph(c), GetGreekGlyph(c)}) {
      ExpectWellFormed(g, std::string("capital ") + char(c));
      const Extent e = ExtentOf(g);
      EXPECT_GE(e.X0, 0) << c;
      EXPECT_LE(e.X1, 28) << c;
      EXPECT_EQ(e.Y1, 36) << c;  // every capital reaches the cap height
      EXPECT_GE(e.Y0, 0) << c;  // the tail of Q too
    }
  }
  for (unsigned char c = 'a'; c <= 'z'; ++c) {
    for (const std::string_view g : {GetRomanGlyph(c), GetGreekGlyph(c)}) {
      ExpectWellFormed(g, std::string("lower case ") + char(c));
      const Extent e = ExtentOf(g);
      EXPECT_GE(e.X0, 0) << c;
      EXPECT_LE(e.X1, 28) << c;
      EXPECT_GE(e.Y0, -10) << c;
      EXPECT_LE(e.Y1, 36) << c;
    }
  }
  EXPECT_TRUE(GetRomanGlyph('@').empty());
  EXPECT_TRUE(GetGreekGlyph('[').empty());
}

TEST(StrokeGlyphs, ShortLowerCaseStaysBelowTheLowAccents) {
  // Letters that take the low accent must leave y 26 and up free for it; the
  // dots of i and j sit at or below 24.
  for (unsigned char c = 'a'; c <= 'z'; ++c) {
    if (!AccentTakesHighForm(c, true)) {
      EXPECT_LE(ExtentOf(GetRomanGlyph(c)).Y1, 24) << c;
    }
    if (!AccentTakesHighForm(c, false)) {
      EXPECT_LE(ExtentOf(GetGreekGlyph(c)).Y1, 24) << c;
    }
  }
  // And the tall ones really are tall.
  for (unsigned char c : std::string_view("bdfhklt")) EXPECT_GE(ExtentOf(GetRomanGlyph(c)).Y1, 30) << c;
  for (unsigned char c : std::string_view("bdfjlvxz")) EXPECT_GE(ExtentOf(GetGreekGlyph(c)).Y1, 30) << c;
}

TEST(StrokeGlyphs, GreekCapitalsShareRomanForms) {
  const char* same = "ABEHIKMNOTZ";
  for (const char* p = same; *p; ++p) EXPECT_EQ(GetGreekGlyph(*p), GetRomanGlyph(*p)) << *p;
  EXPECT_EQ(GetGreekGlyph('C'), GetRomanGlyph('X'));
  EXPECT_EQ(GetGreekGlyph('R'), GetRomanGlyph('P'));
  for (char c : {'U', 'W', 'Y'}) EXPECT_EQ(GetGreekGlyph(c), GetRomanGlyph('Y')) << c;
  for (char c : {'D', 'F', 'G', 'J', 'L', 'P', 'Q', 'S', 'V', 'X'})
    EXPECT_NE(GetGreekGlyph(c), GetRomanGlyph(c)) << c;
  // Lower case: upsilon serves u, w and y; every other key has its own glyph.
  EXPECT_EQ(GetGreekGlyph('u'), GetGreekGlyph('w'));
  EXPECT_EQ(GetGreekGlyph('u'), GetGreekGlyph('y'));
  for (unsigned char c = 'a'; c <= 'z'; ++c) {
    if (c == 'o') continue;  // omicron is an o
    EXPECT_NE(GetGreekGlyph(c), GetRomanGlyph(c)) << c;
  }
}

TEST(StrokeGlyphs, EveryPrintableSignHasAGlyph) {
  EXPECT_TRUE(GetPrintableGlyph(' ').empty());
  for (int c = 33; c <= 126; ++c) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      EXPECT_TRUE(GetPrintableGlyph(u).empty()) << c;
      continue;
    }
    ExpectWellFormed(GetPrintableGlyph(u), "printable " + std::to_string(c));
  }
  for (int c = '0'; c <= '9'; ++c) {
    const Extent e = ExtentOf(GetPrintableGlyph(static_cast<unsigned char>(c)));
    EXPECT_EQ(e.Y0, 0) << c;
    EXPECT_EQ(e.Y1, 36) << c;
    EXPECT_GE(e.X0, 0) << c;
    EXPECT_LE(e.X1, 28) << c;
  }
  EXPECT_TRUE(GetPrintableGlyph(0).empty());
  EXPECT_TRUE(GetPrintableGlyph(127).empty());
  EXPECT_TRUE(GetPrintableGlyph(200).empty());
}

TEST(StrokeGlyphs, SymbolsAndDelimitersGiveTheBlankGlyphForUnknownKeys) {
  for (char c : {'D', 'F', 'I', 'P', 'R', 'S', 'T'}) {
    ExpectWellFormed(GetMathSymbolGlyph(c), std::string("symbol ") + c);
    EXPECT_FALSE(IsBlankGlyph(GetMathSymbolGlyph(c)));
  }
  EXPECT_LT(ExtentOf(GetMathSymbolGlyph('S')).Y0, 0);  // the sum reaches below the baseline
  const Extent root = ExtentOf(GetMathSymbolGlyph('T'));
  EXPECT_EQ(root.Y0, -36);
  EXPECT_GE(root.X1 - root.X0, 72);  // its bar runs two character widths
  for (char c : {'?', 'A', 'd', ' ', '\0'}) EXPECT_TRUE(IsBlankGlyph(GetMathSymbolGlyph(c))) << int(c);

  for (char c : {'(', ')', '[', ']', '|'}) {
    const Extent e = ExtentOf(GetDelimiterGlyph(c));
    EXPECT_EQ(e.Y0, -36) << c;
    EXPECT_EQ(e.Y1, 72) << c;
    EXPECT_GE(e.X0, 0) << c;  // each inside its own cell: "()" must not overlap
    EXPECT_LE(e.X1, 36) << c;
  }
  // The closing forms mirror the opening ones within the cell.
  for (auto [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
    const Extent o = ExtentOf(GetDelimiterGlyph(open)), c = ExtentOf(GetDelimiterGlyph(close));
    EXPECT_EQ(o.X0, 28 - c.X1) << open;
    EXPECT_EQ(o.X1, 28 - c.X0) << open;
  }
  EXPECT_TRUE(IsBlankGlyph(GetDelimiterGlyph('W')));
  EXPECT_TRUE(IsBlankGlyph(GetDelimiterGlyph('{')));
}

TEST(StrokeGlyphs, AccentFormsFollowThePreviousLetter) {
  struct Case {
    unsigned char Letter;
    bool Roman;
    bool High;
  } cases[] = {
      {'e', true, false}, {'E', true, true}, {'b', true, true}, {'t', true, true},
      {'j', true, false}, {'j', false, true}, {'i', true, false}, {'t', false, false},
      {' ', true, true},  {' ', false, true}, {'A', false, true}, {'x', false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(AccentTakesHighForm(c.Letter, c.Roman), c.High) << c.Letter;

  for (unsigned char key : std::string_view("'.CE^_`~")) {
    const Extent low = ExtentOf(GetAccentGlyph(key, 'e', true));
    const Extent high = ExtentOf(GetAccentGlyph(key, 'E', true));
    EXPECT_GE(low.Y0, 26) << key;
    EXPECT_LE(low.Y1, 38) << key;
    EXPECT_EQ(high.Y0, low.Y0 + 14) << key;
    EXPECT_EQ(high.Y1, low.Y1 + 14) << key;
  }
  // The cedilla hangs below the baseline in both forms.
  EXPECT_EQ(GetAccentGlyph('S', 'c', true), GetAccentGlyph('S', 'C', true));
  EXPECT_LT(ExtentOf(GetAccentGlyph('S', 'c', true)).Y0, 0);
  for (char key : {'s', 'c', 'A', '?', '\0'}) EXPECT_TRUE(GetAccentGlyph(key, 'e', true).empty()) << int(key);
}

TEST(StrokeGlyphs, TablesMatchTheirGenerator) {
  // The tables are generated; a hand edit or a shape changed without
  // regenerating shows up here.
  const std::filesystem::path root = std::filesystem::path(ZK_FIXTURES).parent_path().parent_path();
  const std::filesystem::path script = root / "tools" / "make_stroke_glyphs.py";
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string command = "python3 '" + script.string() + "' --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << "run: python3 tools/make_stroke_glyphs.py";
}

}  // namespace
}  // namespace zk
