/*
 * Exercises the tutorial window TTutFrm. Choosing a task with ComboBox1Change moves the list to
 * that task's start line in TutorialLines. Button1Click (Next) and Button2Click (Back) move
 * TutorialTop three lines at a time between that start and TutorialLastTop, and the enabled state
 * of Next and Back follows those bounds. Scrolling by hand moves only the visible list, and the
 * shared TutFrm made with the program windows keeps its page when hidden and shown again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/startup.h"
#include "shell/tutorial.h"
#include "shell/window_hooks.h"

namespace zk {
namespace {

TEST(Tutorial, EveryTaskPagesFromItsStartToItsLastPageAndBack) {
  struct Task { int pages; const char* firstLine; };
  const Task tasks[] = {
      {1, "Select a Task.  Perform the first step described in this window."},
      {8, "Bring the Worksheet Window up by clicking on the \"Wk\" button.  Or, repeatedly pressing the F6 key"},
      {10, "Bring the Worksheet Window up by clicking on \"Wk\" or Repeatedly pressing the F6 key brings the three windows up in turn"},
      {3, "Bring the Drawing Window up by clicking on \"Dr\" or repeatedly pressing the F6 key brings the three windows up in turn"},
      {4, "Bring the Drawing Window up by clicking on \"Dr\" or repeatedly pressing the F6 key brings the three windows up in turn"},
      {1, "Press the F8 key or click on the \"F8\" button.  Then double-click on SINASQ.ZKS if it is present.  If not press the F7"},
  };
  TTutFrm form;
  for (int task = 0; task < kTutorialTaskCount; ++task) {
    SCOPED_TRACE(task);
    form.ComboBox1Change(task);
    const int start = TutorialStart[task];
    EXPECT_EQ(TutorialLines[start], tasks[task].firstLine);
    EXPECT_EQ(form.ListTopLine(), start);
    std::vector<int> tops{form.TutorialTop};
    for (int press = 1; press < tasks[task].pages; ++press) {
      EXPECT_TRUE(form.NextEnabled());
      form.Button1Click();
      tops.push_back(form.TutorialTop);
      EXPECT_TRUE(form.BackEnabled());
    }
    EXPECT_FALSE(form.NextEnabled());
    EXPECT_EQ(form.TutorialTop, TutorialLastTop[task]);
    // Pressing Next on the last page must not step past the task's end.
    form.Button1Click();  // at the last page Next changes nothing
    EXPECT_EQ(form.TutorialTop, TutorialLastTop[task]);
    // Walks back through the recorded tops in reverse, checking each page before pressing Back, so
    // Back must retrace Next exactly.
    for (int k = static_cast<int>(tops.size()) - 1; k > 0; --k) {
      EXPECT_EQ(form.TutorialTop, tops[static_cast<std::size_t>(k)]);
      form.Button2Click();
    }
    EXPECT_EQ(form.TutorialTop, start);
    EXPECT_FALSE(form.BackEnabled());
    EXPECT_EQ(form.NextEnabled(), tasks[task].pages > 1);
    // Every Next step moves exactly three lines.
    for (std::size_t k = 1; k < tops.size(); ++k) EXPECT_EQ(tops[k] - tops[k - 1], 3);
  }
}

TEST(Tutorial, LinesKeepTheirBlanksAndTheLastIsEmpty) {
  EXPECT_EQ(TutorialLines[2],
            " \"Back\" lets you look at previous step descriptions.  See the help file for more details.");
  EXPECT_EQ(TutorialLines[34], "     @SIN(A)");  // the formula language writes its functions with "@"
  EXPECT_EQ(TutorialLines[46],
            "cell in the column.  Then you must click on OK to finalize the selection.  Select the X column in the same way.");
  EXPECT_EQ(TutorialLines[47],
            "Click OK to finalize the range of data rows which you want to plot.   Click OK for the \"Curve Style\" box.");
  EXPECT_EQ(TutorialLines[80],
            "SINASQ.ZKS which should be present along with other files which came with ZELKOP.  Click on the Run button.");
  EXPECT_EQ(TutorialLines[5], "");
  EXPECT_EQ(TutorialLines[81], "");
}

TEST(Tutorial, EnterAndPlotStartsWithBackOffAndABatchFileHasOnePage) {
  TTutFrm form;
  EXPECT_EQ(form.TutorialTask, 0);
  EXPECT_FALSE(form.NextEnabled());
  EXPECT_FALSE(form.BackEnabled());
  form.ComboBox1Change(1);
  EXPECT_EQ(form.ListTopLine(), 3);
  EXPECT_FALSE(form.BackEnabled());
  EXPECT_TRUE(form.NextEnabled());
  for (int i = 0; i < 7; ++i) form.Button1Click();
  EXPECT_EQ(form.TutorialTop, 24);
  EXPECT_FALSE(form.NextEnabled());
  form.ComboBox1Change(5);
  EXPECT_FALSE(form.NextEnabled());
  EXPECT_FALSE(form.BackEnabled());
  form.ComboBox1Change(6);  // no such task: nothing changes
  form.ComboBox1Change(-1);
  EXPECT_EQ(form.TutorialTask, 5);
  EXPECT_EQ(form.TutorialTop, 78);
}

TEST(Tutorial, AHandScrollMovesOnlyTheListAndActivationKeepsIt) {
  TTutFrm form;
  form.ComboBox1Change(2);
  form.Button1Click();
  form.ListBox1Scrolled(60);
  EXPECT_EQ(form.TutorialTop, 30);
  // Activating the form leaves the scrolled position and the chosen task as they are.
  form.FormActivate();
  EXPECT_EQ(form.ListTopLine(), 60);
  EXPECT_EQ(form.ComboIndex(), 2);
  form.Button1Click();  // goes on from the page the buttons set
  EXPECT_EQ(form.TutorialTop, 33);
  EXPECT_EQ(form.ListTopLine(), 33);
}

TEST(Tutorial, TheHintsItemsShowTheOneWindowWithItsPageKept) {
  // Uses the global window set, so it resets program state at both ends to leave no windows behind
  // for other tests.
  ResetProgramState();
  CreateProgramWindows();
  ASSERT_NE(TutFrm, nullptr);
  EXPECT_FALSE(TutFrm->Visible());
  ShowTutorialWindow();
  EXPECT_TRUE(TutFrm->Visible());
  TutFrm->ComboBox1Change(3);
  TutFrm->Button1Click();
  TutFrm->Close();  // the close box hides it
  EXPECT_FALSE(TutFrm->Visible());
  ShowTutorialWindow();
  EXPECT_TRUE(TutFrm->Visible());
  // One Next past task 3's start gives 60; the hidden window kept that page, so Back is still
  // enabled.
  EXPECT_EQ(TutFrm->TutorialTop, 60);
  EXPECT_TRUE(TutFrm->BackEnabled());
  ResetProgramState();
}

}  // namespace
}  // namespace zk
