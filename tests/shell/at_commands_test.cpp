/*
 * Runs @-command scripts through ScriptFixture and checks their effects on worksheet columns,
 * curve definitions, the drawing page, window states and the attached DSF. The fixture seeds
 * column A with 1..5 and B with 10..50 over rows 0..4, and sets the row use limits to that range;
 * single tests add columns D to G. Run reports whether the script succeeded. A failed run's
 * messages end with kFailedLine, so tests call ui.Clear before each check of the message list.
 */
#include "shell/at_commands.h"

#include <cmath>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "data/worksheet.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"
#include "graphics/shapes.h"
#include "platform/form.h"
#include "shell/drawing_commands.h"
#include "shell/window_hooks.h"
#include "script_fixture.h"

namespace zk {
namespace {

// Cells holding this value count as missing in the checks below.
constexpr double kMissing = MissingValue;

// A = 1..5 and B = 10..50 over rows 0..4.
class AtCommandsTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    Series(0, "a", 0, 4, [](int i) { return i + 1; });
    Series(1, "b", 0, 4, [](int i) { return 10.0 * (i + 1); });
    RowUseLow = 0;
    RowUseHigh = 4;
  }
  // Reads rows 0..4 of column c, where 0 is A, 1 is B and 2 is C.
  static std::vector<double> Row0To4(int c) {
    std::vector<double> v;
    for (int i = 0; i <= 4; ++i) v.push_back(Val(c, i));
    return v;
  }
};

TEST_F(AtCommandsTest, CalculusOperandsAndResults) {
  struct Case {
    std::string script;
    bool ok;
    std::vector<double> c;  // column C afterwards, rows 0..4; empty: C holds no series
  };
  const Case cases[] = {
      {"@BINCALC(C,A,+,B);", true, {11, 22, 33, 44, 55}},
      {"@BINCALC(C,A,-,2.5);", true, {-1.5, -0.5, 0.5, 1.5, 2.5}},
      {"@BINCALC(C,A,X,2);", true, {1, 4, 9, 16, 25}},
      {"@BINCALC(c,a,'*','b');", true, {10, 40, 90, 160, 250}},  // letters of either case
      {"@BINCALC(C,A,X,B);", false, {}},
      {"@BINCALC(C,A,MOD,B);", false, {}},
      {"@BINCALC(C,A,*,1E39);", false, {}},   // refused before anything is written
      {"@BINCALC(C,A,*,1E999);", false, {}},
      {"@BINCALC(C,A,+,3.4E38);", false, {}},  // the missing value itself
      {"@BINCALC(C,A,+,'');", false, {}},
      {"@BINCALC(C1,A,+,B);", false, {}},     // no letters-then-digit column names
      {"@BINCALC(1,A,+,B);", false, {}},
      {"@BINCALC(%5,A,+,B);", false, {}},     // an unset parameter is empty
      {"@NEGATE(C,A);", true, {-1, -2, -3, -4, -5}},
      {"@INVERT(C,B);", true, {0.1, 0.05, 1 / 30.0, 0.025, 0.02}},
      {"@CUMULATE(C,A);", true, {1, 3, 6, 10, 15}},
      {"@SHIFT(C,A,40000);", false, {}},
      {"@SHIFT(C,A,1.5);", false, {}},
      {"@NEGATE(C,D);", false, {}},           // D holds no series
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // C is freed before each case, so a case with an empty expectation can check that the failing
    // statement created no series there.
    if (Col(2).StoreLink) FreeSeries(Col(2));
    EXPECT_EQ(Run(c.script), c.ok);
    if (c.c.empty()) {
      EXPECT_FALSE(Col(2).StoreLink);
      continue;
    }
    const auto got = Row0To4(2);
    // The tolerance covers inexact reciprocals such as 1/30.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.c[i], 1e-6) << i;
  }
  // None of the cases may change a source column.
  EXPECT_EQ(Row0To4(0), (std::vector<double>{1, 2, 3, 4, 5}));
}

