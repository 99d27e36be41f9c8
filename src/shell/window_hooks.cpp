#include "shell/window_hooks.h"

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
  if (Hooks().Tutorial) Hooks().Tutorial->Show();
}

}  // namespace zk
