/*
 * Builds the program in a fixed order. It runs the units' initialisation functions, then creates
 * the windows from a numbered table, wiring each one into the shell hooks and the worksheet
 * extension hooks, and then runs any command-line script. One static vector owns every window,
 * while the globals and hooks only point into it, so DestroyProgramWindows clears those before
 * freeing anything. The worksheet's links to the other windows are set only after the whole table
 * has been walked, because they depend on which windows were built. RunHeadless and ExitStatusOf
 * turn the script's outcome into the process's exit status.
 */
#include "shell/startup.h"

#include <array>
#include <memory>
#include <vector>

#include "data/batch_state.h"
#include "data/column_formulas.h"
#include "data/dsf_format.h"
#include "graphics/blocks.h"
#include "graphics/drawing_dialogs.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_window.h"
#include "shell/at_commands.h"
#include "shell/drawing_commands.h"
#include "shell/graph_commands.h"
#include "data/log.h"
#include "data/regression.h"
#include "data/series_choosers.h"
#include "data/series_store.h"
#include "data/spline.h"
#include "data/txt_table.h"
#include "data/wks_file.h"
#include "data/worksheet.h"
#include "data/worksheet_extensions.h"
#include "platform/process.h"
#include "platform/runtime_error.h"
#include "platform/ui.h"
#include "shell/batch_window.h"
#include "shell/main_bar.h"
#include "shell/navigation_bar.h"
#include "shell/tutorial.h"
#include "shell/window_hooks.h"
#include "shell/worksheet_commands.h"

