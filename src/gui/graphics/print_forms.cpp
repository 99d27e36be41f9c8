/*
 * Builds the Qt faces of the two block guide windows and the dots-per-inch dialog, and installs
 * them together with the page printer. Each window is laid out once from the core form's texts.
 * Its buttons call the form's click handlers through Guarded. The BlkBox2 check box writes
 * straight into the form's ORBox1Checked, and Refresh copies that field back into the box. The
 * dialog is modal: it shows Edit1 and Edit2 from the TPdpifrm and writes them back only when OK
 * ends it.
 */
#include "gui/graphics/print_forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "graphics/blocks.h"
#include "graphics/printing.h"
#include "gui/form_view.h"
#include "gui/graphics/page_printer.h"
#include "gui/guarded.h"
#include "gui/qt_application.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"

namespace zk::gui {

namespace {

// The text arrives as the core's Windows-1252 bytes and is converted. The object name carries the
// core control's name.
QLabel* Label(QWidget* parent, const char* name, const std::string& text) {
  auto* label = new QLabel(FromCp1252(text), parent);
  label->setObjectName(name);
  return label;
}

template <class F>
QPushButton* Button(QWidget* parent, const char* name, const char* text, F onClick) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  // The click runs through Guarded, so a run-time error in the form's handler ends only that
  // command. With the window as receiver, the connection goes when the window is destroyed.
  QObject::connect(button, &QPushButton::clicked, parent, Guarded(std::move(onClick)));
  return button;
}

// Modeless guide windows stay on top and leave the keyboard to the Drawing window.
QWidget* GuideWindow(Qt::WindowFlags kind) {
  // CustomizeWindowHint with only the title hint keeps a title bar but drops the close, minimise
  // and maximise buttons, so the window ends only through its own buttons.
  auto* w = new QWidget(nullptr, kind | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  return w;
}

class BlkBox2Window : public QtFormView {
 public:
  // The view keeps a reference to its form, so the form must outlive it.
  BlkBox2Window(TBlkBox2& form, QWidget* w) : QtFormView(form, w), form_(form) {
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(Label(w, "Label1", form.Label1));
    or_ = new QCheckBox("OR with destination", w);
    or_->setObjectName("ORBox1");
    // setChecked in Refresh fires toggled only when the state changes, and then writes back the
    // same value the form already holds.
    QObject::connect(or_, &QCheckBox::toggled, w, [this](bool on) { form_.ORBox1Checked = on; });
    layout->addWidget(or_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button(w, "Button1", "OK", [&form] { form.Button1Click(); }));
    buttons->addWidget(Button(w, "Button2", "Cancel", [&form] { form.Button2Click(); }));
    layout->addLayout(buttons);
    // Until this call the box is unchecked whatever the form holds.
    Refresh();
  }
  void Refresh() override { or_->setChecked(form_.ORBox1Checked); }

 private:
  TBlkBox2& form_;
  QCheckBox* or_;
};

// The dots-per-inch dialog over the core's TPdpifrm fields.
bool RunPdpiDialog(Dialog& dialog) {
  // A reference dynamic_cast throws std::bad_cast if this name is registered for a dialog of
  // another type.
  auto& form = dynamic_cast<TPdpifrm&>(dialog);
  QDialog d(QApplication::activeWindow());
  d.setObjectName("Pdpifrm");
  d.setWindowTitle(CaptionText(form.Caption));
  auto* grid = new QGridLayout(&d);
  auto* edit1 = new QLineEdit(FromCp1252(form.Edit1), &d);
  edit1->setObjectName("Edit1");
  auto* edit2 = new QLineEdit(FromCp1252(form.Edit2), &d);
  edit2->setObjectName("Edit2");
  // The labels start empty: SetPrompt sets their text and makes each field its buddy, so
  // Alt+letter moves to that field.
  QLabel* label1 = Label(&d, "Label1", {});
  QLabel* label2 = Label(&d, "Label2", {});
  SetPrompt(*label1, form.Label1, edit1);
  SetPrompt(*label2, form.Label2, edit2);
  grid->addWidget(label1, 0, 0);
  grid->addWidget(edit1, 0, 1);
  grid->addWidget(label2, 1, 0);
  grid->addWidget(edit2, 1, 1);
  auto* ok = new QPushButton("OK", &d);
  ok->setObjectName("Button1");
  // As default, OK is pressed by Enter in either field.
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", &d);
  cancel->setObjectName("Button2");
  QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 2, 0, 1, 2);
  // On Cancel or closing, the form's Edit1 and Edit2 keep their earlier values.
  if (d.exec() != QDialog::Accepted) return false;
  form.Edit1 = ToCp1252(edit1->text());
  form.Edit2 = ToCp1252(edit2->text());
  return true;
}

}  // namespace

std::unique_ptr<FormView> MakeBlkBox1Window(Form& form) {
  auto& box = dynamic_cast<TBlkBox1&>(form);
  // BlkBox1 has nothing to refresh, so a plain QtFormView serves. Its labels are set only here, so
  // later changes to Label1 or Label2 are not shown.
  QWidget* w = GuideWindow(Qt::Tool);
  auto view = std::make_unique<QtFormView>(form, w);
  auto* layout = new QVBoxLayout(w);
  layout->addWidget(Label(w, "Label1", box.Label1));
  layout->addWidget(Label(w, "Label2", box.Label2));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button(w, "Button1", "OK", [&box] { box.Button1Click(); }));
  buttons->addWidget(Button(w, "Button2", "Cancel", [&box] { box.Button2Click(); }));
  layout->addLayout(buttons);
  return view;
}

std::unique_ptr<FormView> MakeBlkBox2Window(Form& form) {
  // Unlike BlkBox1's tool window, this one is a dialog-kind top level, still modeless and on top.
  return std::make_unique<BlkBox2Window>(dynamic_cast<TBlkBox2&>(form), GuideWindow(Qt::Dialog));
}

void InstallPrintAndBlockForms() {
  RegisterView("BlkBox1", &MakeBlkBox1Window);
  RegisterView("BlkBox2", &MakeBlkBox2Window);
  RegisterDialog("TPdpifrm", &RunPdpiDialog);
  // The printer is a function static, so the pointer handed to the cores stays valid for the
  // program's life.
  SetPagePrinter(&ThePagePrinter());
}

}  // namespace zk::gui
