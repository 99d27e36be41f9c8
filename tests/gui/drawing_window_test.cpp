/*
 * Tests of the drawing window, driven through its real Qt widgets. The DrawingView fixture shows
 * DrFrm, finds its paint box PB1 and scroll area SB, and draws a frame and a diagonal so that
 * pixel comparisons have content. Each test clicks, presses keys or triggers menu actions, then
 * checks the program's global state (cursors, zoom, block mode, text angle) or compares a grab of
 * the paint box with an image built from the document's screen. Dialogs are answered by ScriptedUi
 * answers queued before the action, by timers that find the active modal widget, or by the real Qt
 * forms through FormsUi.
 */
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "data/worksheet.h"
#include "graphics/blocks.h"
#include "graphics/drawing_dialogs.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_window.h"
#include "graphics/page.h"
#include "graphics/rasteriser.h"
#include "graphics/text_engine.h"
#include "gui/graphics/drawing_window.h"
#include "gui/qt_ui.h"
#include "gui_fixture.h"
#include "modal_driver.h"
#include "shell/batch_window.h"
#include "shell/main_bar.h"

namespace zk::gui {
namespace {

// Draws the cursor marks through a QPainter, so Expected() puts the same marks on an image that
// the window puts on screen.
class ImageOverlay : public OverlayCanvas {
 public:
  explicit ImageOverlay(QPainter& p) : p_(p) {}
  void Line(int x1, int y1, int x2, int y2) override { p_.drawLine(x1, y1, x2, y2); }
  // Held by reference: the overlay must not outlive the painter it was built on.
  QPainter& p_;
};

// The real dialog forms, with messages and beeps recorded.
struct FormsUi : ScriptedUi {
  QtUi Qt;
  // Only running a dialog is handed to the Qt forms; every other call stays with ScriptedUi.
  bool RunDialog(Dialog& dialog) override { return Qt.RunDialog(dialog); }
};

// Cancels the next modal dialog, noting its name.
void CancelNextDialog(std::string& name, int triesLeft = 200) {
  // The timer must be queued before the action that opens the dialog, because that action blocks
  // in the dialog's own loop. Each miss reschedules itself with one fewer try, 5 ms apart. When
  // the tries run out it gives up without a word and leaves name unchanged, so name must outlive
  // the whole polling.
  QTimer::singleShot(5, [&name, triesLeft] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      name = dialog->objectName().toStdString();
      dialog->reject();
    } else if (triesLeft > 0) {
      CancelNextDialog(name, triesLeft - 1);
    }
  });
}

class DrawingView : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    ASSERT_NE(DrFrm, nullptr);
    window = Window("DrFrm");
    ASSERT_NE(window, nullptr);
    window->resize(900, 700);
    window->show();
    BringToFront(window);
    // Key clicks below only reach the window's handlers once it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    pb = window->findChild<QWidget*>("PB1");
    sb = window->findChild<QScrollArea*>("SB");
    ASSERT_NE(pb, nullptr);
    ASSERT_NE(sb, nullptr);
    // Something to see: a frame, a thin diagonal and a text.
    CursorA = {1, 1};
    CursorB = {6, 8};
    DrawRectangleABForTest();
    DrawLineSegment(1, 0.5, 0.5, 7.5, 9.5, 0);
    QApplication::processEvents();
  }
  static void DrawRectangleABForTest() {
    DrawLineSegment(1, 1, 1, 6, 1, 0.01);
    DrawLineSegment(1, 6, 1, 6, 8, 0.01);
    DrawLineSegment(1, 6, 8, 1, 8, 0.01);
    DrawLineSegment(1, 1, 8, 1, 1, 0.01);
  }
  // The screen image with the cursor marks inverted over it.
  static QImage Expected() {
    // The mono screen and the grab are both converted to RGB32, so that QImage equality compares
    // pixels in one format.
    QImage e = WrapMonoImage(DrawDoc.CurrentScreen()).convertToFormat(QImage::Format_RGB32);
    QPainter p(&e);
    // NotDestination inverts whatever lies under each mark, so the marks stay visible over both
    // black and white.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::black, 1));
    ImageOverlay o(p);
    DrawCursorMarks(o);
    return e;
  }
  static QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QWidget* window = nullptr;
  QWidget* pb = nullptr;
  QScrollArea* sb = nullptr;
};

TEST_F(DrawingView, ThePaintBoxShowsTheScreenImageExactly) {
  // The portrait page is 800 by 1000 pixels; landscape swaps this to 1000 by 800.
  EXPECT_EQ(pb->size(), QSize(800, 1000));
  EXPECT_EQ(Grab(pb), Expected());
  DrFrm->SetLandscape1Click();
  // A fresh line after the switch gives the landscape image some content to compare.
  DrawLineSegment(1, 0.2, 0.2, 9.8, 7.8, 0);
  QApplication::processEvents();
  EXPECT_EQ(pb->size(), QSize(1000, 800));
  EXPECT_EQ(Grab(pb), Expected());
}

