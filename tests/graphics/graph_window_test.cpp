/*
 * Exercises the graph definition window against a live worksheet fixture: the curve list it
 * paints, defining and redefining curves by picking a Y and then an X column, the 32-curve limit,
 * loading GRD files, removing curves, setting up the drawing cursors and the close question. All
 * state is shared globals (GraphDefs, the worksheet w, ErrorFlag, the drawing window), so each
 * test starts from reset definitions and a freshly created TGrFrm. Scripted UI answers are queued
 * before the call that asks for them and are consumed in order. ui.Record then lists each dialog,
 * question and file choice as it happened, and this is what most expectations compare.
 */
#include "graphics/graph_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/worksheet_fixture.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/rasteriser.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_dialogs.h"
#include "graphics/page.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

class GraphWindow : public WorksheetTest {
 protected:
  void SetUp() override {
    WorksheetTest::SetUp();
    // GraphDefs is global and may hold a previous test's curves, so it is reset before the window
    // is created from it.
    ResetGraphDefsForTests();
    g = std::make_unique<TGrFrm>();
    g->FormCreate();
    ui.Clear();
    // The process id in the folder name keeps concurrently running test processes from sharing or
    // deleting each other's files.
    dir = fs::temp_directory_path() / ("zk_graph_window_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The window goes first, then any drawing document a test left open, such as the one kept at
    // its close question in SetupCursorsAndBlankDrawing, and only then are the definitions reset
    // again.
    g.reset();
    if (!DrawingWindowClosed) CloseDrawingDocument();
    ResetGraphDefsForTests();
    fs::remove_all(dir);
    WorksheetTest::TearDown();
  }

  // The user marks a worksheet column and presses OK.
  void Pick(int column) {
    // SG1MarkChanged takes grid columns, which this helper places two past the worksheet column
    // index; the same column is passed as both ends of the mark.
    w.SG1MarkChanged(column + 2, column + 2);
    w.CSelOKClick();
  }
  // The series holds last - first + 1 ones starting at index first (0..200 gives 201 values), and
  // its store link carries the path the curve list displays.
  static ColumnRecord& Series(int column, int first, int last, const char* path) {
    ColumnRecord& r = MakeSeries(column, first, std::vector<double>(static_cast<std::size_t>(last - first + 1), 1.0));
    r.StoreLink->SeriesPath = path;
    return r;
  }
  // CurveDef stores columns and indices as 16-bit values, so callers must keep them in that range.
  static void Curve(int n, int y, int x, int first, int last) {
    CurveDef& c = GraphDefs.Curve(n);
    c.YColumn = static_cast<std::int16_t>(y);
    c.XColumn = static_cast<std::int16_t>(x);
    c.FirstIndex = static_cast<std::int16_t>(first);
    c.LastIndex = static_cast<std::int16_t>(last);
  }
  // The encoded image lets a test compare the entire definition state byte for byte before and
  // after an operation.
  static std::string Bytes() {
    const GraphDefsImage image = EncodeGraphDefs(GraphDefs);
    return std::string(image.begin(), image.end());
  }
  // Each queued answer is consumed by the next dialog shown, so the pushes must match the order in
  // which dialogs open.
  void PressOK() {
    ui.DialogAnswers.push_back([](Dialog&) { return true; });
  }
  void PressCancel() {
    ui.DialogAnswers.push_back([](Dialog&) { return false; });
  }

  std::unique_ptr<TGrFrm> g;
  fs::path dir;
};

TEST_F(GraphWindow, CurveListLines) {
  Series(0, 0, 200, "RUN.TIME");
  ColumnRecord& b = Series(1, 0, 100, "RUN.SPEED");
  b.XSeries = &Col(0);
  // The count of 4 makes the painter list all four slots, including ones whose columns do not
  // resolve.
  GraphDefs.CurveCount = 4;
  Curve(1, 1, 0, 0, 10);
  Curve(2, 1, -1, 50, 150);  // its X comes from B's link; the range passes B's end
  Curve(3, -2, -1, 0, 1);    // no Y column at all
  Curve(4, 3, 0, 0, 1);      // C holds no series
  g->PaintCurveList();
  ASSERT_EQ(g->CurveList.size(), 4u);
  const CurveListEntry& e = g->CurveList[0];
  EXPECT_EQ(e.Top, 3);
  EXPECT_EQ(e.Line1, "    Curve  1 :        LowIndex=     0      HiIndex=    10");
  EXPECT_EQ(e.YHead + e.YPath, "        Y: B   RUN.SPEED");
  EXPECT_EQ(e.XHead + e.XPath, "        X: A   RUN.TIME");
  EXPECT_EQ(g->CurveList[1].Line1, "    Curve  2 :        LowIndex=    50      HiIndex=   150 **index error**");
  EXPECT_EQ(g->CurveList[1].XHead, "        X: A   ");  // validation took B's X link
  EXPECT_EQ(g->CurveList[2].YHead + g->CurveList[2].YPath, "        Y: **  ***undefined***");
  EXPECT_EQ(g->CurveList[2].XHead + g->CurveList[2].XPath, "        X: **  ***undefined***");
  EXPECT_EQ(g->CurveList[3].YPath, "***undefined***");
  // Each listed curve takes 64 scroll units, so four curves give 256.
  EXPECT_EQ(g->ScrollRange, 4 * 64);
  g->ScrollTo(64);
  // After scrolling by one curve's height, the second entry takes the first entry's place at the
  // top offset 3.
  EXPECT_EQ(g->CurveList[1].Top, 3);

  // The worksheet erases B: the list shows it at once.
  FreeSeries(b);
  g->PaintCurveList();
  EXPECT_EQ(g->CurveList[0].YPath, "***undefined***");
  EXPECT_EQ(g->CurveList[0].XPath, "***undefined***");
}

TEST_F(GraphWindow, NewCurveThroughTheWorksheet) {
  Series(0, 10, 200, "T");
  Series(1, 0, 100, "V");
  // Starting a definition maximizes the worksheet for the Y pick and leaves the graph window
  // normal. CurveDefMode stays 1 until the definition ends one way or the other.
  g->NewCurve1Click();
  EXPECT_EQ(w.CSelGroupCaption, "Y variable column--");
  EXPECT_EQ(w.PendingAction, ActionCode::CurveY);
  EXPECT_EQ(w.State(), WindowState::Maximized);
  EXPECT_EQ(g->State(), WindowState::Normal);
  EXPECT_EQ(g->CurveDefMode, 1);
  Pick(1);
  EXPECT_EQ(w.CSelGroupCaption, "Y is B , specify X :");
  EXPECT_EQ(w.PendingAction, ActionCode::CurveX);
  EXPECT_EQ(GraphDefs.CurveCount, 0);  // not counted before the range is accepted
  // The two OKs answer the range dialog and then the curve settings dialog, which the X pick opens
  // in that order.
  PressOK();
  PressOK();
  Pick(0);
  EXPECT_EQ(g->State(), WindowState::Maximized);
  EXPECT_EQ(w.State(), WindowState::Normal);
  EXPECT_EQ(g->CurveDefMode, 0);
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"dialog: TRngDlg -> OK", "dialog: TCurvS -> OK"}));
  ASSERT_EQ(GraphDefs.CurveCount, 1);
  const CurveDef& c = GraphDefs.Curve(1);
  EXPECT_EQ(c.YColumn, 1);
  EXPECT_EQ(c.XColumn, 0);
  // The offered range is the overlap of the two series: T covers 10..200 and V covers 0..100,
  // giving 10..100.
  EXPECT_EQ(c.FirstIndex, 10);
  EXPECT_EQ(c.LastIndex, 100);
  // Defining the curve also links the Y series to the chosen X column.
  EXPECT_EQ(Col(1).XSeries, &Col(0));
  EXPECT_EQ(g->CurveList.size(), 1u);
}

