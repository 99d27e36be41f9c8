// The program-wide message routine. Failures travel back to callers through
// ErrorFlag (series_store.h); messages reach the user through the current Ui.
#pragma once

#include <string_view>

namespace zk {

constexpr std::size_t kMessageCapacity = 87;

// Shows the message, cut to 87 characters, in the plain message box and waits
// for OK. Writes nothing to the log; leaves ErrorFlag as it is.
void ReportWarning(std::string_view message);
// The step that turns the short string into the box's text.
void ShowShortMessage(std::string_view message);
// The plain message box with the whole text (messages shown without the cut).
void ShowPlainMessage(std::string_view text);

}  // namespace zk
