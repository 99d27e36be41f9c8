// A refused statement says what it was, where it stood and why: the box's
// lines, one line each on standard error without a display.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console_ui.h"
#include "script_fixture.h"

namespace zk {
namespace {

struct ReasonCase {
  const char* name;
  std::string given;      // run first, must succeed
  std::string statement;  // the script under test; %DIR% is the scratch folder with "/"
  std::string stderrText;  // everything written to standard error, %DIR% as above
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

const std::string kTwoSeries = "WWUSELIMS(10,150);WWNEWDIFFSPECDIFF(A,10,1);WWNEWDIFFSPECDIFF(B,10,1);";

std::string Box(const std::string& where, const std::string& reason) {
  return "Error...cannot continue:\nJOB.ZKS: " + where + "\n" + reason + "\n";
}

const ReasonCase kCases[] = {
    {"FontCode", "", "DWSETFONT(50);", Box("line 1, column 1: DWSETFONT(50)", "parameter 1: 50 is not a font code")},
    {"UseLimitsTheWrongWayRound", "", "WWUSELIMS(10,5);",
     Box("line 1, column 1: WWUSELIMS(10,5)", "the low limit 10 is above the high limit 5")},
    {"UseLimitOutOfRange", "", "WWUSELIMS(0,70000);",
     Box("line 1, column 1: WWUSELIMS(0,70000)", "parameter 2: 70000 is outside -398..12000")},
    {"UseLimitNotWhole", "", "WWUSELIMS(0,2.5);",
     Box("line 1, column 1: WWUSELIMS(0,2.5)", "parameter 2: 2.5 is not a whole number")},
    {"ColumnText", "", "WWCOLNAME(1B,x,'','');",
     Box("line 1, column 1: WWCOLNAME(1B,", "parameter 1: 1B is not a column")},
    {"UnsetParameterAsColumn", "", "WWFORMULA(%9,'A');",
     Box("line 1, column 1: WWFORMULA(%9,", "parameter 1: an empty text is not a column")},
    {"RangeBackwards", "", "WWCOLERASE(C..A);",
     Box("line 1, column 1: WWCOLERASE(C..A)", "parameter 1: C..A ends before it begins")},
    {"ControlCharacterShownInCarets", "", "WWCOLERASE(^A);",
     Box("line 1, column 1: WWCOLERASE(^A)", "parameter 1: ^A is not a column range")},
    {"FileNameWithNul", "", std::string("WWATTACH('a\0b');", 16),
     Box("line 1, column 1: WWATTACH('a^@b')",
         "parameter 1: a^@b is not a file name: it holds a control character")},
    {"TokenOverTheLimit", "", "WWATTACH('" + std::string(5000, 'a') + "');",
     Box("line 1, column 1: WWATTACH('" + std::string(190, 'a'),
         "parameter 1: a text of more than 4096 characters")},
    {"NameOverItsCapacity", "", "WWCOLNAME(B,'" + std::string(88, 'n') + "','','');",
     Box("line 1, column 1: WWCOLNAME(B,'" + std::string(88, 'n') + "',",
         "parameter 2: a text of 88 characters, more than 87")},
    {"TooFewParameters", "", "WWUSELIMS(0);",
     Box("line 1, column 1: WWUSELIMS(0)", "parameter 1: \",\" expected after 0, \")\" found")},
    {"EndAsParameter", "", "WWUSELIMS(0,END);",
     Box("line 1, column 1: WWUSELIMS(0,END", "parameter 2: END ends the script")},
    {"NoParenthesis", "", "WWUSELIMS;", Box("line 1, column 1: WWUSELIMS;", "\"(\" expected after WWUSELIMS")},
    {"BareWordFollowedByAWord", "", "WWDETACH WWDETACH;",
     Box("line 1, column 1: WWDETACH WWDETACH;", "\";\" expected after WWDETACH")},
    {"UnknownWordOnLineTwo", "", "\r\n  XXNONE(%1);", Box("line 2, column 3: XXNONE(", "XXNONE is not a command")},
    {"PointShape", "", "@DRAWPOINT(XP);", Box("line 1, column 1: @DRAWPOINT(XP)", "parameter 1: XP is not a point symbol")},
    {"Operator", "", "@BINCALC(C,A,MOD,B);",
     Box("line 1, column 1: @BINCALC(C,A,MOD,B)", "parameter 3: MOD is not an operator + - * / X")},
    {"CurveKind", "", "@CURVPTS(2,PXX,4);",
     Box("line 1, column 1: @CURVPTS(2,PXX,4)", "parameter 2: PXX is not P or C followed by a point symbol")},
    {"CurveRows", kTwoSeries, "GWCURVENEWDEF(B,A,0,100);",
     Box("line 1, column 1: GWCURVENEWDEF(B,A,0,100)", "parameter 3: 0 is outside 10..150, the rows both columns hold")},
    {"CurveLastBeforeFirst", kTwoSeries, "GWCURVENEWDEF(B,A,20,10);",
     Box("line 1, column 1: GWCURVENEWDEF(B,A,20,10)",
         "parameter 4: 10 is outside 20..150, from the first index to the last row both hold")},
    {"OldCurveNotDefined", kTwoSeries + "GWCURVENEWDEF(B,A,10,20);", "GWCURVEOLDDEF(3,B,A,10,20);",
     Box("line 1, column 1: GWCURVEOLDDEF(3,B,A,10,20)", "parameter 1: 3 is not a defined curve 1..1")},
    // The operation's own message comes first, then the box.
    {"CurveWithoutY", kTwoSeries, "GWCURVENEWDEF(D,A,10,20);",
     "Y variable not defined\n" + Box("line 1, column 1: GWCURVENEWDEF(D,A,10,20)", "parameter 1: column D holds no series")},
    {"OperationFailed", "", "WWATTACH('%DIR%none');",
     "%DIR%none.DSF not found\n" + Box("line 1, column 1: WWATTACH('%DIR%none')", "the operation failed")},
    {"NothingDrawn", "", "DWDRAWGRAPH;", "No curves defined\n" + Box("line 1, column 1: DWDRAWGRAPH;", "no graph was drawn")},
};

class FailureReasonsTest : public ScriptFixture, public ::testing::WithParamInterface<ReasonCase> {
 protected:
  std::string WithDir(std::string s) const {
    for (std::size_t at; (at = s.find("%DIR%")) != std::string::npos;) s.replace(at, 5, dir.string() + "/");
    return s;
  }
};

TEST_P(FailureReasonsTest, TheBoxSaysWhatWhereAndWhy) {
  const ReasonCase& c = GetParam();
  if (!c.given.empty()) Given(c.given);
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  {
    ConsoleUi console(err);
    ScopedUi headless(console);
    scan.Name = "JOB.ZKS";
    EXPECT_FALSE(Run(WithDir(c.statement)));
  }
  std::string written;
  std::rewind(err);
  for (int ch; (ch = std::fgetc(err)) != EOF;) written.push_back(static_cast<char>(ch));
  std::fclose(err);
  EXPECT_EQ(written, WithDir(c.stderrText));
}

INSTANTIATE_TEST_SUITE_P(Refusals, FailureReasonsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zk
