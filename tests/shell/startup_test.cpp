/*
 * Checks program start-up through its entry points: the fixed order of unit initialisations, the
 * 32-slot window creation table, where the settings step falls while windows are created, how the
 * executable path gives the program folder and help file, and the command-line script run with its
 * headless exit statuses. The window pointers, flags and App() state are process-wide, so every
 * test begins and ends with ResetProgramState and an empty command line. Otherwise one test would
 * leak into the next. A ScriptedUi is installed for the fixture's lifetime, so messages and
 * records can be inspected instead of shown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/batch_state.h"
#include "data/log.h"
#include "data/series_store.h"
#include "platform/process.h"
#include "platform/runtime_error.h"
#include "platform/scripted_ui.h"
#include "shell/main_bar.h"
#include "shell/navigation_bar.h"
#include "shell/startup.h"
#include "shell/window_hooks.h"

namespace zk {
namespace {

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    SetCommandLine(std::vector<std::string>{});
  }
  void TearDown() override {
    ResetProgramState();
    SetCommandLine(std::vector<std::string>{});
    // Clears the executable-path override so that a later ApplyStartUpSettings falls back to the
    // running binary's own path.
    SetExecutablePathForTests({});
  }
  ScriptedUi ui;
  // Declared after ui, so it is destroyed first and never refers to a ui that is already gone.
  ScopedUi scope{ui};
};

TEST_F(StartUp, UnitInitialisationsRunInTheirFixedOrder) {
  std::vector<std::string> units;
  for (const auto& u : UnitInitialisations()) units.push_back(u.Unit);
  EXPECT_EQ(units, (std::vector<std::string>{"worksheet declarations", "curve-style shape table",
                                              "plotter logarithm tables", "regression model reset",
                                              "series store reset"}));
  // Values other than the defaults are planted first, so the checks below prove that
  // InitialiseUnits resets them to 0, 400 and false rather than finding them there already.
  RowUseLow = 7;
  RowUseHigh = 9;
  ErrorFlag = true;
  InitialiseUnits();
  EXPECT_EQ(RowUseLow, 0);
  EXPECT_EQ(RowUseHigh, 400);
  EXPECT_FALSE(ErrorFlag);
}

TEST_F(StartUp, TheThirtyTwoWindowsHaveTheirFixedPlaces) {
  auto order = WindowCreationOrder();
  ASSERT_EQ(order.size(), 32u);
  // Numbers run from 1 to 32 in slot order, so order[i] is window #(i+1); for example order[22] is
  // #23, TDecFrm.
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i].Number, static_cast<int>(i) + 1);
  EXPECT_STREQ(order[0].ClassName, "TForm1");
  EXPECT_STREQ(order[3].ClassName, "TLogFrm");
  EXPECT_STREQ(order[22].ClassName, "TDecFrm");
  EXPECT_STREQ(order[23].ClassName, "TFontFrm");
  EXPECT_STREQ(order[28].ClassName, "TNavFrm");
  std::vector<int> visible;
  for (const auto& slot : order)
    if (slot.Visible) visible.push_back(slot.Number);
  // Only windows 1, 2, 7, 8 and 29 start visible; 29 is the TNavFrm slot at index 28.
  EXPECT_EQ(visible, (std::vector<int>{1, 2, 7, 8, 29}));
}

TEST_F(StartUp, WindowsAreCreatedInOrderWithTheSettingsAfterTheTwentyThird) {
  SetExecutablePathForTests("/opt/zk/bin/zkvor");
  struct Seen { std::string Name; bool VisibleAtView; bool SettingsMade; };
  std::vector<Seen> seen;
  // The factory is called as each form gets its view, so seen holds creation order; a non-empty
  // ProgramDir is taken as the sign that the settings step has already run.
  App().ViewFactory = [&seen](Form& form) {
    seen.push_back({form.Name(), form.Visible(), !ProgramDir.empty()});
  };
  CreateProgramWindows();
  // The windows that exist so far, in creation order; the view comes before a
  // window is shown, and the settings fall between the decimals dialog (#23)
  // and the font dialog (#24).
  auto at = [&seen](const char* name) {
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i].Name == name) return static_cast<int>(i);
    return -1;
  };
  ASSERT_EQ(at("Form1"), 0);
  ASSERT_EQ(at("WkFrm"), 1);
  ASSERT_GT(at("LogFrm"), at("WkFrm"));
  ASSERT_GT(at("BatFrm"), at("LogFrm"));
  ASSERT_GT(at("TutFrm"), at("BatFrm"));
  ASSERT_GT(at("RunImmFrm"), at("TutFrm"));
  ASSERT_GT(at("NavFrm"), at("RunImmFrm"));
  // Every view is made while its form is still hidden, including the forms that end up visible.
  for (const Seen& s : seen) EXPECT_FALSE(s.VisibleAtView) << s.Name;
  // BatFrm saw no settings yet while TutFrm did, so the settings step falls between those two
  // windows.
  EXPECT_FALSE(seen[static_cast<std::size_t>(at("BatFrm"))].SettingsMade);
  EXPECT_TRUE(seen[static_cast<std::size_t>(at("TutFrm"))].SettingsMade);
  EXPECT_TRUE(seen[static_cast<std::size_t>(at("NavFrm"))].SettingsMade);

  ASSERT_NE(Form1, nullptr);
  EXPECT_EQ(App().MainForm, Form1);
  EXPECT_EQ(Form1->Caption(), "Zelkop");
  EXPECT_TRUE(Form1->Visible());
  EXPECT_TRUE(Form1->ShowNavigationBar1Checked);
  ASSERT_NE(LogFrm, nullptr);
  EXPECT_FALSE(LogFrm->Visible());
  ASSERT_NE(NavFrm, nullptr);
  EXPECT_EQ(NavFrm->Caption(), "Zlk");
  EXPECT_TRUE(NavFrm->Visible());
  EXPECT_EQ(NavFrm->Width, 98);

  // Destruction must null every global window pointer and the main form, or later code would reach
  // forms that no longer exist.
  DestroyProgramWindows();
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(NavFrm, nullptr);
  EXPECT_EQ(LogFrm, nullptr);
  EXPECT_EQ(App().MainForm, nullptr);
}

TEST_F(StartUp, SettingsComeFromTheRealExecutableWhateverItIsCalled) {
  struct Case { const char* exe; const char* dir; const char* help; };
  // ProgramDir is the executable's folder with a trailing slash, and the help file is always
  // zkvor.hlp there, whatever the executable is called; for example /home/u/tools/plot gives
  // /home/u/tools/ and /home/u/tools/zkvor.hlp.
  const Case cases[] = {
      {"/opt/zk/bin/zkvor", "/opt/zk/bin/", "/opt/zk/bin/zkvor.hlp"},
      {"/home/u/tools/plot", "/home/u/tools/", "/home/u/tools/zkvor.hlp"},
      {"/a/very-long-program-name.bin", "/a/", "/a/zkvor.hlp"},
  };
  for (const auto& c : cases) {
    SetExecutablePathForTests(c.exe);
    ApplyStartUpSettings();
    EXPECT_EQ(ExePath, std::filesystem::path(c.exe));
    EXPECT_EQ(ProgramDir.string(), c.dir);
    EXPECT_EQ(ApplicationHelpFile().string(), c.help);
  }
  // With no override the settings read this test binary's path through /proc/self/exe, and the
  // folder keeps a trailing separator (parent_path() / "").
  SetExecutablePathForTests({});
  ApplyStartUpSettings();
  EXPECT_EQ(ExePath, std::filesystem::read_symlink("/proc/self/exe"));
  EXPECT_EQ(ProgramDir, ExePath.parent_path() / "");
}

TEST_F(StartUp, WithoutArgumentsNoScriptRuns) {
  int runs = 0;
  SetCommandLineScriptRunner([&runs] { ++runs; return ScriptOutcome::Ended; });
  // With no arguments StartProgram gives no outcome and never calls the runner.
  EXPECT_FALSE(StartProgram().has_value());
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(App().Terminated());
}

TEST_F(StartUp, TheScriptRunsAfterEveryWindowExists) {
  SetCommandLine({"PLOT1", "A7"});
  bool windowsThere = false;
  SetCommandLineScriptRunner([&windowsThere] {
    // Evaluated when the runner is called, so it proves that the main, navigation and log windows
    // exist, the first two are shown, and the settings are already applied.
    windowsThere = Form1 && Form1->Visible() && NavFrm && NavFrm->Visible() && LogFrm && !ProgramDir.empty();
    return ScriptOutcome::Ended;
  });
  auto outcome = StartProgram();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, ScriptOutcome::Ended);
  EXPECT_TRUE(windowsThere);
  // The program stays open for the message loop.
  EXPECT_FALSE(App().Terminated());
}

TEST_F(StartUp, QuitBeforeTheMessageLoopEndsTheProgramWithoutQuestions) {
  SetCommandLine({"JOB"});
  std::vector<std::string> asked;
  SetCommandLineScriptRunner([&asked] {
    // What a window's query does: no question while a statement runs.
    Hooks().WorksheetCloseQuery = [&asked] {
      if (!BatchStatementRunning) asked.push_back("worksheet");
      return CloseVote::Agree();
    };
    BatchStatementScope statement;
    Form1->Close();
    return ScriptOutcome::Ended;
  });
  // Closing Form1 inside the script ends the program with status 0 once the run returns; the scope
  // has ended by then, so BatchStatementRunning is false again.
  EXPECT_EQ(RunHeadless(), 0);
  EXPECT_TRUE(App().Terminated());
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(BatchStatementRunning);
  EXPECT_TRUE(ui.Record.empty());
}

TEST_F(StartUp, HeadlessExitStatuses) {
  struct Case { std::vector<std::string> args; bool withRunner; ScriptOutcome outcome; int status; bool terminated; };
  // Status 0 means the script ended and 1 that it failed; 2 means nothing could run: no arguments,
  // an unread script, or no runner and no JOB.ZKS. Only the no-argument case leaves the program
  // running.
  const Case cases[] = {
      {{}, true, ScriptOutcome::Ended, 2, false},
      {{"JOB"}, true, ScriptOutcome::Ended, 0, true},  // closed as @QUIT closes it
      {{"JOB"}, true, ScriptOutcome::Failed, 1, true},
      {{"JOB"}, true, ScriptOutcome::NotRead, 2, true},
      // The batch window's own runner: JOB.ZKS does not exist.
      {{"JOB"}, false, ScriptOutcome::Ended, 2, true},
  };
  for (const auto& c : cases) {
    // The fixture's SetUp runs once for the whole loop, so each case resets program state itself.
    ResetProgramState();
    SetCommandLine(c.args);
    if (c.withRunner) SetCommandLineScriptRunner([o = c.outcome] { return o; });
    EXPECT_EQ(RunHeadless(), c.status) << c.args.size() << " " << static_cast<int>(c.outcome);
    EXPECT_EQ(App().Terminated(), c.terminated);
  }
  // Only the no-argument case puts up a message; the last record is an error line from the final
  // case, whose script file is missing.
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"No display and no script: nothing to run"}));
  ASSERT_FALSE(ui.Record.empty());
  EXPECT_EQ(ui.Record.back().rfind("error: ", 0), 0u) << ui.Record.back();
}

TEST_F(StartUp, AScriptThatCannotBeReadEndsTheProgramAfterItsMessage) {
  SetCommandLine({"NOSUCH"});
  // The runner throws instead of returning; that I/O error must still map to status 2 and to a
  // single error record that names the file.
  SetCommandLineScriptRunner([]() -> ScriptOutcome { ThrowIoError("File not found", "NOSUCH.ZKS"); });
  EXPECT_EQ(RunHeadless(), 2);
  EXPECT_TRUE(App().Terminated());
  ASSERT_EQ(ui.Record.size(), 1u);
  EXPECT_EQ(ui.Record[0].rfind("error: File not found \"NOSUCH.ZKS\"", 0), 0u) << ui.Record[0];
}

}  // namespace
}  // namespace zk