TEST_F(GraphWindow, FailedDefinitionsChangeNothing) {
  Series(0, 10, 200, "T");
  Series(1, 0, 100, "V");
  Series(2, 500, 600, "FAR");
  Series(3, 0, 50, "OTHER");
  Col(1).XSeries = &Col(3);
  GraphDefs.CurveCount = 1;
  Curve(1, 1, 3, 0, 50);
  // GraphDefsChanged compares against this saved copy, so each failed case must leave both the
  // bytes and the changed state untouched.
  SavedGraphDefs = GraphDefs;

  struct Case {
    const char* name;
    bool redefine;  // OldCurve 1 instead of NewCurve
    int y, x;       // -1: the worksheet's Cancel at that step
    bool rangeCancel;
    std::vector<std::string> messages;
  };
  // Columns 5, 6 and 7 hold no series. FAR covers 500..600 and never meets V's 0..100, which
  // produces the no-common-indices case.
  const Case cases[] = {
      {"Y undefined on a redefinition", true, 5, 0, false, {"Y variable not defined"}},
      {"Y undefined", false, 6, 0, false, {"Y variable not defined"}},
      {"X undefined", false, 1, 7, false, {"X variable not defined"}},
      {"no common indices", false, 1, 2, false, {"Y and X do not have indices in common"}},
      {"range cancelled", false, 1, 0, true, {}},
      {"worksheet Cancel at Y", false, -1, 0, false, {}},
      {"worksheet Cancel at X", true, 1, -1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Bytes();
    ui.Clear();
    if (c.redefine) {
      PressOK();  // curve number 1
      g->OldCurve1Click();
    } else {
      g->NewCurve1Click();
    }
    if (c.y < 0) {
      w.CSelCanClick();
    } else {
      Pick(c.y);
      if (c.x < 0) {
        w.CSelCanClick();
      } else if (w.SelectionShown()) {
        if (c.rangeCancel) PressCancel();
        Pick(c.x);
      }
    }
    EXPECT_EQ(ui.Messages(), c.messages);
    EXPECT_EQ(g->CurveDefMode, 0);
    EXPECT_EQ(g->State(), WindowState::Maximized);
    EXPECT_TRUE(Bytes() == before);
    EXPECT_FALSE(GraphDefsChanged());
    // The old link from V to OTHER survives every failure, including the cancelled range.
    EXPECT_EQ(Col(1).XSeries, &Col(3));
  }
}

TEST_F(GraphWindow, ThirtyTwoCurvesAndAUsedYColumn) {
  Series(0, 0, 100, "T");
  Series(1, 0, 100, "V");
  Series(2, 0, 100, "W");
  GraphDefs.CurveCount = 32;
  // Y columns 101..132 hold nothing, so no curve matches V. Curve 3 is then pointed at W so that
  // only W matches.
  for (int n = 1; n <= 32; ++n) Curve(n, 100 + n, 0, 0, 1);
  Curve(3, 2, 0, 0, 1);
  const std::string before = Bytes();
  g->NewCurve1Click();
  // With all 32 slots used, a Y column that no curve uses is refused at once and the selection is
  // closed.
  Pick(1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error, 32 curves maximum"});
  EXPECT_TRUE(Bytes() == before);
  EXPECT_FALSE(w.SelectionShown());

  // W is curve 3's Y column: curve 3 is redefined, the count stays.
  g->NewCurve1Click();
  // Picking W finds curve 3 and redefines it in place. The X pick of V then becomes its X column
  // and W's X link.
  Pick(2);
  PressOK();
  PressOK();
  Pick(1);
  EXPECT_EQ(GraphDefs.CurveCount, 32);
  EXPECT_EQ(GraphDefs.Curve(3).XColumn, 1);
  EXPECT_EQ(Col(2).XSeries, &Col(1));
}

TEST_F(GraphWindow, RedefiningScrollsToTheCurvesColumns) {
  Series(0, 0, 100, "T");
  Series(40, 0, 100, "V").XSeries = &Col(0);
  GraphDefs.CurveCount = 2;
  Curve(1, -1, -1, 0, 1);  // "none": nothing to scroll to
  Curve(2, 40, 0, 3, 7);
  // With curve 1 chosen, which has no Y column, the worksheet keeps its left column of 10.
  w.SetLeftColumnIndex(10);
  PressOK();
  g->OldCurve1Click();
  EXPECT_EQ(w.LeftColumnIndex(), 10);
  w.CSelCanClick();

  // List item 1 selects curve 2, as the scroll to column 40 and the range 3..7 that follow show.
  ui.DialogAnswers.push_back([](Dialog& d) {
    static_cast<TCurNums&>(d).SelectItem(1);
    return true;
  });
  g->OldCurve1Click();
  EXPECT_EQ(w.CurrentColumnIndex(), 40);
  EXPECT_EQ(CurveRangeFrom, 3);
  EXPECT_EQ(CurveRangeTo, 7);
  Pick(40);
  EXPECT_EQ(w.CurrentColumnIndex(), 0);  // the X column of the Y series' link
  // Column 40 is named with two letters: A..Z cover 0..25, so 26 + 14 gives AO.
  EXPECT_EQ(w.CSelGroupCaption, "Y is AO, specify X :");
}

TEST_F(GraphWindow, APendingDefinitionMeetsALoad) {
  Series(0, 0, 100, "T");
  Series(1, 0, 100, "V");
  GraphDefs.CurveCount = 10;
  for (int n = 1; n <= 10; ++n) Curve(n, 20 + n, 0, 0, 1);
  const fs::path file = dir / "TEN.GRD";
  // The file holds ten curves with Y columns 21..30, unlike the three defined next, so a load is
  // visible in the count.
  SaveGRD(file);
  ASSERT_FALSE(ErrorFlag);
  ResetGraphDefsForTests();
  GraphDefs.CurveCount = 3;
  for (int n = 1; n <= 3; ++n) Curve(n, 40 + n, 0, 0, 1);

  g->NewCurve1Click();
  Pick(1);  // pending: curve 4
  // No to the save question, then the queued file is opened. The pending curve-4 definition is
  // abandoned, not completed.
  ui.Answers.push_back(Answer::No);
  ui.FileAnswers.push_back(file);
  g->Load1Click();
  EXPECT_EQ(g->CurveDefMode, 0);
  EXPECT_FALSE(w.SelectionShown());
  EXPECT_EQ(ui.Record.front(), "ask: Graph defs have been changed--SAVE? -> No");
  ASSERT_EQ(GraphDefs.CurveCount, 10);
  const std::string loaded = Bytes();
  Pick(0);  // a late OK in the worksheet defines nothing
  EXPECT_TRUE(Bytes() == loaded);
  // The abandoned definition never set V's X link, and the loaded file does not set it either.
  EXPECT_EQ(Col(1).XSeries, nullptr);
}

TEST_F(GraphWindow, LoadAsksOnceForXLinksAndOffersASave) {
  Series(0, 0, 100, "T");
  Series(1, 0, 100, "V");
  Series(2, 0, 100, "W");
  GraphDefs.CurveCount = 2;
  Curve(1, 1, 0, 0, 10);
  Curve(2, 2, 0, 0, 10);
  const fs::path file = dir / "TWO.GRD";
  SaveGRD(file);
  ResetGraphDefsForTests();
  GraphDefs.CurveCount = 1;

  // Cancel at the save question, then a cancelled save dialog: no load.
  ui.Answers = {Answer::Cancel, Answer::Yes};
  g->Load1Click();
  g->Load1Click();
  EXPECT_EQ(GraphDefs.CurveCount, 1);

  ui.Clear();
  // After the file is opened, the load asks once whether to link each curve's Y series to its X
  // column; Yes sets both links.
  ui.Answers = {Answer::No, Answer::Yes};
  ui.FileAnswers.push_back(file);
  g->Load1Click();
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"ask: Graph defs have been changed--SAVE? -> No",
                                                 "open: Load GRD file -> " + file.string(),
                                                 "ask: Set X's to Cols? -> Yes"}));
  EXPECT_EQ(Col(1).XSeries, &Col(0));
  EXPECT_EQ(Col(2).XSeries, &Col(0));
  EXPECT_EQ(g->Caption(), GraphDefsCaption(file));
}

