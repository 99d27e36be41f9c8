#include "gui/qt_application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <map>

#include "gui/data/formula_dialog.h"
#include "gui/data/log_window.h"
#include "gui/data/series_chooser_forms.h"
#include "gui/data/series_dialog_forms.h"
#include "gui/data/worksheet_window.h"
#include "gui/graphics/drawing_window.h"
#include "gui/graphics/graph_window.h"
#include "gui/graphics/print_forms.h"
#include "gui/shell/batch_window.h"
#include "gui/shell/main_bar_window.h"
#include "gui/shell/navigation_bar_window.h"
#include "gui/shell/tutorial_window.h"

namespace zk::gui {

namespace {
std::map<std::string, ViewMaker>& Makers() {
  static std::map<std::string, ViewMaker> makers;
  return makers;
}
}  // namespace

void RegisterView(const std::string& formName, ViewMaker maker) { Makers()[formName] = std::move(maker); }

void InstallQtApplication() {
  RegisterView("Form1", &MakeMainBarWindow);
  RegisterView("LogFrm", &MakeLogWindow);
  RegisterView("NavFrm", &MakeNavigationBarWindow);
  RegisterView("WkFrm", &MakeWorksheetWindow);
  RegisterSeriesChooserForms();
  RegisterSeriesDialogForms();
  InstallFormulaDialog();
  RegisterView("BatFrm", &MakeBatchWindow);
  RegisterRunImmediateDialog();
  RegisterView("TutFrm", &MakeTutorialWindow);
  RegisterView("DrFrm", &MakeDrawingWindow);
  RegisterView("OKFrm", &MakeCursorPromptWindow);
  RegisterDrawingDialogs();
  InstallPrintAndBlockForms();
  InstallGraphWindowForms();

  QApplication::setQuitOnLastWindowClosed(false);
  App().ViewFactory = [](Form& form) {
    auto it = Makers().find(form.Name());
    if (it == Makers().end()) return;
    if (auto view = it->second(form)) form.SetView(std::move(view));
  };
  App().OnTerminate = [] { QCoreApplication::exit(0); };
  App().OnMinimize = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->showMinimized();
  };
}

void RunMessageLoop() {
  // exit() before the loop runs is lost: the flag says the program has ended.
  if (App().Terminated()) return;
  QApplication::exec();
}

void FlushDeletedWidgets() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace zk::gui