// A failure that comes from missing results says where and how many before the
// run stops; other failures keep their own message alone.
TEST_F(AtCommandsTest, CalculusFailuresSayWhy) {
  struct Case {
    std::string script;
    std::vector<std::string> messages;  // before the failed-statement line
  };
  const Case cases[] = {
      {"@NEGATE(C,D);", {"Column C: 2 values missing after the operation"}},
      {"@NEGATE(C,E);", {"Column C: 1 value missing after the operation"}},
      {"@CUMULATE(C,D);", {"Column C: 4 values missing after the operation"}},
      // The reciprocal of 0 is missing too, though alone it would not fail.
      {"@INVERT(C,D);", {"Inverse OVFL", "Column C: 3 values missing after the operation"}},
      {"@BINCALC(C,A,/,D);", {"Column C: 3 values missing after the operation"}},
      {"@BINCALC(AB,D,X,0.5);", {"Column AB: 2 values missing after the operation"}},
      {"@BINCALC(C,D,-,1);", {"Column C: 2 values missing after the operation"}},
      {"@NEGATE(C,F);", {"No source for UNARYCALCS N"}},
      {"@BINCALC(C,A,/,0);", {"Div by const zero"}},
      {"@SHIFT(C,A,32767);", {"Column C: rows 32767 to 32771 would result, outside -32768 to 32767"}},
      {"@SHIFT(G,G,32500);", {"Column G: rows -400 to 32504 would result, too far apart for one series"}},
  };
  // With row 4 then set to 0, D reads 1, -, 3, -, 0. @NEGATE gives 2 missing (rows 1 and 3).
  // @INVERT adds 1/0 at row 4 for 3. @CUMULATE stays missing from row 1 on, so it gives 4.
  Series(3, "d", 0, 4, [](int i) { return i == 1 || i == 3 ? kMissing : i + 1.0; });  // 1, -, 3, -, 5 with a 0 below
  PUTVAL(Col(3), 4, 0);
  // E reads 0, 1, -, 3, 4, so exactly one result is missing.
  Series(4, "e", 0, 4, [](int i) { return i == 2 ? kMissing : i; });
  // G runs from row -400 to 4. Shifting it onto itself by 32500 would give a span from -400 to 4 +
  // 32500 = 32504, which the message calls too wide.
  Series(6, "g", -400, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ui.Clear();
    EXPECT_FALSE(Run(c.script));
    std::vector<std::string> expected = c.messages;
    expected.push_back(kFailedLine);
    EXPECT_EQ(ui.Messages(), expected);
  }
  // The last case that wrote C is @BINCALC(C,D,-,1), giving 3 - 1 = 2 at row 2, so the column
  // stays written although that statement failed.
  EXPECT_DOUBLE_EQ(Val(2, 2), 2) << "a statement failed on missing results wrote its column";
  EXPECT_EQ(GetSeriesBounds(Col(6)).Last, 4) << "a refused shift writes nothing";
  EXPECT_EQ(Val(6, 4), 4);
}

TEST_F(AtCommandsTest, ShiftAndNegateLeaveTheSelectionAlone) {
  WkFrm->SelCol1 = 7;
  WkFrm->SelCol2 = 8;
  Given("@NEGATE(B,A); @SHIFT(C,A,2);");
  EXPECT_EQ(Row0To4(1), (std::vector<double>{-1, -2, -3, -4, -5}));
  // A shift of 2 moves A's row 0 value 1 to row 2 and its row 4 value 5 to row 6.
  EXPECT_DOUBLE_EQ(Val(2, 2), 1);
  EXPECT_DOUBLE_EQ(Val(2, 6), 5);
  EXPECT_EQ(WkFrm->SelCol1, 7);
  EXPECT_EQ(WkFrm->SelCol2, 8);
}

