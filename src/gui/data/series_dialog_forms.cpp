/*
 * Qt boxes for five small series dialogs, each built from FormBox helpers and registered under its
 * form's type name. Each run function casts the Dialog to its form type, fills line edits or a
 * combo from the form's fields, and runs the box modally. On OK the widget values are copied into
 * the form. Then the form's OKClick, where the dialog has one, decides whether the box closes.
 * Cancel closes without copying, and each function returns true only when the box was accepted.
 */
#include "gui/data/series_dialog_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "data/series_dialogs.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"

namespace zk::gui {

namespace {

// A dialog box with a title and no border icons.
class FormBox : public QDialog {
 public:
  // Parented to the active window, so the modal box opens over it. With no border icons, the box
  // closes only through its buttons or Esc.
  FormBox(const char* name, const std::string& caption) : QDialog(QApplication::activeWindow()) {
    setObjectName(name);
    setWindowTitle(CaptionText(caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  }

  // A maxLength of 0 or below keeps QLineEdit's default limit.
  QLineEdit* Edit(const char* name, const std::string& text, int maxLength = 0) {
    auto* edit = new QLineEdit(FromCp1252(text), this);
    edit->setObjectName(name);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
  }

  // The prompt of `field`.
  QLabel* Label(const char* name, const std::string& text, QWidget* field) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    SetPrompt(*label, text, field);
    return label;
  }

  // OK runs the check (the dialog stays open when it refuses); Cancel closes.
  QHBoxLayout* Buttons(const char* okName, const char* cancelName, std::function<bool()> onOk) {
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(okName);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName(cancelName);
    QObject::connect(ok, &QPushButton::clicked, this, Guarded([this, onOk = std::move(onOk)] {
      if (onOk()) accept();
    }));
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
  }

  // Focus with all text selected, so typing replaces the shown value.
  static void FocusSelected(QLineEdit* edit) {
    edit->setFocus();
    edit->selectAll();
  }
};

// Returns false for a dialog that is not a TNameFrm. The series name has no length limit; each
// description line is capped at kLineCapacity characters.
bool RunNameForm(Dialog& dialog) {
  auto* form = dynamic_cast<TNameFrm*>(&dialog);
  if (!form) return false;
  FormBox box("NameFrm", form->Caption);
  const int line = static_cast<int>(TNameFrm::kLineCapacity);
  QLineEdit* edit1 = box.Edit("Edit1", form->Edit1);
  QLineEdit* edit2 = box.Edit("Edit2", form->Edit2, line);
  QLineEdit* edit3 = box.Edit("Edit3", form->Edit3, line);
  auto* grid = new QGridLayout;
  grid->addWidget(box.Label("Label1", "Series name:", edit1), 0, 0);
  grid->addWidget(edit1, 0, 1);
  grid->addWidget(box.Label("Label2", "Description line 1:", edit2), 1, 0);
  grid->addWidget(edit2, 1, 1);
  grid->addWidget(box.Label("Label3", "Description line 2:", edit3), 2, 0);
  grid->addWidget(edit3, 2, 1);
  auto* layout = new QVBoxLayout(&box);
  layout->addLayout(grid);
  // The fields are copied on every OK press, including one that OKClick refuses, so after a
  // refusal the form holds the last typed values.
  layout->addLayout(box.Buttons("OKButton", "CanButton", [&] {
    form->Edit1 = ToCp1252(edit1->text());
    form->Edit2 = ToCp1252(edit2->text());
    form->Edit3 = ToCp1252(edit3->text());
    return form->OKClick();
  }));
  // Fixed width of 520 pixels, with the height the layout asks for.
  box.resize(520, box.sizeHint().height());
  FormBox::FocusSelected(edit1);
  return box.exec() == QDialog::Accepted;
}

// Returns false for a dialog that is not a TUseDlg. The two limits are edited as text and judged
// by OKClick.
bool RunUseForm(Dialog& dialog) {
  auto* form = dynamic_cast<TUseDlg*>(&dialog);
  if (!form) return false;
  FormBox box("UseDlg", "Change Row Use limits");
  QLineEdit* edit1 = box.Edit("Edit1", form->Edit1);
  QLineEdit* edit2 = box.Edit("Edit2", form->Edit2);
  auto* grid = new QGridLayout;
  grid->addWidget(box.Label("Label1", "From:", edit1), 0, 0);
  grid->addWidget(edit1, 0, 1);
  grid->addWidget(box.Label("Label2", "To:", edit2), 1, 0);
  grid->addWidget(edit2, 1, 1);
  auto* layout = new QVBoxLayout(&box);
  layout->addLayout(grid);
  layout->addLayout(box.Buttons("Button1", "Button2", [&] {
    form->Edit1 = ToCp1252(edit1->text());
    form->Edit2 = ToCp1252(edit2->text());
    return form->OKClick();
  }));
  FormBox::FocusSelected(edit1);
  return box.exec() == QDialog::Accepted;
}

// Returns false for a dialog that is not a TDecFrm. The choice is an index into TDecFrm::kItems,
// since the combo is filled from that table in order.
bool RunDecimalForm(Dialog& dialog) {
  auto* form = dynamic_cast<TDecFrm*>(&dialog);
  if (!form) return false;
  FormBox box("DecFrm", "Number display");
  auto* combo = new QComboBox(&box);
  combo->setObjectName("ComboBox1");
  for (const char* item : TDecFrm::kItems) combo->addItem(item);
  combo->setCurrentIndex(form->ItemIndex);  // -1 shows no item
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(combo);
  layout->addLayout(box.Buttons("Button1", "Button2", [&] {
    // There is no check: any index is stored, including -1 when no item was shown or picked.
    form->ItemIndex = combo->currentIndex();
    return true;
  }));
  combo->setFocus();
  return box.exec() == QDialog::Accepted;
}

// Returns false for a dialog that is not a TRealEntry. The prompt text comes from the form and
// sits above the edit.
bool RunRealEntryForm(Dialog& dialog) {
  auto* form = dynamic_cast<TRealEntry*>(&dialog);
  if (!form) return false;
  FormBox box("RealEntry", "Enter/edit value:");
  QLineEdit* edit1 = box.Edit("Edit1", form->Edit1);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(box.Label("Label1", form->Label1, edit1));
  layout->addWidget(edit1);
  layout->addLayout(box.Buttons("Button1", "Button2", [&] {
    form->Edit1 = ToCp1252(edit1->text());
    return form->OKClick();
  }));
  box.resize(420, box.sizeHint().height());
  FormBox::FocusSelected(edit1);
  return box.exec() == QDialog::Accepted;
}

// Returns false for a dialog that is not a TSimplFrm. Like the one-number entry, but with no
// check: OK copies the text and always closes.
bool RunSimpleForm(Dialog& dialog) {
  auto* form = dynamic_cast<TSimplFrm*>(&dialog);
  if (!form) return false;
  FormBox box("SimplFrm", form->Caption);
  QLineEdit* edit1 = box.Edit("Edit1", form->Edit1);
  auto* row = new QHBoxLayout;
  row->addWidget(box.Label("Label1", form->Label1, edit1));
  row->addWidget(edit1, 1);
  auto* layout = new QVBoxLayout(&box);
  layout->addLayout(row);
  layout->addLayout(box.Buttons("Button1", "Button2", [&] {
    form->Edit1 = ToCp1252(edit1->text());
    return true;
  }));
  box.resize(360, box.sizeHint().height());
  FormBox::FocusSelected(edit1);
  return box.exec() == QDialog::Accepted;
}

}  // namespace

// Each name maps a dialog of that form type to its run function.
void RegisterSeriesDialogForms() {
  RegisterDialog("TNameFrm", &RunNameForm);
  RegisterDialog("TUseDlg", &RunUseForm);
  RegisterDialog("TDecFrm", &RunDecimalForm);
  RegisterDialog("TRealEntry", &RunRealEntryForm);
  RegisterDialog("TSimplFrm", &RunSimpleForm);
}

}  // namespace zk::gui
