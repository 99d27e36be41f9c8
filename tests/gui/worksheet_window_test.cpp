/*
 * Drives the Worksheet main window with real Qt events: clicks and typing in the in-place editor
 * of the grid SG1, menu actions found by object name, and the column-range group with its Edit1,
 * Edit2, OK and Cancel. Each result is checked in ColumnTable through GETVAL and StoreLink, in the
 * grid's shown text, and in what the scripted ui records. WorksheetWindowTest holds the window and
 * the grid, and it maps a worksheet column and row to a model index. WorksheetSession adds real
 * dialog forms through FormsAndFilesUi and a temporary folder for a DSF file. Each modal form is
 * answered by a WhenModal callback set before the step that opens it.
 */
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QComboBox>
#include <filesystem>

#include "data/dsf_file.h"
#include "data/dsf_walk.h"
#include "data/log.h"
#include "data/series_dialogs.h"
#include "data/series_store.h"
#include "data/worksheet.h"
#include "gui/qt_ui.h"
#include "platform/file_services.h"
#include "gui_fixture.h"
#include "modal_driver.h"
#include "shell/window_hooks.h"

namespace zk::gui {
namespace {

using Lines = std::vector<std::string>;

// The fixture shared by every test here: the Worksheet window, its grid, and helpers that click
// and type into cells the way a user does.
class WorksheetWindowTest : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    // Turning RecordCursor off keeps the exact ui.Record comparisons below free of cursor entries.
    ui.RecordCursor = false;
    window = qobject_cast<QMainWindow*>(Window("WkFrm"));
    ASSERT_NE(window, nullptr);
    sg1 = window->findChild<QTableView*>("SG1");
    ASSERT_NE(sg1, nullptr);
    // Cell below calls WkFrm->GridRowOf, so WkFrm must exist as well. An ASSERT in SetUp stops the
    // test before its body runs.
    ASSERT_NE(WkFrm, nullptr);
  }

  // The model index of a worksheet cell.
  QModelIndex Cell(int column, int row) const { return sg1->model()->index(WkFrm->GridRowOf(row) - 1, column + 2); }
  // Cell offsets the column by two, because model columns 0 and 1 (row labels and Xvals, both
  // hidden) come before A, so worksheet column 0 is model column 2. Worksheet rows are mapped
  // through WkFrm->GridRowOf, less one.
  QString Shown(int column, int row) const { return Cell(column, row).data().toString(); }

  // Returns the visible in-place editor, or nullptr when none is visible. Tests use it to tell
  // whether the grid currently accepts typing.
  QLineEdit* Editor() const {
    for (QLineEdit* e : sg1->viewport()->findChildren<QLineEdit*>("InplaceEdit"))
      if (e->isVisible()) return e;
    return nullptr;
  }

  // Clicks a cell, as the user does.
  void Click(int column, int row) {
    // The cell is scrolled into view first, because visualRect of a cell outside the viewport
    // would put the click outside the grid.
    sg1->scrollTo(Cell(column, row));
    QTest::mouseClick(sg1->viewport(), Qt::LeftButton, {}, sg1->visualRect(Cell(column, row)).center());
  }

  // Types into the open editor and presses a key to leave the cell.
  void TypeAndLeave(const char* text, Qt::Key leave = Qt::Key_Down) {
    // An ASSERT here returns only from this helper, not from the calling test. selectAll makes the
    // typed text replace the cell's text instead of adding to it.
    QLineEdit* e = Editor();
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, leave);
  }

  // Finds an action by object name anywhere under the window, so an item nested in submenus needs
  // no menu path.
  QAction* Item(const char* name) const { return window->findChild<QAction*>(name); }

  QMainWindow* window = nullptr;
  QTableView* sg1 = nullptr;
};

TEST_F(WorksheetWindowTest, GridShowsHeadersRowLabelsAndStartsAtRowZeroOfA) {
  EXPECT_EQ(window->windowTitle(), "Worksheet");
  EXPECT_EQ(sg1->model()->columnCount(), 512);
  EXPECT_EQ(sg1->model()->rowCount(), 12401);
  EXPECT_EQ(sg1->model()->headerData(2, Qt::Horizontal).toString(), "  A ");
  EXPECT_EQ(sg1->model()->headerData(511, Qt::Horizontal).toString(), "  SP");
  EXPECT_EQ(sg1->model()->headerData(1, Qt::Horizontal).toString(), "  Xvals");
  // Model row 0 is labelled -400, so rows below zero lie above the start. The grid still opens
  // with row 0 of A current and at the top.
  EXPECT_EQ(sg1->model()->index(0, 0).data().toString(), "  -400");
  EXPECT_EQ(sg1->currentIndex(), Cell(0, 0));
  EXPECT_EQ(sg1->rowAt(0), Cell(0, 0).row());
  EXPECT_TRUE(sg1->isColumnHidden(0) && sg1->isColumnHidden(1));
  EXPECT_EQ(window->findChild<QLabel*>("Label4")->text(), "Current DSDir path in file <NO FILE>");
  EXPECT_EQ(window->findChild<QLabel*>("RowUseLbl")->text(), "Low=      0      High=    400");
  EXPECT_FALSE(window->findChild<QGroupBox*>("CSelGroup")->isVisible());
  EXPECT_NE(Editor(), nullptr);  // the editor is always shown
}

