// The tutorial's hints name formulas, menu items, keys and buttons: each is
// found in the program, and the formula it gives computes what the task says.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/column_commands.h"
#include "data/series_calculus.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_dialogs.h"
#include "graphics/page.h"
#include "gui/data/formula_dialog.h"
#include "gui/qt_ui.h"
#include "gui_fixture.h"
#include "modal_driver.h"
#include "platform/file_services.h"
#include "platform/text.h"
#include "shell/batch_window.h"
#include "shell/tutorial.h"

namespace zk::gui {
namespace {

std::string AllHints() {
  std::string all;
  for (std::string_view line : TutorialLines) all.append(line).append("\n");
  return all;
}

// The item at the end of a path of captions in a window's menu bar.
QAction* MenuItem(QWidget* window, const std::vector<const char*>& captions) {
  auto* main = qobject_cast<QMainWindow*>(window);
  if (!main) return nullptr;
  QList<QAction*> actions = main->menuBar()->actions();
  QAction* found = nullptr;
  for (const char* caption : captions) {
    found = nullptr;
    for (QAction* a : actions)
      if (a->text() == caption) found = a;
    if (!found) return nullptr;
    actions = found->menu() ? found->menu()->actions() : QList<QAction*>{};
  }
  return found;
}

bool HasShortcut(QWidget* window, int key) {
  for (QAction* a : window->findChildren<QAction*>())
    if (a->shortcut() == QKeySequence(key)) return true;
  return false;
}

using TutorialSteps = ProgramWindows;

TEST_F(TutorialSteps, EveryNamedMenuItemKeyAndButtonIsThere) {
  const std::string hints = AllHints();
  // The menu items as the hints name them and as the windows caption them.
  struct Named {
    const char* window;
    const char* hint;
    std::vector<const char*> captions;
  };
  const Named items[] = {
      {"WkFrm", "Columns/New Difference series/Beg/End of Series Specified",
       {"&Columns", "New &Difference series", "&Beg/End Values of Series Specified "}},
      {"WkFrm", "Columns/Formula Edit", {"&Columns", "&Formula Edit"}},
      {"WkFrm", "\"RecalcAll\"", {"RecalcAll(F9)"}},
      {"GrFrm", "CurvAttr/New Curve", {"&CurveAttr", "&NewCurve"}},
      {"DrFrm", "DrawingProcedures/Graph", {"&DrawingProcedures", "&Graph"}},
      {"DrFrm", "DrawingProcedures/Rectangle", {"&DrawingProcedures", "&Rectangle"}},
      {"DrFrm", "SetParams/FontCode", {"&SetParams", "&FontCode"}},
      {"DrFrm", "\"Text\" menu selection (alt-T", {"&Text"}},
      {"BatFrm", "File/Open", {"File", "Open"}},
  };
  for (const Named& n : items) {
    SCOPED_TRACE(n.hint);
    EXPECT_NE(hints.find(n.hint), std::string::npos);
    QAction* item = MenuItem(Window(n.window), n.captions);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
  }

  // F6 goes round the windows, F7 and F8 reach the batch window and the list.
  for (const char* key : {"F6 key", "F7", "F8 key"}) EXPECT_NE(hints.find(key), std::string::npos) << key;
  for (const char* window : {"Form1", "WkFrm", "GrFrm", "DrFrm"})
    for (int key : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F8}) EXPECT_TRUE(HasShortcut(Window(window), key)) << window << key;

  for (const char* button : {"Wk", "Gr", "Dr", "F7", "F8"}) {
    EXPECT_NE(hints.find(std::string("\"") + button + "\""), std::string::npos) << button;
    EXPECT_NE(Window("NavFrm")->findChild<QPushButton*>(QString("ap") + button), nullptr) << button;
  }
  EXPECT_NE(hints.find("Click on the Run button"), std::string::npos);
  EXPECT_EQ(Window("BatFrm")->findChild<QPushButton*>("RunButton")->text(), "Run");

  // The curve style box and its "Points".
  EXPECT_NE(hints.find("\"Curve Style\" box"), std::string::npos);
  EXPECT_EQ(std::string(TCurvS::kCaption), "Curve Style");
  EXPECT_NE(hints.find("select \"Points\""), std::string::npos);
  EXPECT_NE(std::find(TCurvS::kTypeItems.begin(), TCurvS::kTypeItems.end(), std::string_view("&Points")),
            TCurvS::kTypeItems.end());

  // The sample that task 5 runs is delivered and offered by the delivered list.
  const auto examples = std::filesystem::path(ZK_FIXTURES) / "../../examples";
  const auto list = RunImmediateEntries(ReadFileBytes(examples / "IMMZKS.TXT").value_or(""));
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(EqualsIgnoreAsciiCase(list.front(), "SINASQ.ZKS")) << list.front();
  EXPECT_TRUE(std::filesystem::exists(examples / list.front()));
}

// Task 2 as written: "Columns/Formula Edit", column B, the hint's formula with
// "Compute Now" checked, OK: B holds sin(A).
TEST_F(TutorialSteps, TheHintsFormulaTypedIntoTheFormulaDialogGivesSin) {
  InstallFormulaDialog();
  QtUi qt;
  ScopedUi real(qt);
  RowUseLow = 0;
  RowUseHigh = 20;
  MakeDifferenceSeries(ColumnTable[0], 0, 0.314159);
  std::string formula(TutorialLines[34]);
  formula.erase(0, formula.find_first_not_of(' '));

  QWidget* worksheet = Window("WkFrm");
  QAction* item = MenuItem(worksheet, {"&Columns", "&Formula Edit"});
  ASSERT_NE(item, nullptr);
  item->trigger();
  auto* column = worksheet->findChild<QLineEdit*>("Edit1");
  column->selectAll();
  QTest::keyClicks(column, "B");
  QString computeNow;
  WhenModal("ForFrm", [&](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("Edit1");
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(formula));
    auto* check = dialog->findChild<QCheckBox*>("CheckBox1");
    computeNow = check->text();
    check->setChecked(true);
    dialog->findChild<QPushButton*>("Button1")->click();
  });
  // A box (a compile error) is noted and closed, so that it cannot hang the test.
  std::vector<QString> boxes;
  QTimer sweeper;
  QObject::connect(&sweeper, &QTimer::timeout, [&boxes] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text());
      box->accept();
    }
  });
  sweeper.start(20);
  worksheet->findChild<QPushButton*>("CSelOK")->click();
  QApplication::processEvents();
  sweeper.stop();

  EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
  EXPECT_EQ(computeNow, "Compute Now");
  const ColumnRecord& b = ColumnTable[1];
  ASSERT_NE(b.StoreLink, nullptr) << formula;
  for (int i = 0; i <= 20; ++i)
    EXPECT_NEAR(GETVAL(b, static_cast<std::int16_t>(i)), std::sin(GETVAL(ColumnTable[0], static_cast<std::int16_t>(i))),
                1e-6)
        << i;
}

// "alt-T is convenient": Alt+T starts the text, Enter ends it.
TEST_F(TutorialSteps, AltTStartsTheTextAndEnterEndsIt) {
  QWidget* drawing = Window("DrFrm");
  drawing->show();
  drawing->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(drawing));
  CursorA = {2, 2};
  QTest::keyClick(drawing, Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(TextEntryMode, 1);
  QTest::keyClicks(drawing, "ab");
  QTest::keyClick(drawing, Qt::Key_Return);
  EXPECT_EQ(TextEntryMode, 0);
  EXPECT_GT(PageRows.CountBlack(), 0u);
}

}  // namespace
}  // namespace zk::gui
