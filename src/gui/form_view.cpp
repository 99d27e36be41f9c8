#include "gui/form_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>
#include <vector>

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

// Set on a window that is to be hidden in the next turn of the message loop.
constexpr const char* kHidePending = "zkHidePending";

// Under a window manager a modal dialog that closes hands the focus back to
// the window it was opened over, which the manager raises with it; and a
// window mapped while another is active may be stacked below it. So the window
// shown last is raised and activated again once no modal dialog is left and
// the windows shown meanwhile are on the screen.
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

  // A window that has just been shown: the manager stacks it on top and may
  // give it the focus when it maps it, which may be later.
  void Shown(QWidget* window) {
    StillComing();  // those on the screen by now go
    coming_.push_back(window);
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

  bool StillComing() {
    std::erase_if(coming_, [](const QPointer<QWidget>& w) {
      return !w || !w->isVisible() || (w->windowState() & Qt::WindowMinimized) || !w->windowHandle() ||
             w->windowHandle()->isExposed();
    });
    return !coming_.empty();
  }

  // Runs in the next turn of whichever event loop: inside a dialog's own loop
  // it waits for the dialog to go.
  void Settle() {
    scheduled_ = false;
    if (!target_ || QApplication::activeModalWidget()) return;
    if (StillComing() && waits_ < kMaxWaits) {
      ++waits_;
      Schedule(kWaitMs);
      return;
    }
    QPointer<QWidget> window = target_;
    target_ = nullptr;
    if (!window->isVisible() || window->property(kHidePending).toBool()) return;
    window->raise();
    window->activateWindow();
  }

  // 20 ms a wait, three seconds at most (a window the manager never maps).
  static constexpr int kWaitMs = 20, kMaxWaits = 150;
  QPointer<QWidget> target_;
  std::vector<QPointer<QWidget>> coming_;
  bool scheduled_ = false;
  int waits_ = 0;
};

}  // namespace

void NoteComing(QWidget* window) {
  if (window) FrontWindow::Instance().Shown(window);
}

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
    // Under X the window manager withdraws a hidden window in its own time,
    // and in doing so drops its maximised state and puts back its normal
    // place. A window hidden and shown again at once (a statement closing and
    // creating again the Drawing window) would be mapped before that: the
    // manager then takes the withdrawal's leftovers for the new window (by
    // turns not maximised, a frame lower each time), or leaves a window it had
    // not mapped yet unmapped for good. So it is hidden in the next turn of
    // the message loop, unless shown again first, and never leaves the screen.
    if (widget_->isVisible() && QGuiApplication::platformName() == "xcb") {
      widget_->setProperty(kHidePending, true);
      QWidget* widget = widget_;
      QTimer::singleShot(0, widget, [widget] {
        if (widget->property(kHidePending).toBool()) widget->hide();
        widget->setProperty(kHidePending, false);
      });
      return;
    }
    widget_->hide();
    return;
  }
  widget_->setProperty(kHidePending, false);
  if (!widget_->isVisible()) {
    // Minimised by the window manager before it was hidden (Qt may learn of
    // that only afterwards, and keeps it through the withdrawal), the window
    // would come back iconic: shown means on the screen, unless minimising
    // was asked for.
    if ((widget_->windowState() & Qt::WindowMinimized) && form_.State() != WindowState::Minimized)
      widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    widget_->show();
    FrontWindow::Instance().Shown(widget_);
  }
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
