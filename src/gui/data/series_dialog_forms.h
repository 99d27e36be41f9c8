// The Qt forms of the series dialogs: series name and description (TNameFrm),
// row-use limits (TUseDlg), number display (TDecFrm), the one-number entry
// (TRealEntry) and the plain prompt (TSimplFrm).
#pragma once

namespace zk::gui {

// Registers the forms with QtUi.
void RegisterSeriesDialogForms();

}  // namespace zk::gui
