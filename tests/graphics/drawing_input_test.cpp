/*
 * Feeds key presses, clicks and mouse moves to the drawing window through the fixture's helpers,
 * then checks how the cursors, mode labels and drawn lines respond. Positions are in inches with y
 * growing upward. The default step is 0.05 inch, with a fine vernier step and a character-grid
 * step as alternatives. Table-driven tests use SCOPED_TRACE so that a failing case names itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "drawing_window_fixture.h"
#include "graphics/page.h"
#include "graphics/shapes.h"

namespace zk::test {
namespace {

constexpr double kEps = 1e-9;

struct KeyCase {
  const char* Name;
  DrawingKey Key;
  double Dx, Dy;
};

TEST_F(DrawingWindowTest, EachCursorKeyMovesAOneStepShiftMovesBAltNothing) {
  const KeyCase cases[] = {
      {"Left", DrawingKey::Left, -1, 0},     {"Right", DrawingKey::Right, 1, 0},
      {"Up", DrawingKey::Up, 0, 1},          {"Down", DrawingKey::Down, 0, -1},
      {"Home", DrawingKey::Home, -1, 1},     {"PageUp", DrawingKey::PageUp, 1, 1},
      {"End", DrawingKey::End, -1, -1},      {"PageDown", DrawingKey::PageDown, 1, -1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CursorA = {4, 5};
    CursorB = {6, 7};
    Key(c.Key);  // plain, and Ctrl+Shift (Shift not the only modifier)
    EXPECT_NEAR(CursorA.x, 4 + 0.05 * c.Dx, kEps);
    EXPECT_NEAR(CursorA.y, 5 + 0.05 * c.Dy, kEps);
    Key(c.Key, /*shiftOnly=*/true);
    EXPECT_NEAR(CursorB.x, 6 + 0.05 * c.Dx, kEps);
    EXPECT_NEAR(CursorB.y, 7 + 0.05 * c.Dy, kEps);
    const InchPoint a = CursorA, b = CursorB;
    // Alt, with or without Shift, moves neither cursor.
    Key(c.Key, false, /*alt=*/true);
    Key(c.Key, true, /*alt=*/true);
    EXPECT_EQ(CursorA.x, a.x);
    EXPECT_EQ(CursorB.y, b.y);
  }
}

TEST_F(DrawingWindowTest, VernierStepsAndEscapeRestoresCursorsAndStep) {
  CursorA = {2, 3};
  // The last argument gives five steps: 5 × 0.05 takes x from 2 to 2.25. After V, five fine steps
  // of 0.001 add 0.005.
  Key(DrawingKey::Right, false, false, 5);
  EXPECT_NEAR(CursorA.x, 2.25, kEps);
  Key(DrawingKey::V);
  EXPECT_EQ(dr->Label2, "Vernier grid");
  Key(DrawingKey::Right, false, false, 5);
  EXPECT_NEAR(CursorA.x, 2.255, kEps);
  // Escape puts A back where it stood when vernier mode began and restores the 0.05 step.
  Key(DrawingKey::Escape);
  EXPECT_NEAR(CursorA.x, 2.25, kEps);
  EXPECT_EQ(dr->Label2, "");
  EXPECT_DOUBLE_EQ(CursorStep, 0.05);
}

TEST_F(DrawingWindowTest, CharModeAtNinetyDegreesMovesUpAndMmStepsAreMillimetres) {
  SetTextAngle(90);
  CursorA = {2, 3};
  Key(DrawingKey::C);
  EXPECT_EQ(dr->Label2, "Char. grid");
  // The character grid steps a quarter of CharSize along the text direction. At 90° the cosine is
  // 0 and the sine is 1, so Right moves the cursor up.
  Key(DrawingKey::Right);
  EXPECT_NEAR(CursorA.x, 2, 1e-9);
  EXPECT_NEAR(CursorA.y, 3 + CharSize * 0.25, 1e-9);
  Key(DrawingKey::Escape);
  MmUnits = 1;
  ResetCursorSteps();
  // In millimetre units one step is 1 mm, which is 1/25.4 inch.
  Key(DrawingKey::Up);
  EXPECT_NEAR(CursorA.y, 3 + 1 / 25.4, 1e-12);
}

