// The program-wide message routine. Failures travel back to callers through
// ErrorFlag (series_store.h); messages reach the user through the current Ui.
#pragma once

#include <string>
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

// Why an operation failed, in words for the reason line of a failed script
// statement ("no DSDir matches .X"), where the message says too little or the
// failure is silent. The messages stay as they are; the windows show only them.
// The first cause noted since ClearFailureCause stands: the innermost failure
// knows most.
void NoteFailureCause(std::string cause);
// The cause noted since ClearFailureCause, else the last message that
// ReportWarning or ShowPlainMessage showed since then; empty when neither.
std::string FailureCauseOrMessage();
void ClearFailureCause();

}  // namespace zk