TEST_F(WorksheetWindowTest, TypingStoresTheValueWhenTheCellIsLeft) {
  Click(0, 10);
  TypeAndLeave("5");
  // Down stores the typed 5 in row 10 of A, creating A's series, and moves to row 11. The stored
  // value is shown with five decimals.
  EXPECT_EQ(sg1->currentIndex(), Cell(0, 11));
  ASSERT_NE(ColumnTable[0].StoreLink, nullptr);
  EXPECT_FLOAT_EQ(GETVAL(ColumnTable[0], 10), 5.0f);
  EXPECT_EQ(Shown(0, 10).trimmed(), "5.00000");
  EXPECT_TRUE(window->findChild<QListWidget*>("ListBox1")->item(0)->text().contains("<c>"));

  // Tab moves along the row and stays in the grid.
  TypeAndLeave("6", Qt::Key_Tab);
  // Tab from row 11 of A stores the 6 there and goes to column B, row 11, with the editor still
  // open.
  EXPECT_EQ(sg1->currentIndex(), Cell(1, 11));
  EXPECT_FLOAT_EQ(GETVAL(ColumnTable[0], 11), 6.0f);
  ASSERT_NE(Editor(), nullptr);

  // Growing the series by more than a row shows the rows between as missing.
  Click(0, 13);
  TypeAndLeave("7", Qt::Key_Up);
  // The series ended at row 11, so the 7 typed at row 13 leaves row 12 shown as "----". Up then
  // lands on that row.
  EXPECT_EQ(Shown(0, 12), "----");
  EXPECT_EQ(sg1->currentIndex(), Cell(0, 12));
}

TEST_F(WorksheetWindowTest, ANonNumberKeepsTheCursorInTheCell) {
  Click(1, 3);
  TypeAndLeave("abc");
  // "abc" is not a number: Down is refused with a single recorded beep, the text stays in the
  // editor, and B gets no series.
  EXPECT_EQ(sg1->currentIndex(), Cell(1, 3));
  EXPECT_EQ(ui.Record, Lines{"beep"});
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->text(), "abc");
  EXPECT_EQ(ColumnTable[1].StoreLink, nullptr);
  // A click elsewhere is refused too; a number lets the cursor go.
  Click(4, 4);
  // The click on E4 did not move the cursor away from B3, so the next typing still goes to B3.
  EXPECT_EQ(sg1->currentIndex(), Cell(1, 3));
  TypeAndLeave("2.5");
  EXPECT_EQ(sg1->currentIndex(), Cell(1, 4));
  EXPECT_FLOAT_EQ(GETVAL(ColumnTable[1], 3), 2.5f);
}

// Esc brings back the stored value's text instead of the typed 99. Leaving the cell then stores
// nothing new, and no beep is recorded.
TEST_F(WorksheetWindowTest, EscPutsTheStoredValueBack) {
  Click(2, 0);
  TypeAndLeave("8");
  Click(2, 0);
  QLineEdit* e = Editor();
  ASSERT_NE(e, nullptr);
  e->selectAll();
  QTest::keyClicks(e, "99");
  QTest::keyClick(e, Qt::Key_Escape);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->text().trimmed(), "8.00000");
  QTest::keyClick(Editor(), Qt::Key_Down);
  EXPECT_FLOAT_EQ(GETVAL(ColumnTable[2], 0), 8.0f);
  EXPECT_TRUE(ui.Record.empty());
}

