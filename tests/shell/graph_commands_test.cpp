/*
 * Tests the graph definition statements run through the script fixture. GWCURVENEWDEF,
 * GWCURVEOLDDEF and GWREMOVEDEF must check columns, index ranges and curve numbers before they
 * write to GraphDefs or to a Y column's XSeries link. GRD files must load, save and fail with a
 * message, and drawing must refuse curve data that is missing or stale. A failed statement adds
 * kFailedLine after its own message, so ui.Messages() is compared with both. The last test checks
 * that a plot stopped on a logarithmic axis leaves the same page bytes as a complete plot of only
 * the curves before it.
 */
#include "shell/graph_commands.h"

#include "data/worksheet_columns.h"
#include "data/worksheet.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_window.h"
#include "graphics/page.h"
#include "script_fixture.h"

namespace zk {
namespace {

// Columns: A 10..150, B 0..200, C 0..50, E 300..400; D empty.
class GraphCommandsTest : public ScriptFixture {
 protected:
  // Series takes a column index, a name and the first and last index. Index 3 (D) is skipped on
  // purpose, which gives the "not defined" cases an empty column.
  void SetUp() override {
    ScriptFixture::SetUp();
    Series(0, "x", 10, 150);
    Series(1, "y", 0, 200);
    Series(2, "x2", 0, 50);
    Series(4, "far", 300, 400);
  }
};

TEST_F(GraphCommandsTest, NewCurveChecksColumnsAndIndices) {
  struct Case {
    std::string script;
    bool ok;
    std::vector<std::string> messages;
  };
  // The accepted case uses exactly A's range 10..150. Of the others, 0..100 starts before A,
  // 20..10 puts the first index after the last, and E shares no index with A.
  const Case cases[] = {
      {"GWCURVENEWDEF(B,A,10,150);", true, {}},
      {"GWCURVENEWDEF(B,A,0,100);", false, {kFailedLine}},
      {"GWCURVENEWDEF(B,A,20,10);", false, {kFailedLine}},
      {"GWCURVENEWDEF(B,A,%NILOLIM,100);", false, {kFailedLine}},  // row 0 lies before A
      {"GWCURVENEWDEF(B,A,20,%NIUPLIM);", false, {kFailedLine}},   // row 400 lies after A
      {"GWCURVENEWDEF(D,A,10,20);", false, {"Y variable not defined", kFailedLine}},
      {"GWCURVENEWDEF(B,D,10,20);", false, {"X variable not defined", kFailedLine}},
      {"GWCURVENEWDEF(B,E,10,20);", false, {"Y and X do not have indices in common", kFailedLine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case resets the record, B's link and the ui record, so a refusal is checked against a
    // clean state and not against what an earlier case left.
    GraphDefs = GraphDefsRecord{};
    Col(1).XSeries = nullptr;
    ui.Clear();
    EXPECT_EQ(Run(c.script), c.ok);
    EXPECT_EQ(ui.Messages(), c.messages);
    EXPECT_EQ(GraphDefs.CurveCount, c.ok ? 1 : 0);
    // A successful definition links column B (Col(1)) to its X column A (Col(0)). A refused one
    // must leave the link null.
    EXPECT_EQ(Col(1).XSeries, c.ok ? &Col(0) : nullptr);
    if (c.ok) {
      const CurveDef& d = GraphDefs.Curve(1);
      EXPECT_EQ(d.YColumn, 1);
      EXPECT_EQ(d.XColumn, 0);
      EXPECT_EQ(d.FirstIndex, 10);
      EXPECT_EQ(d.LastIndex, 150);
      EXPECT_TRUE(CurveFlags.CurveRangeOK[0]);
    } else {
      // In a fresh GraphDefsRecord an unused slot has YColumn -1, so this shows that slot 1 was
      // never touched.
      EXPECT_EQ(GraphDefs.Curve(1).YColumn, -1) << "a refused new curve writes nothing";
    }
  }
}

TEST_F(GraphCommandsTest, RefusedRedefinitionKeepsCurveAndLink) {
  Given("GWCURVENEWDEF(B,A,10,100);");
  // Indices 500..600 lie outside C's 0..50, so curve 1 must keep X column A, B must stay linked to
  // A, and slot 2 must stay empty.
  EXPECT_FALSE(Run("GWCURVENEWDEF(B,C,500,600);"));
  EXPECT_EQ(GraphDefs.CurveCount, 1);
  EXPECT_EQ(GraphDefs.Curve(1).XColumn, 0);
  EXPECT_EQ(Col(1).XSeries, &Col(0));
  EXPECT_EQ(GraphDefs.Curve(2).YColumn, -1);
}

TEST_F(GraphCommandsTest, SameYColumnRedefinesAndCountStopsAt32) {
  // A second definition with the same Y column B replaces curve 1 instead of adding a second
  // curve, so its link moves from A to C.
  Given("GWCURVENEWDEF(B,A,10,150); GWCURVENEWDEF(B,C,10,50);");
  EXPECT_EQ(WkFrm->SelCol1, 2);  // the last column read
  EXPECT_EQ(WkFrm->Edit1Text, "C");
  EXPECT_EQ(GraphDefs.CurveCount, 1);
  EXPECT_EQ(GraphDefs.Curve(1).XColumn, 2);
  EXPECT_EQ(Col(1).XSeries, &Col(2));

  std::string script;
  // Columns 10..40 give 31 new Y columns. With B's curve that makes 32, so column 41 would be the
  // 33rd curve and is refused.
  for (int c = 10; c < 41; ++c) {
    Series(c, "s" + std::to_string(c), 0, 20);
    script += "GWCURVENEWDEF(" + ColumnLetters(c) + ",C,0,20);";
  }
  Given(script);
  EXPECT_EQ(GraphDefs.CurveCount, 32);
  Series(41, "s41", 0, 20);
  EXPECT_FALSE(Run("GWCURVENEWDEF(" + ColumnLetters(41) + ",C,0,20);"));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Error, 32 curves maximum", kFailedLine}));
  EXPECT_EQ(GraphDefs.CurveCount, 32);
}

TEST_F(GraphCommandsTest, CurveNumbersStayInsideTheDefinedCurves) {
  Given("GWCURVENEWDEF(B,A,10,150); GWCURVENEWDEF(C,A,10,50);");
  // With two curves defined, 3, %NIUPLIM and %NILOLIM all lie outside 1..2. Each refusal must
  // leave both curves as they were.
  for (const char* script : {"GWCURVEOLDDEF(3,B,A,10,20);", "GWCURVEOLDDEF(%NIUPLIM,B,A,10,20);",
                             "GWCURVEOLDDEF(%NILOLIM,B,A,10,20);", "GWREMOVEDEF(%NILOLIM);", "GWREMOVEDEF(3);"}) {
    SCOPED_TRACE(script);
    EXPECT_FALSE(Run(script));
    EXPECT_EQ(GraphDefs.CurveCount, 2);
    EXPECT_EQ(GraphDefs.Curve(1).YColumn, 1);
    EXPECT_EQ(GraphDefs.Curve(2).YColumn, 2);
  }
  // A valid GWCURVEOLDDEF rewrites curve 2 in place. Removing curve 1 then moves curve 2 down into
  // slot 1.
  Given("GWCURVEOLDDEF(2,C,A,20,30);");
  EXPECT_EQ(GraphDefs.Curve(2).FirstIndex, 20);
  Given("GWREMOVEDEF(1);");
  EXPECT_EQ(GraphDefs.CurveCount, 1);
  EXPECT_EQ(GraphDefs.Curve(1).YColumn, 2);
  EXPECT_TRUE(ui.Record.empty()) << "no question inside a statement";
}

TEST_F(GraphCommandsTest, GrdFilesFailWhenTheyCannotBeReadOrWritten) {
  // A round trip: save, clear the record, then load must bring back the single curve and its last
  // index.
  Given("GWCURVENEWDEF(B,A,10,150); GWFILESAVE('" + File("defs") + "');");
  EXPECT_TRUE(std::filesystem::exists(dir / "defs.GRD"));
  GraphDefs = GraphDefsRecord{};
  Given("GWFILELOAD('" + File("defs") + "');");
  EXPECT_EQ(GraphDefs.CurveCount, 1);
  EXPECT_EQ(GraphDefs.Curve(1).LastIndex, 150);

  EXPECT_FALSE(Run("GWFILELOAD('" + File("none") + "');"));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Cannot open GRD file " + File("none") + ".GRD", kFailedLine}));
  ui.Clear();
  EXPECT_FALSE(Run("GWFILESAVE('" + File("no/such/defs") + "');"));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"File error", kFailedLine}));
  ui.Clear();
  EXPECT_FALSE(Run("GWFILESAVE(%9);"));  // an empty name names no file
  EXPECT_FALSE(std::filesystem::exists(".GRD"));
}

TEST_F(GraphCommandsTest, DrawGraphFailsOnBadCurveData) {
  // With no curve defined, drawing fails before anything is plotted.
  EXPECT_FALSE(Run("GWGODODRAWGRAPH;"));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"No curves defined", kFailedLine}));

  Given("GWCURVENEWDEF(B,A,10,150);");
  TapSegments();
  Given("GWGODODRAWGRAPH;");
  EXPECT_FALSE(segments.empty());

  // Loading into the X column frees it, and the X link goes with it.
  FreeSeries(Col(0));
  // The curve still names column 0 after its series is freed, so the draw is refused and no
  // segment reaches the tap.
  segments.clear();
  EXPECT_FALSE(Run("GWGODODRAWGRAPH;"));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Error in graph data specifications.", kFailedLine}));
  EXPECT_TRUE(segments.empty());
}

