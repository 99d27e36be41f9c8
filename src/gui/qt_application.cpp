#include "gui/qt_application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

#include "gui/data/formula_dialog.h"
#include "gui/form_view.h"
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

// Minimising the application minimises every window shown; as restoring an
// application does, restoring any of them (through the window manager, or by
// the program) brings the others back as they were. A window hidden meanwhile
// is only no longer minimised, so that it shows as it was when shown again.
class MinimisedWindows : public QObject {
 public:
  static MinimisedWindows& Instance() {
    static QPointer<MinimisedWindows> instance;
    if (!instance) instance = new MinimisedWindows(qApp);
    return *instance;
  }

  void MinimiseAll() {
    Forget();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !(w->windowState() & Qt::WindowMinimized)) members_.emplace_back(w);
    for (const QPointer<QWidget>& w : members_) w->installEventFilter(this);
    for (const QPointer<QWidget>& w : members_)
      if (w) w->setWindowState(w->windowState() | Qt::WindowMinimized);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange && !restoring_) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && !(w->windowState() & Qt::WindowMinimized)) RestoreAll(w);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  explicit MinimisedWindows(QObject* parent) : QObject(parent) {}

  // The window restored first stays in front of those that follow it.
  void RestoreAll(QWidget* restored) {
    restoring_ = true;
    const std::vector<QPointer<QWidget>> members = std::move(members_);
    members_.clear();
    for (const QPointer<QWidget>& w : members) {
      if (!w) continue;
      w->removeEventFilter(this);
      if (!(w->windowState() & Qt::WindowMinimized)) continue;
      w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
      if (w->isVisible()) NoteComing(w);
    }
    restoring_ = false;
    if (restored->isVisible()) BringToFront(restored);
  }

  void Forget() {
    for (const QPointer<QWidget>& w : members_)
      if (w) w->removeEventFilter(this);
    members_.clear();
  }

  std::vector<QPointer<QWidget>> members_;
  bool restoring_ = false;
};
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
  App().OnMinimize = [] { MinimisedWindows::Instance().MinimiseAll(); };
}

void RunMessageLoop() {
  // exit() before the loop runs is lost: the flag says the program has ended.
  if (App().Terminated()) return;
  QApplication::exec();
}

void FlushDeletedWidgets() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace zk::gui