TEST_F(WorksheetWindowTest, RangeMarkedInTheGridIsErasedOnOK) {
  auto* group = window->findChild<QGroupBox*>("CSelGroup");
  auto* edit1 = window->findChild<QLineEdit*>("Edit1");
  auto* edit2 = window->findChild<QLineEdit*>("Edit2");
  // Shift and the arrow keys mark from the clicked cell, either way.
  for (const auto& [start, key] : {std::pair{2, Qt::Key_Right}, std::pair{5, Qt::Key_Left}}) {
    SCOPED_TRACE(start);
    // Columns C to G are refilled on each pass, because the previous pass erased C to F.
    for (int c : {2, 3, 4, 5, 6}) {
      Click(c, 0);
      TypeAndLeave("1");
    }
    // Erase1 opens the column-range group and hides the editor until the range is confirmed or
    // cancelled.
    Item("Erase1")->trigger();
    EXPECT_TRUE(group->isVisible());
    EXPECT_EQ(group->title(), "Range of columns to ERASE");
    EXPECT_EQ(Editor(), nullptr);  // no editing while columns are picked

    Click(start, 5);
    // Three shifted steps from C (column 2) reach F (column 5); from F going left they reach C.
    // Either way Edit1 gets the lower letter and Edit2 the higher one.
    for (int i = 0; i < 3; ++i) QTest::keyClick(sg1, key, Qt::ShiftModifier);
    EXPECT_EQ(edit1->text().trimmed().toStdString(), "C");
    EXPECT_EQ(edit2->text().trimmed().toStdString(), "F");
    window->findChild<QPushButton*>("CSelOK")->click();
    EXPECT_FALSE(group->isVisible());
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(ColumnTable[static_cast<std::size_t>(c)].StoreLink, nullptr) << c;
    // G (column 6) was outside the range and keeps its series.
    EXPECT_NE(ColumnTable[6].StoreLink, nullptr);
    // An erased cell shows nothing, not "----", and the editor comes back once the group closes.
    EXPECT_EQ(Shown(2, 0), "");
    EXPECT_NE(Editor(), nullptr);
  }
}

// A mouse drag over the grid, cell by cell, as the pointer moves.
void Drag(QTableView* sg1, const std::vector<QModelIndex>& cells) {
  // Only the first cell is scrolled into view, so every later cell of the path must already be
  // visible. The test below resizes the window for this reason.
  QWidget* vp = sg1->viewport();
  sg1->scrollTo(cells.front());
  QTest::mousePress(vp, Qt::LeftButton, {}, sg1->visualRect(cells.front()).center());
  for (std::size_t i = 1; i < cells.size(); ++i) QTest::mouseMove(vp, sg1->visualRect(cells[i]).center());
  QTest::mouseRelease(vp, Qt::LeftButton, {}, sg1->visualRect(cells.back()).center());
}

// Dragging marks every column it passed, whichever way it went, and OK erases
// exactly those.
TEST_F(WorksheetWindowTest, DraggedColumnsAreTheRangeInBothDirections) {
  // from and to are worksheet columns; first and last are the letters expected in Edit1 and Edit2.
  // The cases cover both directions, including the two leftmost columns.
  struct Case {
    int from, to;  // columns
    const char *first, *last;
  } cases[] = {{0, 1, "A", "B"}, {2, 5, "C", "F"}, {5, 2, "C", "F"}, {1, 0, "A", "B"}};
  window->resize(1000, 500);  // every column of the drags in sight
  auto* edit1 = window->findChild<QLineEdit*>("Edit1");
  auto* edit2 = window->findChild<QLineEdit*>("Edit2");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + ".." + c.last);
    // Row 3 of A to G is refilled on each pass, so that the erase can be checked column by column.
    for (int col = 0; col <= 6; ++col) {
      Click(col, 3);
      TypeAndLeave("1");
    }
    Item("Erase1")->trigger();
    std::vector<QModelIndex> path;
    // The path runs from from to to, both included. The loop breaks only after to has been added,
    // so this works in either direction.
    const int step = c.to > c.from ? 1 : -1;
    for (int col = c.from;; col += step) {
      // Odd columns use row 4 and even columns row 3; from 2 to 5 the path is (2,3), (3,4), (4,3),
      // (5,4).
      path.push_back(Cell(col, 3 + (col & 1)));  // a little up and down on the way
      if (col == c.to) break;
    }
    Drag(sg1, path);
    EXPECT_EQ(edit1->text().trimmed().toStdString(), c.first);
    EXPECT_EQ(edit2->text().trimmed().toStdString(), c.last);
    window->findChild<QPushButton*>("CSelOK")->click();
    // Only the columns from lo to hi lose their series; the others from A to G keep theirs.
    const int lo = std::min(c.from, c.to), hi = std::max(c.from, c.to);
    for (int col = 0; col <= 6; ++col)
      EXPECT_EQ(ColumnTable[static_cast<std::size_t>(col)].StoreLink == nullptr, col >= lo && col <= hi) << col;
  }
}

