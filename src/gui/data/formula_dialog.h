// The Qt form of the formula dialog ("Formula "): one column's formula text and
// the "Compute Now" check box, over the core's TForFrm fields.
#pragma once

namespace zk::gui {

void InstallFormulaDialog();

}  // namespace zk::gui
