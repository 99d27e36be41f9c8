#include "gui/form_view.h"

#include <QCloseEvent>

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
  widget_->raise();
  widget_->activateWindow();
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