// A drag that runs left past the grid's edge, over the fixed columns, marks up
// to the first column, the grid scrolling there while the pointer stays outside.
TEST_F(WorksheetWindowTest, ADragOverTheFixedColumnsMarksToTheFirstColumn) {
  Item("Erase1")->trigger();
  // Scrolling so that C is the leftmost visible column hides A and B, which the drag must then
  // bring back into view.
  sg1->horizontalScrollBar()->setValue(sg1->horizontalHeader()->sectionPosition(Cell(2, 0).column()));
  ASSERT_EQ(sg1->columnAt(0), Cell(2, 0).column());
  QWidget* vp = sg1->viewport();
  // The press is on E, the move passes over C, and the pointer then stops 40 pixels left of the
  // viewport, over the fixed columns.
  const QPoint start = sg1->visualRect(Cell(4, 2)).center();
  const QPoint outside(-40, start.y());
  QTest::mousePress(vp, Qt::LeftButton, {}, start);
  QTest::mouseMove(vp, sg1->visualRect(Cell(2, 2)).center());
  QTest::mouseMove(vp, outside);
  auto* edit1 = window->findChild<QLineEdit*>("Edit1");
  // The grid scrolls on its own while the pointer stays still, so the test waits, up to 100 × 20
  // ms = 2 s, until Edit1 reads A.
  for (int i = 0; i < 100 && edit1->text().trimmed() != "A"; ++i) QTest::qWait(20);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, outside);
  EXPECT_EQ(edit1->text().trimmed().toStdString(), "A");
  EXPECT_EQ(window->findChild<QLineEdit*>("Edit2")->text().trimmed().toStdString(), "E");
  // Edit2 keeps E, the pressed column, while the scrolling has brought A to the left edge.
  EXPECT_EQ(sg1->columnAt(0), Cell(0, 0).column());
  window->findChild<QPushButton*>("CSelCan")->click();
}

TEST_F(WorksheetWindowTest, ADoubleClickOnAListLinePicksItsColumnAndRunsTheCode) {
  // The scripted answer fills the Name form with ".LISTED" when the form is run.
  ui.DialogAnswers.push_back([](Dialog& d) {
    static_cast<TNameFrm&>(d).Edit1 = ".LISTED";
    return true;
  });
  Item("Name1")->trigger();
  auto* list = window->findChild<QListWidget*>("ListBox1");
  QListWidgetItem* line = list->item(2);
  const QPoint at = list->visualItemRect(line).center();
  // A double click is a click and then the second press.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  // The double click picks the column and confirms it, so the group closes without OK and the name
  // is applied at once.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_FALSE(window->findChild<QGroupBox*>("CSelGroup")->isVisible());
  ASSERT_NE(ColumnTable[2].StoreLink, nullptr);
  EXPECT_EQ(ColumnTable[2].StoreLink->SeriesPath, ".LISTED");
  // Model column 4 is worksheet column 2 (C), given the two fixed model columns.
  EXPECT_EQ(sg1->currentIndex().column(), 4);
}

TEST_F(WorksheetWindowTest, TypedLettersStayWhenTheGridRepaints) {
  Item("Erase1")->trigger();
  auto* edit1 = window->findChild<QLineEdit*>("Edit1");
  auto* edit2 = window->findChild<QLineEdit*>("Edit2");
  edit1->selectAll();
  QTest::keyClicks(edit1, "b");
  edit2->selectAll();
  QTest::keyClicks(edit2, "b");
  // A repaint and a 90-row scroll must not overwrite the letters typed into Edit1 and Edit2.
  sg1->viewport()->repaint();
  sg1->verticalScrollBar()->setValue(sg1->verticalScrollBar()->value() + 90);
  EXPECT_EQ(edit1->text(), "b");
  EXPECT_EQ(edit2->text(), "b");
  window->findChild<QPushButton*>("CSelCan")->click();
  EXPECT_FALSE(window->findChild<QGroupBox*>("CSelGroup")->isVisible());
}