TEST_F(AtCommandsTest, UseLimitsFromASeriesStayInTheWorksheet) {
  Series(3, "d", 5, 80);
  Given("@ULIMENDS(D);");
  EXPECT_EQ(RowUseLow, 5);
  EXPECT_EQ(RowUseHigh, 80);
  // After the failure, the limits must still be the 5..80 taken from D.
  EXPECT_FALSE(Run("@ULIMENDS(E);"));  // no series
  ui.Clear();
  Series(5, "f", -400, 10);
  // F starts at row -400, so its ends are refused and the limits from D remain.
  EXPECT_FALSE(Run("@ULIMENDS(F);"));
  EXPECT_EQ(ui.Messages(),
            (std::vector<std::string>{"Row use limits are out of range or low is bigger than high!", kFailedLine}));
  EXPECT_EQ(RowUseLow, 5);
  EXPECT_EQ(RowUseHigh, 80);
}

TEST_F(AtCommandsTest, CurveStyles) {
  struct Case {
    std::string script;
    bool ok;
    int curve, type, shape, size;
  };
  // Every slot starts as the default curve: line, circle (4), size code 2.
  const Case cases[] = {
      {"@CURVLINE(1,DASHED,3);", true, 1, CurveTypeDashed, 4, 3},
      {"@CURVLINE(32,T,0);", true, 32, CurveTypeDots, 4, 0},
      {"@CURVLINE(1,Q,3);", false, 1, CurveTypeLine, 4, 2},
      {"@CURVLINE(1,'',3);", false, 1, CurveTypeLine, 4, 2},
      {"@CURVLINE(1,L,%NIUPLIM);", false, 1, CurveTypeLine, 4, 2},
      {"@CURVLINE(%NILOLIM,L,2);", false, 1, CurveTypeLine, 4, 2},
      {"@CURVPTS(2,COC,4);", true, 2, CurveTypeConnectedPoints, 4, 4},
      {"@CURVPTS(2,PST,-2);", true, 2, CurveTypePoints, 11, -2},
      {"@CURVPTS(2,PXX,4);", false, 2, CurveTypeLine, 4, 2},
      {"@CURVPTS(2,P,4);", false, 2, CurveTypeLine, 4, 2},
      {"@CURVPTS(2,'',4);", false, 2, CurveTypeLine, 4, 2},
      {"@CURVPTS(2,POC,10);", false, 2, CurveTypeLine, 4, 2},
  };
  // This makes @CURVLINE(1,L,%NIUPLIM) ask for size 400 and @CURVLINE(%NILOLIM,L,2) for curve 0,
  // and both are refused.
  RowUseHigh = 400;  // the default limits: %NIUPLIM is 400, %NILOLIM 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case starts from defaults, so a refused statement must leave line type, shape 4 and
    // size 2 in the checked slot.
    GraphDefs = GraphDefsRecord{};
    EXPECT_EQ(Run(c.script), c.ok);
    const CurveDef& d = GraphDefs.Curve(c.curve);
    EXPECT_EQ(d.CurveType, c.type);
    EXPECT_EQ(d.PointShape, c.shape);
    EXPECT_EQ(d.SizeCode, c.size);
  }
}

TEST_F(AtCommandsTest, TextAndShapesResetTheDrawState) {
  CursorA = {2, 2};
  CursorB = {3, 2};
  // From here on, drawn segments are collected in segments.
  TapSegments();
  Given("@E; @T('Flow rate');");
  ASSERT_FALSE(segments.empty());
  for (const Segment& s : segments) EXPECT_EQ(s.Pen, 1);
  // The reference point lies half a character size below A.
  double lowest = 10;
  for (const Segment& s : segments) lowest = std::min({lowest, s.Y1, s.Y2});
  // With the 0.02 tolerance, the lowest stroke of the text may sit that close to the reference
  // point, not only exactly on it.
  EXPECT_NEAR(lowest, 2 - 0.5 * CharSize, 0.02);
  EXPECT_DOUBLE_EQ(CursorA.x, 2);
  // The reset comes before the text is read: an unreadable text still ends erasing.
  EXPECT_FALSE(Run("@E; @T('Flow';"));
  // A pen of 1 after the failed text shows that the reset ran before the unreadable text stopped
  // the run.
  EXPECT_EQ(PenDraw, 1);
  ui.Clear();

  segments.clear();
  Given("@E; @DRAWCIRCLE;");
  ASSERT_FALSE(segments.empty());
  // The circle is drawn with the erasing pen 0 left by @E, yet PenDraw is back to 1 afterwards.
  for (const Segment& s : segments) EXPECT_EQ(s.Pen, 0);
  EXPECT_EQ(PenDraw, 1);

  segments.clear();
  Given("@DRAWPOINT(OS);");
  EXPECT_FALSE(segments.empty());
  EXPECT_FALSE(Run("@DRAWPOINT(QQ);"));
}

