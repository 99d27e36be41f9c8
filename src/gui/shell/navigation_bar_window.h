// The navigation bar's window: a small stay-on-top strip of six bold buttons.
#pragma once

#include <memory>

#include "platform/form.h"

namespace zk::gui {

std::unique_ptr<FormView> MakeNavigationBarWindow(Form& form);

}  // namespace zk::gui
