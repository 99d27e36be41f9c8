/*
 * Builds the navigation bar from a table of six buttons, each calling its TNavFrm member on click.
 * The view keeps no state of its own; a click only forwards to the controller.
 */
#include "gui/shell/navigation_bar_window.h"

#include <QFont>
#include <functional>
#include <QPushButton>
#include <QWidget>

#include "gui/form_view.h"
#include "gui/guarded.h"
#include "shell/navigation_bar.h"

namespace zk::gui {

namespace {

// The lowest buttons start at 36 and are 25 high, so 36 + 25 = 61 fits them exactly.
constexpr int kClientHeight = 61;

class NavigationBarWindow : public QtFormView {
 public:
  NavigationBarWindow(TNavFrm& form, QWidget* window) : QtFormView(form, window), form_(form) {
    struct Button {
      const char* name;
      const char* caption;
      int left, top, width, height;
      void (TNavFrm::*handler)();
    };
    // Three columns at x 0, 32 and 64: minimize above Wk, the shorter F7 and F8 above Gr and Dr.
    const Button buttons[] = {
        {"apMin", "_", 0, 6, 25, 25, &TNavFrm::apMinClick},
        {"apWk", "Wk", 0, 36, 25, 25, &TNavFrm::apWkClick},
        {"apGr", "Gr", 32, 36, 25, 25, &TNavFrm::apGrClick},
        {"apDr", "Dr", 64, 36, 25, 25, &TNavFrm::apDrClick},
        {"apF7", "F7", 32, 12, 25, 19, &TNavFrm::apF7Click},
        {"apF8", "F8", 64, 12, 25, 19, &TNavFrm::apF8Click},
    };
    QFont bold = window->font();
    bold.setBold(true);
    for (const auto& b : buttons) {
      auto* button = new QPushButton(b.caption, window);
      button->setObjectName(b.name);
      button->setFont(bold);
      button->setGeometry(b.left, b.top, b.width, b.height);
      // A click does not take keyboard focus, so the window being worked in keeps it.
      button->setFocusPolicy(Qt::NoFocus);
      QObject::connect(button, &QPushButton::clicked, button,
                       Guarded([this, handler = std::function<void(TNavFrm&)>(b.handler)] { handler(form_); }));
    }
    // A dialog border with only the system menu and the close box; always on top.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    window->move(629, 2);
    // The width is the controller's; the height is fixed to the buttons.
    window->setFixedSize(form_.Width, kClientHeight);
  }

 private:
  TNavFrm& form_;
};

}  // namespace

std::unique_ptr<FormView> MakeNavigationBarWindow(Form& form) {
  auto* nav = dynamic_cast<TNavFrm*>(&form);
  if (!nav) return nullptr;
  return std::make_unique<NavigationBarWindow>(*nav, new QWidget);
}

}  // namespace zk::gui