TEST_F(AtCommandsTest, ArcFinishNeedsItsStartOnThisPage) {
  CursorA = {4, 4};
  CursorB = {5, 4};
  // No @ARCSTART has been given, so there is no start to finish from.
  EXPECT_FALSE(Run("@ARCFIN;"));
  ui.Clear();
  TapSegments();
  Given("@ARCSTART; DWMBAF(4,5); @ARCFIN;");
  EXPECT_FALSE(segments.empty());
  // A finish uses up its start, so a second @ARCFIN fails. @CLEARDRAWING between start and finish
  // discards the start too.
  EXPECT_FALSE(Run("@ARCFIN;"));
  EXPECT_FALSE(Run("@ARCSTART; @CLEARDRAWING; @ARCFIN;"));
}

TEST_F(AtCommandsTest, ClearDrawingGivesABlankPortraitPage) {
  CursorA = {1, 1};
  CursorB = {3, 4};
  // The second line changes the page after the save, so the clear must drop unsaved drawing
  // without asking anything.
  Given("DWDRAWLINE; DWFILESAVE('" + File("pic") + "'); DWDRAWLINE;");
  Form* before = DrFrm;
  Given("@CLEARDRAWING;");
  EXPECT_EQ(DrFrm, before) << "the form lives on";
  EXPECT_EQ(PageRows.CountBlack(), 0u);
  EXPECT_TRUE(GRLFileName.empty());
  EXPECT_EQ(Landscape, 0);
  EXPECT_EQ(DrawingWindowClosed, 0);
  EXPECT_TRUE(DrFrm->Visible());
  EXPECT_EQ(DrFrm->State(), WindowState::Maximized);
  EXPECT_TRUE(ui.Record.empty()) << Joined(ui.Record);
}

TEST_F(AtCommandsTest, WindowSwitching) {
  Given("@SHOWGRDEFS;");
  EXPECT_EQ(Hooks().GraphDefinitions->State(), WindowState::Maximized);
  EXPECT_EQ(WkFrm->State(), WindowState::Normal);
  Given("@SHOWWKSHEET;");
  EXPECT_EQ(WkFrm->State(), WindowState::Maximized);
  EXPECT_EQ(Hooks().GraphDefinitions->State(), WindowState::Normal);
  Given("@SHOWDRAWING;");
  EXPECT_EQ(DrFrm->State(), WindowState::Maximized);
  EXPECT_EQ(WkFrm->State(), WindowState::Normal);
}

TEST_F(AtCommandsTest, QuitEndsTheRunWithoutQuestions) {
  Given("DWDRAWLINE;");  // the page is changed, the worksheet too
  Col(0).Modified = true;
  // Run still succeeds, although @QUIT keeps the following statement from running.
  EXPECT_TRUE(Run("@QUIT; @NEGATE(C,A);"));
  EXPECT_TRUE(App().Terminated());
  EXPECT_FALSE(Col(2).StoreLink) << "the statement after @QUIT is not run";
  // Nothing asked: the statement only names what it gave up.
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"note: Script discarded unsaved data: columns A, B",
                                                 "note: Script discarded unsaved data: the drawing"}))
      << Joined(ui.Record);
}

