// Runs that a person starts from the windows (Run, Step, F8): @QUIT closes with
// the usual questions once the run has stopped, and what the person was doing
// in the Drawing window ends before the first statement.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "data/log_access.h"
#include "data/series_store.h"
#include "graphics/blocks.h"
#include "graphics/drawing_dialogs.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "platform/form.h"
#include "platform/process.h"
#include "script_fixture.h"
#include "shell/batch_window.h"
#include "shell/main_bar.h"

namespace zk {
namespace {

// Each recorded question is this prefix followed by the chosen answer's name, e.g.
// kWorksheetQuestion + "No".
constexpr const char* kWorksheetQuestion = "ask: Some data may not have been saved!--Return to worksheet?? -> ";
constexpr const char* kDrawingQuestion = "ask: Closing window --- Image has been changed--SAVE? -> ";

class UserRunsTest : public ScriptFixture {
 protected:
  void SetUp() override {
    // The current folder is captured before the base SetUp, so TearDown can return there whatever
    // the fixture or a run changed.
    home = std::filesystem::current_path();
    ScriptFixture::SetUp();
    ASSERT_NE(BatFrm, nullptr);
    ASSERT_NE(DrFrm, nullptr);
    Series(0, "a", 0, 10);  // never saved
  }
  void TearDown() override {
    std::filesystem::current_path(home);
    ScriptFixture::TearDown();
  }

  // The batch window's script, rewound as Open or OK leaves it.
  static void Load(const std::string& script) {
    BatFrm->Memo1Text = script;
    // ResetScript rewinds to the first statement, so the next Run or Step starts from the top.
    BatFrm->ResetScript();
  }

  // F8: the run-immediate list offers the script file, and its first entry is taken.
  void RunImmediately(const std::string& script) {
    std::ofstream(dir / "JOB.ZKS", std::ios::binary) << script;
    // RunImmediate reads the script list from IMMZKS.TXT in ProgramDir, so ProgramDir points at
    // the test folder; the queued dialog answer accepts the list's first entry.
    std::ofstream(dir / "IMMZKS.TXT", std::ios::binary) << (dir / "JOB.ZKS").string() << "\r\n";
    ProgramDir = dir.string() + "/";
    ui.DialogAnswers.push_back([](Dialog&) { return true; });
    BatFrm->RunImmediate();
  }

  std::vector<std::string> Questions() const {
    // Only records that start with "ask: " are questions; notes and other lines are skipped.
    std::vector<std::string> asks;
    for (const auto& line : ui.Record)
      if (line.rfind("ask: ", 0) == 0) asks.push_back(line);
    return asks;
  }

