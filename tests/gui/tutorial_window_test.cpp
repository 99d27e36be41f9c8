/*
 * Tests the tutorial window, found as "TutFrm" after ShowTutorialWindow(). The first test checks
 * its title, that it stays on top, and the size of its hint list. The second test drives the task
 * combo box, the Next and Back buttons and the Return and Escape keys, then checks the list's
 * scroll position and TutFrm->TutorialTop.
 */
#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "gui_fixture.h"
#include "shell/tutorial.h"
#include "shell/window_hooks.h"

namespace zk::gui {
namespace {

TEST_F(ProgramWindows, TutorialShowsThreeWholeRowsOfUnclippedHints) {
  ShowTutorialWindow();
  QWidget* w = Window("TutFrm");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Tutorial");
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  auto* list = w->findChild<QListWidget*>("ListBox1");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), kTutorialLineCount);
  const int row = list->sizeHintForRow(0);
  // The viewport must be exactly three rows high, so three whole hint lines show and none is cut
  // off at the bottom.
  EXPECT_EQ(list->viewport()->height(), 3 * row);
  QFontMetrics metrics(list->font());
  int widest = 0;
  for (int i = 0; i < list->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
  // The viewport is checked against the pixel width of the longest hint in the list's own font, so
  // no line needs sideways scrolling.
  EXPECT_GE(list->viewport()->width(), widest);
  auto* combo = w->findChild<QComboBox*>("ComboBox1");
  ASSERT_EQ(combo->count(), 6);
  EXPECT_EQ(combo->itemText(4), "Draw some text");
}

TEST_F(ProgramWindows, TutorialComboNextBackAndReturn) {
  ShowTutorialWindow();
  QWidget* w = Window("TutFrm");
  ASSERT_NE(w, nullptr);
  auto* combo = w->findChild<QComboBox*>("ComboBox1");
  auto* next = w->findChild<QPushButton*>("Button1");
  auto* back = w->findChild<QPushButton*>("Button2");
  auto* list = w->findChild<QListWidget*>("ListBox1");
  EXPECT_EQ(next->text(), "Next   >>");
  EXPECT_EQ(back->text(), "<<   Back");
  // Next stays disabled until a task has been picked.
  EXPECT_FALSE(next->isEnabled());
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  EXPECT_TRUE(next->isEnabled());
  EXPECT_FALSE(back->isEnabled());
  EXPECT_EQ(list->verticalScrollBar()->value(), 3);
  QTest::mouseClick(next, Qt::LeftButton);
  // Next moves the top line down by three rows, from 3 to 6.
  EXPECT_EQ(TutFrm->TutorialTop, 6);
  EXPECT_EQ(list->verticalScrollBar()->value(), 6);
  // Return acts as Next, taking the top line from 6 to 9.
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(TutFrm->TutorialTop, 9);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(TutFrm->TutorialTop, 6);
  // Escape hides through the controller; shown again, the page is kept.
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(TutFrm->Visible());
  EXPECT_FALSE(w->isVisible());
  ShowTutorialWindow();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(list->verticalScrollBar()->value(), 6);
  EXPECT_TRUE(back->isEnabled());
}

}  // namespace
}  // namespace zk::gui
