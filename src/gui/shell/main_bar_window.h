// The main bar's window: caption "Zelkop", the hint label and the menu.
#pragma once

#include <memory>

#include "platform/form.h"

class QAction;

namespace zk {
class TForm1;
}

namespace zk::gui {

std::unique_ptr<FormView> MakeMainBarWindow(Form& form);

}  // namespace zk::gui