TEST_F(GraphWindow, SetXsToColumnsSkipsErasedColumns) {
  Series(0, 0, 100, "T");
  ColumnRecord& v = Series(1, 0, 100, "V");
  GraphDefs.CurveCount = 1;
  Curve(1, 1, 0, 0, 10);
  // Validation marks curve 1's columns as defined before V is freed.
  ValidateAllCurves();
  FreeSeries(v);  // the flags still say defined
  g->SetXsToColumns();
  EXPECT_EQ(v.XSeries, nullptr);
}

TEST_F(GraphWindow, RemoveCurveRenumbersBarPartners) {
  GraphDefs.CurveCount = 4;
  for (int n = 1; n <= 4; ++n) Curve(n, n, 0, 0, 1);
  // Partners 1→2, 3→4 and 4→1. Removing curve 2 clears curve 1's partner, and the later curves
  // move down one slot with their partner numbers renumbered: 4 becomes 3 and 1 stays 1, giving
  // {0, 3, 1}.
  GraphDefs.Curve(1).BarCurve = 2;
  GraphDefs.Curve(3).BarCurve = 4;
  GraphDefs.Curve(4).BarCurve = 1;
  // Slot 32 is filled so the test can see every slot shift down and the emptied last slot return
  // to the default.
  GraphDefs.Curve(32).YColumn = 99;
  const std::string before = Bytes();
  ui.Answers.push_back(Answer::No);
  // No at the confirmation removes nothing and changes no byte.
  EXPECT_FALSE(g->RemoveCurve(2));
  EXPECT_TRUE(Bytes() == before);

  g->ScrollTo(64);
  ui.Answers.push_back(Answer::Yes);
  EXPECT_TRUE(g->RemoveCurve(2));
  EXPECT_EQ(ui.Record.back(), "ask: Deleting curve---Are you sure? -> Yes");
  EXPECT_EQ(GraphDefs.CurveCount, 3);
  EXPECT_EQ(GraphDefs.Curve(2).YColumn, 3);
  EXPECT_EQ((std::vector<int>{GraphDefs.Curve(1).BarCurve, GraphDefs.Curve(2).BarCurve, GraphDefs.Curve(3).BarCurve}),
            (std::vector<int>{0, 3, 1}));
  EXPECT_EQ(GraphDefs.Curve(31).YColumn, 99);
  EXPECT_EQ(GraphDefs.Curve(32).YColumn, CurveDef{}.YColumn);
  // A removal brings the scroll position back to the top.
  EXPECT_EQ(g->ScrollPosition, 0);

  // A script statement removes without asking.
  ui.Clear();
  // While a script statement runs, the removal asks no question and records nothing.
  BatchStatementRunning = true;
  EXPECT_TRUE(g->RemoveCurve(1));
  EXPECT_TRUE(ui.Record.empty());
  EXPECT_EQ(GraphDefs.CurveCount, 2);
}

