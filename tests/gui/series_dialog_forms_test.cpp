/*
 * Drives the series dialogs through their real Qt forms. Each test queues a WhenModal handler that
 * types into named edits and presses named buttons. It then calls the dialog function and checks
 * its result, what the form showed, and what FormsUi recorded. FormsUi hands only RunDialog to
 * QtUi and leaves the rest to ScriptedUi, so messages and beeps land in its record. The series
 * store is reset around each test. The ScopedUi member is declared after ui, so it is built after
 * ui and destroyed before it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/series_dialogs.h"
#include "data/series_store.h"
#include "gui/data/series_dialog_forms.h"
#include "gui/qt_ui.h"
#include "modal_driver.h"
#include "platform/scripted_ui.h"

namespace zk::gui {
namespace {

using Lines = std::vector<std::string>;

// The real forms, with messages and beeps recorded.
struct FormsUi : ScriptedUi {
  QtUi Qt;
  bool RunDialog(Dialog& dialog) override { return Qt.RunDialog(dialog); }
};

class DialogForms : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSeriesStore();
    RegisterSeriesDialogForms();
  }
  void TearDown() override { ResetSeriesStore(); }

  static void Type(QWidget* box, const char* edit, const char* text) { box->findChild<QLineEdit*>(edit)->setText(text); }
  static void Press(QWidget* box, const char* button) { box->findChild<QPushButton*>(button)->click(); }

  FormsUi ui;
  ScopedUi scope{ui};
};

TEST_F(DialogForms, ValueEntryBeepsOnANonNumberAndReturnsTheNumber) {
  // The 80-character prompt appears in the label as 66 characters.
  const std::string prompt(80, 'p');
  QString label, shown;
  bool stillOpen = false;
  WhenModal("RealEntry", [&](QWidget* box) {
    label = box->findChild<QLabel*>("Label1")->text();
    shown = box->findChild<QLineEdit*>("Edit1")->text();
    // "1,5" is refused with a beep and the form stays open. The later "1E3" is accepted as 1000.
    Type(box, "Edit1", "1,5");
    Press(box, "Button1");
    stillOpen = box->isVisible();
    Type(box, "Edit1", "1E3");
    Press(box, "Button1");
  });
  double value = 2;
  ASSERT_TRUE(TRealEntry::EditReal(value, prompt));
  EXPECT_EQ(label, QString(66, 'p'));
  // The starting value 2 is shown as "2.000000", possibly padded with spaces, which is why the
  // text is trimmed.
  EXPECT_EQ(shown.trimmed(), "2.000000");
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(ui.Record, Lines{"beep"});
  EXPECT_EQ(value, 1000);

  // Cancel returns false and leaves the value at 1000.
  WhenModal("RealEntry", [](QWidget* box) { Press(box, "Button2"); });
  EXPECT_FALSE(TRealEntry::EditReal(value, "p"));
  EXPECT_EQ(value, 1000);
}

TEST_F(DialogForms, NameDialogRefusesAnIllegalNameAndNamesAnEmptyColumn) {
  QString caption;
  WhenModal("NameFrm", [&](QWidget* box) {
    caption = box->windowTitle();
    // ".A.B*" is refused with a message and the form stays open for the second try.
    Type(box, "Edit1", ".A.B*");
    Press(box, "OKButton");
    Type(box, "Edit1", ".A.PRESSURE");
    Type(box, "Edit2", "line one");
    Type(box, "Edit3", "line two");
    Press(box, "OKButton");
  });
  // Column 2 had no series before this call; OK creates its store link.
  ASSERT_TRUE(EditSeriesName(2));
  // The "&" of the caption marks a letter, which a title does not show.
  EXPECT_EQ(caption, "Edit Series Name and description for: C ");
  EXPECT_EQ(ui.Messages(), Lines{"Name has illegal form"});
  ASSERT_NE(ColumnTable[2].StoreLink, nullptr);
  EXPECT_EQ(ColumnTable[2].StoreLink->SeriesPath, ".A.PRESSURE");
  // The two description lines are stored joined by a backslash.
  EXPECT_EQ(ColumnTable[2].Header->Description, "line one\\line two");

  // Opened again, the description comes back as its two lines.
  QString line1, line2;
  WhenModal("NameFrm", [&](QWidget* box) {
    line1 = box->findChild<QLineEdit*>("Edit2")->text();
    line2 = box->findChild<QLineEdit*>("Edit3")->text();
    // Each description line is limited to 53 characters.
    EXPECT_EQ(box->findChild<QLineEdit*>("Edit2")->maxLength(), 53);
    Press(box, "CanButton");
  });
  EXPECT_FALSE(EditSeriesName(2));
  EXPECT_EQ(line1, "line one");
  EXPECT_EQ(line2, "line two");
}

TEST_F(DialogForms, NumberDisplayShowsTheSpecAndReturnsTheChoice) {
  QString shown;
  WhenModal("DecFrm", [&](QWidget* box) {
    auto* combo = box->findChild<QComboBox*>("ComboBox1");
    shown = combo->currentText();
    // Choosing index 1 gives the spec -1.
    combo->setCurrentIndex(1);
    Press(box, "Button1");
  });
  std::int16_t spec = 3;
  ASSERT_TRUE(TDecFrm::EditDecimalSpec(spec));
  EXPECT_EQ(shown, "3");
  EXPECT_EQ(spec, -1);
}

TEST_F(DialogForms, RowUseLimitsStayOpenUntilTheyAreInRange) {
  QString low;
  WhenModal("UseDlg", [&](QWidget* box) {
    low = box->findChild<QLineEdit*>("Edit1")->text();
    // Low 10 above high 5 is refused with a message, and the form stays open. The second pair,
    // -400 to 12000, is accepted.
    Type(box, "Edit1", "10");
    Type(box, "Edit2", "5");
    Press(box, "Button1");
    Type(box, "Edit1", "-400");
    Type(box, "Edit2", "12000");
    Press(box, "Button1");
  });
  ASSERT_TRUE(EditRowUseLimits());
  // The low limit is shown right-aligned in six characters.
  EXPECT_EQ(low, "     0");
  EXPECT_EQ(ui.Messages(), Lines{"Row use limits are out of range or low is bigger than high!"});
  EXPECT_EQ(RowUseLow, -400);
  EXPECT_EQ(RowUseHigh, 12000);
}

}  // namespace
}  // namespace zk::gui
