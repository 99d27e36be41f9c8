/*
 * Tests ScriptScanner directly through a Scan helper that attaches the scanner to its own text and
 * rows and rewinds it. GetToken is checked with five delimiters, quotes, comments, caret control
 * characters, END and BEGIN, length limits, and lone CR or LF read as CR LF. The parameter readers
 * built on it follow: ReadParam with %n substitution, column and column-range readers, bounded
 * integer and real readers with named values, graph coordinates on logarithmic axes, and
 * point-shape codes. ScriptError sticks once set, so later reads return placeholders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "shell/batch_scanner.h"
#include "support/line_ends.h"

namespace zk {
namespace {

using namespace std::string_literals;

// A scanner over its own text and parameter rows (row 0 is the grid's header).
struct Scan {
  explicit Scan(std::string t, std::vector<std::string> rows = {}) : text(std::move(t)), params(std::move(rows)) {
    // With the header row first, the rows a case gives become rows 1 to n, which %1 to %9 name.
    params.insert(params.begin(), "Value");
    s.Attach(&text, &params);
    s.ResetScript();
  }
  std::string text;
  std::vector<std::string> params;
  ScriptScanner s;
};

// These are the five delimiters passed to GetToken; FirstDelimiter reports whether the terminator
// found was the first of them.
constexpr const char* kWord = ";(),,";   // the statement's word
constexpr const char* kParam = ",);;;";  // a parameter

struct TokenCase {
  std::string text;
  const char* delims;
  std::string token;
  // Used where HasTerminator is false.
  char terminator;  // '\0': none
  bool ended;
  // The offset of the token's first character; -1 when no token is found, as for empty text or a
  // comment that is never closed.
  int offset;
};

TEST(BatchScanner, TokensTerminatorsAndTheEnd) {
  const std::string long87(87, 'Q'), long88(88, 'Q');
  // Outside quotes a caret makes a control character: "^a^G" gives bytes 1 and 7, and "^^" gives
  // 0x1e. Inside quotes a caret stays as written. Tokens of 87 and 88 characters pass whole, while
  // 5000 characters fail below.
  const TokenCase cases[] = {
      {"wwattach('Data/My.dsf');", kWord, "WWATTACH", '(', false, 0},
      {"'Data/My.dsf');", kParam, "Data/My.dsf", ')', false, 0},
      {"myname,", kParam, "MYNAME", ',', false, 0},
      {"'it''s',", kParam, "it's", ',', false, 0},
      // A quote stays only where another follows it; '' alone is empty.
      {"'''',", kParam, "'''", ',', false, 0},
      {"'a''',", kParam, "a''", ',', false, 0},
      {"'',", kParam, "", ',', false, 0},
      {"'''x',", kParam, "''x", ',', false, 0},
      {"AB'cd',", kParam, "ABcd", ',', false, 0},
      {"'a,b;c)',", kParam, "a,b;c)", ',', false, 0},
      {"^a^G,", kParam, "\x01\x07", ',', false, 0},
      {"^^,", kParam, "\x1e", ',', false, 0},
      {"'^a^^',", kParam, "^a^^", ',', false, 0},
      {"(*)X,", kParam, "X", ',', false, 3},
      {"{ (* }Y,", kParam, "Y", ',', false, 6},
      {"(* a *)\r\n{b}Z,", kParam, "Z", ',', false, 12},
      {"  (* never closed, X;", kParam, "", '\0', true, -1},
      {"{ never closed X;", kParam, "", '\0', true, -1},
      {"WW\tX;", kWord, "WW\tX", ';', false, 0},
      {"WWX ;", kWord, "WWX", ';', false, 0},
      {"WWX (A);", kWord, "WWX", '(', false, 0},
      {"WWX\r\n\r\n;", kWord, "WWX", ';', false, 0},
      {"END", kWord, "END", '\0', true, 0},
      {"END;", kWord, "END", ';', true, 0},
      {"end\r\n", kWord, "END", '\0', true, 0},
      {"'END';", kWord, "END", ';', false, 0},
      {"BEGIN WWX;", kWord, "BEGIN", '\0', true, 0},
      {"A\nB,", kParam, "A", 'B', false, 0},
      {"A\rB,", kParam, "A", 'B', false, 0},
      {"A\0B,"s, kParam, "A\0B"s, ',', false, 0},
      // The last character of the text belongs to the token.
      {"WWDETACH", kWord, "WWDETACH", '\0', true, 0},
      {"X;", kWord, "X", ';', false, 0},
      {"'open", kParam, "open", '\0', true, 0},
      {"", kWord, "", '\0', true, -1},
      {"\r\n", kWord, "", '\0', true, -1},
      {long87 + ",", kParam, long87, ',', false, 0},
      {long88 + ",", kParam, long88, ',', false, 0},
  };
  // Each case gets a fresh scanner, so no state carries over from the case before.
  for (const auto& c : cases) {
    Scan scan(c.text);
    const char* d = c.delims;
    ScriptToken t = scan.s.GetToken(d[0], d[1], d[2], d[3], d[4]);
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(t.Text, c.token);
    EXPECT_EQ(t.HasTerminator ? t.Terminator : '\0', c.terminator);
    EXPECT_EQ(t.FirstDelimiter, c.terminator == d[0]);
    EXPECT_EQ(scan.s.ScriptEnded, c.ended);
    EXPECT_EQ(t.Offset, c.offset);
    // No case here sets ScriptError, not even an unclosed comment, an unclosed quote or an empty
    // text.
    EXPECT_FALSE(scan.s.ScriptError);
  }
}

TEST(BatchScanner, AfterTheEndNothingIsHandedOut) {
  Scan scan("X;");
  // The first call reads "X;". The second finds the end and returns empty text, and every call
  // after that does the same.
  scan.s.GetToken(';', '(', ')', ',', ',');
  ScriptToken t = scan.s.GetToken(';', '(', ')', ',', ',');
  EXPECT_TRUE(scan.s.ScriptEnded);
  EXPECT_EQ(t.Text, "");
  t = scan.s.GetToken(';', '(', ')', ',', ',');
  EXPECT_EQ(t.Text, "");
  EXPECT_FALSE(t.HasTerminator);
}

TEST(BatchScanner, ATokenOverTheLimitFailsItsStatementAndIsConsumedWhole) {
  Scan scan(std::string(5000, 'Q') + ",NEXT)");
  // 5000 characters exceed the limit. ScriptError is set, but the token is consumed up to its ",",
  // so once the error is cleared the next read finds "NEXT".
  ScriptToken t = scan.s.GetToken(',', ')', ';', ';', ';');
  EXPECT_TRUE(scan.s.ScriptError);
  EXPECT_EQ(t.Terminator, ',');
  scan.s.ScriptError = false;
  EXPECT_EQ(scan.s.ReadParam(')'), "NEXT");
}

TEST(BatchScanner, TheSelectionFollowsTheCharacterBeforeTheCurrentOne) {
  Scan scan("ABCDEFG");
  // Before any advance the selection starts at 1. After five advances the current character is
  // "D".
  EXPECT_EQ(scan.s.SelectionStart(), 1);
  for (int i = 0; i < 5; ++i) scan.s.AdvanceChar();
  // The current character is "D" (offset 3): the selection starts at "C".
  EXPECT_EQ(scan.s.ScanCurChar, 'D');
  EXPECT_EQ(scan.s.SelectionStart(), 2);
  EXPECT_EQ(ScriptScanner::SelectionLength(), 2);
}

// A script holds its file's own line ends; each LF or CR alone reads as CR LF,
// character by character and token by token, at the same positions.
TEST(BatchScanner, ALoneLfOrCrReadsAsCrLf) {
  const std::string texts[] = {
      "WWSAY('a\r\nb');\r\n  WWX(1,\r\n2);\r\n",
      "x^\r\n;y^\r\n\r\n)",
      "{c\r\n}\r\n(*\r\n*)Y,\r\n\r\n'q\r\n",
      "\r\n\r\nEND\r\n",
      "A\r\n",
      "\r\n",
      "AB",
  };
  // What the scan shows after each advance (to past the end), and the tokens
  // it hands out.
  auto characters = [](const std::string& text, std::size_t advances) {
    Scan scan(text);
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < advances; ++i) {
      scan.s.AdvanceChar();
      // Each record joins the current and next characters, ScanPos, CurrentOffset and
      // SelectionStart, so the line-end variants must match in every field.
      seen.push_back(std::string{scan.s.ScanCurChar, scan.s.ScanNextChar} + " " + std::to_string(scan.s.ScanPos) +
                     " " + std::to_string(scan.s.CurrentOffset()) + " " + std::to_string(scan.s.SelectionStart()));
    }
    return seen;
  };
  auto tokens = [](const std::string& text) {
    Scan scan(text);
    std::vector<std::string> seen;
    while (!scan.s.ScriptEnded) {
      const ScriptToken t = scan.s.GetToken(',', ')', ';', '(', ';');
      seen.push_back(t.Text + "|" + (t.HasTerminator ? std::string(1, t.Terminator) : "none") + "|" +
                     std::to_string(t.Offset) + "|" + std::to_string(scan.s.ScanPos));
    }
    return seen;
  };
  for (const std::string& crlf : texts) {
    for (test::LineEnds ends : test::kEveryLineEnds) {
      const std::string text = test::WithLineEnds(crlf, ends);
      SCOPED_TRACE(testing::PrintToString(text));
      // Four advances beyond the text's size compare the behaviour past the end as well.
      EXPECT_EQ(characters(text, crlf.size() + 4), characters(crlf, crlf.size() + 4));
      EXPECT_EQ(tokens(text), tokens(crlf));
    }
  }
}

struct ParamCase {
  std::string text;
  std::vector<std::string> rows;
  std::string value;
  bool fails;
};

TEST(BatchScanner, ReadParamSubstitutesAfterScanningAndNeverRescans) {
  // Row 1 is a path, and row 2 holds ",", ")", a quote and a space. This shows the substituted
  // text is not scanned again.
  const std::vector<std::string> rows{"C:\\DATA\\RUN", "a,b)'c d", "", "", "", "", "", "", ""};
  // "%1.DSF" joins the row with ".DSF", and a quoted '%1' still substitutes. %0 and %X stay
  // literal. "x," fails because ")" was expected, and "A B)" fails at the space.
  const ParamCase cases[] = {
      {"%1.DSF)", rows, "C:\\DATA\\RUN.DSF", false},
      {"'%1')", rows, "C:\\DATA\\RUN", false},
      {"%2)", rows, "a,b)'c d", false},
      {"%9)", rows, "", false},
      {"%9)", {}, "", false},
      {"%0)", rows, "%0", false},
      {"%X)", rows, "%X", false},
      {",,x)", rows, "X", false},  // empty tokens are skipped
      {"x,", rows, "X", true},
      {"x", rows, "X", true},
      {"END)", rows, "END", true},
      {"BEGIN)", rows, "BEGIN", true},
      {"A B)", rows, "A", true},
  };
  for (const auto& c : cases) {
    Scan scan(c.text, c.rows);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scan.s.ReadParam(')'), c.value);
    EXPECT_EQ(scan.s.ScriptError, c.fails);
  }
  // A value holding quotes, "," and ")" leaves the statement's shape: the next
  // parameter is still the next one in the text.
  Scan scan("%2,NEXT)", rows);
  EXPECT_EQ(scan.s.ReadParam(','), "a,b)'c d");
  EXPECT_EQ(scan.s.ReadParam(')'), "NEXT");
  EXPECT_FALSE(scan.s.ScriptError);
  // Once failed, later reads return "!" and read nothing.
  Scan failed("x;y)");
  failed.s.ReadParam(',');
  EXPECT_TRUE(failed.s.ScriptError);
  // "!" is the placeholder read once ScriptError is set; the text stays unread.
  EXPECT_EQ(failed.s.ReadParam(')'), "!");
}

TEST(BatchScanner, AQuotedEmptyTokenIsAParameter) {
  Scan scan("'',B)");
  // A quoted '' is a parameter, unlike the empty tokens of ",,x", which are skipped.
  EXPECT_EQ(scan.s.ReadParam(','), "");
  EXPECT_EQ(scan.s.ReadParam(')'), "B");
  EXPECT_FALSE(scan.s.ScriptError);
}

TEST(BatchScanner, ColumnReaders) {
  struct Case {
    std::string text;
    bool fails;
    int column;
  };
  // Letters count from A=0, so "b" is 1 and "AA" is 26, in either case. "SP" and "ZZZ" both give
  // 509, and spaces inside quotes are ignored. An empty name, a digit, %2, dots or 36 letters
  // fail.
  const Case single[] = {
      {"A)", false, 0},   {"b)", false, 1},   {"AA)", false, 26}, {"SP)", false, 509}, {"ZZZ)", false, 509},
      {"'  C')", false, 2}, {"'')", true, 0}, {"1)", true, 0},    {"%2)", true, 0},     {"'..C')", true, 0},
      {std::string(36, 'A') + ")", true, 0},
  };
  for (const auto& c : single) {
    Scan scan(c.text);
    SCOPED_TRACE(c.text);
    ColumnParam p = scan.s.ReadColumnParam(')');
    EXPECT_EQ(scan.s.ScriptError, c.fails);
    if (!c.fails) {
      EXPECT_EQ(p.Column, c.column);
    }
  }
  struct RangeCase {
    std::string text;
    bool fails;
    int first, last;
    std::string firstText, lastText;
  };
  // Two dots, one or three separate the ends. A single column gives equal ends, and a reversed
  // range or a missing end fails.
  const RangeCase ranges[] = {
      {"A..C)", false, 0, 2, "A", "C"},     {"A.C)", false, 0, 2, "A", "C"},
      {"AA...SP)", false, 26, 509, "AA", "SP"}, {"B)", false, 1, 1, "B", "B"},
      {"C..A)", true, 0, 0, "", ""},        {"..C)", true, 0, 0, "", ""},
      {"A.)", true, 0, 0, "", ""},          {"'')", true, 0, 0, "", ""},
  };
  for (const auto& c : ranges) {
    Scan scan(c.text);
    SCOPED_TRACE(c.text);
    ColumnRangeParam r = scan.s.ReadColumnRangeParam(')');
    EXPECT_EQ(scan.s.ScriptError, c.fails);
    if (c.fails) continue;
    EXPECT_EQ(r.First, c.first);
    EXPECT_EQ(r.Last, c.last);
    EXPECT_EQ(r.FirstText, c.firstText);
    EXPECT_EQ(r.LastText, c.lastText);
  }
}

TEST(BatchScanner, NumberReaders) {
  // These are the values %NILOLIM and %NIUPLIM return.
  RowUseLow = 7;
  RowUseHigh = 300;
  struct IntCase {
    std::string text;
    bool fails;
    int value;
  };
  const IntCase ints[] = {
      {"4)", false, 4},     {"5)", true, 0},        {"-1)", true, 0},      {"70000)", true, 0},
      {"+3)", false, 3},    {"2.0)", true, 0},      {"x)", true, 0},       {"%NILOLIM)", false, 7},
      {"%NIUPLIM)", false, 300},
  };
  for (const auto& c : ints) {
    Scan scan(c.text);
    SCOPED_TRACE(c.text);
    // The range is 0 to 4, so 5, -1 and 70000 fail, "+3" is accepted and "2.0" fails. Named values
    // skip the range check: %NIUPLIM yields 300 with no error.
    EXPECT_EQ(scan.s.ReadIntParam(true, 0, 4), c.value);
    EXPECT_EQ(scan.s.ScriptError, c.fails);
  }
  // CursorB supplies %NRCURBX and %NRCURBY.
  CursorB = {3.5, 9.25};
  struct RealCase {
    std::string text;
    bool fails;
    double value;
  };
  // The range is 0 to 10, so -1E-2 and 11 fail, and "1,2" fails because "," ends the number where
  // ")" was expected.
  const RealCase reals[] = {
      {"2.5)", false, 2.5},
      {"1E1)", false, 10},
      {"-1E-2)", true, 0},
      {"11)", true, 0},
      {"1,2)", true, 0},
      {"%NRCURBY)", false, 9.25},
      {"%NRCURBX)", false, 3.5},
      // Longer than a number's 27 characters: refused, never read as 1.
      {"1.0000000000000000000000000E5)", true, 0},
      {"0000000000000000000000000001)", true, 0},
      {"000000000000000000000000001)", false, 1},
  };
  for (const auto& c : reals) {
    Scan scan(c.text);
    SCOPED_TRACE(c.text);
    // The value is only compared when the read succeeded.
    const double v = scan.s.ReadRealParam(true, 0, 10);
    EXPECT_EQ(scan.s.ScriptError, c.fails);
    if (!c.fails) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
  ResetSeriesStore();
}

TEST(BatchScanner, GraphXYOnLogarithmicAxes) {
  // The axes of the graph map decide; the definitions' flags say the opposite.
  GraphLogX = 1;
  GraphDefs.YAxis.Logarithmic = 1;
  {
    Scan scan("100,-5)");
    GraphXY xy = scan.s.ReadGraphXYParams();
    EXPECT_FALSE(scan.s.ScriptError);
    // The X axis is logarithmic, so 100 reads as 2, while y stays linear and keeps -5.
    EXPECT_DOUBLE_EQ(xy.X, 2);
    EXPECT_DOUBLE_EQ(xy.Y, -5);
  }
  // On the logarithmic X axis, 0 and -1 fail. "1,2" lacks its ")", and "1;2)" uses the wrong
  // separator.
  for (const char* text : {"0,1)", "-1,1)", "1,2", "1;2)"}) {
    Scan scan(text);
    scan.s.ReadGraphXYParams();
    EXPECT_TRUE(scan.s.ScriptError) << text;
  }
  {
    // A pair before the last: its y ends with ",", and the axis still counts.
    Scan scan("10,1,1000,1)");
    // With false, y must end with ",". 10 gives 1, and the next pair's 1000 gives 3.
    GraphXY first = scan.s.ReadGraphXY(false);
    EXPECT_FALSE(scan.s.ScriptError);
    EXPECT_DOUBLE_EQ(first.X, 1);
    EXPECT_DOUBLE_EQ(scan.s.ReadGraphXYParams().X, 3);
  }
  GraphLogX = 0;
  GraphLogY = 1;
  GraphDefs.XAxis.Logarithmic = 1;
  GraphDefs.YAxis.Logarithmic = 0;
  // Now Y is logarithmic: 1000 reads as 3, and a linear X accepts 0.
  Scan scan("0,1000)");
  GraphXY xy = scan.s.ReadGraphXYParams();
  EXPECT_FALSE(scan.s.ScriptError);
  EXPECT_DOUBLE_EQ(xy.X, 0);
  EXPECT_DOUBLE_EQ(xy.Y, 3);
  // Reset the axis globals for later tests.
  GraphLogY = 0;
  GraphDefs.XAxis.Logarithmic = 0;
}

TEST(BatchScanner, PointShapeCodes) {
  const char* pairs[] = {"OP", "OX", "OH", "OV", "OC", "OD", "OS", "OT", "SC", "SD", "SS", "ST"};
  for (int code = 0; code < 12; ++code) {
    ScriptScanner s;
    // The code is the index in pairs, and only the first two characters count, so "XTRA" is
    // ignored.
    EXPECT_EQ(s.PointShapeCode(std::string(pairs[code]) + "XTRA"), code);
    EXPECT_FALSE(s.ScriptError);
  }
  // "op" fails, so the letters must be upper case; "O" and "" are too short.
  for (const char* bad : {"OQ", "XP", "O", "", "op"}) {
    ScriptScanner s;
    EXPECT_EQ(s.PointShapeCode(bad), 0);
    EXPECT_TRUE(s.ScriptError) << bad;
  }
  ScriptScanner failed;
  failed.ScriptError = true;
  // Once ScriptError is set, even a valid pair gives 0.
  EXPECT_EQ(failed.PointShapeCode("ST"), 0);
}

}  // namespace
}  // namespace zk