// Every item of the menu with its caption, help topic and key.
TEST_F(WorksheetWindowTest, MenuInventory) {
  // One row per command item, listed in the order the walk below meets them.
  struct Entry {
    const char* path;  // titles of the menus above it, joined by "/"
    const char* name;
    const char* caption;
    int help;
    const char* key;
  };
  const Entry entries[] = {
      {"&File", "AttachDSF1", "&Attach DSF", 108, ""},
      {"&File", "FileCreateDSF1", "&FileCreate(DSF)", 109, ""},
      {"&File", "DetachDSF1", "Detach DSF", 0, ""},
      {"&File/&Read a data file", "TXTtablefile1", "&TXT table file ", 0, ""},
      {"&File/&Read a data file", "WKSspreasheetformat1", "&WKS spreadsheet format", 0, ""},
      {"&File/&Write a data file", "TXTasciitablefilewithnameheaders1", "TXT table file with &Headers", 0, ""},
      {"&File/&Write a data file", "TXTtablefilewithnoheaders1", "&TXT table file with no headers", 0, ""},
      {"&File/&Write a data file", "WKSspreasheetformat2", "&WKS spreasheet format", 0, ""},
      {"&File", "RunZKS1", "Run ZKS", 112, ""},
      {"&File", "Quit1", "&Quit", 0, ""},
      {"&Columns", "Name1", "&Name", 114, ""},
      {"&Columns", "Save1", "&Save", 115, ""},
      {"&Columns/New &Difference series", "Indexseries1", "&Index series", 140, ""},
      {"&Columns/New &Difference series", "Differenceseries1", "&Specified Difference Between Rows", 140, ""},
      {"&Columns/New &Difference series", "BegEndValuesofSeriesSpecified1", "&Beg/End Values of Series Specified ",
       140, ""},
      {"&Columns/&Arith ops/&Series-series", "Add1", "&Add", 0, ""},
      {"&Columns/&Arith ops/&Series-series", "Subtract1", "&Subtract", 0, ""},
      {"&Columns/&Arith ops/&Series-series", "Multiply1", "&Multiply", 0, ""},
      {"&Columns/&Arith ops/&Series-series", "Divide1", "&Divide", 0, ""},
      {"&Columns/&Arith ops/&Constant-series", "Add2", "&Add", 0, ""},
      {"&Columns/&Arith ops/&Constant-series", "Multiply2", "&Multiply", 0, ""},
      {"&Columns/&Arith ops/&Constant-series", "Divide2", "&Divide", 0, ""},
      {"&Columns/&Arith ops/&Constant-series", "Shiftindex1", "&Shift index", 0, ""},
      {"&Columns/&Arith ops/&Constant-series", "Raisetopower1", "Raise to power", 0, ""},
      {"&Columns/&Arith ops/&Unary ops", "Negate1", "&Negate", 0, ""},
      {"&Columns/&Arith ops/&Unary ops", "Inverse1", "&Inverse", 0, ""},
      {"&Columns/&Arith ops/&Unary ops", "Ln1", "&Ln", 0, ""},
      {"&Columns/&Arith ops/&Unary ops", "Exp1", "&Exp", 0, ""},
      {"&Columns/&Arith ops/&Unary ops", "Cumulate1", "&Cumulate", 0, ""},
      {"&Columns/&Arith ops", "Fillwithconstantvalue1", "&Fill with constant value", 0, ""},
      {"&Columns/&Arith ops/&Range ops", "Sumoverrange1", "&Sum over range", 0, ""},
      {"&Columns/&Arith ops/&Range ops/&Range op Column", "Add3", "&Add", 0, ""},
      {"&Columns/&Arith ops/&Range ops/&Range op Column", "Subtract2", "&Subtract", 0, ""},
      {"&Columns/&Arith ops/&Range ops/&Range op Column", "Multiply3", "&Multiply", 0, ""},
      {"&Columns/&Arith ops/&Range ops/&Range op Column", "Divide3", "&divide", 0, ""},
      {"&Columns/&Arith ops/&Range ops/&Unary range ops", "Negate2", "&Negate", 0, ""},
      {"&Columns/&Arith ops/&Range ops/&Unary range ops", "Inverse2", "&Inverse", 0, ""},
      {"&Columns/&Arith ops/&Range ops/&Unary range ops", "Ln2", "&Ln", 0, ""},
      {"&Columns/&Arith ops/&Range ops/&Unary range ops", "Exp2", "&Exp", 0, ""},
      {"&Columns", "FormulaEdit1", "&Formula Edit", 141, ""},
      {"&Columns", "NonautoFormulaRecalc1", "Do Col &Recalc", 142, ""},
      {"&Columns/Regression", "DependentVdef1", "&Dependent V.def", 0, ""},
      {"&Columns/Regression", "IndependentVdef1", "&Independent V.def", 0, ""},
      {"&Columns/Regression", "RemoveindependentV1", "&Remove Independent V.", 0, ""},
      {"&Columns/Regression", "Toggleconstant1", "&Toggle constant", 0, ""},
      {"&Columns/Regression", "Calculate1", "&Calculate", 0, ""},
      {"&Columns/Regression/&Save results", "Save2", "Save &predicted values", 0, ""},
      {"&Columns/Regression/&Save results", "Save3", "Save predicted &range", 0, ""},
      {"&Columns/Regression/&Save results", "Saveestimatedcoefficients1", "Save estimated &coefficients", 0, ""},
      {"&Columns/Regression/&Save results", "Savecorrelationmatrix1", "Save correlation &matrix", 0, ""},
      {"&Columns/Regression", "ShowVdefs1", "Show &V.defs", 0, ""},
      {"&Columns", "Splineinterpolation1", "Spline interpolation", 118, ""},
      {"&Columns", "Copy1", "&Copy", 119, ""},
      {"&Columns", "Move1", "&Move", 120, ""},
      {"&Columns", "Erase1", "&Erase", 121, ""},
      {"&Series", "DSDirList1", "&Series List", 0, ""},
      {"&Series", "Load1", "&Load series", 0, ""},
      {"&Series", "Replaceseries1", "&Replace series", 0, ""},
      {"&Series", "Eraseseries1", "&Erase series", 0, ""},
      {"&Series", "YfunctofX1", "&Y funct of X", 0, ""},
      {"&Series", "Fulldetails1", "&Fulldetails", 0, ""},
      {"&DSDir", "SetcurrentDSDir1", "Set &current DSDir", 0, ""},
      {"&DSDir", "Treelst1", "&Treelst", 0, ""},
      {"&DSDir", "MakeDSDir1", "&Make DSDir", 0, ""},
      {"&DSDir", "DeleteDSDir1", "&Delete DSDir", 0, ""},
      {"&WorksheetSpecs", "Xset1", "&X set", 0, ""},
      {"&WorksheetSpecs", "YofXset1", "&Y of X set", 0, ""},
      {"&WorksheetSpecs", "ClearX1", "Clear X", 0, ""},
      {"&WorksheetSpecs", "Changealldecimalspecs1", "&Change all decimal specs", 0, ""},
      {"&WorksheetSpecs", "Decimaldisplaychangecertaincolumns1", "&Decimal display change, certain columns", 0, ""},
      {"&WorksheetSpecs", "OldStyleSeriesselect1", "OldStyle Series select", 0, ""},
      {"&WorksheetSpecs", "Uselims1", "&Use lims", 125, ""},
      {"Window(F6)", "GraphdefinitionsF61", "Graph definitions", 0, "F6"},
      {"Window(F6)", "Drawing1", "Drawing", 0, ""},
      {"Window(F6)", "ShowRunZKS1", "&Show RunZKS", 0, "F7"},
      {"Window(F6)", "RunImmediateFile1", "&Run Immediate File", 0, "F8"},
      {"&Help", "Contents1", "&Contents", 0, ""},
      {"&Help", "Topic1", "&Topic Search", 0, ""},
      {"&Help", "TutorialHints1", "Tutorial Hints", 0, ""},
      {"", "RecalcAll1", "RecalcAll(F9)", 143, "F9"},
      {"", "ZeroF101", "Zero(F10)", 144, "F10"},
      {"", "Top1", "&Top", 0, ""},
      {"", "Bottom1", "&Bottom", 0, ""},
  };
  // Every command item of the window, walked from the bar in order.
  std::vector<QAction*> walked;
  std::vector<QString> paths;
  // The walk goes depth first through the menus and skips separators. Each submenu adds its title
  // to the path with "/". Items directly on the bar, such as RecalcAll1, get an empty path.
  std::function<void(QWidget*, QString)> walk = [&](QWidget* menu, QString path) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      if (QMenu* sub = a->menu()) {
        walk(sub, path.isEmpty() ? a->text() : path + "/" + a->text());
      } else {
        walked.push_back(a);
        paths.push_back(path);
      }
    }
  };
  walk(window->menuBar(), "");
  // Checked with ASSERT, because the comparisons below pair walked items and entries by position;
  // any extra or missing item would shift every later pair.
  ASSERT_EQ(walked.size(), std::size(entries));
  for (std::size_t i = 0; i < walked.size(); ++i) {
    const Entry& e = entries[i];
    EXPECT_EQ(walked[i]->objectName(), e.name);
    EXPECT_EQ(paths[i], e.path) << e.name;
    EXPECT_EQ(walked[i]->text(), e.caption) << e.name;
    // An item with no helpContext property reads as 0, which is why the items without a topic are
    // listed with 0.
    EXPECT_EQ(walked[i]->property("helpContext").toInt(), e.help) << e.name;
    // An empty key string gives an empty QKeySequence, so these items must have no shortcut at
    // all.
    EXPECT_EQ(walked[i]->shortcut(), QKeySequence(e.key)) << e.name;
  }
  // The menus' own topics.
  const std::pair<const char*, int> menus[] = {
      {"File1", 107},       {"Readadatafile1", 110},  {"Writeadatafile1", 111}, {"Columns1", 113},
      {"Arithops1", 116},   {"Regression1", 117},     {"Series1", 122},         {"DSDir1", 123},
      {"WorksheetSpecs1", 124}, {"WindowF61", 126},
  };
  // Menus carry their topic on their menuAction, not on the items inside them.
  for (const auto& [name, help] : menus) {
    auto* menu = window->findChild<QMenu*>(name);
    ASSERT_NE(menu, nullptr) << name;
    EXPECT_EQ(menu->menuAction()->property("helpContext").toInt(), help) << name;
  }
}

