/*
 * Shows the main bar: a plain-text hint label and one Window menu whose items call TForm1
 * handlers. Each handler is followed by Refresh, whose only job is to set the Show Navigation Bar
 * check mark from the controller's flag.
 */
#include "gui/shell/main_bar_window.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <functional>

#include "gui/form_view.h"
#include "gui/guarded.h"
#include "shell/main_bar.h"

namespace zk::gui {

namespace {

class MainBarWindow : public QtFormView {
 public:
  MainBarWindow(TForm1& form, QMainWindow* window) : QtFormView(form, window), form_(form) {
    auto* label = new QLabel("F6 = select windows, F7 = RunZKS, F8 = Run Imm", window);
    label->setObjectName("Label1");
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(8, 8, 8, 8);
    window->setCentralWidget(label);

    // The bar holds the one menu; every item lives in it, where the check mark
    // of "Show Navigation Bar" can be seen (a bar item shows none).
    QMenuBar* bar = window->menuBar();
    QMenu* windowMenu = bar->addMenu("&Window(F6)");
    windowMenu->setObjectName("Window1");
    // F6, F7 and F8 are window shortcuts, reaching these items while this window is active.
    Item(windowMenu, "Worksheetfordata1", "&Worksheet for data", Qt::Key_F6, &TForm1::Worksheetfordata1Click);
    Item(windowMenu, "Graphdefinitions1", "&Graph definitions", 0, &TForm1::Graphdefinitions1Click);
    Item(windowMenu, "Drawing1", "&Drawing", 0, &TForm1::Drawing1Click);
    Item(windowMenu, "ShowRunZKS1", "&Show RunZKS", Qt::Key_F7, &TForm1::ShowRunZKS1Click);
    Item(windowMenu, "RunImmediateFile1", "&Run Immediate File", Qt::Key_F8, &TForm1::RunImmediateFile1Click);
    // Kept so Refresh can set its check mark; it is the only checkable item.
    showNavigationBar_ =
        Item(windowMenu, "ShowNavigationBar1", "Show Navigation Bar", 0, &TForm1::ShowNavigationBar1Click);
    showNavigationBar_->setCheckable(true);
    Item(windowMenu, "Tutorial1", "Tutorial Hints", 0, &TForm1::Tutorial1Click);

    window->move(4, 210);
    // 60 pixels for the label plus whatever height the menu bar needs on this platform.
    window->resize(585, 60 + bar->sizeHint().height());
    Refresh();
  }

  void Refresh() override { showNavigationBar_->setChecked(form_.ShowNavigationBar1Checked); }

 private:
  // Takes a TForm1 member function through std::function and calls it on form_, so each caller
  // passes just the member's address.
  QAction* Item(QWidget* parent, const char* name, const char* caption, int key, std::function<void(TForm1&)> handler) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(name);
    if (key) action->setShortcut(QKeySequence(key));
    // The check mark is the controller's: Qt's own toggle is undone by Refresh.
    QObject::connect(action, &QAction::triggered, action, Guarded([this, handler = std::move(handler)] {
      handler(form_);
      Refresh();
    }));
    parent->addAction(action);
    return action;
  }

  TForm1& form_;
  QAction* showNavigationBar_ = nullptr;
};

}  // namespace

// Returns null unless the form is a TForm1.
std::unique_ptr<FormView> MakeMainBarWindow(Form& form) {
  auto* bar = dynamic_cast<TForm1*>(&form);
  if (!bar) return nullptr;
  return std::make_unique<MainBarWindow>(*bar, new QMainWindow);
}

}  // namespace zk::gui
