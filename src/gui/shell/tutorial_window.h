// The tutorial window: a small stay-on-top dialog over the other windows.
#pragma once

#include <memory>

#include "platform/form.h"

namespace zk::gui {

std::unique_ptr<FormView> MakeTutorialWindow(Form& form);

}  // namespace zk::gui
