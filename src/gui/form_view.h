// The Qt face of a top-level window: the controller decides, the widget follows.
// The close box asks the controller (Form::Close) instead of closing the widget;
// the widget is deleted only later, since its own handler may be on the stack
// when its controller is freed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/form.h"

namespace zk::gui {

class CloseBoxFilter;

// Raises and activates a top-level window now, and once more when the modal
// dialogs up now or opened next have closed (the latest call wins): under a
// window manager a closing dialog gives the focus back to its own parent.
void BringToFront(QWidget* window);
// A window that has just been put on the screen again: BringToFront waits for
// the window manager to map it before it settles.
void NoteComing(QWidget* window);

class QtFormView : public FormView {
 public:
  // Takes the top-level widget over; it gets the form's name as object name.
  QtFormView(Form& form, QWidget* widget);
  ~QtFormView() override;
  QtFormView(const QtFormView&) = delete;
  QtFormView& operator=(const QtFormView&) = delete;

  void SetVisible(bool visible) override;
  void SetWindowState(WindowState state) override;
  void SetCaption(std::string_view caption) override;

  QWidget* Widget() const { return widget_; }
  Form& Controller() const { return form_; }

 private:
  Form& form_;
  QPointer<QWidget> widget_;
  CloseBoxFilter* filter_;
};

// Sends the widget's close events to the controller.
class CloseBoxFilter : public QObject {
 public:
  CloseBoxFilter(Form* form, QObject* parent) : QObject(parent), form_(form) {}
  void Detach() { form_ = nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Form* form_;
};

}  // namespace zk::gui
