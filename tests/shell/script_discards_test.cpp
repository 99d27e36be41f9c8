// Statements that give up unsaved data ask nothing, and name what they gave up
// in one line each; nothing is said when nothing unsaved was lost.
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
    {"QuitOverEverything", "@NEGATE(C,A); @NEGATE(AK,A);" + kCurve + kChangeDrawing, "@QUIT;", true,
     {"columns C, AK", "the drawing", "the graph definitions"}},
    {"QuitOverOneColumn", "@NEGATE(C,A);", "@QUIT;", true, {"column C"}},
    {"QuitOverNothing", "", "@QUIT;", true, {}},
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
    Given("@LOAD(A,t); @LOAD(B,q); DWFILESAVE('" + File("pic") + "'); GWFILESAVE('" + File("defs") + "');");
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
