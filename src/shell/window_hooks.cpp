#include "shell/window_hooks.h"

#include "shell/tutorial.h"

namespace zk {

ShellHooks& Hooks() {
  static ShellHooks hooks;
  return hooks;
}

void ClearHooks() { Hooks() = ShellHooks{}; }

void CommitWorksheetCell() {
  if (Hooks().CommitCurrentCell) Hooks().CommitCurrentCell();
}

void ShowBatchWindow() {
  if (Hooks().BatchWindow) Hooks().BatchWindow->Show();
}

void RunImmediateList() {
  if (Hooks().RunImmediate) Hooks().RunImmediate();
}

void ShowTutorialWindow() {
  Form* form = Hooks().Tutorial;
  if (!form) return;
  form->Show();
  // Shown again, the window is activated: task and buttons as they were left.
  if (auto* tutorial = dynamic_cast<TTutFrm*>(form)) tutorial->FormActivate();
}

}  // namespace zk
