// The Qt side of the application object: each window's view is made by the
// maker registered under the form's name; the end of the program ends the
// message loop; minimising minimises every window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/form.h"

namespace zk::gui {

using ViewMaker = std::function<std::unique_ptr<FormView>(Form&)>;
void RegisterView(const std::string& formName, ViewMaker maker);

// Registers the views of the windows that exist and sets App()'s ViewFactory,
// OnTerminate and OnMinimize.
void InstallQtApplication();

// Runs the message loop until the main bar closes; returns at once when the
// program was ended before the loop (a script's @QUIT, an unreadable script).
void RunMessageLoop();

// Deletes the widgets whose deletion was deferred (after the loop, in tests).
void FlushDeletedWidgets();

}  // namespace zk::gui
