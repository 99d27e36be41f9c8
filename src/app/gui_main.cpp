// zkvor-gui: the windows. zkvor hands over to it when a display answers; started
// by itself without one, it runs headless as zkvor does.
#include <QApplication>

#include "app/headless_run.h"
#include "gui/qt_application.h"
#include "gui/qt_ui.h"
#include "platform/display.h"
#include "platform/process.h"

namespace {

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
    status = 2;
  else if (zk::App().Terminated())
    status = zk::ExitStatusOf(outcome);
  else
    zk::gui::RunMessageLoop();

  zk::DestroyProgramWindows();
  zk::gui::FlushDeletedWidgets();
  zk::SetCurrentUi(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  zk::SetCommandLine(argc, argv);
  if (zk::DisplayAnswers()) return RunWithWindows(argv[0]);
  return zk::RunWithoutWindows();
}