namespace zk {

namespace {

// Entries with a null Run are skipped by InitialiseUnits, but they keep their place in the list.
const std::array<UnitInitialisation, 5> kUnitInitialisations{{
    {"worksheet declarations", &InitWorksheetDeclarations},
    {"curve-style shape table", nullptr},
    {"plotter logarithm tables", nullptr},
    {"regression model reset", &ResetRegressionModel},
    {"series store reset", &ResetSeriesStore},
}};

// The windows this unit created, in creation order.
std::vector<std::unique_ptr<Form>>& OwnedWindows() {
  // A function-local static, so it exists whenever a creator first uses it.
  static std::vector<std::unique_ptr<Form>> windows;
  return windows;
}

template <class T>
T* Own(std::unique_ptr<T> form) {
  // The pointer is taken before the move; the vector keeps ownership until DestroyProgramWindows.
  T* raw = form.get();
  OwnedWindows().push_back(std::move(form));
  return raw;
}

Form* CreateForm1() {
  Form1 = Own(std::make_unique<TForm1>());
  // The main form is what the worksheet's quit item closes.
  App().MainForm = Form1;
  return Form1;
}

// The same steps as the main bar's helper, used here by the worksheet's show-graph item.
void MaximiseAndShow(Form* form) {
  if (!form) return;
  form->SetWindowState(WindowState::Maximized);
  form->Show();
}

void ConnectWorksheet(TWkFrm& wk) {
  Hooks().Worksheet = &wk;
  // Captures the worksheet by reference, which is only valid while OwnedWindows holds it;
  // DestroyProgramWindows calls ClearHooks before freeing it.
  Hooks().CommitCurrentCell = [&wk] { wk.CommitCurrentCell(); };
  Hooks().WorksheetCloseQuery = [&wk] { return wk.CloseQueryVote(); };
  WorksheetExtensionHooks& x = WorksheetExtensions();
  // Closing the main form lets its close query decide; with no main form nothing happens.
  x.QuitProgram = [] {
    if (App().MainForm) App().MainForm->Close();
  };
  x.ShowTreeWindow = [] { TVfrm.ShowDSDirTree(); };
}

// The worksheet's items for the other windows, once they all exist: an item
// whose window was not built stays unset, and the menu shows it disabled.
void ConnectWorksheetToWindows() {
  // Runs after every slot has been walked, so each hook test below sees which windows were built.
  if (!WkFrm) return;
  TWkFrm& wk = *WkFrm;
  const ShellHooks& h = Hooks();
  WorksheetExtensionHooks& x = WorksheetExtensions();
  if (h.GraphDefinitions)
    x.ShowGraphWindow = [&wk] {
      // The worksheet steps back to normal before the graph window is maximised, as in the main
      // bar's switch.
      wk.SetWindowState(WindowState::Normal);
      MaximiseAndShow(Hooks().GraphDefinitions);
    };
  if (h.DrawingWindow)
    x.ShowDrawingWindow = [] {
      if (Hooks().DrawingWindow) MaximiseAndShow(Hooks().DrawingWindow());
    };
  if (h.BatchWindow) x.ShowBatchWindow = [] { ShowBatchWindow(); };
  if (h.RunImmediate) x.RunImmediate = [] { RunImmediateList(); };
  if (h.Tutorial) x.ShowTutorial = [] { ShowTutorialWindow(); };
  // Repainted once, after every item that can be set is set.
  wk.RefreshView();
}

Form* CreateWkFrm() {
  auto wk = std::make_unique<TWkFrm>();
  wk->FormCreate();
  // The commands of the other data units take their places in the worksheet's
  // menus and action codes once it exists.
  RegisterColumnFormulaCommands();
  RegisterTxtTableCommands();
  RegisterWksFileCommands();
  RegisterRegressionCommands();
  RegisterSplineCommands();
  // The hooks take the worksheet's address before ownership moves; moving the unique_ptr leaves
  // the object where it is.
  ConnectWorksheet(*wk);
  return Own(std::move(wk));
}

Form* CreateLogFrm() {
  LogFrm = Own(std::make_unique<TLogFrm>());
  return LogFrm;
}

Form* CreateGrFrm() {
  auto gr = std::make_unique<TGrFrm>();
  gr->FormCreate();
  TGrFrm* raw = Own(std::move(gr));
  Hooks().GraphDefinitions = raw;
  // Reads GrFrm when the query runs rather than the object created here, agreeing when it is null.
  Hooks().GraphDefinitionsCloseQuery = [] { return GrFrm ? GrFrm->CloseQueryVote(true) : CloseVote::Agree(); };
  return raw;
}

Form* CreateBatFrm() {
  auto bat = std::make_unique<TBatFrm>();
  bat->FormCreate();
  BatFrm = Own(std::move(bat));
  Hooks().BatchWindow = BatFrm;
  // The script command families this build has.
  RegisterWorksheetCommands();
  // The batch window is slot 5, before the drawing and graph windows, so these families register
  // while GrFrm may still be null; their handlers look up the window when they run.
  RegisterGraphCommands();
  RegisterDrawingCommands();
  RegisterAtCommands();
  Hooks().RunImmediate = [] {
    if (BatFrm) BatFrm->RunImmediate();
  };
  // A runner set before the windows exist (a test's) stays in place.
  if (!HasCommandLineScriptRunner())
    SetCommandLineScriptRunner([] { return BatFrm ? BatFrm->RunCommandLine() : ScriptOutcome::Unavailable; });
  return BatFrm;
}

Form* CreateRunImmFrm() {
  RunImmFrm = Own(std::make_unique<TRunImmFrm>());
  return RunImmFrm;
}

Form* CreateTutFrm() {
  TutFrm = Own(std::make_unique<TTutFrm>());
  Hooks().Tutorial = TutFrm;
  return TutFrm;
}

Form* CreateNavFrm() {
  auto nav = std::make_unique<TNavFrm>();
  nav->FormCreate();
  NavFrm = Own(std::move(nav));
  return NavFrm;
}

Form* CreateDrFrm() {
  auto dr = std::make_unique<TDrFrm>();
  dr->FormCreate();
  TDrFrm* raw = Own(std::move(dr));
  raw->Links.ShowGraphDefinitions = [] { SwitchToGraphDefinitions(); };
  raw->Links.ShowWorksheet = [] { SwitchToWorksheet(); };
  raw->Links.ShowBatchWindow = [] { ShowBatchWindow(); };
  raw->Links.RunImmediate = [] { RunImmediateList(); };
  raw->Links.ShowTutorial = [] { ShowTutorialWindow(); };
  // Live gives the window only while it is open; DrawingWindow goes through EnsureDrawingWindow
  // and is what the switch to drawing uses.
  Hooks().LiveDrawingWindow = []() -> Form* { return DrFrm && !DrawingWindowClosed ? DrFrm : nullptr; };
  Hooks().DrawingWindow = []() -> Form* { return EnsureDrawingWindow(); };
  Hooks().DrawingCloseQuery = [] { return DrFrm ? DrFrm->DrawingCloseQuery() : CloseVote::Agree(); };
  return raw;
}

Form* CreateOKFrm() {
  OKFrm = Own(std::make_unique<TOKFrm>());
  return OKFrm;
}

// Slots are numbered 1 to 32 in order. A slot with a null Create builds nothing but still counts,
// so the start-up settings follow slot 23 even though it creates no window. Five slots are shown
// at creation: the main bar, worksheet, drawing, graph definitions and navigation bar.
const std::array<WindowSlot, 32> kWindowCreationOrder{{
    {1, "TForm1", true, &CreateForm1},
    {2, "TWkFrm", true, &CreateWkFrm},
    {3, "TSerFrm", false, nullptr},
    {4, "TLogFrm", false, &CreateLogFrm},
    {5, "TBatFrm", false, &CreateBatFrm},
    {6, "TNameFrm", false, nullptr},
    {7, "TDrFrm", true, &CreateDrFrm},
    {8, "TGrFrm", true, &CreateGrFrm},
    {9, "TFSelect", false, nullptr},
    {10, "TLSelect", false, nullptr},
    {11, "TRealEntry", false, nullptr},
    {12, "TUseDlg", false, nullptr},
    {13, "TCurNums", false, nullptr},
    {14, "TRngDlg", false, nullptr},
    {15, "TCurvS", false, nullptr},
    {16, "TAxisS", false, nullptr},
    {17, "TGraphS", false, nullptr},
    {18, "TOKFrm", false, &CreateOKFrm},
    {19, "TMovNumFrm", false, nullptr},
    {20, "TBlkBox1", false, nullptr},
    {21, "TBlkBox2", false, nullptr},
    {22, "TSimplFrm", false, nullptr},
    {23, "TDecFrm", false, nullptr},
    {24, "TFontFrm", false, nullptr},
    {25, "TATFrm", false, nullptr},
    {26, "TForFrm", false, nullptr},
    {27, "TTutFrm", false, &CreateTutFrm},
    {28, "TRunImmFrm", false, &CreateRunImmFrm},
    {29, "TNavFrm", true, &CreateNavFrm},
    {30, "TTVfrm", false, nullptr},
    {31, "TStrEnt", false, nullptr},
    {32, "TPdpifrm", false, nullptr},
}};

CommandLineScriptRunner& ScriptRunner() {
  // Empty until SetCommandLineScriptRunner gives it a runner.
  static CommandLineScriptRunner runner;
  return runner;
}

}  // namespace

std::span<const UnitInitialisation> UnitInitialisations() { return kUnitInitialisations; }

void InitialiseUnits() {
  for (const auto& unit : kUnitInitialisations)
    if (unit.Run) unit.Run();
}

std::span<const WindowSlot> WindowCreationOrder() { return kWindowCreationOrder; }

void CreateProgramWindows() {
  for (const auto& slot : kWindowCreationOrder) {
    if (slot.Create) {
      // A creator that returns null gets no view and is not shown.
      if (Form* form = slot.Create()) {
        if (App().ViewFactory) App().ViewFactory(*form);
        if (slot.Visible) form->Show();
      }
    }
    // Tested on the slot number whether or not that slot has a creator.
    if (slot.Number == kWindowsBeforeStartUpSettings) ApplyStartUpSettings();
  }
  ConnectWorksheetToWindows();
}

void DestroyProgramWindows() {
  // Globals are nulled and hooks cleared before any window is freed.
  Form1 = nullptr;
  NavFrm = nullptr;
  LogFrm = nullptr;
  BatFrm = nullptr;
  RunImmFrm = nullptr;
  TutFrm = nullptr;
  OKFrm = nullptr;
  DestroyBlockBoxes();
  App().MainForm = nullptr;
  ClearHooks();
  WorksheetExtensionHooks& x = WorksheetExtensions();
  x.ShowGraphWindow = x.ShowDrawingWindow = x.ShowBatchWindow = x.RunImmediate = x.ShowTutorial = x.QuitProgram =
      x.ShowTreeWindow = nullptr;
  auto& windows = OwnedWindows();
  while (!windows.empty()) windows.pop_back();
}

void ApplyStartUpSettings() {
  // From the real executable, not from its name: the folder and the help file
  // stay right whatever the program file is called.
  ExePath = ExecutablePath();
  SetApplicationHelpFile(ExecutableFolder() / "zkvor.hlp");
  // Appending an empty element leaves the folder with a trailing separator.
  ProgramDir = ExecutableFolder() / "";
}

void SetCommandLineScriptRunner(CommandLineScriptRunner runner) { ScriptRunner() = std::move(runner); }

bool HasCommandLineScriptRunner() { return static_cast<bool>(ScriptRunner()); }

std::optional<ScriptOutcome> RunCommandLineScript() {
  // With no arguments there is no script, and the caller gets nullopt.
  if (ParamCount() < 1) return std::nullopt;
  if (!ScriptRunner()) {
    CurrentUi().ShowMessage("Scripts cannot run yet: this build has no batch interpreter");
    return ScriptOutcome::Unavailable;
  }
  ScriptOutcome outcome = ScriptOutcome::NotRead;
  // When RunGuarded reports failure, the outcome is NotRead, whatever the runner had set before.
  if (!RunGuarded([&outcome] { outcome = ScriptRunner()(); })) outcome = ScriptOutcome::NotRead;
  // Before the message loop an unreadable script ends the program after its message.
  if (outcome == ScriptOutcome::NotRead) App().Terminate();
  return outcome;
}

std::optional<ScriptOutcome> StartProgram() {
  InitialiseUnits();
  CreateProgramWindows();
  return RunCommandLineScript();
}

int ExitStatusOf(const std::optional<ScriptOutcome>& outcome) {
  if (!outcome) return 2;
  switch (*outcome) {
    case ScriptOutcome::Ended: return 0;
    case ScriptOutcome::Failed: return 1;
    case ScriptOutcome::NotRead:
    case ScriptOutcome::Unavailable: return 2;
  }
  // Reached only by a value outside the four named outcomes.
  return 2;
}

int RunHeadless() {
  std::optional<ScriptOutcome> outcome = StartProgram();
  if (!outcome) {
    CurrentUi().ShowMessage("No display and no script: nothing to run");
  } else if ((*outcome == ScriptOutcome::Ended || *outcome == ScriptOutcome::Failed) && !App().Terminated()) {
    // Without windows the program ends with its script, run through or stopped
    // at a failed statement: it closes as @QUIT closes it, naming the data it
    // gives up.
    BatchStatementScope running;
    CloseMainBar();
  }
  // Windows are freed on every path, including after the close.
  DestroyProgramWindows();
  return ExitStatusOf(outcome);
}

void ResetProgramState() {
  DestroyProgramWindows();
  // Emptied so that the next CreateBatFrm installs its own runner.
  SetCommandLineScriptRunner(nullptr);
  BatchStatementRunning = false;
  App().ResetForTests();
  ProgramDir.clear();
  ExePath.clear();
  SetApplicationHelpFile({});
  ResetDsfState();
  ResetSeriesChoosers();
  ResetGraphDefsForTests();
  ResetDrawingStateForTests();
  ResetDrawingWindowForTests();
  ClearColumnFormulas();
  ResetSplineSettings();
  // The units are initialised last, after every state is reset.
  InitialiseUnits();
}

}  // namespace zk
