/*
 * Holds the tutorial's text and the window that pages through it. TutorialLines is one list of
 * lines, and each task owns a slice of it: the slice starts at that task's TutorialStart entry,
 * and its last page starts at the TutorialLastTop entry. The window moves TutorialTop by
 * kTutorialPageLines inside those bounds. ShowPage puts the list's top line at TutorialTop and
 * refreshes the Next and Back states. A user's scroll moves only the list itself.
 */
#include "shell/tutorial.h"

#include <algorithm>

namespace zk {

TTutFrm* TutFrm = nullptr;

// Indices into this array are what TutorialStart and TutorialLastTop hold; the second task's text
// begins at index 3.
const std::array<std::string_view, kTutorialLineCount> TutorialLines{{
    "Select a Task.  Perform the first step described in this window.",
    "Then click on \"Next\" to go on to the description of the next step.",
    " \"Back\" lets you look at previous step descriptions.  See the help file for more details.",
    "Bring the Worksheet Window up by clicking on the \"Wk\" button.  Or, repeatedly pressing the F6 key",
    "brings the three windows up in turn until the desired one is reached.",
    "",
    "Pick two worksheet columns and enter the data in them, the X values in one and the corresponding Y",
    "values in the other (X/Y pairs in each row).",
    "",
    "Click on the \"Gr\" button or press the F6 key to bring the Graph Definitions Window up.",
    "",
    "",
    "Select CurvAttr/New Curve",
    "",
    "",
    "Select the Y column.  This is done either by typing the column letter into the appropriate box or clicking on any data",
    "cell in the column.  Then you must click on OK to finalize the selection.  Select the X column in the same way.",
    "Click OK to finalize the range of data rows which you want to plot.  Then set the Curve Style e.g. select \"Points\" & click OK.",
    "Click on \"Dr\" or press the F6 key to bring up the Drawing Window.",
    "",
    "",
    "Point to where you wish the lower left-hand corner of the graph to be and",
    "click.  Point to where you wish the upper right-hand corner to be, hold",
    "down a shift key, and click.",
    "Select \"DrawingProcedures/Graph\".",
    "",
    "",
    "Bring the Worksheet Window up by clicking on \"Wk\" or Repeatedly pressing the F6 key brings the three windows up in turn",
    "until the desired one is reached.",
    "",
    "Make the menu selection \"Columns/New Difference series/Beg/End of Series Specified\"; specify the",
    "X column (e.g. A) and the X range of evaluation of the function by responding to the prompts.",
    "",
    "Make the menu selection \"Columns/Formula Edit\" and select the Y column (e.g. B).  Enter the formula",
    "     @SIN(A)",
    "into the box and click on OK.  Before clicking OK you can check \"Compute Now\".",
    "If you did not check \"Compute Now\" in the previous step, you should select \"RecalcAll\".",
    "",
    "",
    "Press the F6 key or click on \"Gr\" to bring the Graph Definitions Window up.",
    "",
    "",
    "Select CurvAttr/New Curve",
    "",
    "",
    "Select the Y column.  This is done either by typing the column letter into the appropriate box or clicking on any data",
    "cell in the column.  Then you must click on OK to finalize the selection.  Select the X column in the same way.",
    "Click OK to finalize the range of data rows which you want to plot.   Click OK for the \"Curve Style\" box.",
    "Press the F6 key or click on \"Dr\" to bring up the Drawing Window.",
    "",
    "",
    "Point to where you wish the lower left-hand corner of the graph to be and",
    "click.  Point to where you wish the upper right-hand corner to be, hold",
    "down a shift key, and click.",
    "Select \"DrawingProcedures/Graph\".",
    "",
    "",
    "Bring the Drawing Window up by clicking on \"Dr\" or repeatedly pressing the F6 key brings the three windows up in turn",
    "until the desired one is reached.",
    "",
    "Point to where you wish one corner of the rectangle and click (alternately, move the \"A Cursor\" to the desired spot by",
    "pressing arrow keys).  Point to where you wish the diagonally-opposite corner, hold a shift key down, and click",
    "(alternately, move the \"B Cursor\" to the desired spot by pressing arrow keys with shift key held down).",
    "Select \"DrawingProcedures/Rectangle\".",
    "",
    "",
    "Bring the Drawing Window up by clicking on \"Dr\" or repeatedly pressing the F6 key brings the three windows up in turn",
    "until the desired one is reached.",
    "",
    "If you wish, select a different font with the \"SetParams/FontCode\" menu item.",
    "",
    "",
    "Point to where you wish the line of text to start and click (alternately, move the \"A Cursor\" to the desired spot by",
    "pressing arrow keys).",
    "",
    "Make the \"Text\" menu selection (alt-T is convenient to use for this).  Type the line of text and then",
    "press the Enter key.",
    "",
    "Press the F8 key or click on the \"F8\" button.  Then double-click on SINASQ.ZKS if it is present.  If not press the F7",
    "key or click on the \"F7\" button, to bring up the \"batch\" window, make the File/Open menu selection and open the file",
    "SINASQ.ZKS which should be present along with other files which came with ZELKOP.  Click on the Run button.",
    "",
}};

// In the order of TutorialStart and TutorialLastTop, so a combo box index selects the same task in
// all three arrays.
const std::array<std::string_view, kTutorialTaskCount> TutorialTasks{{
    "Using Tutorial Hints", "Enter and plot some data", "Plot the function y=sin(x)",
    "Draw a rectangle", "Draw some text", "Run a batch file",
}};

const std::array<std::int16_t, kTutorialTaskCount> TutorialStart{{0, 3, 27, 57, 66, 78}};
// The top line of each task's last page. The first and last tasks have the same start and last
// top, so each shows one page and EnableButtons leaves both buttons off.
const std::array<std::int16_t, kTutorialTaskCount> TutorialLastTop{{0, 24, 54, 63, 75, 78}};

TTutFrm::TTutFrm() : Form("TutFrm", "Tutorial") { EnableButtons(); }

void TTutFrm::ComboBox1Change(int item) {
  // A list index outside the tasks (none chosen) changes nothing.
  if (item < 0 || item >= kTutorialTaskCount) return;
  // Choosing a task always starts at its first page, even when that task is already shown.
  TutorialTask = static_cast<std::int16_t>(item);
  comboIndex_ = item;
  TutorialTop = TutorialStart[TutorialTask];
  ShowPage();
}

void TTutFrm::Button1Click() {
  // Steps forward only while below the last top; for the second task, from 3 up to 24. At the last
  // page, only the buttons and view are refreshed.
  if (TutorialTop < TutorialLastTop[TutorialTask]) {
    TutorialTop = static_cast<std::int16_t>(TutorialTop + kTutorialPageLines);
    ShowPage();
  } else {
    EnableButtons();
    RefreshView();
  }
}

void TTutFrm::Button2Click() {
  // Steps back only while above the task's start.
  if (TutorialStart[TutorialTask] < TutorialTop) {
    TutorialTop = static_cast<std::int16_t>(TutorialTop - kTutorialPageLines);
    ShowPage();
  } else {
    EnableButtons();
    RefreshView();
  }
}

void TTutFrm::FormActivate() {
  // The combo box takes the task kept in TutorialTask, so activation shows the last task chosen.
  comboIndex_ = TutorialTask;
  EnableButtons();
  RefreshView();
}

void TTutFrm::ListBox1Scrolled(int topLine) {
  // A scroll moves only the list's top, clamped to the line range; TutorialTop and the buttons
  // stay, so the next Next or Back counts from the page last shown.
  listTop_ = std::clamp(topLine, 0, kTutorialLineCount - 1);
}

void TTutFrm::ShowPage() {
  listTop_ = TutorialTop;
  EnableButtons();
  RefreshView();
}

void TTutFrm::EnableButtons() {
  // Next is off only when the top equals the task's last top, and Back is off only when it equals
  // the task's start.
  nextEnabled_ = TutorialTop != TutorialLastTop[TutorialTask];
  backEnabled_ = TutorialTop != TutorialStart[TutorialTask];
}

}  // namespace zk