TEST_F(WorksheetWindowTest, ItemsFollowTheWindowsThatExist) {
  // The batch window and the tutorial exist, and so their items are enabled.
  ASSERT_NE(Hooks().BatchWindow, nullptr);
  ASSERT_NE(Hooks().Tutorial, nullptr);
  // aboutToShow is emitted by hand, as opening the Help menu would emit it. The checks then expect
  // the items enabled, because both windows exist.
  emit window->findChild<QMenu*>("Help1")->aboutToShow();
  EXPECT_TRUE(Item("ShowRunZKS1")->isEnabled());
  EXPECT_TRUE(Item("RunZKS1")->isEnabled());
  EXPECT_TRUE(Item("TutorialHints1")->isEnabled());
  EXPECT_TRUE(Item("Erase1")->isEnabled());
  Item("TutorialHints1")->trigger();
  EXPECT_TRUE(Hooks().Tutorial->Visible());
  Item("ShowRunZKS1")->trigger();
  EXPECT_TRUE(Hooks().BatchWindow->Visible());
}

TEST_F(WorksheetWindowTest, F1OnAMenuItemAsksForItsTopic) {
  auto* columns = window->findChild<QMenu*>("Columns1");
  columns->popup(QPoint(10, 10));
  columns->setActiveAction(Item("Copy1"));
  // F1 is pressed while Copy1 is the active item of the Columns menu.
  QTest::keyClick(columns, Qt::Key_F1);
  // Exactly one entry is recorded, and it must name 119, Copy1's topic in the inventory above.
  ASSERT_EQ(ui.Record.size(), 1u);
  EXPECT_NE(ui.Record[0].find("119"), std::string::npos) << ui.Record[0];
}

