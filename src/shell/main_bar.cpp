/*
 * Switches between the Worksheet, the Graph definitions and the Drawing windows, all reached
 * through the shell hooks, and carries the main bar's menu handlers and its close query. Each
 * switch sets the other two windows to normal and maximises the chosen one. In the other switches
 * the Drawing window is only touched while it is live, but SwitchToDrawing reaches it through
 * DrawingWindow. FormCloseQuery collects each window's vote and runs their commits only after all
 * of them agree.
 */
#include "shell/main_bar.h"

#include <vector>

#include "shell/navigation_bar.h"
#include "shell/window_hooks.h"

namespace zk {

std::filesystem::path ProgramDir;
// Set when the windows are created; while it is null, CloseMainBar terminates the application
// directly.
TForm1* Form1 = nullptr;

namespace {

void SetNormal(Form* form) {
  if (form) form->SetWindowState(WindowState::Normal);
}

// The Drawing window only while it exists: a closed one is not created for this.
void SetDrawingNormal() {
  if (Hooks().LiveDrawingWindow) SetNormal(Hooks().LiveDrawingWindow());
}

void MaximiseAndShow(Form* form) {
  if (!form) return;
  form->SetWindowState(WindowState::Maximized);
  form->Show();
}

}  // namespace

void SwitchToWorksheet() {
  SetNormal(Hooks().GraphDefinitions);
  SetDrawingNormal();
  MaximiseAndShow(Hooks().Worksheet);
}

void SwitchToGraphDefinitions() {
  SetNormal(Hooks().Worksheet);
  SetDrawingNormal();
  MaximiseAndShow(Hooks().GraphDefinitions);
}

void SwitchToDrawing() {
  SetNormal(Hooks().GraphDefinitions);
  SetNormal(Hooks().Worksheet);
  // DrawingWindow may build the window, unlike the LiveDrawingWindow used by the other two
  // switches.
  if (Hooks().DrawingWindow) MaximiseAndShow(Hooks().DrawingWindow());
}

void CloseMainBar() {
  if (Form1)
    Form1->Close();
  else
    App().Terminate();
}

TForm1::TForm1() : Form("Form1", "Zelkop") {}

void TForm1::Worksheetfordata1Click() { SwitchToWorksheet(); }
void TForm1::Graphdefinitions1Click() { SwitchToGraphDefinitions(); }
void TForm1::Drawing1Click() { SwitchToDrawing(); }
void TForm1::ShowRunZKS1Click() { ShowBatchWindow(); }
void TForm1::RunImmediateFile1Click() { RunImmediateList(); }
void TForm1::Tutorial1Click() { ShowTutorialWindow(); }

void TForm1::ShowNavigationBar1Click() {
  // The check mark flips even when the bar does not exist; the bar is shown or hidden only if it
  // exists.
  ShowNavigationBar1Checked = !ShowNavigationBar1Checked;
  RefreshView();
  if (!NavFrm) return;
  if (ShowNavigationBar1Checked)
    NavFrm->Show();
  else
    NavFrm->Hide();
}

bool TForm1::FormCloseQuery() {
  // Commits are held back until every window has agreed, so a later refusal leaves the earlier
  // windows' state untouched.
  std::vector<std::function<void()>> commits;
  auto agrees = [&commits](const CloseQuery& query) {
    // A window with no query set counts as agreeing.
    if (!query) return true;
    CloseVote vote = query();
    if (!vote.Allow) return false;
    if (vote.Commit) commits.push_back(std::move(vote.Commit));
    return true;
  };
  const ShellHooks& h = Hooks();
  if (!agrees(h.WorksheetCloseQuery)) return false;
  // The Drawing window is asked only while it is live; the order is worksheet, drawing, graph
  // definitions.
  if (h.LiveDrawingWindow && h.LiveDrawingWindow() && !agrees(h.DrawingCloseQuery)) return false;
  if (!agrees(h.GraphDefinitionsCloseQuery)) return false;
  // Commits run in the order the windows were asked.
  for (auto& commit : commits) commit();
  return true;
}

}  // namespace zk