TEST_F(AtCommandsTest, SeriesCopyInsideTheDsf) {
  // With no DSF attached, even the NE form fails.
  EXPECT_FALSE(Run("@SERIESCOPYNE(a,b);"));
  EXPECT_EQ(ui.Messages().front(), "No DSF attached");
  ui.Clear();

  CreateDSF(dir / "data.DSF");
  ASSERT_FALSE(ErrorFlag);
  SaveColumnAsSeries(Col(0), "flow");
  ASSERT_FALSE(ErrorFlag);
  Given("@SERIESCOPY(flow,copy);");
  Given("@LOAD(E,copy);");
  EXPECT_EQ(Row0To4(4), (std::vector<double>{1, 2, 3, 4, 5}));

  EXPECT_FALSE(Run("@SERIESCOPY(nothing,copy2);"));
  ui.Clear();
  // The NE form reports a missing source, yet the script continues to the @NEGATE.
  EXPECT_TRUE(Run("@SERIESCOPYNE(nothing,copy2); @NEGATE(C,A);"));
  ASSERT_FALSE(ui.Messages().empty());
  EXPECT_NE(ui.Messages().front().find(" is not a series"), std::string::npos);
  EXPECT_TRUE(Col(2).StoreLink) << "the script goes on";
  EXPECT_TRUE(Run("@SERIESCOPYNE(.nodir.flow,copy3);")) << "a folder that is not there holds no series";

  // A damaged source is no missing one: the run stops, also with NE.
  FreeSeries(Col(3));
  // With 301 values saved last, the 600 bytes cut from the file's end leave "long" present but
  // unreadable, so the copy fails instead of being skipped.
  NewSeries(Col(3), "");
  for (int i = 0; i <= 300; ++i) PUTVAL(Col(3), static_cast<std::int16_t>(i), i);
  SaveColumnAsSeries(Col(3), "long");
  ASSERT_FALSE(ErrorFlag);
  DetachDSF();
  std::filesystem::resize_file(dir / "data.DSF", std::filesystem::file_size(dir / "data.DSF") - 600);
  AttachDSF(dir / "data.DSF");
  ui.Clear();
  EXPECT_FALSE(Run("@SERIESCOPYNE(long,copy4);")) << Joined(ui.Record);
  EXPECT_EQ(ui.Messages().back(), kFailedLine);

  ui.Clear();
  EXPECT_FALSE(Run("@LOAD(F,nothing);"));
  EXPECT_EQ(ui.Messages().back(), kFailedLine);
  // The unset parameter %5 gives an empty column name, and A keeps its row 0 value of 1.
  EXPECT_FALSE(Run("@LOAD(%5,flow);"));
  EXPECT_EQ(Val(0, 0), 1);
}

// A copy drops the X link, so it does not warn about an X that is not loaded;
// a plain load of the same series does.
TEST_F(AtCommandsTest, SeriesCopyIgnoresTheXLink) {
  CreateDSF(dir / "data.DSF");
  SaveColumnAsSeries(Col(0), "x");
  SaveColumnAsSeries(Col(1), "y");
  // This gives y an X link to x. Freeing both columns below leaves x not loaded when y is read.
  SetXSeriesLink("x", "y");
  ASSERT_FALSE(ErrorFlag);
  FreeSeries(Col(0));
  FreeSeries(Col(1));
  ui.Clear();
  EXPECT_TRUE(Run("@SERIESCOPY(y,ycopy); @SERIESCOPYNE(y,ycopy2);"));
  EXPECT_TRUE(Run("@LOAD(F,ycopy); @LOAD(G,ycopy2);"));  // stored without a link
  // Neither a copy nor a load of a copy warns about the missing x.
  EXPECT_TRUE(ui.Record.empty()) << Joined(ui.Record);
  EXPECT_EQ(Row0To4(5), (std::vector<double>{10, 20, 30, 40, 50}));
  EXPECT_TRUE(Run("@LOAD(E,y);"));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Warning, x not avail for .Y"});
}

}  // namespace
}  // namespace zk
