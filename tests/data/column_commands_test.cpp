/*
 * Checks the worksheet's column actions along two paths: the menu path, where a menu click opens a
 * selection step, SG1MarkChanged marks grid columns and each CSelOKClick confirms one selection,
 * and the script path, where RunScriptColumnAction takes an action code and columns directly. Each
 * test builds series with MakeSeries, feeds dialog answers in order through ui.DialogAnswers, and
 * then checks values, cell text, the column list, the recorded messages and ErrorFlag. Grid
 * columns are the worksheet's plus two, so marking grid 2..4 selects A..C.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/column_commands.h"
#include "data/series_dialogs.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_fixture.h"

namespace zk {
namespace {

using Commands = WorksheetTest;

// The copy call's arguments are destination, last source column, first source column, so a source
// of A..C is block 0..2. A destination of 0 or 1 overlaps it. SP is column 509, so a three-column
// block from 508 would end at 510.
TEST_F(Commands, CopyRefusesOverlapAndBlocksBeyondSP) {
  MakeSeries(0, 0, {1});
  MakeSeries(1, 0, {2});
  MakeSeries(2, 0, {3});
  struct Case { int dest; const char* message; };
  const Case refused[] = {{1, "Dest. may not overlap source"}, {0, "Dest. may not overlap source"},
                          {508, "Dest. block beyond column SP"}};
  for (const auto& c : refused) {
    ui.Clear();
    ErrorFlag = false;
    EXPECT_FALSE(w.RunScriptColumnAction(34, c.dest, 2, 0));
    EXPECT_TRUE(ErrorFlag) << c.dest;
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
  }
  // Every refused copy leaves the used columns as they were.
  EXPECT_EQ(UsedColumns(), (std::vector<int>{0, 1, 2}));
  // From E the block lands in E..G: G gets C's 3, and E shows A's 1 in the default cell format.
  EXPECT_TRUE(w.RunScriptColumnAction(34, 4, 2, 0));
  EXPECT_EQ(GETVAL(Col(6), 0), 3.0);
  EXPECT_EQ(Cell(4, 0), "     1.000000");
  // From 507 the block ends exactly at SP, which is allowed.
  EXPECT_TRUE(w.RunScriptColumnAction(34, 507, 2, 0));
  EXPECT_EQ(GETVAL(Col(509), 0), 3.0);
}

// A and B move to E..F, and J's X link follows A to E. F's three old values are replaced by B's
// single value.
TEST_F(Commands, MoveEmptiesTheSourceAndCarriesXLinks) {
  MakeSeries(0, 0, {1});
  MakeSeries(1, 0, {2});
  MakeSeries(5, 0, {7, 8, 9});
  MakeSeries(9, 0, {0});
  Col(9).XSeries = &Col(0);
  w.Move1Click();
  w.SG1MarkChanged(2, 3);
  w.CSelOKClick();
  EXPECT_EQ(w.CSelGroupCaption, "Destination (left column in block)?");
  w.SG1MarkChanged(4 + 2, 4 + 2);
  w.CSelOKClick();
  EXPECT_FALSE(Col(0).StoreLink || Col(1).StoreLink);
  EXPECT_EQ(Cell(0, 0), "");
  EXPECT_EQ(Col(9).XSeries, &Col(4));
  // F held three values: none of its old cells is left showing.
  EXPECT_EQ(Cell(5, 0), "     2.000000");
  EXPECT_EQ(Cell(5, 1), "");
  EXPECT_EQ(w.ListBox1Items[4], " E     <c>***noname***");
}

// Of 0..2 only A holds a series. An empty record shows that the empty columns raise no message or
// dialog, and the flag shows that the formula hook is never called.
TEST_F(Commands, EraseSkipsEmptyColumnsAndKeepsFormulas) {
  MakeSeries(0, 0, {1});
  MakeSeries(3, 0, {1});
  bool formulasTouched = false;
  WorksheetExtensions().SetColumnFormula = [&](int, std::string_view) { formulasTouched = true; };
  EXPECT_TRUE(w.RunScriptColumnAction(37, 0, 2));
  EXPECT_EQ(UsedColumns(), std::vector<int>{3});
  EXPECT_TRUE(ui.Record.empty());
  EXPECT_FALSE(formulasTouched);
}

// B's rows 5..20 overlap A's rows 0..10. Row 6 of B is set to M, so row 6 of the sum gets only A's
// 1, while row 5 gets 1 + 10 = 11. C holds nothing and adds nothing.
TEST_F(Commands, SumOverRangeAccumulatesIntoTheDestination) {
  MakeSeries(0, 0, std::vector<double>(11, 1.0));   // rows 0..10
  MakeSeries(1, 5, std::vector<double>(16, 10.0));  // rows 5..20
  PUTVAL(Col(1), 6, M);
  w.Sumoverrange1Click();
  w.SG1MarkChanged(2, 4);
  w.CSelOKClick();
  EXPECT_EQ(w.CSelGroupCaption, "Specify destination column for sum result:");
  w.SG1MarkChanged(3 + 2, 3 + 2);
  w.CSelOKClick();
  EXPECT_EQ(GetSeriesBounds(Col(3)).First, 0);
  EXPECT_EQ(GetSeriesBounds(Col(3)).Last, 400);
  EXPECT_EQ(Values(Col(3), 4, 7), (std::vector<double>{1, 11, 1, 11}));
  EXPECT_EQ(GETVAL(Col(3), 20), 10.0);
  EXPECT_EQ(GETVAL(Col(3), 400), 0.0);
  EXPECT_TRUE(ui.Messages().empty());
  // The destination's values take part: a second run adds the range again.
  w.SavedColA = 0;
  w.SavedColB = 1;
  w.RunScriptColumnAction(19, 3, 3, 0);
  EXPECT_EQ(GETVAL(Col(3), 5), 22.0);
}

// B's row 0 becomes 2, so each of A..C is divided by B. A gives 4/2, 8/8 = {2, 1}. B divided by
// itself gives {1, 1}. C also gives {2, 1}, which shows it used B's values from before B itself
// was divided.
TEST_F(Commands, RangeOperationUsesTheOperandColumnAsItWas) {
  for (int c = 0; c < 3; ++c) MakeSeries(c, 0, {4, 8});
  PUTVAL(Col(1), 0, 2);
  RowUseHigh = 1;
  w.Divide3Click();
  w.SG1MarkChanged(2, 4);
  w.CSelOKClick();
  EXPECT_EQ(w.CSelGroupCaption, "Calc: [C1]/[C3]...[C2]/[C3], Specify [C3]");
  w.SG1MarkChanged(3, 3);
  w.CSelOKClick();
  EXPECT_EQ(Values(Col(0), 0, 1), (std::vector<double>{2, 1}));
  EXPECT_EQ(Values(Col(1), 0, 1), (std::vector<double>{1, 1}));
  EXPECT_EQ(Values(Col(2), 0, 1), (std::vector<double>{2, 1}));
  // An operand that does not cover the rows: one message for the whole range.
  RowUseHigh = 5;
  ui.Clear();
  w.SavedColA = 0;
  w.SavedColB = 2;
  EXPECT_FALSE(w.RunScriptColumnAction(21, 1, 1));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No source for MODIFYBIN /"});
  EXPECT_EQ(Values(Col(0), 0, 1), (std::vector<double>{2, 1}));
}

// A covers rows 0..400, so a shift of 32500 would need rows 32500..32900, past the 16-bit limit. B
// stays empty, which the bounds report as Last -1.
TEST_F(Commands, ShiftBeyondTheRowRangeSaysWhy) {
  MakeSeries(0, 0, std::vector<double>(401, 1.0));
  ui.DialogAnswers = {Fill<TRealEntry>([](TRealEntry& d) { d.Edit1 = "32500"; })};
  w.Shiftindex1Click();
  w.SG1MarkChanged(2, 2);
  w.CSelOKClick();
  EXPECT_EQ(w.CSelGroupCaption, "Specify destination column:");
  w.SG1MarkChanged(3, 3);
  w.CSelOKClick();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Column B: rows 32500 to 32900 would result, outside -32768 to 32767"});
  EXPECT_EQ(GetSeriesBounds(Col(1)).Last, -1) << "no value written";
}

// With rows 0..4, start 1 and step 0.5 give 1..3, and 3 is remembered as the end.
TEST_F(Commands, GeneratedSeriesAndTheirRememberedValues) {
  RowUseLow = 0;
  RowUseHigh = 4;
  auto value = [](const char* text) { return Fill<TRealEntry>([text](TRealEntry& d) { d.Edit1 = text; }); };
  ui.DialogAnswers = {value("1"), value("0.5")};
  w.RunScriptColumnAction(16, 0, 0);
  EXPECT_EQ(Values(Col(0), 0, 4), (std::vector<double>{1, 1.5, 2, 2.5, 3}));
  EXPECT_EQ(DiffEnd, 3.0);
  // Beg/End proposes that end; with one row the step stays.
  ui.DialogAnswers = {value("0"), Fill<TRealEntry>([](TRealEntry& d) { EXPECT_EQ(d.Edit1, "       3.000000"); })};
  // Start 0 with the proposed end 3 over four steps gives a step of 0.75. With RowUseHigh 0 there
  // are no steps to divide by, so the step stays 0.75.
  w.RunScriptColumnAction(43, 1, 1);
  EXPECT_EQ(DiffStep, 0.75);
  RowUseHigh = 0;
  ui.DialogAnswers = {value("0"), value("9")};
  w.RunScriptColumnAction(43, 1, 1);
  EXPECT_EQ(DiffStep, 0.75);
  // A cancelled second value leaves the column alone but keeps the first.
  ui.DialogAnswers = {value("7")};
  EXPECT_FALSE(w.RunScriptColumnAction(16, 2, 2));
  EXPECT_FALSE(Col(2).StoreLink);
  EXPECT_EQ(DiffStart, 7.0);
  ui.DialogAnswers = {value("4")};
  w.RunScriptColumnAction(17, 3, 3);
  EXPECT_EQ(GETVAL(Col(3), 0), 4.0);
  w.RunScriptColumnAction(15, 4, 4);
  EXPECT_EQ(GETVAL(Col(4), 0), 0.0);
}

// "Compute Now" computes after OK and after Cancel, which keeps the formula.
TEST_F(Commands, FormulaEditComputesAfterOKAndAfterCancel) {
  // The hooks share one formula string, so each computation records the column letters together
  // with the formula text at that moment.
  std::string formula = "[B]+1";
  std::vector<std::string> computed;
  WorksheetExtensions().ColumnFormula = [&](int) { return formula; };
  WorksheetExtensions().SetColumnFormula = [&](int, std::string_view f) { formula = f; };
  WorksheetExtensions().ComputeColumn = [&](int c) { computed.push_back(ColumnLetters(c) + formula); };
  TForFrm::ComputeNow = true;
  w.RunScriptColumnAction(41, 0, 0);  // cancelled
  EXPECT_EQ(computed, std::vector<std::string>{"A [B]+1"});
  ui.DialogAnswers.push_back(Fill<TForFrm>([](TForFrm& d) {
    EXPECT_EQ(d.Label1, "Column   A ");
    EXPECT_EQ(d.Edit1, "[B]+1");
    d.Edit1 = "[B]*2";
  }));
  w.RunScriptColumnAction(41, 0, 0);
  EXPECT_EQ(formula, "[B]*2");
  EXPECT_EQ(computed, (std::vector<std::string>{"A [B]+1", "A [B]*2"}));
  TForFrm::ComputeNow = false;
  w.RunScriptColumnAction(41, 1, 1);  // cancelled, the box not checked
  EXPECT_TRUE(w.RunScriptColumnAction(42, 5, 5));
  EXPECT_EQ(computed, (std::vector<std::string>{"A [B]+1", "A [B]*2", "F [B]*2"}));
  // An empty formula is not computed, whichever way the dialog closes.
  formula.clear();
  TForFrm::ComputeNow = true;
  w.RunScriptColumnAction(41, 2, 2);
  EXPECT_EQ(computed.size(), 3u);
}

// While a batch statement runs, the name check fails with a message instead of opening the name
// dialog.
TEST_F(Commands, SaveWithoutAValidNameFailsInsteadOfWaitingInAScript) {
  MakeSeries(0, 0, {1});
  BatchStatementRunning = true;
  EXPECT_FALSE(w.RunScriptColumnAction(2, 0, 0));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Record, std::vector<std::string>{"message: Name has illegal form"});
  // Interactively the name dialog opens; its Cancel leaves the column unsaved,
  // which is a failure too.
  BatchStatementRunning = false;
  ui.Clear();
  EXPECT_FALSE(w.RunScriptColumnAction(2, 0, 0));
  EXPECT_EQ(ui.Record, std::vector<std::string>{"dialog: TNameFrm -> Cancel"});
  EXPECT_TRUE(ErrorFlag);
}

// Code 38 sets the current X column to C, and code 39 over A..D links the columns holding series
// to C, as B's list entry "(C )" shows.
TEST_F(Commands, XAndYOfXLinksAndDecimalSpecs) {
  MakeSeries(0, 0, {1});
  MakeSeries(1, 0, {2});
  w.RunScriptColumnAction(38, 2, 2);
  EXPECT_EQ(CurrentXColumn, 2);
  w.RunScriptColumnAction(39, 0, 3);
  EXPECT_EQ(Col(0).XSeries, &Col(2));
  EXPECT_EQ(w.ListBox1Items[1], " B (C )<c>***noname***");
  w.ClearX1Click();
  w.RunScriptColumnAction(39, 0, 0);
  EXPECT_EQ(Col(0).XSeries, nullptr);
  // The decimal dialog opens on item 0. Choosing item 1 stores -1 for B and switches its cells to
  // exponent form, while A keeps -2.
  ui.DialogAnswers.push_back([](Dialog& d) {
    EXPECT_EQ(static_cast<TDecFrm&>(d).ItemIndex, 0);
    static_cast<TDecFrm&>(d).ItemIndex = 1;
    return true;
  });
  w.RunScriptColumnAction(40, 1, 1);
  EXPECT_EQ(ColumnDecimalSpec[1], -1);
  EXPECT_EQ(Cell(1, 0), " 2.000000E+00");
  EXPECT_EQ(ColumnDecimalSpec[0], -2);
}

}  // namespace
}  // namespace zk