TEST_F(WorksheetWindowTest, CloseQuestionCommitsTheTypedValueAndYesKeepsTheData) {
  Click(0, 0);
  QLineEdit* e = Editor();
  ASSERT_NE(e, nullptr);
  // The 3 is only in the editor; nothing has left the cell yet.
  QTest::keyClicks(e, "3");  // typed, not yet stored
  ui.Answers = {Answer::Yes};
  // The close is answered with the scripted Yes. Yes keeps the window open, and the typed value is
  // stored in row 0 of A all the same.
  window->close();
  EXPECT_EQ(ui.Record, Lines{"ask: Some data may not have been saved!--Return to worksheet?? -> Yes"});
  EXPECT_TRUE(window->isVisible());
  EXPECT_FLOAT_EQ(GETVAL(ColumnTable[0], 0), 3.0f);

  ui.Clear();
  ui.Answers = {Answer::No};
  // After No, the window closes and A's series is dropped, so row 0 of A shows empty.
  window->close();
  EXPECT_EQ(ui.Record, Lines{"ask: Some data may not have been saved!--Return to worksheet?? -> No"});
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(ColumnTable[0].StoreLink, nullptr);
  EXPECT_EQ(Shown(0, 0), "");
}

TEST_F(WorksheetWindowTest, BottomShowsTheLastRowsOfTheSeries) {
  Click(0, 200);
  TypeAndLeave("1");
  Click(0, 0);
  // The value at row 200 makes A run to row 200. Bottom makes that row current and puts row 196 at
  // the top of the view.
  Item("Bottom1")->trigger();
  EXPECT_EQ(sg1->currentIndex(), Cell(0, 200));
  EXPECT_EQ(sg1->rowAt(0), Cell(0, 196).row());
  // ZeroF101 brings the cursor back to row 0, with row 0 at the top.
  Item("ZeroF101")->trigger();
  EXPECT_EQ(sg1->currentIndex(), Cell(0, 0));
  EXPECT_EQ(sg1->rowAt(0), Cell(0, 0).row());
}

}  // namespace
}  // namespace zk::gui

