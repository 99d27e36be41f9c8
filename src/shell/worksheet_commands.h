// The WW script commands: the DSF, the worksheet's columns, row-use limits, TXT
// and WKS exchange, column formulas and difference series. One table in the
// order the dispatcher compares the words; each action runs only after all of
// its parameters were read, and returns its operation's outcome as read right
// after the operation, before anything is refreshed.
#pragma once

#include <string_view>
#include <vector>

#include "shell/batch_commands.h"

namespace zk {

// The family's commands, in the order the words are compared.
std::vector<ScriptCommand> WorksheetCommands();

// Registers the family under the prefix "WW".
void RegisterWorksheetCommands();

// Messages of the family's own (the operations show theirs).
inline constexpr std::string_view kNoValidSeriesName = " has no valid series name";  // after "Column X"

}  // namespace zk
