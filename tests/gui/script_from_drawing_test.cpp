// A script started from the Drawing window's F8 item closes and re-creates
// that very window while its handler is on the stack.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/log.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"
#include "gui_fixture.h"
#include "shell/main_bar.h"

namespace zk::gui {
namespace {

using ScriptFromDrawing = ProgramWindows;

TEST_F(ScriptFromDrawing, TheRoadRunsFromF8AndTheWindowLivesOn) {
  const auto dir = std::filesystem::temp_directory_path() / ("zk_gui_f8_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // This fills two columns of 51 rows (0 to 50) and names their series "t" and "q". Column 0 holds
  // the row number, and column 1 holds (i % 7) * 0.5, so row 9 gives 1.0.
  for (int c = 0; c < 2; ++c) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    NewSeries(r, "");
    r.StoreLink->SeriesPath = c == 0 ? "t" : "q";
    for (int i = 0; i <= 50; ++i) PUTVAL(r, static_cast<std::int16_t>(i), c == 0 ? i : (i % 7) * 0.5);
  }
  const std::string out = (dir / "ROAD").string();
  // The script saves under the bare name ROAD, and the check below expects the file to have been
  // written as ROAD.GRL.
  std::ofstream(dir / "ROAD.ZKS", std::ios::binary)
      << "DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE; @CLEARDRAWING;\r\n"
         "GWCURVENEWDEF(B,A,0,50); @CURVPTS(1,POC,2); GWGODODRAWGRAPH;\r\n"
         "DWMAAF(1,0.5); @T('Flow ^Gr'); @DRAWCIRCLE; DWFILESAVE('" << out << "');\r\nEND\r\n";
  // The run-immediate list holds one entry: the full path of the script.
  std::ofstream(dir / "IMMZKS.TXT", std::ios::binary) << (dir / "ROAD.ZKS").string() << "\r\n";
  ProgramDir = dir.string() + "/";
  // The queued answer accepts the list dialog with its first entry chosen.
  ui.DialogAnswers.push_back([](Dialog&) { return true; });  // the first entry

  // The window pointer is kept to show that DrFrm still refers to the same window after the script
  // has run.
  TDrFrm* before = DrFrm;
  ASSERT_NE(before, nullptr);
  before->RunImmediateFile1Click();
  QApplication::processEvents();

  EXPECT_TRUE(std::filesystem::exists(dir / "ROAD.GRL")) << ui.Record.size();
  EXPECT_EQ(DrFrm, before);
  EXPECT_EQ(DrawingWindowClosed, 0);
  EXPECT_TRUE(DrFrm->Visible());
  EXPECT_GT(PageRows.CountBlack(), 1000u);
  // Each recorded UI line must be a dialog or cursor line, so any message or question the run
  // raises fails the test.
  for (const auto& line : ui.Record)
    EXPECT_TRUE(line.rfind("dialog: ", 0) == 0 || line.rfind("cursor: ", 0) == 0) << line;
  std::filesystem::remove_all(dir);
}

// F8 while the person types in the Drawing window: the typing ends before the
// first statement, the drawing that @CLEARDRAWING gives up is named in the log
// window, and @QUIT asks before closing: Cancel keeps the program open.
TEST_F(ScriptFromDrawing, F8WhileTypingEndsTheTypingAndQuitAsksFirst) {
  const auto dir = std::filesystem::temp_directory_path() / ("zk_gui_quit_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "QUIT.ZKS", std::ios::binary)
      << "@CLEARDRAWING; DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE; @QUIT; DWMAAF(2,2);\r\nEND\r\n";
  std::ofstream(dir / "IMMZKS.TXT", std::ios::binary) << (dir / "QUIT.ZKS").string() << "\r\n";
  ProgramDir = dir.string() + "/";
  ui.DialogAnswers.push_back([](Dialog&) { return true; });
  // Cancel is the answer to the save question that @QUIT asks.
  ui.Answers = {Answer::Cancel};

  // A line from (1,1) to (3,3) marks the drawing modified, so the script's @CLEARDRAWING has
  // unsaved data to give up.
  SetACursor(1, 1);
  SetBCursor(3, 3);
  DrFrm->Line1Click();
  ASSERT_EQ(DrawingModified, 1);
  // Text mode followed by a key press starts the typing that F8 must end.
  DrFrm->Text1Click();
  DrFrm->FormKeyPress('x');
  ASSERT_EQ(TextEntryMode, 1);
  ASSERT_NE(LogFrm, nullptr);
  ASSERT_NE(LogFrm->View(), nullptr);
  // The log length before the run is kept, so only the lines the script adds are compared.
  const std::size_t logged = LogFrm->Lines().size();

  DrFrm->RunImmediateFile1Click();
  QApplication::processEvents();

  EXPECT_EQ(TextEntryMode, 0);
  const std::vector<std::string> lines(LogFrm->Lines().begin() + static_cast<std::ptrdiff_t>(logged),
                                       LogFrm->Lines().end());
  EXPECT_EQ(lines, std::vector<std::string>{"Script discarded unsaved data: the drawing"});
  std::vector<std::string> asks;
  for (const auto& line : ui.Record)
    if (line.rfind("ask: ", 0) == 0) asks.push_back(line);
  EXPECT_EQ(asks, std::vector<std::string>{"ask: Closing window --- Image has been changed--SAVE? -> Cancel"});
  EXPECT_FALSE(App().Terminated());
  // The script's own DWMAAF(1,1) leaves x at 1; the DWMAAF(2,2) after @QUIT would have made it 2.
  EXPECT_EQ(CursorA.x, 1) << "the statement after @QUIT is not run";
  EXPECT_EQ(DrawingModified, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zk::gui
