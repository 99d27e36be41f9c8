// The Qt forms of the series chooser (TSerFrm) and the tree chooser (TTVfrm).
#pragma once

namespace zk::gui {

// Registers both forms with QtUi.
void RegisterSeriesChooserForms();

}  // namespace zk::gui
