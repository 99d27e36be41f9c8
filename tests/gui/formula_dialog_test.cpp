#include "gui/data/formula_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "data/column_commands.h"
#include "gui/qt_ui.h"

namespace zk::gui {
namespace {

// Answers the dialog once it is shown: types the text, sets the check box, and
// presses OK or Cancel.
void AnswerFormulaDialog(const QString& text, bool computeNow, const char* button, QString* shownText) {
  QTimer::singleShot(0, [=] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Formula ");
    auto* edit = d->findChild<QLineEdit*>("Edit1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 87);
    *shownText = edit->text();
    edit->setText(text);
    d->findChild<QCheckBox*>("CheckBox1")->setChecked(computeNow);
    d->findChild<QPushButton*>(button)->click();
  });
}

// Cancel drops the text but leaves the box as clicked: a checked "Compute Now"
// computes after Cancel too.
TEST(FormulaDialogTest, OkTakesTheTextAndTheCheckBoxAndCancelOnlyTheBox) {
  InstallFormulaDialog();
  QtUi qt;
  ScopedUi real(qt);
  TForFrm::ComputeNow = false;
  TForFrm form;
  form.Label1 = "Column   B ";
  form.Edit1 = "A*2";
  QString shown;
  AnswerFormulaDialog("a + c[R-1]", true, "Button1", &shown);
  ASSERT_TRUE(CurrentUi().RunDialog(form));
  EXPECT_EQ(shown, "A*2");
  EXPECT_EQ(form.Edit1, "a + c[R-1]");
  EXPECT_TRUE(TForFrm::ComputeNow);

  AnswerFormulaDialog("B", false, "Button2", &shown);
  EXPECT_FALSE(CurrentUi().RunDialog(form));
  EXPECT_EQ(form.Edit1, "a + c[R-1]");
  EXPECT_FALSE(TForFrm::ComputeNow);
  AnswerFormulaDialog("C", true, "Button2", &shown);
  EXPECT_FALSE(CurrentUi().RunDialog(form));
  EXPECT_EQ(form.Edit1, "a + c[R-1]");
  EXPECT_TRUE(TForFrm::ComputeNow);
  TForFrm::ComputeNow = false;
}

}  // namespace
}  // namespace zk::gui
