// Drives modal dialogs from within their own loop: the action runs as soon as a
// modal widget of that name is shown.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace zk::gui {

inline void WhenModal(const char* name, std::function<void(QWidget*)> action, int triesLeft = 200) {
  QTimer::singleShot(5, [name, action = std::move(action), triesLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == name) {
      action(modal);
    } else if (triesLeft > 0) {
      WhenModal(name, std::move(action), triesLeft - 1);
    }
  });
}

}  // namespace zk::gui
