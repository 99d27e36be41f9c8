/*
 * Builds and runs the formula dialog as a modal Qt dialog over a TForFrm. It holds a prompt label,
 * a monospace line edit limited to kFormulaCapacity, the "Compute Now" box, and OK and Cancel
 * buttons. Text passes through the Cp1252 conversions. InstallFormulaDialog registers it under
 * "TForFrm".
 */
#include "gui/data/formula_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/column_commands.h"
#include "data/column_formulas.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"

namespace zk::gui {

namespace {

bool RunFormulaDialog(Dialog& dialog) {
  // A reference dynamic_cast throws std::bad_cast when the dialog is not a TForFrm.
  auto& form = dynamic_cast<TForFrm&>(dialog);
  QDialog d(QApplication::activeWindow());
  d.setObjectName("ForFrm");
  d.setWindowTitle(CaptionText(form.Caption));
  // Every widget and layout is parented to d, so all of them go when d leaves scope.
  auto* layout = new QVBoxLayout(&d);
  auto* label = new QLabel(&d);
  label->setObjectName("Label1");
  layout->addWidget(label);
  auto* edit = new QLineEdit(FromCp1252(form.Edit1), &d);
  edit->setObjectName("Edit1");
  SetPrompt(*label, form.Label1, edit);
  edit->setMaxLength(static_cast<int>(kFormulaCapacity));
  QFont courier("Courier New");
  courier.setStyleHint(QFont::Monospace);
  edit->setFont(courier);
  // The edit is wide enough for half the capacity in 'M's of the chosen font.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(static_cast<int>(kFormulaCapacity) / 2, 'M')));
  layout->addWidget(edit);
  auto* computeNow = new QCheckBox("Compute Now", &d);
  computeNow->setObjectName("CheckBox1");
  computeNow->setChecked(TForFrm::ComputeNow);
  layout->addWidget(computeNow);
  auto* ok = new QPushButton("OK", &d);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", &d);
  cancel->setObjectName("Button2");
  QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Blocks until OK, Cancel or closing the window.
  const bool accepted = d.exec() == QDialog::Accepted;
  // The box is the dialog's own: Cancel leaves it as it was clicked.
  TForFrm::ComputeNow = computeNow->isChecked();
  // Edit1 changes only on OK.
  if (accepted) form.Edit1 = ToCp1252(edit->text());
  return accepted;
}

}  // namespace

void InstallFormulaDialog() { RegisterDialog("TForFrm", &RunFormulaDialog); }

}  // namespace zk::gui
