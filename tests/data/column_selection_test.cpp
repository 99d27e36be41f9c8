/*
 * Tests the worksheet's column selection: how each menu command starts a selection, and how marked
 * or typed columns, OK, Cancel and double-clicks end it and run the pending action code. The
 * fixture records every selection end that the hook reports. A normal OK leaves that record empty.
 * Commands that take more than one step pass from one selection to the next, so some tests check
 * each caption and code before the next pick.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/series_dialogs.h"
#include "data/worksheet_fixture.h"

namespace zk {
namespace {

class Selection : public WorksheetTest {
 protected:
  void SetUp() override {
    WorksheetTest::SetUp();
    // Each end reported through the hook is kept as (reason, pending code). Only replaced,
    // cancelled, script-run and window-closed ends are reported; a completed OK adds nothing.
    SetSelectionEndHook([this](SelectionEnd why, int code) { Ended.emplace_back(why, code); });
  }
  // The user marks grid columns of worksheet columns a..b and presses OK.
  void Pick(int a, int b = -1) {
    // Grid column g shows worksheet column g-2, so Pick(2, 5) marks grid columns 4..7. A negative
    // b marks the single column a.
    w.SG1MarkChanged(a + 2, (b < 0 ? a : b) + 2);
    w.CSelOKClick();
  }
  std::vector<std::pair<SelectionEnd, int>> Ended;
};

TEST_F(Selection, StartersShowTheirPromptsAndCodes) {
  // start is the menu handler, called through a member pointer. range is true when the command
  // takes a first..last range rather than one column.
  struct Case { void (TWkFrm::*start)(); const char* prompt; int code; bool range; };
  const Case cases[] = {
      {&TWkFrm::Name1Click, "Column to name:", 0, false},
      {&TWkFrm::Save1Click, "Range of columns to save:", 2, true},
      {&TWkFrm::Negate1Click, "Unary operation source column: -(?)", 8, false},
      {&TWkFrm::Cumulate1Click, "Unary operation source column: Cum(?)", 8, false},
      {&TWkFrm::Divide1Click, "[D]=[C1]/[C2]; Specify C1 source column", 12, false},
      {&TWkFrm::Indexseries1Click, "Specify column to receive index series:", 15, false},
      {&TWkFrm::Differenceseries1Click, "Specify column to receive difference series:", 16, false},
      {&TWkFrm::BegEndValuesofSeriesSpecified1Click, "Specify column to receive difference series:", 43, false},
      {&TWkFrm::Fillwithconstantvalue1Click, "Specify column to fill with constants:", 17, false},
      {&TWkFrm::Sumoverrange1Click, "Sum range of columns---specify range:", 18, true},
      {&TWkFrm::Subtract2Click, "Range [C1]..[C2] operated on:", 20, true},
      {&TWkFrm::Ln2Click, "Specify range of columns to be operated on:", 22, true},
      {&TWkFrm::Copy1Click, "Range of columns to COPY", 33, true},
      {&TWkFrm::Move1Click, "Range of columns to MOVE", 35, true},
      {&TWkFrm::Erase1Click, "Range of columns to ERASE", 37, true},
      {&TWkFrm::Xset1Click, "Select a Current X Column", 38, false},
      {&TWkFrm::YofXset1Click, "", 39, true},
      {&TWkFrm::Decimaldisplaychangecertaincolumns1Click, "Specify range of columns", 40, true},
      {&TWkFrm::FormulaEdit1Click, "Formula Column:", 41, false},
      {&TWkFrm::NonautoFormulaRecalc1Click, "Recalc Column:", 42, false},
  };
  for (const auto& c : cases) {
    (w.*c.start)();
    EXPECT_EQ(w.CSelGroupCaption, c.prompt);
    EXPECT_EQ(w.PendingAction, c.code) << c.prompt;
    EXPECT_EQ(w.RangeSelecting, c.range) << c.prompt;
    EXPECT_EQ(w.SingleSelecting, !c.range) << c.prompt;
    // The second letter box shows only for range selections.
    EXPECT_EQ(w.Edit2Visible, c.range) << c.prompt;
    EXPECT_TRUE(w.CSelGroupVisible && SelectionActive && !w.GridEditing);
  }
  // Each starter ended the selection before it: no mode lingers.
  EXPECT_EQ(Ended.size(), std::size(cases) - 1);
  // The first starter's selection (Name, code 0) was replaced by the second one. Every later
  // starter likewise replaces the one before, which gives one entry fewer than there are cases.
  EXPECT_EQ(Ended.front(), std::make_pair(SelectionEnd::Replaced, 0));
}

TEST_F(Selection, MarkedRangeFillsTheBoxesAndOKRunsTheCode) {
  for (int c = 1; c <= 6; ++c) MakeSeries(c, 0, {1});
  w.Erase1Click();
  // Grid columns 4..7 are worksheet columns 2..5, shown as the letters C and F with a trailing
  // space.
  w.SG1MarkChanged(2 + 2, 5 + 2);
  EXPECT_EQ(w.Edit1Text, "C ");
  EXPECT_EQ(w.Edit2Text, "F ");
  w.CSelOKClick();
  EXPECT_FALSE(w.CSelGroupVisible || SelectionActive || w.RangeSelecting);
  EXPECT_TRUE(w.GridEditing);
  // Erase code 37 ran over C..F, which leaves only columns 1 and 6.
  EXPECT_EQ(UsedColumns(), (std::vector<int>{1, 6}));
  EXPECT_TRUE(Ended.empty());
}

TEST_F(Selection, TypedLettersStayUntilTheMarkingChanges) {
  MakeSeries(0, 0, {1});
  MakeSeries(27, 0, {1});
  w.Erase1Click();
  w.SG1MarkChanged(2, 2);
  w.Edit1Change("ab");
  w.Edit2Change("AB");
  // Letters typed into the boxes are overwritten only when the marking changes, so "ab" survives.
  // "ab" and "AB" both name column 27, so only that column is erased.
  w.SG1MarkChanged(2, 2);  // the same marking, reported again
  EXPECT_EQ(w.Edit1Text, "ab");
  w.CSelOKClick();
  EXPECT_EQ(UsedColumns(), std::vector<int>{0});
}

// Letters beyond SP give SP, as the letters of a script do: "zz" to "sp" and
// "sq" alone erase only SP.
TEST_F(Selection, LettersBeyondTheLastColumnGiveIt) {
  MakeSeries(508, 0, {1});
  for (const auto& [from, to] : {std::pair{"zz", "sp"}, std::pair{" sq", "ZZ "}}) {
    // Column 509 is made again each pass because the pass before erased it.
    MakeSeries(509, 0, {2});
    ui.Clear();
    w.Erase1Click();
    w.Edit1Change(from);
    w.Edit2Change(to);
    w.CSelOKClick();
    // An empty record means no beep. Out-of-range letters, and letters with leading or trailing
    // spaces, are accepted.
    EXPECT_TRUE(ui.Record.empty()) << from;
    EXPECT_EQ(w.SelCol1, 509);
    EXPECT_EQ(w.SelCol2, 509);
    EXPECT_EQ(UsedColumns(), std::vector<int>{508}) << from;
  }
}

TEST_F(Selection, OKRefusesBoxesThatNameNoColumn) {
  MakeSeries(0, 0, {1});
  // A digit, mixed letters and digits, three letters and an empty box are each refused with a
  // beep. The selection stays open so the user can correct it.
  for (const char* bad : {"1", "a1", "abc", ""}) {
    ui.Clear();
    w.Erase1Click();
    w.Edit1Change(bad);
    w.Edit2Change("A");
    w.CSelOKClick();
    EXPECT_EQ(ui.Record, std::vector<std::string>{"beep"});
    EXPECT_TRUE(w.RangeSelecting && SelectionActive);
  }
  EXPECT_EQ(UsedColumns(), std::vector<int>{0});
}

TEST_F(Selection, CancelRunsNothingAndTellsWhy) {
  MakeSeries(0, 0, {1});
  w.Erase1Click();
  w.CSelCanClick();
  EXPECT_FALSE(w.CSelGroupVisible || SelectionActive || w.RangeSelecting);
  EXPECT_EQ(UsedColumns(), std::vector<int>{0});
  // A script's column action ends a shown selection and runs its own code.
  w.Name1Click();
  // The script's erase (code 37) of column 0 replaces the shown Name selection. The end is
  // reported as ScriptRun with code 0, the Name code.
  EXPECT_TRUE(w.RunScriptColumnAction(37, 0, 0));
  EXPECT_EQ(UsedColumns(), std::vector<int>{});
  EXPECT_FALSE(w.SingleSelecting);
  // A script run starting.
  w.Load1Click();
  w.BeginColumnSelect("Column at which to start loading:", 1);
  CancelShownColumnSelection(SelectionEnd::ScriptRun);
  EXPECT_FALSE(w.CSelGroupVisible || SelectionActive);
  // The first cancel already hid the code-1 selection, so this one adds no entry to Ended.
  CancelShownColumnSelection(SelectionEnd::ScriptRun);  // nothing shown: nothing told
  w.Xset1Click();
  // Closing the window ends the shown Xset selection (code 38) and reports it as WindowClosed.
  w.FormCloseCleanUp();
  EXPECT_EQ(Ended, (std::vector<std::pair<SelectionEnd, int>>{{SelectionEnd::Cancelled, 37},
                                                              {SelectionEnd::ScriptRun, 0},
                                                              {SelectionEnd::ScriptRun, 1},
                                                              {SelectionEnd::WindowClosed, 38}}));
}

TEST_F(Selection, DoubleClickOnAListLinePicksAndRuns) {
  MakeSeries(3, 0, {1});
  w.Xset1Click();
  w.ListBox1DblClick(3);
  EXPECT_FALSE(w.SingleSelecting);
  EXPECT_EQ(CurrentXColumn, 3);
  EXPECT_EQ(CurrentXSeries, &Col(3));
}

TEST_F(Selection, OtherWindowsRegisterTheirCodes) {
  std::vector<std::string> calls;
  // A two-step command of another window, like the curve definition.
  RegisterColumnAction(6, [&](TWkFrm& wk) {
    calls.push_back("Y=" + std::to_string(wk.SelCol1));
    // The handler for code 6 starts the code 7 selection itself, which chains two picks into one
    // command.
    wk.BeginColumnSelect("Y is " + std::string("B ") + ", specify X :", 7);
    return true;
  });
  RegisterColumnAction(7, [&](TWkFrm& wk) {
    calls.push_back("X=" + std::to_string(wk.SelCol1));
    return false;
  });
  w.BeginColumnSelect("Y variable column--", 6);
  Pick(1);
  EXPECT_EQ(w.CSelGroupCaption, "Y is B , specify X :");
  EXPECT_EQ(w.PendingAction, 7);
  Pick(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"Y=1", "X=0"}));
  // The outcome reaches a script; unregistered and unknown codes do nothing.
  w.PendingAction = 7;
  // ExecuteColumnSelection returns the registered action's result, here false from code 7.
  EXPECT_FALSE(w.ExecuteColumnSelection());
  for (int code : {3, 29, 44, 200}) {
    w.PendingAction = static_cast<std::uint8_t>(code);
    // Codes with no registered action return true and change nothing.
    EXPECT_TRUE(w.ExecuteColumnSelection());
  }
  EXPECT_TRUE(Ended.empty());
}

TEST_F(Selection, BinaryOperationChain) {
  MakeSeries(0, 0, {1, 2});
  MakeSeries(1, 0, {10, 20});
  RowUseHigh = 1;
  // Add runs in three steps: C1 (code 12, as for Divide), then C2 (code 13), then the destination
  // (code 14).
  w.Add1Click();
  Pick(0);
  EXPECT_EQ(w.CSelGroupCaption, "[D]=[C1]+[C2]; Specify C2 source column");
  EXPECT_EQ(w.PendingAction, 13);
  Pick(1);
  EXPECT_EQ(w.CSelGroupCaption, "[D]=[C1]+[C2]; Specify Destination column");
  EXPECT_EQ(w.PendingAction, 14);
  Pick(2);
  EXPECT_FALSE(w.SingleSelecting);
  // With RowUseHigh 1, rows 0..1 give 1+10=11 and 2+20=22.
  EXPECT_EQ(Values(Col(2), 0, 1), (std::vector<double>{11, 22}));
  EXPECT_EQ(Cell(2, 1), "     22.00000");
}

TEST_F(Selection, ConstantAndUnaryChains) {
  MakeSeries(0, 0, {1, 2, 3});
  RowUseHigh = 2;
  ui.DialogAnswers.push_back(Fill<TRealEntry>([](TRealEntry& d) {
    EXPECT_EQ(d.Label1, "Constant*Series operations---Enter constant value:");
    d.Edit1 = "2.5";
  }));
  w.Shiftindex1Click();
  EXPECT_EQ(w.CSelGroupCaption, "Specify source column to be shifted2 :");
  // The entered 2.5 is kept as the shift 2, and the caption shows that value.
  EXPECT_EQ(OpConstant, 2.0);
  Pick(0);
  EXPECT_EQ(w.CSelGroupCaption, "Specify destination column:");
  Pick(1);
  // Rows 0..2 of A are shifted by 2, so column B starts at row 2.
  EXPECT_EQ(GetSeriesBounds(Col(1)).First, 2);
  ui.DialogAnswers.push_back(Fill<TRealEntry>([](TRealEntry& d) { d.Edit1 = "3"; }));
  w.Multiply2Click();
  EXPECT_EQ(w.CSelGroupCaption, "Source column is ? *     3.000000");
  w.CSelCanClick();
  // Cancel in the value dialog starts nothing and keeps the constant.
  w.Raisetopower1Click();
  EXPECT_FALSE(w.SingleSelecting);
  EXPECT_EQ(OpConstant, 3.0);
  w.Negate1Click();
  Pick(0);
  EXPECT_EQ(w.CSelGroupCaption, "Specify result destination column:");
  Pick(3);
  // With RowUseHigh 2, rows 0..2 of A are negated into column D.
  EXPECT_EQ(Values(Col(3), 0, 2), (std::vector<double>{-1, -2, -3}));
}

}  // namespace
}  // namespace zk
