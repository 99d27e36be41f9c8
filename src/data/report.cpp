#include "data/report.h"

#include "platform/text.h"
#include "platform/ui.h"

namespace zk {

void ShowShortMessage(std::string_view message) { CurrentUi().ShowMessage(CutTo(message, kMessageCapacity)); }
void ReportWarning(std::string_view message) { ShowShortMessage(message); }
void ShowPlainMessage(std::string_view text) { CurrentUi().ShowMessage(text); }

}  // namespace zk