TEST_F(DrawingWindowTest, DrawModeDrawsEachStepAndAtTheEdgeFromAToA) {
  Key(DrawingKey::D);
  EXPECT_EQ(dr->Label1, "Draw mode");
  // A starts 0.03 inside the right edge. Left draws a full step, Right returns, and a second Right
  // would pass the edge.
  CursorA = {CursorMaxX - 0.03, 5};
  Key(DrawingKey::Left);
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_NEAR(Drawn[0].X1 - Drawn[0].X2, 0.05, kEps);
  EXPECT_EQ(Drawn[0].Pen, 1);
  Key(DrawingKey::Right);
  Key(DrawingKey::Right);  // past the edge: refused, a dot from A to A
  ASSERT_EQ(Drawn.size(), 3u);
  EXPECT_EQ(Drawn[2].X1, Drawn[2].X2);
  // After E then D the lines are black again.
  Key(DrawingKey::E);
  EXPECT_EQ(dr->Label1, "Erase mode");
  Key(DrawingKey::Left);
  EXPECT_EQ(Drawn.back().Pen, 0);
  Key(DrawingKey::D);
  Key(DrawingKey::Left);
  EXPECT_EQ(Drawn.back().Pen, 1);
  EXPECT_TRUE(DrawDoc.ScreenImage.PenBlack);
}

TEST_F(DrawingWindowTest, ACursorOffThePageComesBackWithTheKeys) {
  CursorA = {9.5, 9.5};  // a script may put it there
  Key(DrawingKey::Left);
  EXPECT_LE(CursorA.x, CursorMaxX);
  EXPECT_LE(CursorA.y, CursorMaxY);
  EXPECT_NEAR(std::remainder(CursorA.x, 0.05), 0, 1e-9);
}

TEST_F(DrawingWindowTest, FixedAAndBlockPlacingAndZoomedOutKeys) {
  CursorA = {2, 2};
  CursorB = {3, 3};
  // Starting a circle arc fixes A, so keys and clicks leave it in place while Shift still moves B.
  // OKFrm's Button2Click frees A again.
  dr->CircleArc1Click();
  EXPECT_FALSE(CursorAMovable);
  Key(DrawingKey::Right);
  EXPECT_EQ(CursorA.x, 2);
  Click(300, 300);
  EXPECT_EQ(CursorA.x, 2);
  Key(DrawingKey::Right, true);
  EXPECT_NEAR(CursorB.x, 3.05, kEps);
  dr->Acursor1Click();  // does nothing while A is fixed
  EXPECT_TRUE(ui.Record.empty());
  OKFrm->Button2Click();
  EXPECT_TRUE(CursorAMovable);

  BlockPlacing = 1;
  Key(DrawingKey::D);
  Drawn.clear();
  // In block placing, Up moves A and B together by one step.
  Key(DrawingKey::Up);
  EXPECT_NEAR(CursorA.y, 2.05, kEps);
  EXPECT_NEAR(CursorB.y, 3.05, kEps);
  EXPECT_TRUE(Drawn.empty());  // placing a block draws nothing
  BlockPlacing = 0;
  dr->ResetDrawState();

  dr->Zoom1Click();
  const InchPoint a = CursorA;
  // While zoomed out, moves, mode keys, Escape and clicks are all ignored.
  for (DrawingKey k : {DrawingKey::Right, DrawingKey::C, DrawingKey::D, DrawingKey::Escape}) Key(k);
  Click(100, 100);
  EXPECT_EQ(CursorA.x, a.x);
  EXPECT_EQ(dr->Label1, "Zoomed out");
  EXPECT_FALSE(PenDownOnMove);
}

struct ClickCase {
  const char* Name;
  int X, Y;
  bool Mm, Landscape;
  double Ax, Ay;
};

TEST_F(DrawingWindowTest, ClicksSnapToTheStep) {
  // A screen pixel is 0.01 inch, with y = 10 - row/100 in portrait, and the result is rounded to
  // the step. (123, 456) is (1.23, 5.44), which snaps to (1.25, 5.45); in millimetres, 31.2 and
  // 138.2 round to 31 and 138. The corner pixel gives (7.99, 0.01), whose nearest steps 8.00 and
  // 0.00 lie outside the cursor limits, so the next step inward is kept. In landscape, y = 8 -
  // row/100.
  const ClickCase cases[] = {
      {"example", 123, 456, false, false, 1.25, 5.45},
      {"mm", 123, 456, true, false, 31 / 25.4, 138 / 25.4},
      {"last column and row", 799, 999, false, false, 7.95, 0.05},
      {"landscape", 123, 456, false, true, 1.25, 3.45},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MmUnits = c.Mm;
    ResetCursorSteps();
    if (c.Landscape) SetLandscape();
    CursorA = {4, 4};
    Click(c.X, c.Y);
    EXPECT_NEAR(CursorA.x, c.Ax, 1e-9);
    EXPECT_NEAR(CursorA.y, c.Ay, 1e-9);
    if (c.Landscape) SetPortrait();
  }
}

