/*
 * Tests the series-pattern parser, the per-component name matcher and the whole-path matcher.
 * ParseSeriesPattern fills a SeriesPattern that the other two consume. Parse results are reduced
 * to a compact string by Describe, so each table row checks components and flags in one
 * comparison, and syntax errors are checked through the recorded UI messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dsf_pattern.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

// Components as "A|*B|&", flags as "L" (leading &), "T" (trailing &), "O" (& only),
// "R" (root only).
std::string Describe(const SeriesPattern& p) {
  std::string s;
  for (const auto& c : p.Components) {
    if (!s.empty()) s += '|';
    s += c.Text;
    // StarFirst must agree with whether the text begins with '*'. A mismatch is written into the
    // string so that the expected value cannot match.
    if (c.StarFirst != (!c.Text.empty() && c.Text[0] == '*')) s += "<bad StarFirst>";
  }
  s += ' ';
  if (p.LeadingAmp) s += 'L';
  if (p.TrailingAmp) s += 'T';
  if (p.AmpOnly) s += 'O';
  if (p.RootOnly) s += 'R';
  return s;
}

TEST(ParseSeriesPattern, ComponentsAndFlags) {
  struct Case { const char* pattern; const char* current; const char* expected; };
  // Relative patterns are completed against the current DSDir first, so "S&" under ".D" becomes
  // ".D.S&", and names are upper-cased. The last row's component has 31 characters and is expected
  // to keep 27.
  const Case cases[] = {
      {"", "", " R"},
      {"   ", ".A", " R"},
      {".", ".A", " R"},
      {" .", "", " R"},
      {"&", "", "& LO"},
      {"&.", ".A", "& LO"},
      {".A", "", "A "},
      {".a.b", "", "A|B "},
      {"S&", ".D", "D|S|& T"},        // relative: .D.S&
      {"x", "", "X "},                // relative to the root: .X
      {"&.X.Y", "", "&|X|Y L"},
      {".A.B&", "", "A|B|& T"},
      {".A.&", "", "A|& T"},
      {".A.&.B", "", "A|&|B "},      // an inner "&" is ordinary text
      {".A&B", "", "A|& T"},         // the rest after "&" is ignored
      {".A*B*", "", "A*B* "},
      {".*AB", "", "*AB "},
      {".A?", "", "A? "},
      {".A B", "", "A "},            // a blank ends the pattern
      {"  .A", "", "A "},
      {"&.A&", "", "&|A|& LT"},
      {".ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0 "},  // 27 characters kept
  };
  for (const auto& c : cases) {
    ScriptedUi ui;
    ScopedUi scope(ui);
    SeriesPattern p;
    ASSERT_TRUE(ParseSeriesPattern(c.pattern, c.current, p)) << c.pattern;
    EXPECT_EQ(Describe(p), c.expected) << '"' << c.pattern << '"';
    // A pattern that parses must leave no UI message.
    EXPECT_TRUE(ui.Record.empty()) << c.pattern;
  }
}

TEST(ParseSeriesPattern, CompletesRelativePatterns) {
  SeriesPattern p;
  ASSERT_TRUE(ParseSeriesPattern("S&", ".D", p));
  EXPECT_EQ(p.Pattern, ".D.S&");
  ASSERT_TRUE(ParseSeriesPattern(".A", ".D", p));
  EXPECT_EQ(p.Pattern, ".A");
}

TEST(ParseSeriesPattern, SyntaxErrors) {
  const std::string longCurrent = "." + std::string(80, 'D');
  struct Case { const char* pattern; std::string current; };
  // The last case fails on length. The 81-character current DSDir, plus "." and seven characters,
  // makes 89, more than the 87 accepted below.
  const Case cases[] = {{".A..B", ""}, {".A.", ""}, {"..", ""}, {".*A*", ""}, {"A.", ".D"},
                        {"&..A", ""}, {"ABCDEFG", longCurrent}};
  for (const auto& c : cases) {
    ScriptedUi ui;
    ScopedUi scope(ui);
    SeriesPattern p;
    EXPECT_FALSE(ParseSeriesPattern(c.pattern, c.current, p)) << c.pattern;
    EXPECT_EQ(ui.Record, std::vector<std::string>{"message: Name syntax err"}) << c.pattern;
  }
}

TEST(ParseSeriesPattern, FullLengthPatternHasNoRoomForTheEndMark) {
  // 87 characters parse, with the component still cut to 27.
  std::string pattern = "." + std::string(86, 'A');  // 87 characters
  SeriesPattern p;
  ASSERT_TRUE(ParseSeriesPattern(pattern, "", p));
  ASSERT_EQ(p.Components.size(), 1u);
  EXPECT_EQ(p.Components[0].Text, std::string(27, 'A'));
  // A completed relative pattern of exactly 87 characters is still accepted.
  ASSERT_TRUE(ParseSeriesPattern(std::string(84, 'B'), ".D", p));
  EXPECT_EQ(p.Pattern.size(), 87u);
}

// Parses a single absolute component so that MatchNameComponent gets the same StarFirst and text
// the parser produces.
PatternComponent Comp(const char* pattern) {
  SeriesPattern p;
  EXPECT_TRUE(ParseSeriesPattern(std::string(".") + pattern, "", p));
  return p.Components.at(0);
}

TEST(MatchNameComponent, Rules) {
  struct Case { const char* component; const char* name; bool match; };
  // In these rows, a leading '*' matches any prefix, and a trailing '*' matches any rest. An inner
  // '*' matches exactly one character, and a trailing '?' accepts zero or one. Letter case is
  // ignored.
  const Case cases[] = {
      {"*B", "B", true},     {"*B", "AB", true},     {"*B", "BA", false},
      {"*AB", "AB", true},   {"*AB", "XAB", true},   {"*AB", "B", false},
      {"*", "", true},       {"*", "ANY", true},     {"*?B", "B", false}, {"*?B", "XB", true},
      {"A*C", "ABC", true},  {"A*C", "AC", false},   {"A*C", "ABBC", false},
      {"AB?", "AB", true},   {"AB?", "ABC", true},   {"AB?", "ABCD", false},
      {"A*", "A", true},     {"A*", "AXYZ", true},   {"A*", "B", false},
      {"ABC", "abc", true},  {"ABC", "AB", false},   {"ABC", "ABCD", false},
      {"A?C", "A", false},   {"PRESSURE", "Pressure", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchNameComponent(Comp(c.component), c.name), c.match) << c.component << " vs " << c.name;
}

// The names are the path's components from the root down, so {"A", "B"} stands for .A.B.
bool Walk(const char* pattern, std::vector<std::string_view> names) {
  SeriesPattern p;
  EXPECT_TRUE(ParseSeriesPattern(pattern, "", p)) << pattern;
  return MatchWalkPath(p, names);
}

TEST(MatchWalkPath, WholeTreeMatchers) {
  // &.X.Y: every Y whose DSDir is X, at any depth.
  EXPECT_TRUE(Walk("&.X.Y", {"X", "Y"}));
  EXPECT_TRUE(Walk("&.X.Y", {"A", "B", "x", "y"}));
  EXPECT_FALSE(Walk("&.X.Y", {"Y"}));
  EXPECT_FALSE(Walk("&.X.Y", {"X", "Y", "Z"}));
  // .A.B&: .A.B itself and everything below it.
  EXPECT_TRUE(Walk(".A.B&", {"A", "B"}));
  EXPECT_TRUE(Walk(".A.B&", {"A", "B", "C", "D"}));
  EXPECT_FALSE(Walk(".A.B&", {"A"}));
  EXPECT_FALSE(Walk(".A.B&", {"A", "C", "B"}));
  // & alone: everything.
  EXPECT_TRUE(Walk("&", {"Q"}));
  EXPECT_TRUE(Walk("&.", {"Q", "R"}));
  // .&: everything below the root.
  EXPECT_TRUE(Walk(".&", {"Q", "R"}));
  // &.A&: any A at any depth and everything below it, never all entries.
  EXPECT_TRUE(Walk("&.A&", {"A"}));
  EXPECT_TRUE(Walk("&.A&", {"X", "A", "S"}));
  EXPECT_FALSE(Walk("&.A&", {"X", "B", "S"}));
  EXPECT_TRUE(Walk("&.A.B&", {"X", "A", "B", "S"}));
  EXPECT_FALSE(Walk("&.A.B&", {"A", "X", "B"}));
}

}  // namespace
}  // namespace zk
