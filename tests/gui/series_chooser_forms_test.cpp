// The DSF fixture first: it names variables "slots", which Qt makes a macro.
#include "data/dsf_walk_env.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "data/series_choosers.h"
#include "gui/data/series_chooser_forms.h"
#include "gui/qt_ui.h"
#include "modal_driver.h"

namespace zk::gui {
namespace {

// The chooser registry is reset both before the Qt forms are registered and after each test, so no
// registration carries over between tests. The data set comes from test::WalkTree(false).
class ChooserForms : public test::DsfWalkTest {
 protected:
  void SetUp() override {
    DsfWalkTest::SetUp();
    ResetSeriesChoosers();
    RegisterSeriesChooserForms();
    test::WalkTree t(false);
    Attach(t.F);
  }
  void TearDown() override {
    ResetSeriesChoosers();
    DsfWalkTest::TearDown();
  }
  QtUi qt;
};

TEST_F(ChooserForms, ListDropsDownWithMatchesAndTreeFillsTheText) {
  QStringList items;
  QString caption, label, shownText, afterTree;
  // The handler records the form's caption, label and text before it changes anything.
  WhenModal("SerFrm", [&](QWidget* box) {
    caption = box->windowTitle();
    label = box->findChild<QLabel*>("Label1")->text();
    auto* combo = box->findChild<QComboBox*>("ComboBox1");
    shownText = combo->currentText();
    // The items are read while the drop-down is open.
    combo->showPopup();
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    combo->hidePopup();
    // This handler is queued before Button3 opens the tree form. It selects the root's first child
    // and presses that form's Button1.
    WhenModal("TVfrm", [](QWidget* tv) {
      auto* tree = tv->findChild<QTreeWidget*>("TV1");
      QTreeWidgetItem* a = tree->topLevelItem(0)->child(0);
      tree->setCurrentItem(a);
      tv->findChild<QPushButton*>("Button1")->click();
    });
    box->findChild<QPushButton*>("Button3")->click();
    // The text is read again after the tree form closes; the test expects it unchanged.
    afterTree = combo->currentText();
    box->findChild<QPushButton*>("Button1")->click();
  });
  std::optional<std::string> result;
  {
    ScopedUi scope(qt);
    result = AskSeriesPath(".A&", "Series to load");
  }
  EXPECT_EQ(caption, "Select of series in DSF");
  EXPECT_EQ(label, "Series to load");
  EXPECT_EQ(shownText, ".A&");
  EXPECT_EQ(items, (QStringList{".A.X", ".A.C.Y"}));
  EXPECT_EQ(afterTree, ".A&");
  EXPECT_EQ(result, ".A&");
}

TEST_F(ChooserForms, SingleChoiceComesBackAfterAPatternAndCancels) {
  int shown = 0;
  WhenModal("SerFrm", [&](QWidget* box) {
    ++shown;
    // Confirming the pattern ".A*" leads to a second form, titled for a DSDir and showing "&". Its
    // Button2 cancels, so the call returns false.
    box->findChild<QComboBox*>("ComboBox1")->setEditText(".A*");
    box->findChild<QPushButton*>("Button1")->click();
    WhenModal("SerFrm", [&](QWidget* again) {
      ++shown;
      EXPECT_EQ(again->windowTitle(), "Select a DSDir in DSF");
      EXPECT_EQ(again->findChild<QComboBox*>("ComboBox1")->currentText(), "&");
      again->findChild<QPushButton*>("Button2")->click();
    });
  });
  ScopedUi scope(qt);
  EXPECT_FALSE(ChooseSeriesOrDSDir(true, "&", "Set current DSDir path"));
  // The count of 2 shows that the form was opened once for the pattern and once after it.
  EXPECT_EQ(shown, 2);
}

TEST_F(ChooserForms, TreeWithoutAPickedNodeIsNotOK) {
  WhenModal("TVfrm", [](QWidget* tv) {
    auto* tree = tv->findChild<QTreeWidget*>("TV1");
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Root");
    // The root has four children.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 4);
    tv->findChild<QPushButton*>("Button1")->click();
  });
  ScopedUi scope(qt);
  // Pressing OK with no node picked makes the call return false.
  EXPECT_FALSE(TVfrm.SelectTreePath(false, false));
}

}  // namespace
}  // namespace zk::gui
