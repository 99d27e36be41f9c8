// Shows the batch window with a script file opened in it and stepped twice, and
// writes a screenshot as PNG: how the memo shows the script's letters (UTF-8 or
// Windows-1252) and marks where the scan stands. Needs a display; run it under
// Xvfb:
//
//   xvfb-run -a build/tools/batch_window_screenshot SCRIPT.ZKS [out.png]

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <string>

#include "gui/qt_application.h"
#include "platform/scripted_ui.h"
#include "platform/ui.h"
#include "shell/batch_window.h"
#include "shell/startup.h"
#include "shell/window_hooks.h"

int main(int argc, char** argv) {
  using namespace zk;
  if (argc < 2) {
    std::fprintf(stderr, "usage: batch_window_screenshot SCRIPT.ZKS [out.png]\n");
    return 2;
  }
  QApplication app(argc, argv);
  const std::string out = argc > 2 ? argv[2] : "batch_window.png";
  gui::InstallQtApplication();
  StartProgram();
  // The open dialog's answer, and whatever the two statements ask, come from here.
  ScriptedUi answers;
  ScopedUi scope(answers);
  answers.FileAnswers = {std::filesystem::absolute(argv[1])};
  BatFrm->Open1Click();
  BatFrm->StepButtonClick();
  BatFrm->StepButtonClick();
  ShowBatchWindow();

  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "BatFrm") window = w;
  if (!window) {
    std::fprintf(stderr, "no batch window\n");
    return 1;
  }
  window->raise();
  for (int i = 0; i < 20; ++i) app.processEvents();
  if (!window->grab().save(QString::fromStdString(out))) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %s, wrote %s\n", argv[1], BatFrm->ScriptUtf8 ? "UTF-8" : "Windows-1252", out.c_str());
  return 0;
}
