// The batch window's Qt face (memo, parameter grid, buttons, menus) and the
// run-immediate list's dialog.
#pragma once

#include <memory>
#include <string_view>

#include "platform/form.h"

class QString;

namespace zk::gui {

std::unique_ptr<FormView> MakeBatchWindow(Form& form);
// Registers the Qt form of TRunImmFrm with QtUi.
void RegisterRunImmediateDialog();

// Offset in the controller's text (every line end two, as CR LF, whatever the
// text holds there) to a position in the memo's text (one character a line
// break; in a UTF-8 text one a character, two beyond the 16-bit ones).
int MemoPosition(std::string_view text, int offset, bool utf8 = false);

}  // namespace zk::gui
