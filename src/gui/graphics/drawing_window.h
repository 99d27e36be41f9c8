// The Qt face of the Drawing window and of its cursor prompt; the small
// drawing dialogs' forms.
#pragma once

#include <memory>

#include "platform/form.h"

class QImage;

namespace zk {
class MonoImage;
}

namespace zk::gui {

std::unique_ptr<FormView> MakeDrawingWindow(Form& form);
std::unique_ptr<FormView> MakeCursorPromptWindow(Form& form);
// The forms of the font, code table, line code, angle and numeric move dialogs.
void RegisterDrawingDialogs();

// A QImage over the bits of a 1-bit image (black = clear bit); valid only
// while the image is neither changed in size nor freed.
QImage WrapMonoImage(const MonoImage& image);

}  // namespace zk::gui