TEST_F(GraphWindow, SetupCursorsAndBlankDrawing) {
  TDrFrm dr;
  dr.FormCreate();
  GraphDefs.Orientation = 1;
  GraphDefs.GraphPosAX = 1.5;
  GraphDefs.GraphPosAY = 2.25;
  GraphDefs.GraphPosBX = 9;
  GraphDefs.GraphPosBY = 7;
  // The repaint count is taken so the test can require at least one repaint from the setup.
  const int repaints = dr.RepaintCount;
  ASSERT_TRUE(g->SetupCursorsForGraph());
  EXPECT_EQ(dr.State(), WindowState::Maximized);
  // Landscape follows GraphDefs.Orientation, and the cursors take the stored graph corner
  // positions.
  EXPECT_EQ(Landscape, 1);
  EXPECT_EQ(CursorA.x, 1.5);
  EXPECT_EQ(CursorA.y, 2.25);
  EXPECT_EQ(CursorB.x, 9);
  EXPECT_EQ(CursorB.y, 7);
  EXPECT_GT(dr.RepaintCount, repaints);

  // No curve whose data can be drawn: reported, and a failure.
  ColumnRecord& x = MakeSeries(0, 0, {0, 1, 2, 3, 4});
  ColumnRecord& y = MakeSeries(1, 0, {0, 1, 4, 9, 16});
  GraphDefs.CurveCount = 1;
  Curve(1, 1, 0, 0, 4);
  ui.Clear();
  // The Y series has no X link yet, so no curve has drawable data and the drawing reports an
  // error.
  EXPECT_FALSE(g->Blankentiredrawing1Click());
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error in graph data specifications."});

  // Drawn inside A..B on a blank page.
  y.XSeries = &x;
  std::vector<std::array<double, 4>> drawn;
  SetLineSegmentTap([&](std::uint8_t, double x1, double y1, double x2, double y2, double) {
    drawn.push_back({x1, y1, x2, y2});
  });
  ui.Clear();
  EXPECT_TRUE(g->Blankentiredrawing1Click());
  EXPECT_FALSE(ErrorFlag);
  ASSERT_FALSE(drawn.empty());
  EXPECT_NEAR(drawn.front()[0], 1.5, 1e-9);  // the frame starts at cursor A
  EXPECT_NEAR(drawn.front()[1], 2.25, 1e-9);

  // A changed drawing kept at its close question is not drawn over.
  drawn.clear();
  // Cancel keeps the changed drawing open, so nothing is drawn and the call fails with ErrorFlag
  // set. TearDown closes the document later.
  ui.Answers.push_back(Answer::Cancel);
  EXPECT_FALSE(g->Blankentiredrawing1Click());
  EXPECT_TRUE(ErrorFlag);
  EXPECT_TRUE(drawn.empty());
  EXPECT_FALSE(DrawingWindowClosed);
  SetLineSegmentTap(nullptr);
}