namespace zk::gui {
namespace {

// The real forms for the dialogs; file choices, messages and beeps scripted.
struct FormsAndFilesUi : ScriptedUi {
  // Only RunDialog goes to a real QtUi, so forms open as real windows that WhenModal can fill.
  // File choices, messages and beeps stay scripted by ScriptedUi.
  QtUi Qt;
  bool RunDialog(Dialog& dialog) override { return Qt.RunDialog(dialog); }
};

class WorksheetSession : public WorksheetWindowTest {
 protected:
  void SetUp() override {
    WorksheetWindowTest::SetUp();
    // The folder name includes the process id, so separate test processes do not share a folder.
    // Removing it first clears anything left from an earlier run.
    folder = std::filesystem::temp_directory_path() / ("zk_ws_gui_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The DSF is detached while its file still exists, before the folder holding it is removed.
    DetachDSF();
    WorksheetWindowTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  // Picks a column during a selection and presses OK.
  void PickAndOk(int column) {
    // Clicks row 0 of the column while the range group is open, so the click picks that column; OK
    // then applies the command.
    Click(column, 0);
    window->findChild<QPushButton*>("CSelOK")->click();
  }
  // Sets the text on whichever control has that name, a line edit or an editable combo box. Both
  // kinds are tried.
  static void Type(QWidget* box, const char* edit, const char* text) {
    if (auto* e = box->findChild<QLineEdit*>(edit)) e->setText(text);
    if (auto* c = box->findChild<QComboBox*>(edit)) c->setEditText(text);
  }
  static void Press(QWidget* box, const char* button) { box->findChild<QPushButton*>(button)->click(); }

  std::filesystem::path folder;
  FormsAndFilesUi forms;
  // Declared after forms, so it is built after forms and destroyed before it. The scope installs
  // forms for the whole test.
  ScopedUi formsScope{forms};
};

TEST_F(WorksheetSession, CreateTypeNameSaveEraseLoadAndList) {
  forms.RecordCursor = false;
  // The scripted file choice answers the file dialog of FileCreateDSF1 with T.DSF in the test
  // folder.
  forms.FileAnswers = {folder / "T.DSF"};
  Item("FileCreateDSF1")->trigger();
  EXPECT_TRUE(window->findChild<QLabel*>("Label4")->text().endsWith("T.DSF"));

  // The answer for the Make DSDir form is set up before the item that opens it. It creates RUN1 in
  // the new file.
  WhenModal("SimplFrm", [](QWidget* box) {
    EXPECT_EQ(box->windowTitle(), "Make DSDir");
    Type(box, "Edit1", "RUN1");
    Press(box, "Button1");
  });
  Item("MakeDSDir1")->trigger();

  // Down after each value fills rows 0, 1 and 2 of A with 1, 2 and 3.
  Click(0, 0);
  TypeAndLeave("1");
  TypeAndLeave("2");
  TypeAndLeave("3");

  Item("Name1")->trigger();
  WhenModal("NameFrm", [](QWidget* box) {
    Type(box, "Edit1", ".RUN1.T1");
    Press(box, "OKButton");
  });
  // The Name form's answer is set up first, because OK on the picked column is what opens the
  // form.
  PickAndOk(0);
  ASSERT_NE(ColumnTable[0].StoreLink, nullptr);
  EXPECT_EQ(ColumnTable[0].StoreLink->SeriesPath, ".RUN1.T1");

  Item("Save1")->trigger();
  PickAndOk(0);
  // Saving column A writes its series to the file and clears its Modified flag.
  EXPECT_FALSE(ColumnTable[0].Modified);

  Item("Erase1")->trigger();
  PickAndOk(0);
  EXPECT_EQ(ColumnTable[0].StoreLink, nullptr);

  WhenModal("SerFrm", [](QWidget* box) {
    Type(box, "ComboBox1", ".RUN1&");
    Press(box, "Button1");
  });
  Item("Load1")->trigger();
  // After A has been erased, RUN1's series is loaded into C. Its row 2 holds the third value
  // typed, shown here with six decimals.
  PickAndOk(2);
  ASSERT_NE(ColumnTable[2].StoreLink, nullptr);
  EXPECT_EQ(Shown(2, 2).trimmed(), "3.000000");

  WhenModal("SerFrm", [](QWidget* box) { Press(box, "Button1"); });
  // The Series List form is just confirmed, and the listing goes to the log window, where the
  // saved T1 must appear.
  Item("DSDirList1")->trigger();
  ASSERT_NE(LogFrm, nullptr);
  EXPECT_TRUE(LogFrm->Visible());
  bool listed = false;
  for (const std::string& line : LogFrm->Lines()) listed = listed || line.find("T1") != std::string::npos;
  EXPECT_TRUE(listed);
  // No step of the whole session may have produced a message box.
  EXPECT_TRUE(forms.Messages().empty()) << forms.Messages().front();
}

// A DSDir typed into the Make DSDir form whose path would be longer than a path
// may be is refused, and the file stays as it was.
TEST_F(WorksheetSession, MakeDSDirRefusesAPathBeyondTheLongest) {
  forms.RecordCursor = false;
  forms.FileAnswers = {folder / "T.DSF"};
  Item("FileCreateDSF1")->trigger();
  std::string deep;
  // Each call makes one level under the one before: deep grows by a dot and 25 letters each time,
  // to 78 characters after three levels.
  for (char c : {'P', 'Q', 'R'}) MakeDSDir(deep += "." + std::string(25, c));
  SetCurrentDSDir(deep);
  ASSERT_FALSE(ErrorFlag);
  // The file's bytes are kept so that the refused command can be shown to leave the file
  // unchanged.
  const std::string before = ReadFileBytes(folder / "T.DSF").value_or("");
  WhenModal("SimplFrm", [](QWidget* box) {
    Type(box, "Edit1", "SSSSSSSSS");
    Press(box, "Button1");
  });
  Item("MakeDSDir1")->trigger();
  // Adding a dot and the nine letters would make the path 88 characters. The form is refused with
  // exactly one message.
  EXPECT_EQ(forms.Messages(), Lines{"Name syntax err"});
  EXPECT_EQ(ReadFileBytes(folder / "T.DSF").value_or(""), before);
}

}  // namespace
}  // namespace zk::gui