// F5 shows the page as high as the scroll box within 650..999 pixels and as
// wide as the orientation's factor makes it, reduced or enlarged.
TEST_F(DrawingView, F5ZoomsOutToTheSizeOfTheScrollBox) {
  // Heights are clamped into 650..999. A 500 box is shown at 650 and a 1200 box at 999, while an
  // 800 box gives 799.
  const struct {
    int scrollBox;
    bool landscape;
    QSize shown;
  } cases[] = {{500, false, {536, 650}}, {800, false, {658, 799}}, {1200, false, {823, 999}},
               {800, true, {968, 799}},  {1200, true, {1211, 999}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scrollBox);
    // The orientation is toggled only when the case's orientation differs from the current one.
    if (c.landscape != (Landscape != 0)) DrFrm->SetLandscape1Click();
    // The window grows by the difference, so the scroll area ends exactly at the case's height;
    // the next assert checks this.
    window->resize(1400, window->height() + c.scrollBox - sb->height());
    QApplication::processEvents();
    ASSERT_EQ(sb->height(), c.scrollBox);
    QTest::keyClick(sb, Qt::Key_F5);
    QApplication::processEvents();
    ASSERT_TRUE(ZoomedOut);
    EXPECT_EQ(pb->size(), c.shown);
    // Zoomed out, the paint box must match the screen stretched by StretchKeepingBlack to the
    // shown size, pixel for pixel.
    const QImage stretched =
        WrapMonoImage(StretchKeepingBlack(DrawDoc.CurrentScreen(), c.shown.width(), c.shown.height()))
            .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Grab(pb), stretched);
    // The File menu is disabled while zoomed out.
    EXPECT_FALSE(window->findChild<QAction*>("File1")->isEnabled());
    QTest::keyClick(sb, Qt::Key_F5);
    EXPECT_FALSE(ZoomedOut);
    EXPECT_EQ(pb->size(), Landscape ? QSize(1000, 800) : QSize(800, 1000));
  }
}

// Only Shift alone with the left button moves B; any other modifier with it
// moves A.
TEST_F(DrawingView, ClicksMoveAAndOnlyShiftClicksB) {
  // The expected values fit 100 pixels per inch, with y measured up from the bottom of the 10-inch
  // page and rounded to 0.05. Here x 123 gives 1.23, which becomes 1.25, and y 456 gives 10 - 4.56
  // = 5.44, which becomes 5.45.
  QTest::mouseClick(pb, Qt::LeftButton, Qt::NoModifier, QPoint(123, 456));
  EXPECT_NEAR(CursorA.x, 1.25, 1e-9);
  EXPECT_NEAR(CursorA.y, 5.45, 1e-9);
  const struct {
    Qt::KeyboardModifiers mods;
    bool movesB;
  } cases[] = {{Qt::ShiftModifier, true},
               {Qt::ShiftModifier | Qt::KeypadModifier, true},
               {Qt::ShiftModifier | Qt::ControlModifier, false},
               {Qt::ControlModifier, false},
               {Qt::ShiftModifier | Qt::AltModifier, false},
               {Qt::NoModifier, false}};
  int x = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mods));
    // The cursors are reset each time so that the unmoved one can be checked against its start, 1
    // or 6.
    CursorA = {1, 1};
    CursorB = {6, 8};
    // Each case clicks at a new x (120, 140, ...), which is 1.2, 1.4 ... inches; y 300 is always 7
    // inches.
    x += 20;
    QTest::mouseClick(pb, Qt::LeftButton, c.mods, QPoint(x, 300));
    const InchPoint& moved = c.movesB ? CursorB : CursorA;
    const InchPoint& kept = c.movesB ? CursorA : CursorB;
    EXPECT_NEAR(moved.x, x / 100.0, 1e-9);
    EXPECT_NEAR(moved.y, 7, 1e-9);
    EXPECT_EQ(kept.x, c.movesB ? 1 : 6);
  }
}

TEST_F(DrawingView, CursorKeysInTheScrollAreaMoveAWithoutScrolling) {
  sb->setFocus();
  const int before = sb->horizontalScrollBar()->value();
  const double x = CursorA.x;
  QTest::keyClick(sb, Qt::Key_Right);
  // Both the plain and the keypad Right key count, 0.05 inch each, so A moves 0.1 in total.
  QTest::keyClick(sb, Qt::Key_Right, Qt::KeypadModifier);
  EXPECT_NEAR(CursorA.x, x + 0.1, 1e-9);
  EXPECT_EQ(sb->horizontalScrollBar()->value(), before);
  // Shift with the keypad Up key moves B, from 8 to 8.05.
  QTest::keyClick(sb, Qt::Key_Up, Qt::ShiftModifier | Qt::KeypadModifier);
  EXPECT_NEAR(CursorB.y, 8.05, 1e-9);
}

