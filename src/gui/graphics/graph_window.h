// The Graph definitions window's Qt face (menus and the painted curve list) and
// the Qt forms of its five dialogs.
#pragma once

#include <memory>

#include "platform/form.h"

namespace zk::gui {

std::unique_ptr<FormView> MakeGraphWindow(Form& form);

// Registers the window's view and the forms TRngDlg, TCurNums, TCurvS, TAxisS
// and TGraphS; InstallQtApplication calls it.
void InstallGraphWindowForms();

}  // namespace zk::gui
