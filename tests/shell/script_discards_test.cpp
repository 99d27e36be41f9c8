// Statements that give up unsaved data ask nothing, and name what they gave up
// in one line each; nothing is said when nothing unsaved was lost.
#include <fstream>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "platform/form.h"
#include "script_fixture.h"

namespace zk {
namespace {

struct DiscardCase {
  const char* name;
  std::string given;   // run first, must succeed
  std::string script;  // the statement under test
  bool ok;
  std::vector<std::string> lines;  // what follows "Script discarded unsaved data: "
};

void PrintTo(const DiscardCase& c, std::ostream* os) { *os << c.name; }

const std::string kChangeDrawing = "DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE;";
const std::string kCurve = "GWCURVENEWDEF(B,A,0,10);";

const DiscardCase kCases[] = {
    {"ClearDrawingOverChangedDrawing", kChangeDrawing, "@CLEARDRAWING;", true, {"the drawing"}},
    {"ClearDrawingOverUnchangedDrawing", "", "@CLEARDRAWING;", true, {}},
    {"GraphOverChangedDrawing", kCurve + kChangeDrawing, "GWGODODRAWGRAPH;", true, {"the drawing"}},
    {"GraphOverUnchangedDrawing", kCurve, "GWGODODRAWGRAPH;", true, {}},
    {"OpenOverChangedDrawing", kChangeDrawing, "DWFILEOPEN('%DIR%pic');", true, {"the drawing"}},
    {"RefusedOpenKeepsChangedDrawing", kChangeDrawing, "DWFILEOPEN('%DIR%none');", false, {}},
    {"OpenOverUnchangedDrawing", "", "DWFILEOPEN('%DIR%pic');", true, {}},
    {"LoadOverChangedDefinitions", kCurve, "GWFILELOAD('%DIR%defs');", true, {"the graph definitions"}},
    {"RefusedLoadKeepsChangedDefinitions", kCurve, "GWFILELOAD('%DIR%none');", false, {}},
    {"LoadOverUnchangedDefinitions", "", "GWFILELOAD('%DIR%defs');", true, {}},
    {"SeriesOverChangedColumn", "@NEGATE(B,A);", "@LOAD(B,q);", true, {"column B"}},
    {"RefusedSeriesKeepsChangedColumn", "@NEGATE(B,A);", "@LOAD(B,nothing);", false, {}},
    {"SeriesOverSavedColumn", "", "@LOAD(B,q);", true, {}},
    // A column with unsaved changes whose series a statement replaces is named;
    // a refused statement, a column saved since and a column beside the ones
    // replaced are not.
    {"SeriesByPatternOverChangedColumn", "@NEGATE(B,A);", "@LOAD(B,'?');", true, {"column B"}},
    {"TxtOverChangedColumn", "@NEGATE(C,A);", "WWFILEREADTXT('%DIR%tab',B);", true, {"column C"}},
    {"TxtOverTwoChangedColumns", "@NEGATE(B,A); @NEGATE(C,A);", "WWFILEREADTXT('%DIR%tab',B);", true,
     {"columns B, C"}},
    {"TxtBesideChangedColumn", "@NEGATE(D,A);", "WWFILEREADTXT('%DIR%tab',B);", true, {}},
    {"RefusedTxtKeepsChangedColumn", "@NEGATE(C,A);", "WWFILEREADTXT('%DIR%none',B);", false, {}},
    {"WksOverChangedColumns", "@NEGATE(H,A); @NEGATE(B,A);", "WWFILEREADWKS('%DIR%sheet');", true,
     {"columns B, H"}},
    {"WksOverSavedColumns", "", "WWFILEREADWKS('%DIR%sheet');", true, {}},
    {"RefusedWksKeepsChangedColumn", "@NEGATE(H,A);", "WWFILEREADWKS('%DIR%none');", false, {}},
    {"CopyOverChangedColumn", "@NEGATE(D,A);", "WWCOLCOPY(A..B,C);", true, {"column D"}},
    {"CopyOfEmptyColumnsKeepsChangedColumn", "@NEGATE(D,A);", "WWCOLCOPY(E..F,C);", true, {}},
    {"RefusedCopyKeepsChangedColumn", "@NEGATE(D,A);", "WWCOLCOPY(A..D,C);", false, {}},
    {"EraseOverChangedColumn", "@NEGATE(C,A);", "WWCOLERASE(B..C);", true, {"column C"}},
    {"EraseOverSavedColumns", "", "WWCOLERASE(A..B);", true, {}},
    {"DifferenceOverChangedColumn", "@NEGATE(C,A);", "WWNEWDIFFSPECDIFF(C,0,1);", true, {"column C"}},
    {"DifferenceToEndOverChangedColumn", "@NEGATE(C,A);", "WWNEWDIFFSPECEND(C,0,1);", true, {"column C"}},
    {"DifferenceToEndThatDoesNothing", "@NEGATE(C,A); WWUSELIMS(5,5);", "WWNEWDIFFSPECEND(C,0,1);", true, {}},
    // A calculation or a formula computes into the column it names and keeps
    // its series: nothing is named.
    {"CalculationIntoChangedColumn", "@NEGATE(C,A);", "@BINCALC(C,A,+,B);", true, {}},
    {"FormulaIntoChangedColumn", "@NEGATE(C,A); WWFORMULA(C,'A+1');", "WWCOLRECALC(C); WWRECALCALL;", true, {}},
    {"QuitOverEverything", "@NEGATE(C,A); @NEGATE(AK,A);" + kCurve + kChangeDrawing, "@QUIT;", true,
     {"columns C, AK", "the drawing", "the graph definitions"}},
    {"QuitOverOneColumn", "@NEGATE(C,A);", "@QUIT;", true, {"column C"}},
    {"QuitOverNothing", "", "@QUIT;", true, {}},
    // A table written whole saves its columns, with header lines or without.
    {"QuitAfterTableWithHeaders", "@NEGATE(C,A);", "WWFILEWRITEHTXT('%DIR%m1',C); @QUIT;", true, {}},
    {"QuitAfterTableWithoutHeaders", "@NEGATE(C,A);", "WWFILEWRITENOHTXT('%DIR%m1',C); @QUIT;", true, {}},
};

// A DSF holding t and q; A and B loaded from it (saved), a page and
// definitions in files, and nothing changed since.
class ScriptDiscardsTest : public ScriptFixture, public ::testing::WithParamInterface<DiscardCase> {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    CreateDSF(dir / "data.DSF");
    ASSERT_FALSE(ErrorFlag);
    Series(0, "t", 0, 20);
    Series(1, "q", 0, 20, [](int i) { return i * 0.5; });
    for (int c = 0; c < 2; ++c) {
      SaveColumnAsSeries(Col(c), Col(c).StoreLink->SeriesPath);
      ASSERT_FALSE(ErrorFlag);
    }
    Given("@LOAD(A,t); @LOAD(B,q); DWFILESAVE('" + File("pic") + "'); GWFILESAVE('" + File("defs") + "');" +
          "WWFILEWRITEWKS('" + File("sheet") + "');");
    std::ofstream(dir / "tab.TXT", std::ios::binary) << "1 2\r\n3 4\r\n5 6\r\n";
  }

  std::string WithDir(std::string s) const {
    for (std::size_t at; (at = s.find("%DIR%")) != std::string::npos;) s.replace(at, 5, dir.string() + "/");
    return s;
  }

  // Without windows the lines are the Ui's notes.
  std::vector<std::string> DiscardLines() const {
    static const std::string prefix = "note: Script discarded unsaved data: ";
    std::vector<std::string> lines;
    for (const auto& line : ui.Record)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
  }
};

TEST_P(ScriptDiscardsTest, OneLinePerDiscardAndNoQuestion) {
  const DiscardCase& c = GetParam();
  if (!c.given.empty()) Given(WithDir(c.given));
  EXPECT_EQ(Run(WithDir(c.script)), c.ok) << Joined(ui.Record);
  EXPECT_EQ(DiscardLines(), c.lines) << Joined(ui.Record);
  for (const auto& line : ui.Record) EXPECT_NE(line.rfind("ask: ", 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(Sites, ScriptDiscardsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DiscardCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zk
