// The main bar's window: caption "Zelkop", the hint label and the menu.
#pragma once

#include <memory>

#include "platform/form.h"

namespace zk::gui {

std::unique_ptr<FormView> MakeMainBarWindow(Form& form);

}  // namespace zk::gui
