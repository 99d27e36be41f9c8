// The series and DSDir choosers: modal questions for a series path or pattern
// of the attached DSF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zk {

// A path or pattern (up to 87 characters); nullopt on Cancel.
std::optional<std::string> AskSeriesPath(std::string_view defaultPath, std::string_view prompt);
// One series, or one DSDir in DSDir mode: a path without "&", "*" and "?";
// nullopt on Cancel.
std::optional<std::string> ChooseSeriesOrDSDir(bool dirMode, std::string_view defaultPath, std::string_view prompt);

}  // namespace zk