TEST_F(GraphWindow, CloseQuestion) {
  struct Case {
    const char* name;
    bool script;
    std::vector<Answer> answers;
    bool saveChosen, saveFails, programEnd;
    bool closes, reset;
  };
  const Case cases[] = {
      {"Cancel", false, {Answer::Cancel}, false, false, false, false, false},
      {"No", false, {Answer::No}, false, false, false, true, true},
      {"Yes, saved", false, {Answer::Yes}, true, false, false, true, true},
      {"Yes, save cancelled", false, {Answer::Yes}, false, false, false, false, false},
      {"Yes, save failed", false, {Answer::Yes}, true, true, false, false, false},
      {"script", true, {}, false, false, false, true, false},
      {"No at program end", false, {Answer::No}, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGraphDefsForTests();
    GraphDefs.CurveCount = 2;
    ui.Clear();
    ui.Answers.assign(c.answers.begin(), c.answers.end());
    // A file in a folder that does not exist makes the chosen save fail, which keeps the window
    // open and the definitions as they were.
    if (c.saveChosen) ui.FileAnswers.push_back(c.saveFails ? dir / "missing" / "X.GRD" : dir / "X.GRD");
    BatchStatementRunning = c.script;
    bool closes = false;
    if (c.programEnd) {
      // At program end the vote says whether closing may go ahead; its Commit, when present, is
      // what applies the outcome. On No, the curves are kept here rather than reset.
      const CloseVote vote = g->CloseQueryVote(true);
      closes = vote.Allow;
      if (vote.Commit) vote.Commit();
    } else {
      g->Show();
      closes = g->Close();
    }
    BatchStatementRunning = false;
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(GraphDefs.CurveCount, c.reset ? 0 : 2);
    // Only a running script closes without asking anything, and it keeps the definitions.
    EXPECT_EQ(ui.Record.empty(), c.script);
  }
}

}  // namespace
}  // namespace zk
