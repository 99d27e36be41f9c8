// The Worksheet window: the grid over the controller's display model, the
// labels, the column list, the column selection boxes and the whole menu.
#pragma once

#include <memory>

#include "platform/form.h"

namespace zk::gui {

std::unique_ptr<FormView> MakeWorksheetWindow(Form& form);

}  // namespace zk::gui
