/*
 * Handles the navigation bar's buttons by passing each one to the main bar's switches or to the
 * shell hooks; the Gr, Dr, F7 and F8 buttons commit the worksheet's current cell first.
 */
#include "shell/navigation_bar.h"

#include "shell/main_bar.h"
#include "shell/window_hooks.h"

namespace zk {

TNavFrm* NavFrm = nullptr;

TNavFrm::TNavFrm() : Form("NavFrm", "Zlk") {}

void TNavFrm::FormCreate() { Width = 98; }

void TNavFrm::apMinClick() { App().Minimize(); }

void TNavFrm::apWkClick() { SwitchToWorksheet(); }

void TNavFrm::apGrClick() {
  CommitWorksheetCell();
  SwitchToGraphDefinitions();
}

void TNavFrm::apDrClick() {
  CommitWorksheetCell();
  SwitchToDrawing();
}

void TNavFrm::apF7Click() {
  CommitWorksheetCell();
  ShowBatchWindow();
}

void TNavFrm::apF8Click() {
  CommitWorksheetCell();
  RunImmediateList();
}

CloseAction TNavFrm::FormClose() {
  if (Form1) Form1->Close();
  // Hide keeps the bar's object alive whether or not the main bar closed.
  return CloseAction::Hide;
}

}  // namespace zk
