/*
 * Shows the TLogFrm lines in a monospace list, which forms the central widget of a main window.
 * Its File and Close menu actions pass their clicks to the form's handlers. Refresh keeps the list
 * in step with the lines, and Append adds lines from a given index.
 */
#include "gui/data/log_window.h"

#include <QAction>
#include <QFont>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <functional>

#include "data/log.h"
#include "gui/form_view.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"

namespace zk::gui {

namespace {

class LogWindow : public QtFormView {
 public:
  LogWindow(TLogFrm& form, QMainWindow* window) : QtFormView(form, window), form_(form) {
    list_ = new QListWidget(window);
    list_->setObjectName("ListBox1");
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    list_->setFont(font);
    // All lines share one height, which keeps a long log cheap to lay out.
    list_->setUniformItemSizes(true);
    window->setCentralWidget(list_);

    QMenuBar* bar = window->menuBar();
    Item(bar, "File1", "&File", &TLogFrm::File1Click);
    Item(bar, "Close1", "&Close", &TLogFrm::Close1Click);
    window->resize(560, 360);
    Refresh();
  }

  // Reports add lines one by one: append what is new and redo the line in
  // progress, rebuilding only when the list shrank (a cleared log).
  void Refresh() override {
    const auto& lines = form_.Lines();
    const int have = list_->count();
    const int want = static_cast<int>(lines.size());
    if (want < have) {
      list_->clear();
      Append(0);
      return;
    }
    if (have > 0) {
      QListWidgetItem* last = list_->item(have - 1);
      QString text = FromCp1252(lines[static_cast<std::size_t>(have - 1)]);
      if (last->text() != text) last->setText(text);
    }
    Append(have);
  }

 private:
  void Append(int from) {
    const auto& lines = form_.Lines();
    for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i) list_->addItem(FromCp1252(lines[i]));
  }

  void Item(QMenuBar* bar, const char* name, const char* caption, std::function<void(TLogFrm&)> handler) {
    auto* action = new QAction(caption, bar);
    action->setObjectName(name);
    // The lambda holds this, and the action is a child of the menu bar.
    QObject::connect(action, &QAction::triggered, action, Guarded([this, handler = std::move(handler)] { handler(form_); }));
    bar->addAction(action);
  }

  TLogFrm& form_;
  QListWidget* list_ = nullptr;
};

}  // namespace

std::unique_ptr<FormView> MakeLogWindow(Form& form) {
  auto* log = dynamic_cast<TLogFrm*>(&form);
  // Any form that is not a TLogFrm gets no view.
  if (!log) return nullptr;
  return std::make_unique<LogWindow>(*log, new QMainWindow);
}

}  // namespace zk::gui
