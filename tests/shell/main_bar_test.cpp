#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/scripted_ui.h"
#include "shell/main_bar.h"
#include "shell/navigation_bar.h"
#include "shell/startup.h"
#include "shell/window_hooks.h"

namespace zk {
namespace {

// Stand-ins for the main windows, registered as the real ones will be.
class ShellWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    CreateProgramWindows();
    ShellHooks& h = Hooks();
    h.Worksheet = &wk;
    h.GraphDefinitions = &gr;
    // LiveDrawingWindow only reports the current drawing and returns null after dr is reset.
    // DrawingWindow instead creates one on demand and logs "create drawing".
    h.LiveDrawingWindow = [this]() -> Form* { return dr.get(); };
    h.DrawingWindow = [this]() -> Form* {
      if (!dr) {
        dr = std::make_unique<Form>("DrFrm", "Drawing");
        events.push_back("create drawing");
      }
      return dr.get();
    };
    h.CommitCurrentCell = [this] { events.push_back("commit"); };
    h.BatchWindow = &bat;
    h.RunImmediate = [this] { events.push_back("run immediate"); };
    h.Tutorial = &tut;
    // The drawing exists from the start and is built directly, so no "create drawing" event is
    // logged.
    dr = std::make_unique<Form>("DrFrm", "Drawing");
  }
  void TearDown() override { ResetProgramState(); }

  // Every main window Normal and hidden.
  void Settle() {
    // dr may have been reset to null, hence the check before each form is used.
    for (Form* f : {&wk, &gr, dr.get()})
      if (f) {
        f->SetWindowState(WindowState::Normal);
        f->Hide();
      }
  }
  void Maximise(Form* f) { f->SetWindowState(WindowState::Maximized); }

  ScriptedUi ui;
  ScopedUi scope{ui};
  Form wk{"WkFrm", "Worksheet"};
  Form gr{"GrFrm", "Graph definitions"};
  std::unique_ptr<Form> dr;
  Form bat{"BatFrm", "Run ZKS"};
  Form tut{"TutFrm", "Tutorial"};
  std::vector<std::string> events;
};

TEST_F(ShellWindows, SwitchingMaximisesTheChosenWindowAndSetsTheOthersNormal) {
  struct Case {
    const char* name;
    void (*click)();
    const char* chosen;
    bool commits;
  };
  // In this table only the navigation bar's apGr and apDr log "commit". The menu items and apWk
  // switch windows without committing.
  const Case cases[] = {
      {"Worksheetfordata1", [] { Form1->Worksheetfordata1Click(); }, "WkFrm", false},
      {"apWk", [] { NavFrm->apWkClick(); }, "WkFrm", false},
      {"Graphdefinitions1", [] { Form1->Graphdefinitions1Click(); }, "GrFrm", false},
      {"apGr", [] { NavFrm->apGrClick(); }, "GrFrm", true},
      {"Drawing1", [] { Form1->Drawing1Click(); }, "DrFrm", false},
      {"apDr", [] { NavFrm->apDrClick(); }, "DrFrm", true},
  };
  for (const auto& c : cases) {
    Settle();
    // Every window starts maximised, so the test also proves that the click sets the windows not
    // chosen back to Normal.
    for (Form* f : {&wk, &gr, dr.get()}) Maximise(f);
    events.clear();
    c.click();
    for (Form* f : {&wk, &gr, dr.get()}) {
      const bool chosen = f->Name() == c.chosen;
      EXPECT_EQ(f->State(), chosen ? WindowState::Maximized : WindowState::Normal) << c.name << " " << f->Name();
      EXPECT_EQ(f->Visible(), chosen) << c.name << " " << f->Name();
    }
    EXPECT_EQ(events, c.commits ? std::vector<std::string>{"commit"} : std::vector<std::string>{}) << c.name;
  }
}

TEST_F(ShellWindows, AClosedDrawingWindowIsLeftAloneByWkAndCreatedAgainByDr) {
  dr.reset();  // closed and freed
  // While no drawing exists, apWk must not create one through the hook. apDr commits first and
  // then creates it.
  NavFrm->apWkClick();
  EXPECT_EQ(dr, nullptr);
  EXPECT_EQ(wk.State(), WindowState::Maximized);

  NavFrm->apDrClick();
  ASSERT_NE(dr, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"commit", "create drawing"}));
  EXPECT_EQ(dr->State(), WindowState::Maximized);
  EXPECT_TRUE(dr->Visible());
  EXPECT_EQ(wk.State(), WindowState::Normal);

  dr.reset();
  Form1->Drawing1Click();
  ASSERT_NE(dr, nullptr);
  EXPECT_TRUE(dr->Visible());
}

TEST_F(ShellWindows, MissingWindowsAreSkipped) {
  // With every hook cleared, each item must do nothing and record no message.
  ClearHooks();
  Form1->Worksheetfordata1Click();
  Form1->Drawing1Click();
  NavFrm->apGrClick();
  NavFrm->apF7Click();
  NavFrm->apF8Click();
  Form1->Tutorial1Click();
  Form1->ShowRunZKS1Click();
  Form1->RunImmediateFile1Click();
  EXPECT_TRUE(ui.Record.empty());
}

