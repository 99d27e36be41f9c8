// Where the main bar and the navigation bar reach the windows that other units
// own. Each window fills its slots when the main block creates it; a slot that is
// still empty (its window not built yet) makes the handler that uses it do nothing.
#pragma once

#include <functional>

#include "platform/close_vote.h"
#include "platform/form.h"

namespace zk {

struct ShellHooks {
  // The three main windows.
  Form* Worksheet = nullptr;         // WkFrm
  Form* GraphDefinitions = nullptr;  // GrFrm
  // DrFrm while it exists (DrawingWindowClosed clear), else null.
  std::function<Form*()> LiveDrawingWindow;
  // DrFrm, created again first when it was closed.
  std::function<Form*()> DrawingWindow;

  // The worksheet stores the text being typed in its current cell.
  std::function<void()> CommitCurrentCell;

  Form* BatchWindow = nullptr;        // BatFrm
  std::function<void()> RunImmediate; // TBatFrm.RunImmediate
  Form* Tutorial = nullptr;           // TutFrm

  // The close queries that the main bar asks, in this order, at program end.
  CloseQuery WorksheetCloseQuery;
  CloseQuery DrawingCloseQuery;  // asked only while the Drawing window exists
  CloseQuery GraphDefinitionsCloseQuery;
};

ShellHooks& Hooks();
void ClearHooks();

// The hooks' operations, each a no-op while its slot is empty.
void CommitWorksheetCell();
void ShowBatchWindow();
void RunImmediateList();
void ShowTutorialWindow();

}  // namespace zk
