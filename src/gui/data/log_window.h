// The log window: the report lines in a fixed-pitch list, "&File" saves them,
// "&Close" hides the window.
#pragma once

#include <memory>

#include "platform/form.h"

namespace zk::gui {

std::unique_ptr<FormView> MakeLogWindow(Form& form);

}  // namespace zk::gui
