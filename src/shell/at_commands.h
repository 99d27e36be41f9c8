// The @ script commands: series calculus, loading and copying single series,
// row-use limits from a series, curve styles, drawing extras, window switching,
// clearing the drawing and ending the program.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "shell/batch_commands.h"

namespace zk {

std::vector<ScriptCommand> AtCommands();
void RegisterAtCommands();

// A column operand of the @ commands: one or two letters of either case, with
// at most one blank after them. Nothing else names a column.
std::optional<int> AtColumn(std::string_view text);

// A decimal integer and nothing else (leading blanks and a sign allowed).
std::optional<long long> ScriptInteger(std::string_view text);

}  // namespace zk
