// The formula, TXT, WKS, regression and spline commands reached through the
// worksheet's menus and column selections.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "data/column_formulas.h"
#include "data/regression.h"
#include "data/series_dialogs.h"
#include "data/spline.h"
#include "data/txt_table.h"
#include "data/wks_file.h"
#include "data/worksheet_fixture.h"
#include "platform/file_services.h"

namespace zk {
namespace {

// Registers every computation command family so that its action codes reach a handler. It also
// clears the regression, spline and formula state so that no test sees another test's leftovers.
class CommandsTest : public WorksheetTest {
 protected:
  void SetUp() override {
    WorksheetTest::SetUp();
    RegisterColumnFormulaCommands();
    RegisterTxtTableCommands();
    RegisterWksFileCommands();
    RegisterRegressionCommands();
    RegisterSplineCommands();
    ResetRegressionModel();
    ResetSplineSettings();
    ClearColumnFormulas();
  }
  void TearDown() override {
    ClearColumnFormulas();
    WorksheetTest::TearDown();
  }
  // Types the column letters into the box instead of marking grid columns, then presses OK.
  void Pick(const char* letters) {
    w.Edit1Change(letters);
    w.CSelOKClick();
  }
  void PickRange(const char* first, const char* last) {
    w.Edit1Change(first);
    w.Edit2Change(last);
    w.CSelOKClick();
  }
};

TEST_F(CommandsTest, SplineChainAsksForItsColumnsAndPoints) {
  RowUseLow = 0;
  RowUseHigh = 400;
  MakeSeries(0, 0, {0, 1, 2, 3, 4});
  MakeSeries(1, 0, {0, 2, 4, 6, 8});
  // A point count of 1 is refused and the dialog is shown again; the second answer, 21, is used.
  ui.DialogAnswers.push_back(Fill<TRealEntry>([](TRealEntry& d) { d.Edit1 = "1"; }));   // too few: asked again
  ui.DialogAnswers.push_back(Fill<TRealEntry>([](TRealEntry& d) { d.Edit1 = "21"; }));
  w.Splineinterpolation1Click();
  // The picks are B (Y source, equal to 2A), then A (X source), then D, then C. Column C receives
  // the 21 X points (rows 0..20), and column D receives the Y values, about twice C, with C as D's
  // X series.
  Pick("B");
  Pick("A");
  Pick("D");
  Pick("C");
  EXPECT_EQ(SplinePoints, 21);
  EXPECT_EQ(GetSeriesBounds(Col(2)).Last, 20);
  EXPECT_NEAR(GETVAL(Col(3), 10), 2 * GETVAL(Col(2), 10), 1e-5);
  EXPECT_EQ(Col(3).XSeries, &Col(2));
  EXPECT_FALSE(w.SelectionShown());
}

TEST_F(CommandsTest, RegressionThroughSelectionsAndSaves) {
  RowUseLow = 0;
  RowUseHigh = 4;
  MakeSeries(0, 0, {5, 7, 9, 11, 13});
  MakeSeries(1, 0, {0, 1, 2, 3, 4});
  w.Save2Click();
  // Saving before a regression is calculated only shows a message.
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Regression has not been calculated"});
  w.DependentVdef1Click();
  Pick("A");
  w.IndependentVdef1Click();
  Pick("B");
  w.Calculate1Click();
  ASSERT_TRUE(RegressionDone);
  w.Saveestimatedcoefficients1Click();
  // Column A is 5+2x of B, so E gets the intercept 5 in row 0 and the slope 2 in row 1.
  Pick("E");
  EXPECT_NEAR(GETVAL(Col(4), 0), 5, 1e-9);
  EXPECT_NEAR(GETVAL(Col(4), 1), 2, 1e-9);
}

TEST_F(CommandsTest, FormulaSlotsReportTheirOutcome) {
  RowUseLow = 0;
  RowUseHigh = 2;
  MakeSeries(0, 0, {1, 2, 3});
  ASSERT_TRUE(WorksheetExtensions().SetColumnFormula);
  WorksheetExtensions().SetColumnFormula(1, "A*10");
  EXPECT_EQ(WorksheetExtensions().ColumnFormula(1), "A*10");
  EXPECT_TRUE(w.RunScriptColumnAction(ActionCode::FormulaRecalc, 1, 1));
  EXPECT_EQ(Values(Col(1), 0, 2), (std::vector<double>{10, 20, 30}));
  WorksheetExtensions().SetColumnFormula(1, "A*");
  // The malformed formula "A*" makes the recalculation report failure.
  EXPECT_FALSE(w.RunScriptColumnAction(ActionCode::FormulaRecalc, 1, 1));
}

TEST_F(CommandsTest, TxtCodesReadAndWriteTheSelectedColumns) {
  // The process id keeps runs that go on at the same time in separate directories.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zk_commands_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  RowUseLow = 0;
  RowUseHigh = 1;
  MakeSeries(0, 0, {1, 2});
  MakeSeries(1, 0, {3, 4});
  TxtFileName = (dir / "c.txt").string();
  EXPECT_TRUE(w.RunScriptColumnAction(ActionCode::WriteTxtPlain, 0, 1));
  // Reading the two-column file at column F puts its second column (3, 4) into G.
  EXPECT_TRUE(w.RunScriptColumnAction(ActionCode::ReadTxt, 5, 5));
  EXPECT_EQ(Values(Col(6), 0, 1), (std::vector<double>{3, 4}));
  TxtFileName = (dir / "missing.txt").string();
  EXPECT_FALSE(w.RunScriptColumnAction(ActionCode::ReadTxt, 5, 5));
  std::filesystem::remove_all(dir);
}

// The menu's read keeps a short last line's numbers as the script's does, and
// the sheet shows them below the row-use range.
TEST_F(CommandsTest, TheMenusTxtReadKeepsAShortLastLine) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zk_commands_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The file holds two full lines and a last line with a single number.
  ASSERT_TRUE(WriteFileAtomically(dir / "D.TXT", "1 2\n3 4\n5"));
  RowUseLow = 0;
  RowUseHigh = 9;
  ui.FileAnswers = {dir / "D.TXT"};
  w.TXTtablefile1Click();
  Pick("A");
  EXPECT_TRUE(ui.Messages().empty());
  // Row-use ends at the last full line (row 1), but A still gets 5 in row 2, and B ends at row 1.
  EXPECT_EQ(RowUseHigh, 1);
  EXPECT_EQ(Values(Col(0), 0, 2), (std::vector<double>{1, 3, 5}));
  EXPECT_EQ(GetSeriesBounds(Col(1)).Last, 1);
  EXPECT_EQ(Cell(0, 2), "      5.00000");
  EXPECT_EQ(Cell(1, 2), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zk
