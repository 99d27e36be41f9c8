// A refused statement says what it was, where it stood and why: the box's
// lines, one line each on standard error without a display.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console_ui.h"
#include "script_fixture.h"

namespace zk {
namespace {

// One refused statement as a test parameter: a setup script, the statement expected to fail, and
// the exact text standard error must hold afterwards, compared byte for byte.
struct ReasonCase {
  // Used by PrintTo and as the generated test name, so within its table it must be unique and made
  // only of letters, digits and underscores, as googletest requires of parameter names.
  const char* name;
  std::string given;      // run first, must succeed
  std::string statement;  // the script under test; %DIR% is the scratch folder with "/"
  std::string stderrText;  // everything written to standard error, %DIR% as above
};

// googletest calls this to print a parameter; printing only the name keeps failure reports short
// instead of dumping the long statement and expected text.
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

// Sets the use limits to 10..150 and fills A and B, so both columns hold rows 10..150; the curve
// cases quote exactly that range in their reasons.
const std::string kTwoSeries = "WWUSELIMS(10,150);WWNEWDIFFSPECDIFF(A,10,1);WWNEWDIFFSPECDIFF(B,10,1);";

std::string Box(const std::string& where, const std::string& reason) {
  return "Error...cannot continue:\nJOB.ZKS: " + where + "\n" + reason + "\n";
}

// Refusals from the reader or the parameter checks, where the box is normally all that is written.
// The quoted statement stops where reading stopped: after the comma following a bad column
// parameter, at END, or after the first 190 characters of an overlong token. Control characters
// appear in caret form, so the NUL in the file name shows as ^@.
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
};

// A DSF holding .A, .A.S1, .RUN1 and the series .R2, with A and B its saved series.
const std::string kTree =
    "WWCREATE('%DIR%w');WWMKDSDIR('.A');WWUSELIMS(0,3);WWNEWDIFFSPECDIFF(A,1,1);WWCOLNAME(A,'.A.S1','','');"
    "WWMKDSDIR('.RUN1');WWNEWDIFFSPECDIFF(B,1,1);WWCOLNAME(B,'.R2','','');WWCOLSAVE(A..B);";

// An operation that fails says why: the cause it knows, after its own message.
ReasonCase Op(const char* name, std::string given, const std::string& statement, const std::string& messages,
              const std::string& reason) {
  // Derives the quoted statement by dropping its last character, the ";", and putting the ";" back
  // when there is no "(", since a bare word is read up to its semicolon. So "WWSETDSDIR('.A');" is
  // quoted as "WWSETDSDIR('.A')", while "DWDRAWGRAPH;" stays whole. Each statement given to Op
  // must therefore end in one ";". The operation's own message lines, each ending in a newline,
  // come before the box.
  return {name, std::move(given), statement,
          messages + Box("line 1, column 1: " + statement.substr(0, statement.size() - 1) +
                             (statement.find('(') == std::string::npos ? ";" : ""),
                         reason)};
}

// Statements that parse but whose operation fails. Most run after kTree, so the paths .A, .A.S1,
// .RUN1 and .R2 exist and the DSDir rules can be checked against real entries. Expected texts
// naming files use %DIR% like the statements.
const ReasonCase kOperationCases[] = {
    Op("AttachMissingFile", "", "WWATTACH('%DIR%none');", "%DIR%none.DSF not found\n",
       "there is no file %DIR%none.DSF"),
    Op("CreateOverAFile", kTree, "WWCREATE('%DIR%w');", "DSF already exists\n", "%DIR%w.DSF exists already"),
    Op("NoDsf", "", "WWSETDSDIR('.A');", "No DSF attached\n", "no DSF is attached"),
    Op("SetMissingDSDir", kTree, "WWSETDSDIR('.NOPE');", "", "there is no DSDir .NOPE"),
    Op("SetPatternMatchingNothing", kTree, "WWSETDSDIR('.Z?');", "", "no DSDir matches .Z?"),
    Op("SetSeries", kTree, "WWSETDSDIR('.A.S1');", "", ".A.S1 is a series, not a DSDir"),
    Op("SetPatternMatchingASeriesFirst", kTree, "WWSETDSDIR('.R?');", "",
       ".R? matches the series .R2 first, not a DSDir"),
    Op("SetLeadingAmp", kTree, "WWSETDSDIR('&.A');", "", "&.A: a path to one entry may not begin with \"&\""),
    Op("SetLeadingStar", kTree, "WWSETDSDIR('.*A');", "",
       ".*A: a name in a path to one entry may not begin with \"*\" (*A)"),
    Op("SetSecondStar", kTree, "WWSETDSDIR('.*A*');", "Name syntax err\n",
       ".*A*: a name that begins with \"*\" may hold no second \"*\""),
    Op("SetEmptyName", kTree, "WWSETDSDIR('.A..B');", "Name syntax err\n", ".A..B holds an empty name"),
    Op("MakeExisting", kTree, "WWMKDSDIR('.a');", "Directory already exists\n", ".A exists already"),
    Op("MakeOverASeries", kTree, "WWMKDSDIR('?.S1');", "Directory already exists\n",
       ".A.S1 exists already as a series"),
    Op("MakeEmptyName", kTree, "WWMKDSDIR('.A.');", "", ".A. ends in \".\": the new DSDir's name is empty"),
    Op("MakePatternName", kTree, "WWMKDSDIR('.A.N*W');", "",
       "the new DSDir's name N*W holds \"*\", which a stored name may not"),
    Op("MakeInMissingDSDir", kTree, "WWMKDSDIR('.NOPE.X');", "Path does not exist\n", "there is no DSDir .NOPE"),
    Op("MakeInSeries", kTree, "WWMKDSDIR('.R?.X');", "Path does not exist\n",
       ".R? matches the series .R2 first, not a DSDir"),
    Op("MakeLongName", kTree, "WWMKDSDIR('.A." + std::string(26, 'N') + "');", "Name syntax err\n",
       "the name " + std::string(26, 'N') + " is longer than 25 characters"),
    Op("DeleteNotEmpty", kTree, "WWDELDSDIR('.A');", "DSDir .A not empty\n", "the DSDir .A is not empty"),
    Op("CopyOntoItsSource", kTree, "WWCOLCOPY(A..C,B);", "Dest. may not overlap source\n",
       "the destination B..D overlaps the source A..C"),
    Op("CopyBeyondTheLastColumn", kTree, "WWCOLCOPY(A..C,SO);", "Dest. block beyond column SP\n",
       "3 columns from SO on would pass column SP"),
    Op("LoadMissing", kTree, "@LOAD(C,'.NOPE');", ".NOPE is not a series\n", "there is no series .NOPE"),
    Op("LoadPatternMatchingNothing", kTree, "@LOAD(C,'.Z?');", ".Z? is not a series\n", "no series matches .Z?"),
    Op("LoadDSDir", kTree, "@LOAD(C,'.A');", ".A is not a series\n", ".A is a DSDir, not a series"),
    Op("LoadPatternMatchingADSDirFirst", kTree, "@LOAD(C,'.?');", ".? is not a series\n",
       ".? matches the DSDir .A first, not a series"),
    Op("CopyOverADSDir", kTree, "@SERIESCOPY('.A.S1','.RUN1');", ".RUN1 is not a series\n",
       ".RUN1 is a DSDir, not a series"),
    Op("CopyToAPatternName", kTree, "@SERIESCOPY('.A.S1','.?.S*');", "Name syntax err\n",
       "the name S* holds \"*\", which a stored name may not"),
    Op("CopyToAnEmptyName", kTree, "@SERIESCOPY('.A.S1','.A.');", "Name syntax err\n",
       ".A. ends in \".\": the series name is empty"),
    Op("CopyUnderLeadingAmp", kTree, "@SERIESCOPY('.A.S1','&.A.S3');", "",
       "&.A: a path to one entry may not begin with \"&\""),
    Op("CopyFromMissing", kTree, "@SERIESCOPY('.A.S9','.A.S3');", ".A.S9 is not a series\n",
       "there is no series .A.S9"),
    Op("CopyPassingOverWithoutDsf", "", "@SERIESCOPYNE('.A.S1','.A.S3');", "No DSF attached\n", "no DSF is attached"),
    Op("NoCurves", "", "DWDRAWGRAPH;", "No curves defined\n",
       "no curve is defined, and not all four axis limits are given"),
    Op("NoCurvesForANewGraph", "", "GWGODODRAWGRAPH;", "No curves defined\n",
       "no curve is defined, and not all four axis limits are given"),
    Op("CursorsTheWrongWayRound", kTwoSeries + "GWCURVENEWDEF(B,A,10,20);DWMAAF(5,5);DWMBAF(2,2);", "DWDRAWGRAPH;",
       " Cursors positioned for nil graph\n", "cursor A at (5, 5) is not below and left of cursor B at (2, 2)"),
    Op("CurveLostItsSeries", kTwoSeries + "GWCURVENEWDEF(B,A,10,20);WWCOLERASE(B);", "DWDRAWGRAPH;",
       "Error in graph data specifications.\n", "curve 1: its Y column B holds no series"),
    Op("CurveLostItsX", kTwoSeries + "GWCURVENEWDEF(B,A,10,150);WWNEWDIFFSPECDIFF(A,10,1);", "DWDRAWGRAPH;",
       "Error in graph data specifications.\n", "curve 1: its Y column B has no X series"),
    Op("GrdMissing", "", "GWFILELOAD('%DIR%none');", "Cannot open GRD file %DIR%none.GRD\nNo such file or directory: %DIR%none.GRD\n",
       "No such file or directory: %DIR%none.GRD"),
    Op("GrlMissing", "", "DWFILEOPEN('%DIR%none');", "FILE ERROR\nNo such file or directory: %DIR%none.GRL\n",
       "No such file or directory: %DIR%none.GRL"),
    Op("TxtMissing", "", "WWFILEREADTXT('%DIR%none',A);", "File error\nNo such file or directory: %DIR%none.TXT\n",
       "No such file or directory: %DIR%none.TXT"),
    Op("CalculationWithoutSource", "", "@NEGATE(B,A);", "No source for UNARYCALCS N\n",
       "parameter 2: column A holds no series"),
    Op("FormulaThatDoesNotCompile", "WWFORMULA(B,'A+');", "WWRECALCALL;", "B : Syntax Err at 4:(A+)\nError, Column B \n",
       "the formula of column B, (A+): Syntax Err at character 4"),
    Op("FormulasInALoop", "WWFORMULA(B,'C+1');WWFORMULA(C,'B+1');", "WWRECALCALL;",
       " Possible recurs. loop found for B \n", "the formulas refer to each other in a loop through column B"),
};

// Combines the script fixture, which supplies dir, scan, Run and Given, with googletest's
// parameter access, so one test body serves both tables.
class FailureReasonsTest : public ScriptFixture, public ::testing::WithParamInterface<ReasonCase> {
 protected:
  // Turns the portable %DIR% marker into the scratch folder's path; it is applied alike to the
  // setup, the statement and the expected text, so the paths in messages match.
  std::string WithDir(std::string s) const {
    // Each pass replaces the first remaining five-character marker with the folder and a "/"; for
    // example "%DIR%none.DSF" becomes dir + "/none.DSF".
    for (std::size_t at; (at = s.find("%DIR%")) != std::string::npos;) s.replace(at, 5, dir.string() + "/");
    return s;
  }
};

// Runs the setup under the fixture's usual interface, then runs the statement with a console
// interface writing to a temporary file, and compares everything written there with the expected
// text.
TEST_P(FailureReasonsTest, TheBoxSaysWhatWhereAndWhy) {
  const ReasonCase& c = GetParam();
  // Runs before the console is installed, so nothing the setup writes becomes part of the compared
  // text.
  if (!c.given.empty()) Given(WithDir(c.given));
  // Gives the console a file that can be rewound and read back, so the exact output can be
  // checked.
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  {
    // Both objects exist only inside this block, so the console is out of use before the file is
    // rewound and read.
    ConsoleUi console(err);
    ScopedUi headless(console);
    // Sets the script name that the second line of the box begins with, matching the "JOB.ZKS: "
    // that Box writes.
    scan.Name = "JOB.ZKS";
    EXPECT_FALSE(Run(WithDir(c.statement)));
  }
  std::string written;
  // Back to the start, then every byte up to EOF is collected, so extra or missing lines show up
  // in the comparison.
  std::rewind(err);
  for (int ch; (ch = std::fgetc(err)) != EOF;) written.push_back(static_cast<char>(ch));
  std::fclose(err);
  EXPECT_EQ(written, WithDir(c.stderrText));
}

// The two tables run as separate suites, Refusals and Operations, each test named by its case's
// name field.
INSTANTIATE_TEST_SUITE_P(Refusals, FailureReasonsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Operations, FailureReasonsTest, ::testing::ValuesIn(kOperationCases),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zk
