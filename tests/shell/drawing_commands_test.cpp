#include "shell/drawing_commands.h"

#include <cmath>

#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"
#include "script_fixture.h"

namespace zk {
namespace {

using DrawingCommandsTest = ScriptFixture;

TEST_F(DrawingCommandsTest, CodesAreCheckedWhateverTheReaderLetThrough) {
  struct Case {
    std::string script;
    bool ok;
    int font, line, pointSize;
    double angle;
  };
  // Start: font 3, line 2, point size 3, angle 0.
  const Case cases[] = {
      {"DWSETFONT(3);", true, 3, 2, 3, 0},
      {"DWSETFONT(B);", true, 102, 2, 3, 0},
      {"DWSETFONT(-2);", true, -2, 2, 3, 0},
      {"DWSETFONT(101);", true, 101, 2, 3, 0},
      {"DWSETFONT(50);", false, 3, 2, 3, 0},
      {"DWSETFONT(W);", false, 3, 2, 3, 0},
      {"DWSETFONT('');", false, 3, 2, 3, 0},
      {"DWSETFONT(3X);", false, 3, 2, 3, 0},
      {"DWSETLINEW(4);", true, 3, 4, 3, 0},
      {"DWSETLINEW(%NIUPLIM);", false, 3, 2, 3, 0},
      {"DWSETPOINTSIZE(-2);", true, 3, 2, -2, 0},
      {"DWSETPOINTSIZE(10);", false, 3, 2, 3, 0},
      {"DWSETPOINTSIZE(%NIUPLIM);", false, 3, 2, 3, 0},
      {"DWSETANGLE(-360);", true, 3, 2, 3, -360},
      {"DWSETANGLE(361);", false, 3, 2, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SetFontCode(3);
    SetLineCode(2);
    PointSizeCode = 3;
    SetTextAngle(0);
    EXPECT_EQ(Run(c.script), c.ok);
    EXPECT_EQ(FontCode, c.font);
    EXPECT_EQ(LineCode, c.line);
    EXPECT_EQ(PointSizeCode, c.pointSize);
    EXPECT_DOUBLE_EQ(TextAngle, c.angle);
  }
  Given("DWSETPOINTSIZE(7);");
  EXPECT_NE(DrFrm->StatusPanel0.find("P= 7"), std::string::npos) << DrFrm->StatusPanel0;
}

// The absolute moves set a cursor as given, on the page or off it; the relative
// and graph moves keep it where the page does not reach. Only the parameters
// fail a statement.
TEST_F(DrawingCommandsTest, CursorMovesFailOnlyOnTheirParameters) {
  struct Case {
    std::string script;
    InchPoint a, b;
    std::string reason;  // empty: the statement succeeds
    std::string read;    // the failed statement as far as it was read
  };
  // Start: A (1, 1), B (3, 4), portrait.
  const Case cases[] = {
      {"DWMAAF(2,3);", {2, 3}, {3, 4}, "", ""},
      {"DWMBAF(7.5,9.5);", {1, 1}, {7.5, 9.5}, "", ""},
      {"DWMAAF(9.5,9.5);", {9.5, 9.5}, {3, 4}, "", ""},  // off a portrait page
      {"DWMBAF(10,0);", {1, 1}, {10, 0}, "", ""},
      {"DWMAAF(10.5,1);", {1, 1}, {3, 4}, "parameter 1: 10.5 is outside 0..10", "DWMAAF(10.5,"},
      {"DWMBAF(1,-0.5);", {1, 1}, {3, 4}, "parameter 2: -0.5 is outside 0..10", "DWMBAF(1,-0.5)"},
      {"DWMAAF(1,x);", {1, 1}, {3, 4}, "parameter 2: X is not a number", "DWMAAF(1,x)"},
      {"DWMARF(0.5,-0.25);", {1.5, 0.75}, {3, 4}, "", ""},
      {"DWMBRF(-1,1);", {1, 1}, {2, 5}, "", ""},
      {"DWMARF(9,0);", {1, 1}, {3, 4}, "", ""},      // would leave the page: A stays
      {"DWMBRF(-10,-10);", {1, 1}, {3, 4}, "", ""},  // likewise B
      {"DWMARF(-2,0);", {1, 1}, {3, 4}, "", ""},
      {"DWMARF(10.5,0);", {1, 1}, {3, 4}, "parameter 1: 10.5 is outside -10..10", "DWMARF(10.5,"},
      {"DWMBRF(0,1,2);", {1, 1}, {3, 4}, "parameter 2: \")\" expected after 1, \",\" found", "DWMBRF(0,1,"},
      // A cursor nudged to the edge stays there, and the script goes on.
      {"DWMAAF(7.9,1); DWMARF(0.05,0); DWMARF(0.05,0); DWMARF(0.05,0); DWMAAF(%NRCURAX,2);", {7.95, 2}, {3, 4}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ui.Clear();
    CursorA = {1, 1};
    CursorB = {3, 4};
    EXPECT_EQ(Run(c.script), c.reason.empty());
    EXPECT_NEAR(CursorA.x, c.a.x, 1e-9);
    EXPECT_NEAR(CursorA.y, c.a.y, 1e-9);
    EXPECT_NEAR(CursorB.x, c.b.x, 1e-9);
    EXPECT_NEAR(CursorB.y, c.b.y, 1e-9);
    if (c.reason.empty())
      EXPECT_TRUE(ui.Messages().empty()) << Joined(ui.Messages());
    else
      EXPECT_EQ(ui.LastMessageLines(),
                (std::vector<std::string>{kFailedLine, "line 1, column 1: " + c.read, c.reason}));
  }
  Given("DWMAAF(2,3);");
  EXPECT_NE(DrFrm->StatusPanel1.find("2.0"), std::string::npos) << DrFrm->StatusPanel1;

  // A cursor set off the page by DWMAAF draws and saves like any other.
  Given("DWMAAF(9.5,9.5); DWMBAF(1,1); DWDRAWLINE; DWDRAWRECT; @T('x'); @DRAWPOINT(SC); DWFILESAVE('" + File("off") +
        "');");
  EXPECT_TRUE(std::filesystem::exists(File("off") + ".GRL"));
}

TEST_F(DrawingCommandsTest, GraphCursorMovesFollowTheGraphMap) {
  // Graph units 0..10 over inches 1..6 in both directions.
  ASSERT_TRUE(SetGraphToInchMap(1, 1, 6, 6, 0, 0, 10, 10));
  Given("DWMAAG(4,2);");
  EXPECT_NEAR(CursorA.x, 3, 1e-9);
  EXPECT_NEAR(CursorA.y, 2, 1e-9);
  Given("DWMARG(2,2);");
  EXPECT_NEAR(CursorA.x, 4, 1e-9);
  EXPECT_NEAR(CursorA.y, 3, 1e-9);
  // 51 inches across: B stays, and the statement does not fail; nor does a
  // relative move off the page.
  CursorB = {3, 4};
  Given("DWMBAG(100,100); DWMARG(20,0);");
  EXPECT_NEAR(CursorB.x, 3, 1e-9);
  EXPECT_NEAR(CursorB.y, 4, 1e-9);
  EXPECT_NEAR(CursorA.x, 4, 1e-9);

  // A logarithmic X axis: x = 1 lies where its logarithm 0 does; 0 has none.
  ASSERT_TRUE(SetGraphToInchMap(1, 1, 6, 6, 0, 0, 10, 10, true, false));
  Given("DWMAAG(1,1);");
  EXPECT_NEAR(CursorA.x, 1, 1e-9);
  EXPECT_NEAR(CursorA.y, 1.5, 1e-9);
  EXPECT_FALSE(Run("DWMAAG(0,1);"));
  EXPECT_EQ(ui.LastMessageLines().back(), "parameter 1: 0 is outside 1e-38..3e+38 of the logarithmic X axis");
  EXPECT_NEAR(CursorA.x, 1, 1e-9);
  // Relative moves take factors there: 100 is two decades.
  Given("DWMARG(100,0);");
  EXPECT_NEAR(CursorA.x, 2, 1e-9);
}

TEST_F(DrawingCommandsTest, GraphUnitsAreThoseOfTheLastPlotNotOfTheDefinitions) {
  // No plot yet: the identity map, linear whatever the definitions say.
  GraphDefs.XAxis.Logarithmic = GraphDefs.YAxis.Logarithmic = 1;
  Given("DWMAAG(2,3);");
  EXPECT_NEAR(CursorA.x, 2, 1e-9);
  EXPECT_NEAR(CursorA.y, 3, 1e-9);

  GraphDefs.XAxis.Logarithmic = GraphDefs.YAxis.Logarithmic = 0;
  Given("GWFILESAVE('" + File("LIN") + "');");
  Series(0, "x", 1, 1000);
  Series(1, "y", 1, 1000, [](int i) { return i * 0.01; });
  GraphDefs.XAxis.Logarithmic = 1;
  Given("GWCURVENEWDEF(B,A,1,1000); GWGODODRAWGRAPH;");
  const double ox = GraphOriginX, sx = GraphScaleX, oy = GraphOriginY, sy = GraphScaleY;
  ASSERT_NE(sx, 1.0);

  // Linear definitions loaded over the plot's: the page still counts x in decades.
  Given("GWFILELOAD('" + File("LIN") + "');");
  ASSERT_EQ(GraphDefs.XAxis.Logarithmic, 0);
  Given("DWMAAG(100,5);");
  EXPECT_NEAR(CursorA.x, ox + 2 * sx, 1e-9);
  EXPECT_NEAR(CursorA.y, oy + 5 * sy, 1e-9);
  Given("DWMARG(10,-1);");
  EXPECT_NEAR(CursorA.x, ox + 3 * sx, 1e-9);
  EXPECT_NEAR(CursorA.y, oy + 4 * sy, 1e-9);

  // A value with no logarithm fails, the cursor word at x 0 too, and A stays.
  Given("DWMAAF(0,5);");
  for (const char* script : {"DWMAAG(%NRCURAX,5);", "DWMAAG(0,5);", "DWMARG(-10,0);"}) {
    SCOPED_TRACE(script);
    EXPECT_FALSE(Run(script));
    EXPECT_EQ(CursorA.x, 0);
    EXPECT_EQ(CursorA.y, 5);
  }

  // A re-created page is back to the linear identity.
  Given("@CLEARDRAWING; DWMAAG(2,3);");
  EXPECT_NEAR(CursorA.x, 2, 1e-9);
  EXPECT_NEAR(CursorA.y, 3, 1e-9);
}

TEST_F(DrawingCommandsTest, ProceduresDrawBetweenTheCursors) {
  CursorA = {1, 1};
  CursorB = {3, 4};
  TapSegments();
  Given("DWDRAWLINE;");
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].Pen, 1);
  segments.clear();
  Given("DWDRAWRECT;");
  EXPECT_EQ(segments.size(), 4u);
  segments.clear();
  Given("DWDRAWDASHED; DWDRAWINTERMITTENT; DWDRAWARROW; DWDRAWNODE;");
  EXPECT_GT(segments.size(), 4u);
  EXPECT_EQ(PenDraw, 1);
  EXPECT_EQ(DrawingModified, 1);
}

TEST_F(DrawingCommandsTest, GrlFilesKeepTheirWholeName) {
  CursorA = {1, 1};
  CursorB = {3, 4};
  const std::string name = File(std::string(90, 'p'));  // longer than the old 87-character cut
  Given("DWDRAWLINE; DWFILESAVE('" + name + "');");
  EXPECT_EQ(GRLFileName, std::filesystem::path(name + ".GRL"));
  EXPECT_TRUE(std::filesystem::exists(name + ".GRL"));
  EXPECT_EQ(DrawingModified, 0);
  const std::size_t black = PageRows.CountBlack();

  Given("@CLEARDRAWING;");
  EXPECT_EQ(PageRows.CountBlack(), 0u);
  Given("DWFILEOPEN('" + name + "');");
  EXPECT_EQ(PageRows.CountBlack(), black);
  EXPECT_NE(DrFrm->Caption().find(std::string(90, 'p')), std::string::npos);

  EXPECT_FALSE(Run("DWFILEOPEN('" + File("missing") + "');"));
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages().back(), kFailedLine);
  EXPECT_TRUE(GRLFileName.empty());
  ui.Clear();
  EXPECT_FALSE(Run("DWFILESAVE(%9);"));
  EXPECT_FALSE(std::filesystem::exists(".GRL"));
}

TEST_F(DrawingCommandsTest, RefusedGraphFailsAndEndsTheFreeze) {
  FreezeScaling = 1;
  EXPECT_FALSE(Run("DWDRAWGRAPH;"));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"No curves defined", kFailedLine}));
  EXPECT_EQ(FreezeScaling, 0);
}

}  // namespace
}  // namespace zk
