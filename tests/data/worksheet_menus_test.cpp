/*
 * Tests the worksheet window's menu items and its close path on the fixture's worksheet. Each test
 * queues yes/no, file and dialog answers on the recording ui, clicks items on w, and then checks
 * what the ui recorded, the labels, the column flags and the DSF file on disk. Columns are chosen
 * in one of two ways: by marking grid cells and pressing OK (CSelOKClick), or through
 * RunScriptColumnAction with an action number and a column range. The Menus fixture resets the DSF
 * state around each test and gives each test its own empty directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_walk.h"
#include "data/log.h"
#include "data/report.h"
#include "data/series_dialogs.h"
#include "data/worksheet_fixture.h"
#include "data/worksheet_menu.h"
#include "platform/file_services.h"
#include "platform/form.h"

namespace zk {
namespace {

class Menus : public WorksheetTest {
 protected:
  void SetUp() override {
    WorksheetTest::SetUp();
    ResetDsfState();
    // The process id and the test name keep concurrent runs and separate tests out of each other's
    // files, and remove_all clears whatever an earlier aborted run left behind.
    Dir = std::filesystem::temp_directory_path() / ("zk_wk_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    ResetDsfState();
    // The error_code overload keeps a failed removal from throwing out of TearDown, so the base
    // fixture still gets torn down.
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
    WorksheetTest::TearDown();
  }
  std::filesystem::path Dir;
};

TEST_F(Menus, CloseQueryAsksOnlyForUnsavedData) {
  EXPECT_TRUE(w.CloseQueryVote().Allow);
  EXPECT_TRUE(ui.Record.empty());
  MakeSeries(0, 0, {1});
  // Yes means "return to worksheet", so the vote refuses the close.
  ui.Answers = {Answer::Yes};
  EXPECT_FALSE(w.CloseQueryVote().Allow);
  EXPECT_EQ(ui.Record, std::vector<std::string>{"ask: Some data may not have been saved!--Return to worksheet?? -> Yes"});
  // No lets it close, but the flags go only when the close really happens:
  // a later window of the main bar may still refuse.
  ui.Answers = {Answer::No};
  // The vote carries a Commit step, so a close that is allowed clears the Modified flags only
  // after Commit runs, not when it is voted.
  CloseVote vote = w.CloseQueryVote();
  EXPECT_TRUE(vote.Allow);
  EXPECT_TRUE(Col(0).Modified);
  vote.Commit();
  EXPECT_FALSE(Col(0).Modified);
  // During a script statement nothing is asked.
  Col(0).Modified = true;
  ui.Clear();
  // While a script statement runs, modified data neither prompts nor blocks the close.
  BatchStatementRunning = true;
  EXPECT_TRUE(w.CloseQueryVote().Allow);
  EXPECT_TRUE(ui.Record.empty());
}

TEST_F(Menus, CloseQueryStoresTheValueBeingTyped) {
  Enter(3, 7);
  // This text sits only in the cell editor; the close query has to store it before it decides.
  w.SG1SetEditText("42");
  ui.Answers = {Answer::Yes};
  EXPECT_FALSE(w.CloseQueryVote().Allow);
  EXPECT_EQ(GETVAL(Col(3), 7), 42.0);
  EXPECT_EQ(ui.Record.size(), 1u);
  // A text that cannot be stored keeps the window open.
  Enter(3, 8);
  w.SG1SetEditText("x");
  ui.Clear();
  EXPECT_FALSE(w.CloseQueryVote().Allow);
  // The error names the worksheet column and row index (3,8), not grid coordinates, and no
  // question is asked.
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"beep", "message: Error at 3,8"}));
}

TEST_F(Menus, TheWindowsOwnCloseEmptiesTheWorksheet) {
  bool formulasCleared = false;
  // The hook shows that closing also clears every formula through the extension point.
  WorksheetExtensions().ClearAllFormulas = [&] { formulasCleared = true; };
  ui.FileAnswers = {Dir / "A.DSF"};
  w.FileCreateDSF1Click();
  MakeSeries(0, 0, {1});
  // Column 509 is the last worksheet column, so this also checks that the clearing reaches the end
  // of the sheet.
  MakeSeries(509, 0, {1});
  w.Show();
  ui.Answers = {Answer::No};
  // No lets the close go ahead, and the close then empties the columns, detaches the DSF and
  // resets the first column-list line.
  EXPECT_TRUE(w.Close());
  EXPECT_FALSE(w.Visible());
  EXPECT_TRUE(formulasCleared);
  EXPECT_TRUE(UsedColumns().empty());
  EXPECT_TRUE(AttachedDsfPath.empty());
  EXPECT_EQ(w.Label4Caption, "Current DSDir path in file <NO FILE>");
  EXPECT_EQ(w.ListBox1Items[0], " A ");
}

TEST_F(Menus, DsfLabelsFollowAttachCreateAndDetach) {
  const auto file = Dir / "NEW.DSF";
  ui.FileAnswers = {file};
  w.FileCreateDSF1Click();
  EXPECT_EQ(w.Label4Caption, "Current DSDir path in file " + file.string());
  EXPECT_EQ(w.DSDirLblCaption, "");
  w.DetachDSF1Click();
  EXPECT_EQ(w.Label4Caption, "Current DSDir path in file <NO FILE>");
  ui.FileAnswers = {file};
  w.AttachDSF1Click();
  const std::string attached = w.Label4Caption;
  EXPECT_EQ(attached, "Current DSDir path in file " + file.string());
  // Cancelled, or failed: the labels stay.
  w.AttachDSF1Click();
  ui.FileAnswers = {Dir / "MISSING.DSF"};
  w.AttachDSF1Click();
  EXPECT_EQ(w.Label4Caption, attached);
  // The first recorded entry is the save-file prompt of the create, opened with an empty starting
  // name.
  EXPECT_EQ(ui.Record[0], "save: " + std::string() + " -> " + file.string());
}

TEST_F(Menus, TypeNameSaveEraseAndLoadBack) {
  ui.FileAnswers = {Dir / "W.DSF"};
  w.FileCreateDSF1Click();
  ui.DialogAnswers.push_back(Fill<TSimplFrm>([](TSimplFrm& d) {
    EXPECT_EQ(d.Caption, "Make DSDir");
    EXPECT_EQ(d.Label1, "PATHID=");
    d.Edit1 = ".RUN";
  }));
  w.MakeDSDir1Click();
  ASSERT_FALSE(ErrorFlag);
  ASSERT_TRUE(TypeAndLeave(1, 0, "1.5"));
  ASSERT_TRUE(TypeAndLeave(1, 1, "-2"));
  ui.DialogAnswers.push_back(Fill<TNameFrm>([](TNameFrm& d) { d.Edit1 = ".RUN.P"; }));
  w.Name1Click();
  // Grid column 3 is worksheet column 1, because the fixture adds 2 to turn a column into a grid
  // column.
  w.SG1MarkChanged(3, 3);
  w.CSelOKClick();
  ASSERT_EQ(Col(1).StoreLink->SeriesPath, ".RUN.P");
  w.Save1Click();
  // Grid columns 2 to 4 cover worksheet columns 0 to 2, and only column 1 holds data.
  w.SG1MarkChanged(2, 4);
  w.CSelOKClick();
  ASSERT_FALSE(ErrorFlag);
  EXPECT_FALSE(Col(1).Modified);
  EXPECT_EQ(w.ListBox1Items[1], " B        .RUN.P");
  // Action 37 on column 1 leaves its first cell empty, and action 1 then reads the chosen series
  // back into column 4.
  EXPECT_TRUE(w.RunScriptColumnAction(37, 1, 1));
  EXPECT_EQ(Cell(1, 0), "");
  SelectedSeries = ".RUN.&";
  EXPECT_TRUE(w.RunScriptColumnAction(1, 4, 4));
  EXPECT_EQ(Values(Col(4), 0, 1), (std::vector<double>{1.5, -2}));
  EXPECT_EQ(Cell(4, 1), "    -2.000000");
  EXPECT_TRUE(ui.Messages().empty());
}

// A save of several columns with an unnamed one among them: the columns before
// the name dialog are in the file when it opens, those after it follow.
// The window's Make DSDir keeps to the longest path as the script command does,
// and writes nothing when it is refused.
TEST_F(Menus, MakeDSDirRefusesAPathLongerThanAPathMayBe) {
  ui.FileAnswers = {Dir / "W.DSF"};
  w.FileCreateDSF1Click();
  std::string deep;
  // Each level adds "." plus 25 letters, so deep is 78 characters long. Adding ".SSSSSSSSS" gives
  // 88, one over the 87 limit, while ".SSSSSSSS" gives exactly 87 and is accepted.
  for (char c : {'P', 'Q', 'R'}) {
    deep += "." + std::string(25, c);
    MakeDSDir(deep);
    ASSERT_FALSE(ErrorFlag);
  }
  SetCurrentDSDir(deep);
  // A missing file reads as an empty string, so the before and after comparison still works.
  const auto bytes = [&] { return ReadFileBytes(Dir / "W.DSF").value_or(""); };
  const std::string before = bytes();
  ClearFailureCause();
  ui.DialogAnswers.push_back(Fill<TSimplFrm>([](TSimplFrm& d) { d.Edit1 = "SSSSSSSSS"; }));
  w.MakeDSDir1Click();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Name syntax err"});
  EXPECT_EQ(FailureCauseOrMessage(), deep + ".SSSSSSSSS is longer than 87 characters");
  // A refused name leaves the DSF file byte-for-byte unchanged.
  EXPECT_EQ(bytes(), before);
  ui.DialogAnswers.push_back(Fill<TSimplFrm>([](TSimplFrm& d) { d.Edit1 = "SSSSSSSS"; }));
  w.MakeDSDir1Click();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(LookUpDsfPath(deep + ".SSSSSSSS").Entry.IsDirectory());
}

TEST_F(Menus, ASaveOfSeveralColumnsAsksForANameBetweenThem) {
  ui.FileAnswers = {Dir / "S.DSF"};
  w.FileCreateDSF1Click();
  for (int c = 0; c < 4; ++c) MakeSeries(c, 0, {1.0 + c, 2.0 + c});
  Col(0).StoreLink->SeriesPath = ".A";
  Col(2).StoreLink->SeriesPath = ".C";
  Col(3).StoreLink->SeriesPath = ".D";
  bool seenBeforeDialog = false;
  // Columns 0, 2 and 3 are named and column 1 is not. The answer checks that column 0 is already
  // in the file when the name dialog for column 1 opens.
  ui.DialogAnswers.push_back([&](Dialog& d) {
    // The first column was written before the person is asked.
    std::vector<std::string> found;
    FillSeriesChoices(".&", found);
    seenBeforeDialog = found.size() == 1;
    static_cast<TNameFrm&>(d).Edit1 = ".B";
    return d.Accept();
  });
  // Action 2 saves columns 0 through 3, asking for a name for column 1 partway through.
  EXPECT_TRUE(w.RunScriptColumnAction(2, 0, 3));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(seenBeforeDialog);
  EXPECT_TRUE(w.RunScriptColumnAction(37, 0, 3));
  SelectedSeries = ".&";
  // Loading the ".&" pattern at column 10 fills columns 10 to 13, in the same order, with the four
  // saved series.
  EXPECT_TRUE(w.RunScriptColumnAction(1, 10, 10));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Values(Col(10 + c), 0, 1), (std::vector<double>{1.0 + c, 2.0 + c})) << c;
}

// The fixture clears every registered column action, so these items have nothing to run. They must
// neither prompt nor leave a column chooser active.
TEST_F(Menus, ItemsWhoseCommandsAreMissingDoNothing) {
  w.TXTtablefile1Click();
  w.WKSspreasheetformat1Click();
  w.TXTasciitablefilewithnameheaders1Click();
  w.WKSspreasheetformat2Click();
  w.Splineinterpolation1Click();
  w.DependentVdef1Click();
  w.Save2Click();
  w.RunZKS1Click();
  w.RunImmediateFile1Click();
  w.TutorialHints1Click();
  w.GraphdefinitionsF61Click();
  EXPECT_TRUE(ui.Record.empty());
  EXPECT_FALSE(w.SingleSelecting || w.RangeSelecting);
}

TEST_F(Menus, RegressionResultsNeedACalculation) {
  bool done = false;
  WorksheetExtensions().RegressionDone = [&] { return done; };
  // Registering action 25 is what makes Save2Click open a chooser at all, as the previous test
  // shows it doing nothing without one.
  RegisterColumnAction(25, [](TWkFrm&) { return true; });
  w.Save2Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Regression has not been calculated"});
  EXPECT_FALSE(w.SingleSelecting);
  done = true;
  w.Save2Click();
  EXPECT_EQ(w.CSelGroupCaption, "Column to save predicted values:");
  int removed = 0;
  WorksheetExtensions().RemoveIndependentVariable = [&](int n) { removed = n; };
  ui.DialogAnswers.push_back(Fill<TRealEntry>([](TRealEntry& d) {
    EXPECT_EQ(d.Label1, "Enter variable number to remove:");
    d.Edit1 = "2.5";
  }));
  w.RemoveindependentV1Click();
  // The typed 2.5 reaches the hook as the whole number 2.
  EXPECT_EQ(removed, 2);
}

TEST_F(Menus, AllDecimalSpecsAndTheOldStyleItem) {
  MakeSeries(7, 0, {2});
  ui.DialogAnswers.push_back([](Dialog& d) {
    // The answer picks list entry 4, which gives a decimal spec of 2 here.
    static_cast<TDecFrm&>(d).ItemIndex = 4;
    return true;
  });
  w.Changealldecimalspecs1Click();
  // Both ends of the spec table change, from column 0 to column 509, so the spec applies to every
  // column.
  EXPECT_EQ(ColumnDecimalSpec[0], 2);
  EXPECT_EQ(ColumnDecimalSpec[509], 2);
  EXPECT_EQ(Cell(7, 0), "         2.00");
  // The item toggles between the two selection styles, and its caption names the style the next
  // click switches to.
  w.OldStyleSeriesselect1Click();
  EXPECT_EQ(w.OldStyleSeriesselect1Caption, "Tree Series select");
  w.OldStyleSeriesselect1Click();
  EXPECT_EQ(w.OldStyleSeriesselect1Caption, "OldStyle Series select");
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// Walks the whole menu table on a fresh sheet with no queued answers, so every dialog, chooser and
// file choice gets cancelled.
TEST_F(Menus, EveryItemRunsOnAFreshSheetAndMenusNestProperly) {
  int previous = -1;
  for (const auto& item : WorksheetMenu()) {
    // A level may rise by at most one from the item before it, so no submenu skips a level.
    EXPECT_LE(item.Level, previous + 1) << item.Name;
    // A top-level item with an Available check must also have a Click.
    EXPECT_TRUE(item.Level > 0 || item.Available == nullptr || item.Click) << item.Name;
    previous = item.Level;
    if (!item.Click) continue;
    // Every dialog, chooser and file choice is cancelled.
    (w.*item.Click)();
    // This cancels any column chooser the item opened, so it cannot carry over into the next item.
    w.CSelCanClick();
  }
  // No item, cancelled as above, may leave a column in use.
  EXPECT_TRUE(UsedColumns().empty());
}

}  // namespace
}  // namespace zk