TEST_F(DrawingView, CtrlUInTextEntryArrivesAsControlU) {
  DrFrm->Text1Click();
  QTest::keyClick(sb, Qt::Key_U, Qt::ControlModifier);
  // Ctrl+U must reach text entry as a control character, which leaves OnBaseLine at 0; Return then
  // ends the entry.
  EXPECT_EQ(OnBaseLine, 0);
  QTest::keyClick(sb, Qt::Key_Return);
  EXPECT_FALSE(TextEntryMode);
}

TEST_F(DrawingView, ThePromptLeavesTheKeyboardWithTheWindow) {
  window->findChild<QAction*>("Arrowhead1")->trigger();
  QApplication::processEvents();
  QWidget* prompt = Window("OKFrm");
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(prompt->isVisible());
  // The prompt shows but does not take activation, so the next key still moves A by 0.05.
  EXPECT_NE(QApplication::activeWindow(), prompt);
  const double x = CursorA.x;
  QTest::keyClick(sb, Qt::Key_Right);
  EXPECT_NEAR(CursorA.x, x + 0.05, 1e-9);
  prompt->findChild<QWidget*>("Button2")->setFocus();
  OKFrm->Button2Click();
  EXPECT_FALSE(prompt->isVisible());
}

// While a block command's boxes are up every item works but another block
// command (refused with a beep); after each way out the items and F5..F8 work.
TEST_F(DrawingView, ItemsAndKeysWorkDuringAndAfterABlockCommand) {
  const auto action = [this](const char* name) {
    auto* a = window->findChild<QAction*>(name);
    // On a missing name this records a failure and returns null to the caller.
    EXPECT_NE(a, nullptr) << name;
    return a;
  };
  const auto allEnabled = [this] {
    for (QAction* a : window->findChildren<QAction*>()) {
      // Unnamed actions are skipped.
      if (!a->objectName().isEmpty()) {
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
      }
    }
  };
  const auto click = [](const char* box, const char* button) {
    QWidget* w = Window(box);
    // ASSERT inside a void lambda returns only from the lambda, so the loop goes on after a
    // missing box.
    ASSERT_NE(w, nullptr) << box;
    w->findChild<QPushButton*>(button)->click();
  };
  enum class Way { CopyOk, PlaceCancel, SelectCancel, BadBlock };
  for (Way way : {Way::CopyOk, Way::PlaceCancel, Way::SelectCancel, Way::BadBlock}) {
    SCOPED_TRACE(static_cast<int>(way));
    ui.Clear();
    action("Copyblock1")->trigger();
    ASSERT_TRUE(BlockCommandActive());
    allEnabled();

    // The cursors placed by number, a mode key, a second block command.
    ui.DialogAnswers.push_back([](Dialog& d) {
      auto& move = static_cast<TMovNumFrm&>(d);
      move.Edit1 = "2";
      move.Edit2 = "3";
      return true;
    });
    action("Acursor1")->trigger();
    EXPECT_NEAR(CursorA.x, 2, 1e-9);
    EXPECT_NEAR(CursorA.y, 3, 1e-9);
    QTest::keyClick(sb, Qt::Key_V);
    EXPECT_TRUE(VernierMode);
    QTest::keyClick(sb, Qt::Key_Escape);
    EXPECT_FALSE(VernierMode);
    ui.Clear();
    action("Moveblock1")->trigger();
    // The second block command is refused with exactly one beep and no move mode.
    EXPECT_EQ(ui.Record, std::vector<std::string>{"beep"});
    EXPECT_EQ(BlockMoveMode, 0);
    // The block box stays on top over this window: F6 and the other window
    // item do not leave it.
    ui.Clear();
    QTest::keyClick(sb, Qt::Key_F6);
    action("Graphdefinitions1")->trigger();
    EXPECT_EQ(ui.Record, (std::vector<std::string>{"beep", "beep"}));
    EXPECT_TRUE(DrFrm->Visible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(GrFrm->Visible() && GrFrm->State() == WindowState::Maximized);

    CursorA = {1, 1};
    // In the BadBlock case B lies at x 0.5, left of A, which gives the block the selection box
    // refuses with its message.
    CursorB = way == Way::BadBlock ? InchPoint{0.5, 2} : InchPoint{2, 2};
    switch (way) {
      case Way::CopyOk:
      case Way::PlaceCancel:
        click("BlkBox1", "Button1");
        ASSERT_TRUE(BlockPlacing);
        allEnabled();
        // In BlkBox2, Button1 places the copy and Button2 cancels the placing.
        click("BlkBox2", way == Way::CopyOk ? "Button1" : "Button2");
        break;
      case Way::SelectCancel:
        click("BlkBox1", "Button2");
        break;
      case Way::BadBlock:
        click("BlkBox1", "Button1");
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Bad block definition"});
        break;
    }
    // Lets the block boxes close before the command is checked as ended.
    QApplication::processEvents();
    ASSERT_FALSE(BlockCommandActive());
    allEnabled();

    QTest::keyClick(sb, Qt::Key_F5);
    EXPECT_TRUE(ZoomedOut);
    QTest::keyClick(sb, Qt::Key_F5);
    EXPECT_FALSE(ZoomedOut);
    QTest::keyClick(sb, Qt::Key_F7);
    ASSERT_NE(BatFrm, nullptr);
    EXPECT_TRUE(BatFrm->Visible());
    BatFrm->Hide();
    ui.Clear();
    QTest::keyClick(sb, Qt::Key_F8);
    EXPECT_FALSE(ui.Record.empty());  // the run-immediate list was asked for
    // F8's list can take the activation, so the window is brought back before F6.
    BringToFront(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // F6 leaves for the worksheet; SwitchToDrawing returns for the next way out.
    QTest::keyClick(sb, Qt::Key_F6);
    EXPECT_FALSE(DrFrm->Visible());
    EXPECT_TRUE(WkFrm->Visible());
    SwitchToDrawing();
    BringToFront(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
}

// "&Angle of text" asks in the real value entry, whose prompt marks its
// accelerator as a menu item does: the letter is shown, not the "&", and
// Alt+A goes to the value.
TEST_F(DrawingView, TheTextAnglePromptShowsItsLetterNotTheAmpersand) {
  FormsUi forms;
  ScopedUi real{forms};
  // Font code 3 makes Angleoftext1 ask in RealEntry; 101 opens ATFrm instead, as the next test's
  // cases show.
  FontCode = 3;
  QString prompt;
  bool hasBuddy = false, altAFocuses = false;
  int shownWidth = 0, plainWidth = 0;
  // The callback runs inside the dialog's loop; its captured results are read after trigger
  // returns.
  WhenModal("RealEntry", [&](QWidget* box) {
    auto* label = box->findChild<QLabel*>("Label1");
    auto* edit = box->findChild<QLineEdit*>("Edit1");
    prompt = label->text();
    hasBuddy = label->buddy() == edit;
    // Laid out as shown: as wide as the words without the "&".
    QLabel plain("Angle of text from horizontal, degrees", box);
    shownWidth = label->sizeHint().width();
    plainWidth = plain.sizeHint().width();
    // Focus is first moved to a button, so focus in the edit afterwards shows that Alt+A reached
    // the buddy.
    box->findChild<QPushButton*>("Button2")->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::AltModifier);
    altAFocuses = edit->hasFocus();
    edit->setText("30");
    box->findChild<QPushButton*>("Button1")->click();
  });
  window->findChild<QAction*>("Angleoftext1")->trigger();
  EXPECT_EQ(prompt.toStdString(), "&Angle of text from horizontal, degrees");
  EXPECT_TRUE(hasBuddy);
  EXPECT_EQ(shownWidth, plainWidth);
  EXPECT_TRUE(altAFocuses);
  EXPECT_EQ(TextAngle, 30);
}

// Every dialog of the window's items opens for real and cancels, each looked
// at for a visible "&" as every dialog of these tests is.
TEST_F(DrawingView, EachItemsDialogOpensAndCancels) {
  FormsUi forms;
  ScopedUi real{forms};
  struct Case {
    const char* item;
    std::int16_t fontCode;
    const char* dialog;
  };
  const Case cases[] = {{"FontCode1", 3, "FontFrm"},          {"LineCode1", 3, "LSelect"},
                        {"PointSizeCode1", 3, "FSelect"},     {"Acursor1", 3, "MovNumFrm"},
                        {"Angleoftext1", 3, "RealEntry"},     {"Angleoftext1", 101, "ATFrm"}};
  for (const Case& c : cases) {
    FontCode = c.fontCode;
    std::string shown;
    // Queued before the trigger, since the trigger blocks until the dialog closes.
    CancelNextDialog(shown);
    window->findChild<QAction*>(c.item)->trigger();
    EXPECT_EQ(shown, c.dialog) << c.item;
  }
}

TEST_F(DrawingView, PaintingAfterACloseShowsOnlyTheBackground) {
  // With the drawing marked unmodified, Close goes ahead without asking to save.
  DrawingModified = 0;
  ASSERT_TRUE(DrFrm->Close());
  pb->repaint();  // must not read the freed image
  EXPECT_FALSE(window->isVisible());
  EnsureDrawingWindow();
  QApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  // The reopened window starts from a screen image with no black pixels.
  EXPECT_EQ(DrawDoc.ScreenImage.CountBlack(), 0u);
}

}  // namespace
}  // namespace zk::gui
