/*
 * Tests the worksheet grid through the fixture's coordinate helpers. Grid column 0 holds row
 * labels, column 1 holds Xvals, and worksheet column c is grid column c+2; grid row 1 is index
 * -400 and the last grid row is 12000. The tests cover cell text formats and limits, typing and
 * committing values, deleting values, values outside the grid, the column list and its selection,
 * the Xvals column, row positioning and the notifications sent to a view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/number_format.h"
#include "data/worksheet_fixture.h"

namespace zk {
namespace {

using Grid = WorksheetTest;

TEST_F(Grid, HeadersRowLabelsAndTheFirstAndLastCells) {
  EXPECT_EQ(w.CellText(0, 0), " Row");
  EXPECT_EQ(w.CellText(1, 0), "  Xvals");
  EXPECT_EQ(w.CellText(2, 0), "  A ");
  EXPECT_EQ(w.CellText(511, 0), "  SP");
  EXPECT_EQ(w.CellText(0, 1), "  -400");
  EXPECT_EQ(w.CellText(0, TWkFrm::kGridRows - 1), " 12000");
  EXPECT_EQ(w.CurrentColumnIndex(), 0);
  EXPECT_EQ(w.CurrentRowIndex(), 0);
  MakeSeries(0, 12000, {7});
  // M is the missing value, and it shows as "----". An index past the series end shows as empty.
  MakeSeries(509, -400, {1.5, M});
  w.RefreshColumn(0);
  w.RefreshColumn(509);
  EXPECT_EQ(Cell(0, 12000), "      7.00000");
  EXPECT_EQ(Cell(509, -400), "     1.500000");
  EXPECT_EQ(Cell(509, -399), "----");
  EXPECT_EQ(Cell(509, -398), "");
  EXPECT_TRUE(ui.Record.empty());
}

TEST_F(Grid, TypingIntoAnEmptyColumnCreatesItsSeries) {
  ASSERT_TRUE(TypeAndLeave(0, 10, "5"));
  EXPECT_EQ(GetSeriesBounds(Col(0)).First, 10);
  EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 10);
  EXPECT_EQ(GETVAL(Col(0), 10), 5.0);
  EXPECT_EQ(Cell(0, 10), "      5.00000");
  // Next to the values the one cell is written, at width 12.
  ASSERT_TRUE(TypeAndLeave(0, 11, "5"));
  EXPECT_EQ(Cell(0, 11), "     5.00000");
  // "<c>" marks a modified column, since column B in the column-list test has Modified false and
  // no "<c>".
  EXPECT_EQ(w.ListBox1Items[0], " A     <c>***noname***");
  // Beyond the end: the gap reads as missing.
  ASSERT_TRUE(TypeAndLeave(0, 20, "2"));
  EXPECT_EQ(Cell(0, 15), "----");
  EXPECT_EQ(Cell(0, 20), "     2.000000");
}

TEST_F(Grid, RefusedTextsBeepAndKeepTheCursor) {
  MakeSeries(0, 0, {1, 2});
  w.RefreshColumn(0);
  // The refused texts are a trailing space, letters, a value beyond float range, a decimal comma
  // and "inf".
  for (const char* bad : {"1.5 ", "abc", "1e39", "1,5", "inf"}) {
    ui.Clear();
    Enter(0, 5);
    w.SG1SetEditText(bad);
    // Leaving the cell is refused, so the cursor, the column and the typed text all stay in place.
    EXPECT_FALSE(Enter(1, 5)) << bad;
    EXPECT_EQ(ui.Record, std::vector<std::string>{"beep"}) << bad;
    EXPECT_EQ(w.CurrentColumnIndex(), 0);
    EXPECT_EQ(w.CurrentCellText(), bad);
    w.SG1KeyPress(27);  // Esc gives the cell its stored state back
    EXPECT_EQ(w.CurrentCellText(), "");
  }
  // "----" is a value only inside the series.
  w.SG1SetEditText("----");
  EXPECT_FALSE(w.CommitCurrentCell());
  EXPECT_EQ(ui.Messages().back(), "Error at 0,5");
  w.SG1KeyPress(27);
  Enter(0, 0);
  w.SG1SetEditText("----");
  EXPECT_TRUE(Enter(0, 1));
  EXPECT_EQ(GETVAL(Col(0), 0), M);
  EXPECT_EQ(Cell(0, 0), "----");
}

TEST_F(Grid, StoredValuesAtTheLimits) {
  ASSERT_TRUE(TypeAndLeave(0, 0, "1E-39"));
  EXPECT_EQ(GETVAL(Col(0), 0), 0.0);
  // 3.4E38 is accepted but reads back as "----".
  ASSERT_TRUE(TypeAndLeave(0, 1, "3.4E38"));
  EXPECT_EQ(Cell(0, 1), "----");
  // Leading blanks and a plus sign are accepted, unlike the trailing blank in the refused texts.
  ASSERT_TRUE(TypeAndLeave(0, 2, " +.5e1"));
  EXPECT_EQ(GETVAL(Col(0), 2), 5.0);
}

TEST_F(Grid, EmptyingCellsDeletesOnlyEndValues) {
  MakeSeries(0, 0, {1, 2, 3, 4});
  Col(0).Modified = false;
  w.RefreshColumn(0);
  ui.Answers = {Answer::Yes};
  // Row 3 holds the last value, so emptying it asks first and then shrinks the series end to 2.
  ASSERT_TRUE(TypeAndLeave(0, 3, ""));
  EXPECT_EQ(ui.Record, std::vector<std::string>{"ask: Data value deletion---Are you sure? -> Yes"});
  EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 2);
  EXPECT_EQ(Cell(0, 3), "");
  ui.Clear();
  // An inner value is put back.
  ASSERT_TRUE(TypeAndLeave(0, 1, ""));
  EXPECT_TRUE(ui.Record.empty());
  EXPECT_EQ(Cell(0, 1), "    2.000000");
  // No to the question keeps the value.
  ui.Answers = {Answer::No};
  ASSERT_TRUE(TypeAndLeave(0, 0, ""));
  EXPECT_EQ(GETVAL(Col(0), 0), 1.0);
  EXPECT_EQ(Cell(0, 0), "    1.000000");
}

TEST_F(Grid, EnteringAndLeavingAWideCellChangesNothing) {
  MakeSeries(0, 0, {1.5e8});
  ColumnDecimalSpec[0] = 9;
  Col(0).Modified = false;
  w.RefreshColumn(0);
  // With 9 decimals the text is wider than 13 characters. Retyping exactly what is shown must not
  // count as a change.
  ASSERT_GT(Cell(0, 0).size(), 13u);
  Enter(0, 0);
  w.SG1SetEditText(w.CurrentCellText());
  ASSERT_TRUE(Enter(0, 1));
  EXPECT_FALSE(Col(0).Modified);
}

TEST_F(Grid, OutOfGridValuesAreSkippedAndReportedOnce) {
  ColumnRecord& r = MakeSeries(0, -410, {});
  // Indexes -410 to -401 lie above grid row -400, so they cannot be shown.
  for (int i = -410; i <= -395; ++i) PUTVAL(r, static_cast<std::int16_t>(i), i);
  w.RefreshColumn(0);
  // Two refreshes still give a single message, naming the first of the skipped values.
  w.RefreshColumn(0);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"JC=0 I=-9 S=     -410.000 TOO BIG"});
  EXPECT_EQ(Cell(0, -400), "     -400.000");
  EXPECT_EQ(Cell(0, -395), "     -395.000");
}

TEST_F(Grid, DisplayOperationsLeaveErrorFlagAlone) {
  MakeSeries(0, 0, {1});
  // Each display call must keep ErrorFlag as it was, whether it starts out false or true.
  for (bool flag : {false, true}) {
    ErrorFlag = flag;
    w.RefreshColumn(0);
    w.RefreshColumn(3);
    w.ClearColumnDisplay(0);
    w.ClearColumnDisplay(3);
    w.ShowXColumn(0);
    w.ShowCell(0, 0);
    w.RefreshColumnList();
    EXPECT_EQ(ErrorFlag, flag);
  }
}

TEST_F(Grid, ColumnListLinesAndItsSelection) {
  MakeSeries(0, 0, {1});
  MakeSeries(1, 0, {1});
  Col(0).StoreLink->SeriesPath = ".TEST.T1";
  Col(0).XSeries = &Col(1);
  Col(1).Modified = false;
  WorksheetExtensions().ColumnFormula = [](int c) { return c == 2 ? std::string("[A]*2") : std::string(); };
  w.RefreshColumnList();
  // The X column appears in parentheses after the column letter, followed by the series path.
  EXPECT_EQ(w.ListBox1Items[0], " A (B )<c>.TEST.T1");
  EXPECT_EQ(w.ListBox1Items[1], " B        ***noname***");
  EXPECT_EQ(w.ListBox1Items[2], " C ");
  EXPECT_EQ(w.ListBox1ItemIndex, 0);
  // Mode 1 shows the extension's formula in place of the series path.
  w.NameSelRGClick(1);
  EXPECT_EQ(w.ListBox1Items[0], " A (B )<c> ");
  EXPECT_EQ(w.ListBox1Items[2], " C  [A]*2");
  // Left column SJ: seven columns remain, the last line is empty and
  // clicking it does nothing.
  w.NameSelRGClick(0);
  // Grid column 505 is worksheet column 503 (SJ). Columns 503 to 509 fill seven lines, and the
  // eighth line is empty.
  w.SG1TopLeftChanged(503 + 2, 1);
  EXPECT_EQ(w.ListBox1Items[0], " SJ");
  EXPECT_EQ(w.ListBox1Items[6], " SP");
  EXPECT_EQ(w.ListBox1Items[7], "");
  // The current column 0 is not on the list, so no line is selected.
  EXPECT_EQ(w.ListBox1ItemIndex, -1);
  w.ListBox1Click(7);
  EXPECT_EQ(w.CurrentColumnIndex(), 0);
  w.ListBox1Click(6 - 1);
  EXPECT_EQ(w.CurrentColumnIndex(), 508);
  EXPECT_EQ(w.ListBox1ItemIndex, 5);
}

TEST_F(Grid, XvalsFollowTheCurrentXAndClearWholly) {
  MakeSeries(1, 0, {10, 20});
  Col(1).StoreLink->SeriesPath = ".X";
  MakeSeries(0, 0, {1, 2});
  Col(0).XSeries = &Col(1);
  w.YofXCheckBClick(true);
  w.XautCheckBClick(true);
  // With both boxes checked, Xvals shows column 0's X series, which is column 1 (B).
  EXPECT_EQ(w.XvalsSourceColumn(), 1);
  EXPECT_EQ(w.CellText(1, 0), "  B ");
  EXPECT_EQ(w.CellText(1, w.GridRowOf(1)), "     20.00000");
  EXPECT_EQ(w.XnameLblCaption, "B  = x val: .X");
  EXPECT_EQ(XShownLast, 1);
  // A column without X, under xauto: nothing shown, not even the old header.
  Enter(2, 0);
  EXPECT_EQ(w.XvalsSourceColumn(), -1);
  EXPECT_EQ(w.CellText(1, 0), "");
  EXPECT_EQ(w.CellText(1, w.GridRowOf(1)), "");
  EXPECT_EQ(w.XnameLblCaption, "");
  Enter(0, 0);
  // Unchecking YofX also turns XAuto off and disables its box.
  w.YofXCheckBClick(false);
  EXPECT_FALSE(XAuto);
  EXPECT_FALSE(w.XautCheckBChecked);
  EXPECT_FALSE(w.XautCheckBEnabled);
  EXPECT_EQ(w.CellText(1, 0), "");
}

TEST_F(Grid, RowUseLabelAndPositioning) {
  EXPECT_EQ(w.RowUseLblCaption, "Low=      0      High=    400");
  MakeSeries(0, 150, std::vector<double>(51, 1.0));
  // The series covers rows 150 to 200. Bottom moves to 200, with grid row 196 at the top.
  w.Bottom1Click();
  EXPECT_EQ(w.IndexOfGridRow(w.GridTopRow()), 196);
  EXPECT_EQ(w.CurrentRowIndex(), 200);
  w.Top1Click();
  EXPECT_EQ(w.CurrentRowIndex(), 150);
  w.ZeroF101Click();
  EXPECT_EQ(w.CurrentRowIndex(), 0);
  // Series beyond the grid: positions stay inside it.
  ColumnRecord& r = MakeSeries(1, -410, {1});
  PUTVAL(r, 12010, 1);
  Enter(1, 0);
  w.Top1Click();
  EXPECT_EQ(w.CurrentRowIndex(), -400);
  w.Bottom1Click();
  EXPECT_EQ(w.CurrentRowIndex(), 12000);
  EXPECT_EQ(w.IndexOfGridRow(w.GridTopRow()), 12000);
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// Records what the view is told.
class RecordingView : public TWkFrmView {
 public:
  // log_ is a reference, so the vector must outlive every call into the view.
  explicit RecordingView(std::vector<std::string>& log) : log_(log) {}
  void SetVisible(bool) override {}
  void SetWindowState(WindowState) override {}
  void SetCaption(std::string_view) override {}
  void CellsChanged(int column) override { log_.push_back("cells " + std::to_string(column)); }
  void ColumnListChanged() override { log_.push_back("list"); }
  void SelectionChanged() override { log_.push_back("selection"); }
  void CurrentCellTextChanged() override { log_.push_back("text"); }

 private:
  std::vector<std::string>& log_;
};

TEST_F(Grid, TheViewIsToldOfWhatChanged) {
  std::vector<std::string> log;
  w.SetView(std::make_unique<RecordingView>(log));
  auto told = [&](const std::string& what) { return std::find(log.begin(), log.end(), what) != log.end(); };
  Enter(4, 0);
  w.SG1SetEditText("3");
  log.clear();
  // The commit reports the changed cells of column 4, the column list and the cell text.
  ASSERT_TRUE(w.CommitCurrentCell());
  EXPECT_TRUE(told("cells 4") && told("list") && told("text"));
  log.clear();
  // Erase only starts a column choice, so the only thing reported is the selection.
  w.Erase1Click();
  EXPECT_TRUE(told("selection"));
  log.clear();
  // Marking grid column 6, which is worksheet column 4, and pressing OK erases it, and that
  // reports its cells and the list.
  w.SG1MarkChanged(6, 6);
  w.CSelOKClick();
  EXPECT_TRUE(told("selection") && told("cells 4") && told("list"));
  EXPECT_EQ(Cell(4, 0), "");
}

}  // namespace
}  // namespace zk