TEST_F(DrawingWindowTest, ShiftClickMovesBAndBlockPlacingKeepsTheBlockSize) {
  CursorA = {1, 1};
  Click(200, 500, true);
  EXPECT_NEAR(CursorB.x, 2, kEps);
  EXPECT_NEAR(CursorB.y, 5, kEps);
  EXPECT_EQ(CursorA.x, 1);
  BlockPlacing = 1;
  BlockSize = {1.5, 0.5};
  // Block placing puts A at the click, (3, 3), and B at A plus BlockSize, (4.5, 3.5).
  Click(300, 700);
  EXPECT_NEAR(CursorA.x, 3, kEps);
  EXPECT_NEAR(CursorB.x, 4.5, kEps);
  EXPECT_NEAR(CursorB.y, 3.5, kEps);
}

TEST_F(DrawingWindowTest, FreehandStrokesAreExactSegmentsAndThePenLiftsOnEveryWayOut) {
  Key(DrawingKey::F);
  EXPECT_EQ(dr->Label1, "FREE Draw mode");
  EXPECT_FALSE(VernierMode);
  // Freehand points are not snapped: pixel (100, 100) is (1, 9) and (151, 120) is (1.51, 8.8).
  // Each move draws one segment from the previous point.
  dr->PB1MouseDown(MouseButton::Left, false, 100, 100);
  dr->PB1MouseMove(true, 150, 120);
  dr->PB1MouseMove(true, 151, 120);
  ASSERT_EQ(Drawn.size(), 2u);
  EXPECT_DOUBLE_EQ(Drawn[0].X1, 1.0);
  EXPECT_DOUBLE_EQ(Drawn[0].Y1, 9.0);
  EXPECT_DOUBLE_EQ(Drawn[1].X2, 1.51);
  EXPECT_DOUBLE_EQ(Drawn[1].Y2, 8.8);
  // F, press, Esc, release, F, moves without a button: nothing is drawn.
  dr->PB1MouseDown(MouseButton::Left, false, 100, 100);
  Key(DrawingKey::Escape);
  dr->PB1MouseUp(MouseButton::Left);
  Key(DrawingKey::F);
  Drawn.clear();
  dr->PB1MouseMove(false, 300, 300);
  dr->PB1MouseMove(true, 310, 300);
  EXPECT_TRUE(Drawn.empty());
  // A move without the button held lifts the pen too.
  dr->PB1MouseDown(MouseButton::Left, false, 100, 100);
  dr->PB1MouseMove(false, 120, 100);
  dr->PB1MouseMove(true, 130, 100);
  EXPECT_TRUE(Drawn.empty());
}

TEST_F(DrawingWindowTest, TextEntryTypesLettersAndEndsWithEnterOrLineFeed) {
  CursorA = {2, 5};
  dr->Text1Click();
  EXPECT_EQ(dr->Label1, "Text entry:");
  const std::size_t before = DrawDoc.ScreenImage.CountBlack();
  // The letters, and also D and Right, go into the text instead of changing mode or moving A, and
  // they draw on both the screen and the page.
  for (char c : std::string("DEFV")) dr->FormKeyPress(static_cast<std::uint8_t>(c));
  Key(DrawingKey::D);
  Key(DrawingKey::Right);
  EXPECT_FALSE(PenDownOnMove);  // letters are text, not modes
  EXPECT_GT(DrawDoc.ScreenImage.CountBlack(), before);
  EXPECT_GT(PageRows.CountBlack(), 0u);
  EXPECT_EQ(CursorA.y, 5);
  // Zoom is ignored during text entry.
  dr->Zoom1Click();
  EXPECT_FALSE(ZoomedOut);
  Key(DrawingKey::Backspace);
  Key(DrawingKey::Enter);
  EXPECT_FALSE(TextEntryMode);
  EXPECT_EQ(dr->Label1, "");
  dr->FormKeyPress('X');  // outside text entry: nothing
  dr->Text1Click();
  dr->FormKeyPress(21);  // Ctrl+U raises
  dr->FormKeyPress(10);  // Ctrl+J
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Getting CR"});
  EXPECT_FALSE(TextEntryMode);
}

TEST_F(DrawingWindowTest, LabelsFollowTheFlagsWhateverResetsTheDrawState) {
  dr->Zoom1Click();
  dr->ResetDrawState();  // a script command while zoomed out
  EXPECT_EQ(dr->Label1, "Zoomed out");
  dr->Zoom1Click();
  dr->Text1Click();
  EndDrawingProcedure();
  EXPECT_EQ(dr->Label1, "Text entry:");
}

}  // namespace
}  // namespace zk::test