  std::filesystem::path home;
};

TEST_F(UserRunsTest, QuitClosesAfterTheRunWithTheUsualQuestions) {
  enum class Entry { Run, Step, F8 };
  struct Case {
    const char* name;
    Entry entry;
    std::vector<Answer> answers;
    bool closes;
    std::vector<std::string> questions;
  };
  const std::string no = "No", yes = "Yes", cancel = "Cancel";
  const Case cases[] = {
      {"Run, nothing kept", Entry::Run, {Answer::No, Answer::No}, true,
       {kWorksheetQuestion + no, kDrawingQuestion + no}},
      {"Step, nothing kept", Entry::Step, {Answer::No, Answer::No}, true,
       {kWorksheetQuestion + no, kDrawingQuestion + no}},
      {"F8, nothing kept", Entry::F8, {Answer::No, Answer::No}, true,
       {kWorksheetQuestion + no, kDrawingQuestion + no}},
      {"back to the worksheet", Entry::Run, {Answer::Yes}, false, {kWorksheetQuestion + yes}},
      {"drawing question cancelled", Entry::F8, {Answer::No, Answer::Cancel}, false,
       {kWorksheetQuestion + no, kDrawingQuestion + cancel}},
  };
  // A statement that would fill column E follows @QUIT, so an unset Col(4).StoreLink after the run
  // proves nothing ran after the quit.
  const std::string script = "@QUIT; @NEGATE(E,A);\r\nEND\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case clears the terminated state, makes Form1 the main form again, frees column E and
    // re-arms both warnings: unsaved worksheet data and a changed drawing.
    App().ResetForTests();
    App().MainForm = Form1;
    FreeSeries(Col(4));
    Col(0).Modified = true;
    Given("DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE;");
    // Answers are used in the order the questions come, worksheet first and then drawing; a Yes to
    // the worksheet question stops before the drawing question is asked.
    ui.Answers.assign(c.answers.begin(), c.answers.end());
    switch (c.entry) {
      case Entry::Run: Load(script); BatFrm->RunButtonClick(); break;
      case Entry::Step: Load(script); BatFrm->StepButtonClick(); break;
      case Entry::F8: RunImmediately(script); break;
    }
    EXPECT_EQ(App().Terminated(), c.closes);
    EXPECT_EQ(Questions(), c.questions);
    EXPECT_FALSE(Col(4).StoreLink) << "the statement after @QUIT is not run";
    // No "note: " line may appear, so quitting brings up only its own questions.
    for (const auto& line : ui.Record) EXPECT_NE(line.rfind("note: ", 0), 0u) << "a person was asked: " << line;
    if (!c.closes) {
      // A refusal leaves every warning armed for the next close.
      EXPECT_TRUE(Col(0).Modified);
      EXPECT_EQ(DrawingModified, 1);
    }
    ui.Clear();
  }
}

TEST_F(UserRunsTest, APersonsRunEndsTypingPromptsAndBlockPlacingFirst) {
  // segments, checked below, collects what is drawn from here on.
  TapSegments();
  Given("DWMAAF(1,1); DWMBAF(2,2);");

  // Starts typed text entry in the Drawing window; the run must end it before its first statement,
  // so TextEntryMode drops to 0 and cursor A still moves to 4.
  DrFrm->Text1Click();
  DrFrm->FormKeyPress('x');
  ASSERT_EQ(TextEntryMode, 1);
  Load("DWMAAF(4,4);\r\nEND\r\n");
  BatFrm->RunButtonClick();
  EXPECT_EQ(TextEntryMode, 0);
  EXPECT_NE(DrFrm->Label1, "Text entry:");
  EXPECT_EQ(CursorA.x, 4);

  // The circle-arc prompt shows the OK window and fixes cursor A; the run must close the prompt
  // and free the cursor again.
  DrFrm->CircleArc1Click();
  ASSERT_TRUE(OKFrm->Visible());
  ASSERT_EQ(CursorAMovable, 0);
  Load("DWMBAF(5,5);\r\nEND\r\n");
  BatFrm->RunButtonClick();
  EXPECT_FALSE(OKFrm->Visible());
  EXPECT_EQ(CursorAMovable, 1);
  segments.clear();
  OKFrm->Button1Click();  // a late OK draws no arc
  EXPECT_TRUE(segments.empty());

  Given("DWMAAF(1,1); DWMBAF(2,2);");
  // Copying a block and confirming its box leaves a block being placed; the run must cancel both
  // the command and the placing.
  Copyblock1Click();
  ASSERT_TRUE(BlockCommandActive());
  BlkBox1->Button1Click();
  ASSERT_EQ(BlockPlacing, 1);
  Load("DWMAAF(3,3);\r\nEND\r\n");
  BatFrm->RunButtonClick();
  EXPECT_FALSE(BlockCommandActive());
  EXPECT_EQ(BlockPlacing, 0);
  EXPECT_EQ(CursorA.x, 3);
}

TEST_F(UserRunsTest, ARunFromTheStartResetsTheModesAndLaterStepsKeepTheScripts) {
  TapSegments();
  // Erase and vernier modes set by hand before the first step; a run from the start resets all
  // modes, so the pen draws again (PenDraw 1).
  DrFrm->SetEraseMode();
  DrFrm->EnterVernierMode();
  Load("DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE; @E; DWDRAWLINE;\r\nEND\r\n");
  BatFrm->StepButtonClick();
  EXPECT_EQ(VernierMode, 0);
  EXPECT_EQ(PenDraw, 1) << "Reset all before the first statement";
  // The second and third steps set cursor B and draw the line, so every segment so far uses pen 1.
  BatFrm->StepButtonClick();
  BatFrm->StepButtonClick();
  const std::size_t drawn = segments.size();
  ASSERT_GT(drawn, 0u);
  for (const auto& s : segments) EXPECT_EQ(s.Pen, 1);

  BatFrm->StepButtonClick();  // @E
  DrFrm->CircleArc1Click();   // a prompt opened between two steps
  ASSERT_TRUE(OKFrm->Visible());
  // A later step still closes the prompt opened between steps, but it does not reset modes, so the
  // @E the script set stays in force.
  BatFrm->StepButtonClick();
  EXPECT_FALSE(OKFrm->Visible());
  ASSERT_GT(segments.size(), drawn);
  for (std::size_t i = drawn; i < segments.size(); ++i)
    EXPECT_EQ(segments[i].Pen, 0) << "the script's own erase mode lasts from step to step";
}

// What the controllers tell the windows they stand for, in one journal.
class JournalView : public FormView {
 public:
  // Records only showings, as "<name> shown"; hiding, window state and caption are ignored, so the
  // journal counts how often each window was brought up.
  JournalView(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
  void SetVisible(bool visible) override {
    if (visible) journal_.push_back(name_ + " shown");
  }
  void SetWindowState(WindowState) override {}
  void SetCaption(std::string_view) override {}

 private:
  std::string name_;
  // Refers to the test's vector, which must outlive the view; the test detaches both views before
  // the vector goes out of scope.
  std::vector<std::string>& journal_;
};

// A run that names data it gave up shows the log with the lines, and brings it
// to the front once more when it ends, over the Drawing window that the rest
// of the run showed; a run that gave up nothing does not show the log.
TEST_F(UserRunsTest, ARunThatGaveUpDataEndsWithTheLogInFront) {
  enum class Entry { Run, Step, F8, CommandLine };
  const struct {
    const char* name;
    Entry entry;
    bool drawingChanged;
    std::string script;
    bool logShown;
  } cases[] = {
      {"Run", Entry::Run, true, "@CLEARDRAWING; @SHOWDRAWING;\r\nEND\r\n", true},
      {"Step", Entry::Step, true, "@CLEARDRAWING;\r\n@SHOWDRAWING;\r\nEND\r\n", true},
      {"F8", Entry::F8, true, "@CLEARDRAWING; @SHOWDRAWING;\r\nEND\r\n", true},
      {"command line", Entry::CommandLine, true, "@CLEARDRAWING; @SHOWDRAWING;\r\nEND\r\n", true},
      {"a run that fails after", Entry::Run, true, "@CLEARDRAWING; XXNONE;\r\nEND\r\n", true},
      {"nothing given up", Entry::Run, false, "@CLEARDRAWING; @SHOWDRAWING;\r\nEND\r\n", false},
      {"F8, nothing given up", Entry::F8, false, "@CLEARDRAWING;\r\nEND\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Given("@CLEARDRAWING;");
    // Only a drawn line gives @CLEARDRAWING something to give up; the cases without it must leave
    // the log unshown.
    if (c.drawingChanged) Given("DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE;");
    std::vector<std::string> journal;
    // The views are attached before the journal is cleared, so only the showings made during the
    // run are counted.
    EnsureLogFrm();
    LogFrm->SetView(std::make_unique<JournalView>("log", journal));
    DrFrm->SetView(std::make_unique<JournalView>("drawing", journal));
    journal.clear();
    switch (c.entry) {
      case Entry::Run: Load(c.script); BatFrm->RunButtonClick(); break;
      case Entry::Step: Load(c.script); BatFrm->StepButtonClick(); break;
      case Entry::F8: RunImmediately(c.script); break;
      case Entry::CommandLine:
        std::ofstream(dir / "JOB.ZKS", std::ios::binary) << c.script;
        SetCommandLine({(dir / "JOB").string()});
        BatFrm->RunCommandLine();
        // The command line is emptied again so that later cases and tests see no arguments.
        SetCommandLine(std::vector<std::string>{});
        break;
    }
    LogFrm->SetView(nullptr);
    DrFrm->SetView(nullptr);
    ASSERT_FALSE(journal.empty());
    // Two log showings are expected, one when the lines are written and one at the end over the
    // Drawing window; the last journal entry must be the log.
    const auto logShows = std::count(journal.begin(), journal.end(), "log shown");
    if (c.logShown) {
      EXPECT_EQ(journal.back(), "log shown") << Joined(journal);
      EXPECT_EQ(logShows, 2) << Joined(journal);
    } else {
      EXPECT_EQ(logShows, 0) << Joined(journal);
    }
    // Clears the record so that each case's checks start empty.
    ui.Clear();
  }
}

}  // namespace
}  // namespace zk