// A curve that meets a value <= 0 on a logarithmic axis with user limits ends
// the plot: what was drawn stays on the page (frame, ticks, the curves before
// it; no labels, no title), the codes are as before, and the statement fails
// naming the curve and the value.
TEST_F(GraphCommandsTest, APartlyDrawnGraphKeepsItsPageAndNamesTheCurve) {
  Series(0, "x", 0, 10);
  // Curve 2 holds -0.5 at index 3. On a logarithmic Y axis with user limits 0.1..100 that value
  // stops the plot part way through.
  Series(1, "y1", 0, 10, [](int i) { return i + 1.0; });
  Series(2, "y2", 0, 10, [](int i) { return i == 3 ? -0.5 : i + 1.0; });
  auto limits = [](AxisAttr& a, double lo, double hi) {
    a.MinUser = a.MaxUser = 1;
    a.AxisMin = lo;
    a.AxisMax = hi;
  };
  // Copies the whole page bitmap, kPageBytesPerRow times kPageDotsY bytes, so two plots can be
  // compared byte for byte.
  auto page = [] {
    return std::string(reinterpret_cast<const char*>(PageRows.Data()),
                       static_cast<std::size_t>(kPageBytesPerRow) * kPageDotsY);
  };
  for (const char* draw :
       {"GWGODODRAWGRAPH;", "@CLEARDRAWING;DWMAAF(1,1);DWMBAF(6,5);DWSETLINEW(2);DWSETFONT(5);DWDRAWGRAPH;"}) {
    SCOPED_TRACE(draw);
    GraphDefs = GraphDefsRecord{};
    // Graph corners 1,1 and 6,5 match DWMAAF(1,1) and DWMBAF(6,5), so the second loop pass and the
    // reference plot cover the same area.
    GraphDefs.GraphPosAX = GraphDefs.GraphPosAY = 1;
    GraphDefs.GraphPosBX = 6;
    GraphDefs.GraphPosBY = 5;
    limits(GraphDefs.XAxis, 0, 10);
    limits(GraphDefs.YAxis, 0.1, 100);
    GraphDefs.YAxis.Logarithmic = 1;
    GraphDefs.TitleMode = 1;
    GraphDefs.Title.Set("never drawn");
    GraphDefs.XAxis.LabelMode = GraphDefs.YAxis.LabelMode = 2;
    Given("GWCURVENEWDEF(B,A,0,10); GWCURVENEWDEF(C,A,0,10);");
    EXPECT_FALSE(Run(draw));
    EXPECT_EQ(ui.LastMessageLines().back(),
              "curve 2: the Y value -0.5 at index 3 of column C is <= 0 on the logarithmic Y axis; the frame, ticks "
              "and curve 1 stay drawn");
    EXPECT_EQ(ui.Messages().front(), "Curve 2: value <= 0 on logarithmic axis");
    // Only the statement path sets line width 2 and font 5. The codes must still hold those values
    // after the failure.
    if (std::string(draw).find("DWSETFONT") != std::string::npos) {
      EXPECT_EQ(LineCode, 2);
      EXPECT_EQ(FontCode, 5);
    }
    const std::string partial = page();

    // The same graph of curve 1 alone, without labels and title.
    ui.Clear();
    // The reference keeps only curve 1 and turns off labels and title. Redrawing it after
    // @CLEARDRAWING must give the partial page exactly.
    GraphDefs.CurveCount = 1;
    GraphDefs.TitleMode = 0;
    GraphDefs.XAxis.LabelMode = GraphDefs.YAxis.LabelMode = 0;
    Given("@CLEARDRAWING;DWMAAF(1,1);DWMBAF(6,5);DWDRAWGRAPH;");
    EXPECT_TRUE(page() == partial);
    ui.Clear();
  }
}

}  // namespace
}  // namespace zk
