// The DW script commands: GRL files, printing, the drawing codes, the drawing
// procedures between cursors A and B, and the cursor moves.
#pragma once

#include <vector>

#include "shell/batch_commands.h"

namespace zk {

std::vector<ScriptCommand> DrawingCommands();
void RegisterDrawingCommands();

// The checked graph with its outcome: false when a curve's data are not ready
// or the plotter refused or failed (its message shown). FreezeScaling ends with
// every attempt.
bool DrawGraphWithOutcome();

// An arc begun by @ARCSTART and not finished yet; a new page drops it.
extern bool ArcPending;

}  // namespace zk
