// The small Qt forms of printing and blocks: the block guide windows BlkBox1
// and BlkBox2 (modeless, on top) and the dots-per-inch dialog TPdpifrm.
#pragma once

#include <memory>

#include "platform/form.h"

namespace zk::gui {

std::unique_ptr<FormView> MakeBlkBox1Window(Form& form);
std::unique_ptr<FormView> MakeBlkBox2Window(Form& form);

// Registers the two block windows' views, the TPdpifrm dialog and the page
// printer; InstallQtApplication calls it.
void InstallPrintAndBlockForms();

}  // namespace zk::gui
