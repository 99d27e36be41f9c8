/*
 * Shows messages through the current Ui, keeping the last text shown and the first failure cause
 * noted, so FailureCauseOrMessage can tell a failed script statement why.
 */
#include "data/report.h"

#include "platform/text.h"
#include "platform/ui.h"

namespace zk {

namespace {

std::string failureCause;
std::string lastMessage;

}  // namespace

void ShowShortMessage(std::string_view message) {
  // Cut to kMessageCapacity before it is kept and shown.
  const std::string shown = CutTo(message, kMessageCapacity);
  lastMessage = shown;
  CurrentUi().ShowMessage(shown);
}
void ReportWarning(std::string_view message) { ShowShortMessage(message); }
void ShowPlainMessage(std::string_view text) {
  lastMessage = text;
  CurrentUi().ShowMessage(text);
}

void NoteFailureCause(std::string cause) {
  if (failureCause.empty()) failureCause = std::move(cause);
}

std::string FailureCauseOrMessage() { return failureCause.empty() ? lastMessage : failureCause; }

void ClearFailureCause() {
  failureCause.clear();
  lastMessage.clear();
}

}  // namespace zk