TEST_F(ShellWindows, BatchRunImmediateAndTutorialItems) {
  Form1->ShowRunZKS1Click();
  EXPECT_TRUE(bat.Visible());
  bat.Hide();
  NavFrm->apF7Click();
  EXPECT_TRUE(bat.Visible());
  Form1->RunImmediateFile1Click();
  NavFrm->apF8Click();
  Form1->Tutorial1Click();
  EXPECT_TRUE(tut.Visible());
  // ShowRunZKS1 and apF7 add no events. RunImmediateFile1 and apF8 each commit and then run, which
  // gives the two pairs.
  EXPECT_EQ(events, (std::vector<std::string>{"commit", "run immediate", "commit", "run immediate"}));
}

TEST_F(ShellWindows, ShowNavigationBarTogglesItsCheckAndTheBar) {
  ASSERT_TRUE(Form1->ShowNavigationBar1Checked);
  Form1->ShowNavigationBar1Click();
  EXPECT_FALSE(Form1->ShowNavigationBar1Checked);
  EXPECT_FALSE(NavFrm->Visible());
  Form1->ShowNavigationBar1Click();
  EXPECT_TRUE(Form1->ShowNavigationBar1Checked);
  EXPECT_TRUE(NavFrm->Visible());
}

TEST_F(ShellWindows, MinimiseMinimisesTheApplication) {
  int minimised = 0;
  App().OnMinimize = [&minimised] { ++minimised; };
  NavFrm->apMinClick();
  EXPECT_EQ(minimised, 1);
}

// The close-query chain: each stand-in records its question and what it gives
// up on commit.
class CloseChain : public ShellWindows {
 protected:
  CloseQuery Query(const std::string& name, bool agrees) {
    // A refusing query returns Refuse. An agreeing one returns Agree with a commit callback that
    // runs later: the expected events show every question before any commit.
    return [this, name, agrees] {
      events.push_back("ask " + name);
      if (!agrees) return CloseVote::Refuse();
      return CloseVote::Agree([this, name] { events.push_back("commit " + name); });
    };
  }
  void Arm(bool wk, bool drw, bool grd) {
    Hooks().WorksheetCloseQuery = Query("worksheet", wk);
    Hooks().DrawingCloseQuery = Query("drawing", drw);
    Hooks().GraphDefinitionsCloseQuery = Query("graph", grd);
  }
};

TEST_F(CloseChain, AsksInOrderAndStopsAtTheFirstRefusal) {
  struct Case {
    bool wk, drw, grd, drawingExists;
    std::vector<std::string> events;
    bool ends;
  };
  // When no drawing exists, its query is not asked. A refusal stops the questions, and no commit
  // runs at all.
  const Case cases[] = {
      {true, true, true, true,
       {"ask worksheet", "ask drawing", "ask graph", "commit worksheet", "commit drawing", "commit graph"}, true},
      {true, true, true, false, {"ask worksheet", "ask graph", "commit worksheet", "commit graph"}, true},
      {false, true, true, true, {"ask worksheet"}, false},
      {true, false, true, true, {"ask worksheet", "ask drawing"}, false},
      // A late refusal leaves the worksheet's and the drawing's flags armed.
      {true, true, false, true, {"ask worksheet", "ask drawing", "ask graph"}, false},
      {true, true, false, false, {"ask worksheet", "ask graph"}, false},
  };
  for (const auto& c : cases) {
    // Each case resets the application and sets Form1 as its main form, so Terminated() reflects
    // only this case's close.
    App().ResetForTests();
    App().MainForm = Form1;
    if (c.drawingExists) {
      if (!dr) dr = std::make_unique<Form>("DrFrm", "Drawing");
    } else {
      dr.reset();
    }
    Arm(c.wk, c.drw, c.grd);
    events.clear();
    EXPECT_EQ(Form1->Close(), c.ends);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(App().Terminated(), c.ends);
  }
}

TEST_F(CloseChain, TheNavigationBarsCloseBoxClosesTheMainBar) {
  Arm(false, true, true);
  // Close returns true even though the worksheet refused, yet the program must not end.
  EXPECT_TRUE(NavFrm->Close());
  EXPECT_EQ(events, (std::vector<std::string>{"ask worksheet"}));
  // Refused: the program goes on, the bar is hidden, its check mark stays.
  EXPECT_FALSE(App().Terminated());
  EXPECT_FALSE(NavFrm->Visible());
  EXPECT_TRUE(Form1->ShowNavigationBar1Checked);
  EXPECT_TRUE(Form1->Visible());

  Arm(true, true, true);
  NavFrm->Show();
  NavFrm->Close();
  EXPECT_TRUE(App().Terminated());
}

TEST_F(CloseChain, WindowsWithoutAQueryAgree) {
  // SetUp arms no close query, so an unasked chain agrees and the program ends.
  EXPECT_TRUE(Form1->Close());
  EXPECT_TRUE(App().Terminated());
}

}  // namespace
}  // namespace zk
