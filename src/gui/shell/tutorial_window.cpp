/*
 * Shows the tutorial as a stay-on-top dialog with a task combo box, Back and Next buttons and a
 * list of hint lines. User actions go straight to TTutFrm, and Refresh pushes the controller's
 * task index, button states and top line back into the widgets. TutorialDialog routes Escape, the
 * close box and activation to the controller. While Refresh runs, refreshing_ keeps its own scroll
 * change from being reported back as a user scroll.
 */
#include "gui/shell/tutorial_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "gui/form_view.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"
#include "shell/tutorial.h"

namespace zk::gui {

namespace {

// Escape and the close box go to the controller, which hides the window; the
// dialog's activation is the form's FormActivate.
class TutorialDialog : public QDialog {
 public:
  explicit TutorialDialog(TTutFrm& form) : form_(form) {}

  // QDialog::reject is not called, so Qt does not hide the dialog itself.
  void reject() override { RunGuarded([this] { form_.Close(); }); }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) RunGuarded([this] { form_.FormActivate(); });
    return QDialog::event(e);
  }

 private:
  TTutFrm& form_;
};

class TutorialWindow : public QtFormView {
 public:
  TutorialWindow(TTutFrm& form, TutorialDialog* dialog) : QtFormView(form, dialog), form_(form) {
    dialog->setWindowTitle(CaptionText(form.Caption()));
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    auto* label = new QLabel("Task:", dialog);
    label->setObjectName("Label1");
    QFont tenPoint = label->font();
    tenPoint.setPointSize(10);
    label->setFont(tenPoint);

    combo_ = new QComboBox(dialog);
    combo_->setObjectName("ComboBox1");
    // Task and hint texts are Windows-1252 bytes.
    for (std::string_view task : TutorialTasks) combo_->addItem(FromCp1252(task));

    back_ = new QPushButton("<<   Back", dialog);
    back_->setObjectName("Button2");
    // Only Next is default, so Enter moves forward.
    back_->setAutoDefault(false);
    next_ = new QPushButton("Next   >>", dialog);
    next_->setObjectName("Button1");
    next_->setDefault(true);

    list_ = new QListWidget(dialog);
    list_->setObjectName("ListBox1");
    list_->setUniformItemSizes(true);
    // Scrolling by item makes the scroll bar's value a line index, the unit of ListTopLine and
    // ListBox1Scrolled.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFocusPolicy(Qt::NoFocus);
    for (std::string_view line : TutorialLines) list_->addItem(FromCp1252(line));

    // The hints are wider and taller than the fixed list of the original
    // layout: the list is made as wide as the longest line (within the screen)
    // and exactly three rows of this font high.
    const QFontMetrics metrics(list_->font());
    int widest = 0;
    for (int i = 0; i < list_->count(); ++i)
      widest = std::max(widest, metrics.horizontalAdvance(list_->item(i)->text()));
    const int frame = 2 * list_->frameWidth();
    const int scroll = list_->verticalScrollBar()->sizeHint().width();
    // For example, a widest line of 700, a frame of 2 and a scroll bar of 16 give 726, then cut to
    // the screen's available width.
    int width = std::max(609, widest + frame + scroll + 8);
    if (QScreen* screen = QApplication::primaryScreen())
      width = std::min(width, screen->availableGeometry().width());
    // At least 13 pixels a row even if the font reports less.
    const int row = std::max(13, list_->sizeHintForRow(0));
    const int listHeight = kTutorialPageLines * row + frame;

    label->setGeometry(16, 3, 40, 20);
    combo_->setGeometry(56, 0, 193, 23);
    back_->setGeometry(304, 0, 75, 25);
    next_->setGeometry(416, 0, 75, 25);
    list_->setGeometry(0, 26, width, listHeight);
    // The list starts at y 26, and one more pixel ends the dialog just below it.
    dialog->setFixedSize(width, 26 + listHeight + 1);
    dialog->move(0, 109);

    // Chosen by the user only: a programmatic index change (the activation
    // setting it back) must not reset the page.
    QObject::connect(combo_, &QComboBox::activated, combo_,
                     [this](int index) { RunGuarded([this, index] { form_.ComboBox1Change(index); }); });
    QObject::connect(next_, &QPushButton::clicked, next_, Guarded([this] { form_.Button1Click(); }));
    QObject::connect(back_, &QPushButton::clicked, back_, Guarded([this] { form_.Button2Click(); }));
    // Reports scroll bar moves to the controller unless Refresh itself set the value.
    QObject::connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, list_, [this](int value) {
      if (!refreshing_) form_.ListBox1Scrolled(value);
    });
    Refresh();
  }

  void Refresh() override {
    // Set first and cleared last so the setValue below does not reach ListBox1Scrolled.
    refreshing_ = true;
    combo_->setCurrentIndex(form_.ComboIndex());
    next_->setEnabled(form_.NextEnabled());
    back_->setEnabled(form_.BackEnabled());
    list_->verticalScrollBar()->setValue(form_.ListTopLine());
    refreshing_ = false;
  }

 private:
  TTutFrm& form_;
  QComboBox* combo_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* back_ = nullptr;
  QListWidget* list_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace

std::unique_ptr<FormView> MakeTutorialWindow(Form& form) {
  auto* tutorial = dynamic_cast<TTutFrm*>(&form);
  if (!tutorial) return nullptr;
  // Returns null unless the form is a TTutFrm; the dialog gets the controller it forwards to.
  return std::make_unique<TutorialWindow>(*tutorial, new TutorialDialog(*tutorial));
}

}  // namespace zk::gui
