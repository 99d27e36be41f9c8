// The GW script commands: curve definitions, GRD files, X links and the graph
// set up and drawn. One table in the order the words are compared.
#pragma once

#include <vector>

#include "shell/batch_commands.h"

namespace zk {

std::vector<ScriptCommand> GraphCommands();
void RegisterGraphCommands();

// Defines curve `curve` (0: a new one, or the one whose Y column is y) from
// already read parameters. Every check comes before anything is written, so a
// refused definition leaves the curves and the worksheet's X links as they were.
bool DefineCurveCommand(int curve, int y, int x, long first, long last);

}  // namespace zk
