// The rules of the series dialogs, shared with the worksheet's commands and the
// scripts.
#pragma once

#include <string_view>

namespace zk {

// Every part between "." characters has at most 27 characters, and the name holds
// none of "&", "*" and "?". Empty names and empty parts pass. The name is cut to
// 87 characters first.
bool IsValidSeriesName(std::string_view name);

}  // namespace zk
