#include "gui/form_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

#include "gui/qt_text.h"
#include "platform/runtime_error.h"

namespace zk::gui {

bool CloseBoxFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
  // The controller hides, frees or keeps the window; the widget never closes itself.
  event->ignore();
  if (Form* form = form_) RunGuarded([form] { form->Close(); });
  return true;  // this filter may be detached by now: touch nothing of it
}

namespace {

// Under a window manager a modal dialog that closes hands the focus back to
// the window it was opened over, which the manager raises with it; and a
// window mapped while another is active may be stacked below it. So the window
// shown last is raised and activated again once no modal dialog is left.
class FrontWindow : public QObject {
 public:
  static FrontWindow& Instance() {
    static QPointer<FrontWindow> instance;
    if (!instance) instance = new FrontWindow(qApp);
    return *instance;
  }

  void Request(QWidget* window) {
    target_ = window;
    waits_ = 0;
    Schedule();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A modal dialog went: the windows it blocked are told.
    if (event->type() == QEvent::WindowUnblocked && target_) Schedule();
    return QObject::eventFilter(watched, event);
  }

 private:
  explicit FrontWindow(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

  void Schedule(int delayMs = 0) {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(delayMs, this, [this] { Settle(); });
  }

  // Windows shown but not yet on the screen: the window manager, once it maps
  // them, stacks them on top and may give them the focus (all the windows of
  // the start, say, shown before the message loop runs). A window it never
  // maps (on another desktop) is waited for two seconds at most.
  static bool WindowsStillComing() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || (w->windowState() & Qt::WindowMinimized)) continue;
      if (QWindow* handle = w->windowHandle(); handle && !handle->isExposed()) return true;
    }
    return false;
  }

  // Runs in the next turn of whichever event loop: inside a dialog's own loop
  // it waits for the dialog to go.
  void Settle() {
    scheduled_ = false;
    if (!target_ || QApplication::activeModalWidget()) return;
    if (WindowsStillComing() && waits_ < kMaxWaits) {
      ++waits_;
      Schedule(kWaitMs);
      return;
    }
    waits_ = 0;
    QPointer<QWidget> window = target_;
    target_ = nullptr;
    if (!window->isVisible()) return;
    window->raise();
    window->activateWindow();
  }

  static constexpr int kWaitMs = 20, kMaxWaits = 100;
  QPointer<QWidget> target_;
  bool scheduled_ = false;
  int waits_ = 0;
};

}  // namespace

void BringToFront(QWidget* window) {
  if (!window || !window->isWindow()) return;
  window->raise();
  window->activateWindow();
  FrontWindow::Instance().Request(window);
}

QtFormView::QtFormView(Form& form, QWidget* widget) : form_(form), widget_(widget) {
  widget->setObjectName(QString::fromStdString(form.Name()));
  widget->setAttribute(Qt::WA_DeleteOnClose, false);
  filter_ = new CloseBoxFilter(&form, widget);
  widget->installEventFilter(filter_);
}

QtFormView::~QtFormView() {
  if (!widget_) return;
  filter_->Detach();
  widget_->hide();
  widget_->deleteLater();
}

void QtFormView::SetVisible(bool visible) {
  if (!widget_) return;
  if (!visible) {
    widget_->hide();
    return;
  }
  widget_->show();
  // A guide window shows without taking the keyboard from the window it guides.
  if (widget_->testAttribute(Qt::WA_ShowWithoutActivating)) {
    widget_->raise();
    return;
  }
  BringToFront(widget_);
}

void QtFormView::SetWindowState(WindowState state) {
  if (!widget_) return;
  Qt::WindowStates s = widget_->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
  if (state == WindowState::Maximized) s |= Qt::WindowMaximized;
  if (state == WindowState::Minimized) s |= Qt::WindowMinimized;
  widget_->setWindowState(s);
}

void QtFormView::SetCaption(std::string_view caption) {
  if (widget_) widget_->setWindowTitle(FromCp1252(caption));
}

}  // namespace zk::gui
