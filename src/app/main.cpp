// zkvor: the windows when a display exists; otherwise a headless run of the
// command-line script with no Qt object at all.
#include <cstdlib>

#include "platform/console_ui.h"
#include "platform/process.h"
#include "platform/runtime_error.h"
#include "platform/ui.h"
#include "shell/startup.h"

#ifdef ZK_HAVE_GUI
#include <QApplication>

#include "gui/qt_application.h"
#include "gui/qt_ui.h"
#endif

namespace {

// main is the last event boundary: a failure that escapes the start is shown
// and ends the run as a script that could not be run.
constexpr int kStartFailed = 2;

[[maybe_unused]] bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

#ifdef ZK_HAVE_GUI
int RunWithWindows(char* programName) {
  // Qt sees only the program name: the arguments are the script and its
  // parameters, none of them Qt's options.
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  QApplication app(qtArgc, qtArgv);
  QApplication::setApplicationName("zkvor");
  QGuiApplication::setDesktopFileName("zkvor");
  zk::gui::QtUi ui;
  zk::SetCurrentUi(&ui);
  zk::gui::InstallQtApplication();

  int status = 0;
  std::optional<zk::ScriptOutcome> outcome;
  if (!zk::RunGuarded([&outcome] { outcome = zk::StartProgram(); }))
    status = kStartFailed;
  else if (zk::App().Terminated())
    status = zk::ExitStatusOf(outcome);
  else
    zk::gui::RunMessageLoop();

  zk::DestroyProgramWindows();
  zk::gui::FlushDeletedWidgets();
  zk::SetCurrentUi(nullptr);
  return status;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  zk::SetCommandLine(argc, argv);
#ifdef ZK_HAVE_GUI
  if (DisplayAvailable()) return RunWithWindows(argv[0]);
#endif
  zk::ConsoleUi console;
  zk::SetCurrentUi(&console);
  int status = kStartFailed;
  zk::RunGuarded([&status] { status = zk::RunHeadless(); });
  zk::SetCurrentUi(nullptr);
  return status;
}
