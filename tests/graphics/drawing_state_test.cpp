/*
 * Tests the global drawing state directly, without a window. Each test starts from
 * ResetDrawingStateForTests, inch units, initialised graph definitions and a fresh drawing
 * document, and TearDown detaches window events and resets again. The checks cover the defaults
 * and transforms of the 300-dot page and 100-pixel screen, the stroke font, line code and font
 * slot tables, cursor limits, and portrait and landscape turns. They also cover the graph map, the
 * cursor overlay marks, and the bit layouts of PageRaster and MonoImage.
 */
#include "graphics/drawing_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "graphics/graph_defs.h"
#include "graphics/page.h"

namespace zk {
namespace {

class DrawingStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDrawingStateForTests();
    MmUnits = 0;
    InitGraphDefs();
    CreateDrawingDocument();
  }
  void TearDown() override {
    SetDrawingWindowEvents(nullptr);
    ResetDrawingStateForTests();
    MmUnits = 0;
  }
};

// Widths are stored as float, so expected values also pass through float before an exact
// comparison.
double Single(float f) { return static_cast<double>(f); }

TEST_F(DrawingStateTest, FreshPageHasDefaultCodesCursorsAndTransforms) {
  EXPECT_DOUBLE_EQ(CursorA.x, 1.1);
  EXPECT_DOUBLE_EQ(CursorA.y, 6.0);
  EXPECT_DOUBLE_EQ(CursorB.x, 7.7);
  EXPECT_DOUBLE_EQ(CursorB.y, 9.6);
  EXPECT_EQ(FontCode, 3);
  EXPECT_EQ(StrokeFontMode, 1);
  EXPECT_DOUBLE_EQ(CharSize, 0.1);
  EXPECT_EQ(StrokeWidth, Single(0.01176f));
  EXPECT_EQ(LineCode, 2);
  EXPECT_EQ(LineThickness, Single(0.01176f));
  EXPECT_DOUBLE_EQ(LineMarkSize, 0.045);
  EXPECT_EQ(PointSizeCode, 3);
  EXPECT_EQ(TextAngle, 0);
  EXPECT_EQ(TextAngleCos, 1);
  EXPECT_EQ(TextAngleSin, 0);
  EXPECT_EQ(Landscape, 0);
  EXPECT_EQ(PenDraw, 1);
  EXPECT_EQ(PenDownOnMove, 0);
  EXPECT_EQ(RasterRowFirst, 0);
  EXPECT_EQ(RasterRowLast, 3000);
  EXPECT_EQ(DrawingWindowClosed, 0);
  EXPECT_EQ(DrawingModified, 0);

  // The page is 300 dots per inch with y flipped from a 10-inch top, giving 2400 × 3000 dots. The
  // screen is built the same way at 100 pixels per inch, giving 800 × 1000 pixels in rows of 100
  // bytes.
  EXPECT_EQ(PageScaleX, 300);
  EXPECT_EQ(PageScaleY, -300);
  EXPECT_EQ(PageOriginX, 0);
  EXPECT_EQ(PageOriginY, 10);
  EXPECT_EQ(ScreenScaleX, 100);
  EXPECT_EQ(ScreenScaleY, -100);
  EXPECT_EQ(ScreenOriginY, 10);
  EXPECT_EQ(ScreenMaxRow, 999);
  EXPECT_EQ(ScreenBytesPerRow, 100);
  EXPECT_EQ(ScreenMaxByte, 99);
  EXPECT_EQ(ScreenMaxCol, 799);
  EXPECT_EQ(ScreenDpiX, 100);
  EXPECT_EQ(ScreenDpiY, 100);
  EXPECT_DOUBLE_EQ(CursorStep, 0.05);
  EXPECT_DOUBLE_EQ(FineStep, 0.001);
  EXPECT_EQ(GraphScaleX, 1);
  EXPECT_EQ(GraphOriginY, 0);

  ASSERT_TRUE(PageRows.Allocated());
  EXPECT_EQ(PageRows.CountBlack(), 0u);
  EXPECT_EQ(ScreenImage.Width(), 800);
  EXPECT_EQ(ScreenImage.Height(), 1000);
  EXPECT_EQ(ScreenImage.CountBlack(), 0u);
  EXPECT_EQ(ScreenImage.Row(0)[0], 0xFF);  // white is a set bit on screen
  EXPECT_EQ(PageTextBitmap.Image.Width(), 384);
  EXPECT_EQ(ScreenTextBitmap.Image.Width(), 128);
  EXPECT_TRUE(LandscapeImage.Empty());

  double col, row;
  // (1, 5) inches gives column 300 × 1 = 300 and row -300 × (5 - 10) = 1500.
  PageDotFromInches(1, 5, col, row);
  EXPECT_EQ(col, 300);
  EXPECT_EQ(row, 1500);
}

TEST_F(DrawingStateTest, MillimetreUnitsGiveMillimetreCursorsAndSteps) {
  MmUnits = 1;
  CreateDrawingDocument();
  EXPECT_DOUBLE_EQ(CursorA.x, 30 / 25.4);
  EXPECT_DOUBLE_EQ(CursorA.y, 150 / 25.4);
  EXPECT_DOUBLE_EQ(CursorB.x, 195 / 25.4);
  EXPECT_DOUBLE_EQ(CursorB.y, 240 / 25.4);
  EXPECT_DOUBLE_EQ(NormalStep, 1 / 25.4);
  EXPECT_DOUBLE_EQ(UnitFactor, 1 / 25.4);
  EXPECT_DOUBLE_EQ(FineStep, 0.02 / 25.4);
}

TEST_F(DrawingStateTest, StrokeFontAndLineCodeTables) {
  struct Case {
    int code;
    double size;
    float width;
    int pen;
  };
  // Codes -2..9 each pair a character size with a stroke width. The pen is 2 dots wide only for
  // widths of 0.0147 and above, and the line table below follows the same rule.
  const Case fonts[] = {
      {-2, 0.0625, 0.00006f, 1}, {-1, 0.0625, 0.00336f, 1}, {0, 0.08, 0.00336f, 1},
      {1, 0.08, 0.01176f, 1},    {2, 0.1, 0.00336f, 1},     {3, 0.1, 0.01176f, 1},
      {4, 0.125, 0.01176f, 1},   {5, 0.125, 0.0147f, 2},    {6, 0.175, 0.01176f, 1},
      {7, 0.175, 0.0147f, 2},    {8, 0.25, 0.0147f, 2},     {9, 0.25, 0.021f, 2},
  };
  for (const Case& c : fonts) {
    ASSERT_TRUE(SetFontCode(c.code)) << c.code;
    EXPECT_EQ(FontCode, c.code);
    EXPECT_EQ(CharSize, c.size) << c.code;
    EXPECT_EQ(StrokeWidth, Single(c.width)) << c.code;
    EXPECT_EQ(StrokePenWidth, c.pen) << c.code;
    EXPECT_EQ(StrokeFontMode, 1);
  }
  struct Line {
    int code;
    float width;
    double mark;
    int pen;
  };
  const Line lines[] = {{0, 0.00006f, 0.03, 1},
                        {1, 0.00336f, 0.0333, 1},
                        {2, 0.01176f, 0.045, 1},
                        {3, 0.0147f, 0.067, 2},
                        {4, 0.021f, 0.0889, 2}};
  for (const Line& l : lines) {
    ASSERT_TRUE(SetLineCode(l.code));
    EXPECT_EQ(LineThickness, Single(l.width));
    EXPECT_EQ(LineMarkSize, l.mark);
    EXPECT_EQ(LinePenWidth, l.pen);
    EXPECT_EQ(ScreenImage.PenWidth, l.pen);
  }
}

TEST_F(DrawingStateTest, WindowsFontSlotSetsSizesHeightsAndBaselines) {
  GraphDefs.Slot(5).FontName.Set("Liberation Sans");
  GraphDefs.Slot(5).PointSize = 10;
  GraphDefs.Slot(5).FontStyle = 2;
  // Slot code 105 switches from the stroke font to a Windows font. CharSize is 0.009 per point, so
  // 10 × 0.009 = 0.09. The screen bitmap's height and baseline are about a third of the page's, as
  // 100 dpi is to 300.
  ASSERT_TRUE(SetFontCode(105));
  EXPECT_EQ(FontCode, 105);
  EXPECT_EQ(StrokeFontMode, 0);
  EXPECT_DOUBLE_EQ(CharSize, 0.09);
  EXPECT_EQ(PageTextBitmap.FontHeight, -39);
  EXPECT_EQ(ScreenTextBitmap.FontHeight, -13);
  EXPECT_EQ(DrawDoc.PageTextBaseline, 34);
  EXPECT_EQ(DrawDoc.ScreenTextBaseline, 11);
  EXPECT_EQ(StrokeWidth, Single(0.01176f));
  EXPECT_EQ(StrokePenWidth, 1);
  EXPECT_EQ(PageTextBitmap.FontName, "Liberation Sans");
  EXPECT_EQ(ScreenTextBitmap.FontStyle, 2);

  // A style outside 0..3 leaves the style as it was.
  GraphDefs.Slot(6).FontStyle = 7;
  ASSERT_TRUE(SetFontCode(106));
  EXPECT_EQ(PageTextBitmap.FontStyle, 2);
  EXPECT_EQ(PageTextBitmap.FontName, "");  // an undefined slot passes its empty name on
}

TEST_F(DrawingStateTest, SlotPointSizesAreUsedWithinTheDialogRange) {
  // Stored point sizes are clamped to 4..80 before use: 0 and 3 become 4 (0.036 inch), and 255
  // becomes 80 (0.72 inch).
  const std::pair<int, int> cases[] = {{0, 4}, {3, 4}, {4, 4}, {80, 80}, {81, 80}, {255, 80}};
  for (auto [stored, used] : cases) {
    GraphDefs.Slot(1).PointSize = static_cast<std::uint8_t>(stored);
    ASSERT_TRUE(SetFontCode(101));
    EXPECT_DOUBLE_EQ(CharSize, used * 0.009) << stored;
  }
}

TEST_F(DrawingStateTest, InvalidCodesChangeNothing) {
  ASSERT_TRUE(SetFontCode(7));
  ASSERT_TRUE(SetLineCode(4));
  const double size = CharSize, width = StrokeWidth, thick = LineThickness;
  // ^FZ, ^F:, ^F!, ^F-x, an unselected list, the gaps around the slot codes.
  for (int code : {126, 10, -15, -72, -3, 99, 100, 123, 1000, -100000}) {
    EXPECT_FALSE(SetFontCode(code)) << code;
    EXPECT_EQ(FontCode, 7);
    EXPECT_EQ(CharSize, size);
    EXPECT_EQ(StrokeWidth, width);
  }
  // Line codes run 0..4 only.
  for (int code : {-1, 5, 255, 32767}) {
    EXPECT_FALSE(SetLineCode(code)) << code;
    EXPECT_EQ(LineCode, 4);
    EXPECT_EQ(LineThickness, thick);
  }
}

TEST_F(DrawingStateTest, CharGridModeFollowsTheFont) {
  CharGridMode = 1;
  ASSERT_TRUE(SetFontCode(9));
  // With the character grid on, the step follows the new font: a quarter of the 0.25 character
  // size, which is 0.0625.
  EXPECT_DOUBLE_EQ(CursorStep, 0.0625);
}

TEST_F(DrawingStateTest, TextMetricsHookRunsOnEveryFontChange) {
  static int calls;
  calls = 0;
  SetTextMetricsResetHook([] { ++calls; });
  SetFontCode(4);
  SetFontCode(42);  // refused: no reset
  SetTextMetricsResetHook(nullptr);
  EXPECT_EQ(calls, 1);
}

TEST_F(DrawingStateTest, CursorSettersClipToTheOrientationLimits) {
  // A point is refused whole when either coordinate lies outside the limits, but values within a
  // rounding tolerance of 0 are taken as 0. So -0.00000005 becomes 0, while -0.001 leaves A at (0,
  // 5).
  SetACursor(-0.00000005, 5);
  EXPECT_EQ(CursorA.x, 0);
  EXPECT_EQ(CursorA.y, 5);
  SetACursor(-0.001, 5.5);
  EXPECT_EQ(CursorA.y, 5);
  SetACursor(3, 0);  // below 0.005555556 in portrait
  EXPECT_EQ(CursorA.x, 0);
  SetACursor(7.995, 1);
  EXPECT_EQ(CursorA.x, 0);
  // Portrait limits reach 7.994 in x, and y = 10.0000001 is still accepted. NaN and infinity are
  // refused.
  SetBCursor(7.994, 10.0000001);
  EXPECT_EQ(CursorB.x, 7.994);
  EXPECT_EQ(CursorB.y, 10.0000001);
  SetBCursor(std::nan(""), 5);
  SetBCursor(5, std::numeric_limits<double>::infinity());
  EXPECT_EQ(CursorB.x, 7.994);

  // In landscape, y may be 0 and x reaches 9.994.
  SetLandscape();
  SetACursor(3, 0);
  EXPECT_EQ(CursorA.x, 3);
  EXPECT_EQ(CursorA.y, 0);
  SetACursor(3, -0.00000005);
  EXPECT_EQ(CursorA.y, 0);
  SetACursor(9.994, 7.994);
  EXPECT_EQ(CursorA.x, 9.994);
}

TEST_F(DrawingStateTest, OrientationTurnsCursorsTransformsAndScreenOnce) {
  CursorA = {1, 2};
  CursorB = {3, 5};
  ScreenImage.SetPixel(10, 20, true);
  ScreenImage.SetPixel(799, 999, true);
  ScreenImage.SetPixel(0, 0, true);

  // Turning to landscape maps (x, y) to (y + 3, x), so A (1, 2) becomes (5, 1) and B (3, 5)
  // becomes (8, 3). SetPortrait maps them back exactly.
  SetLandscape();
  EXPECT_EQ(Landscape, 1);
  EXPECT_DOUBLE_EQ(CursorA.x, 5);
  EXPECT_DOUBLE_EQ(CursorA.y, 1);
  EXPECT_DOUBLE_EQ(CursorB.x, 8);
  EXPECT_DOUBLE_EQ(CursorB.y, 3);
  EXPECT_EQ(CursorMaxX, 9.994);
  ASSERT_EQ(LandscapeImage.Width(), 1000);
  ASSERT_EQ(LandscapeImage.Height(), 800);
  // Screen (i, c) -> landscape (c, 799 - i).
  EXPECT_TRUE(LandscapeImage.IsBlack(20, 789));
  EXPECT_TRUE(LandscapeImage.IsBlack(999, 0));
  EXPECT_TRUE(LandscapeImage.IsBlack(0, 799));
  EXPECT_EQ(LandscapeImage.CountBlack(), 3u);
  EXPECT_EQ(&DrawDoc.CurrentScreen(), &LandscapeImage);

  // Landscape page: x and y exchanged, then 300 / 300 from (0, 0).
  double col, row;
  // (2, 1) inches gives row 2 × 300 = 600 and column 1 × 300 = 300.
  PageDotFromInches(2, 1, col, row);
  EXPECT_EQ(row, 600);
  EXPECT_EQ(col, 300);
  EXPECT_EQ(ScreenScaleX, 100);
  EXPECT_EQ(ScreenScaleY, -100);
  EXPECT_EQ(ScreenOriginY, 8);

  LandscapeImage.SetPixel(500, 400, true);  // drawn while in landscape
  SetLandscape();                            // a second call turns nothing
  EXPECT_DOUBLE_EQ(CursorA.x, 5);
  EXPECT_TRUE(LandscapeImage.IsBlack(500, 400));

  // Back in portrait, the landscape image is emptied, and its pixels, including those drawn while
  // in landscape, are turned back onto the screen image.
  SetPortrait();
  EXPECT_EQ(Landscape, 0);
  EXPECT_DOUBLE_EQ(CursorA.x, 1);
  EXPECT_DOUBLE_EQ(CursorA.y, 2);
  EXPECT_DOUBLE_EQ(CursorB.x, 3);
  EXPECT_DOUBLE_EQ(CursorB.y, 5);
  EXPECT_TRUE(LandscapeImage.Empty());
  EXPECT_TRUE(ScreenImage.IsBlack(10, 20));
  EXPECT_TRUE(ScreenImage.IsBlack(799, 999));
  EXPECT_TRUE(ScreenImage.IsBlack(0, 0));
  EXPECT_TRUE(ScreenImage.IsBlack(799 - 400, 500));  // landscape (c, 799 - i) back to (i, c)
  EXPECT_EQ(ScreenImage.CountBlack(), 4u);
  EXPECT_EQ(PageScaleY, -300);
}

TEST_F(DrawingStateTest, ScreenPenFollowsBothImagesOnlyInLandscape) {
  // In portrait a pen change reaches the screen image only; in landscape it reaches both images.
  SetScreenPenColor(0);
  EXPECT_FALSE(ScreenImage.PenBlack);
  SetLandscape();
  EXPECT_TRUE(LandscapeImage.PenBlack);  // a new landscape image starts black
  SetScreenPenColor(0);
  SetScreenPenWidth(2);
  EXPECT_FALSE(LandscapeImage.PenBlack);
  EXPECT_EQ(LandscapeImage.PenWidth, 2);
  EXPECT_EQ(ScreenImage.PenWidth, 2);
}

TEST_F(DrawingStateTest, OrientationDoesNothingWhileClosed) {
  // While closed, the page raster is freed and both orientation calls are ignored.
  CloseDrawingDocument();
  EXPECT_EQ(DrawingWindowClosed, 1);
  EXPECT_FALSE(PageRows.Allocated());
  const InchPoint a = CursorA;
  SetLandscape();
  EXPECT_EQ(Landscape, 0);
  EXPECT_EQ(CursorA.x, a.x);
  SetPortrait();
  EXPECT_EQ(Landscape, 0);
}

TEST_F(DrawingStateTest, ClosingReturnsToPortraitAndRecreatingRestoresDefaults) {
  SetLandscape();
  // Closing returns to portrait, and creating again resets the codes, angle, page raster and
  // cursors to the fresh defaults.
  SetFontCode(8);
  SetLineCode(4);
  SetTextAngle(30);
  PageRows.SetDot(5, 5, true);
  CloseDrawingDocument();
  EXPECT_EQ(Landscape, 0);
  CreateDrawingDocument();
  EXPECT_EQ(FontCode, 3);
  EXPECT_EQ(LineCode, 2);
  EXPECT_EQ(TextAngle, 0);
  EXPECT_EQ(PageRows.CountBlack(), 0u);
  EXPECT_DOUBLE_EQ(CursorA.x, 1.1);
}

TEST_F(DrawingStateTest, ClearDrawingKeepsTheScreenImage) {
  PageRows.SetDot(100, 200, true);
  ScreenImage.SetPixel(3, 4, true);
  RasterRowFirst = 100;
  ClearDrawing();
  EXPECT_EQ(PageRows.CountBlack(), 0u);
  EXPECT_TRUE(ScreenImage.IsBlack(3, 4));
  EXPECT_EQ(RasterRowFirst, 0);
}

TEST_F(DrawingStateTest, GraphMapFromCursorBox) {
  CursorA = {1, 1};
  CursorB = {6, 9};
  // Maps graph (0..10, 0..100) onto the A–B box (1..6, 1..9). Scale x is 5 / 10 = 0.5 inch per
  // unit and scale y is 8 / 100 = 0.08, with both origins at the box's lower-left corner.
  ASSERT_TRUE(MapGraphToCursorBox(0, 0, 10, 100));
  EXPECT_DOUBLE_EQ(GraphScaleX, 0.5);
  EXPECT_DOUBLE_EQ(GraphOriginX, 1);
  EXPECT_DOUBLE_EQ(GraphScaleY, 0.08);
  EXPECT_DOUBLE_EQ(GraphOriginY, 1);
}

TEST_F(DrawingStateTest, GraphMapRefusesDegenerateSpans) {
  ASSERT_TRUE(SetGraphToInchMap(1, 1, 6, 9, 0, 0, 10, 100));
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // Each of these is refused and the previous map kept: a zero x span, a zero y span, NaN,
  // infinity, and a span of 2e308 that overflows to infinity.
  const double bad[][4] = {{5, 0, 5, 100}, {0, 3, 10, 3}, {0, 0, nan, 100},
                           {0, 0, 10, inf}, {-1e308, 0, 1e308, 100}};
  for (const auto& g : bad) {
    EXPECT_FALSE(SetGraphToInchMap(1, 1, 6, 9, g[0], g[1], g[2], g[3]));
    EXPECT_DOUBLE_EQ(GraphScaleX, 0.5);
    EXPECT_DOUBLE_EQ(GraphScaleY, 0.08);
  }
}

TEST_F(DrawingStateTest, TextAngleKeepsCosineAndSine) {
  SetTextAngle(90);
  EXPECT_NEAR(TextAngleCos, 0, 1e-15);
  EXPECT_EQ(TextAngleSin, 1);
  SetTextAngle(30);
  // The cosine and sine are computed from the angle, so 30° gives a sine one unit in the last
  // place below 0.5 rather than exactly 0.5.
  EXPECT_DOUBLE_EQ(TextAngleSin, 0.49999999999999994);
}

TEST_F(DrawingStateTest, SnapCursorsRoundsToTheStep) {
  CursorA = {1.234, 5.4449};
  CursorB = {7.01, 9.6};
  // Each coordinate rounds to the nearest multiple of 0.05: 1.234 / 0.05 = 24.68 → 25, 5.4449 /
  // 0.05 = 108.9 → 109, and 7.01 / 0.05 = 140.2 → 140.
  SnapCursorsToGrid();
  EXPECT_DOUBLE_EQ(CursorA.x, 25 * 0.05);
  EXPECT_DOUBLE_EQ(CursorA.y, 109 * 0.05);
  EXPECT_DOUBLE_EQ(CursorB.x, 140 * 0.05);
}

TEST_F(DrawingStateTest, LeavingVernierModePutsTheCursorsBack) {
  SavedCursorA = {2, 3};
  SavedCursorB = {4, 5};
  VernierMode = 1;
  CursorStep = FineStep;
  CursorA = {2.5, 3.5};
  // With vernier mode on, resetting the steps restores the saved cursors and the normal step,
  // discarding the fine moves.
  ResetCursorSteps();
  EXPECT_EQ(VernierMode, 0);
  EXPECT_EQ(CursorA.x, 2);
  EXPECT_EQ(CursorB.y, 5);
  EXPECT_DOUBLE_EQ(CursorStep, 0.05);
}

// Records each overlay line in screen pixels instead of drawing it.
struct Recorder : OverlayCanvas {
  struct L {
    int x1, y1, x2, y2;
    bool operator==(const L&) const = default;
  };
  std::vector<L> lines;
  void Line(int x1, int y1, int x2, int y2) override { lines.push_back({x1, y1, x2, y2}); }
};

TEST_F(DrawingStateTest, CursorMarks) {
  Recorder rec;
  DrawCursorMarks(rec);
  // A at (1.1, 6.0) is pixel (110, 400). 0.1 inch is 10 pixels, and half the 0.1 character size is
  // 5 pixels.
  ASSERT_EQ(rec.lines.size(), 6u);
  // A at (1.1, 6.0): a cross of 0.1 either side with ticks at half the char size.
  EXPECT_EQ(rec.lines[0], (Recorder::L{100, 400, 120, 400}));
  EXPECT_EQ(rec.lines[1], (Recorder::L{110, 395, 110, 405}));
  EXPECT_EQ(rec.lines[2], (Recorder::L{105, 395, 115, 395}));
  // B at (7.7, 9.6).
  EXPECT_EQ(rec.lines[4], (Recorder::L{760, 40, 780, 40}));
  EXPECT_EQ(rec.lines[5], (Recorder::L{770, 30, 770, 50}));

  rec.lines.clear();
  PenDownOnMove = 1;
  BlockPlacing = 1;
  BlockOrigin = {2, 2};
  BlockSize = {1, 0.5};
  DrawCursorMarks(rec);
  // Pen down with block placing adds 12 lines to the six cursor lines. The block's far corner, (2
  // + 1, 2 + 0.5), is pixel (300, 750).
  EXPECT_EQ(rec.lines.size(), 6u + 8u + 4u);
  EXPECT_EQ(rec.lines[4], (Recorder::L{95, 415, 99, 415}));  // lower-left corner first
  EXPECT_EQ(rec.lines[16], (Recorder::L{300, 750, 280, 750}));  // far corner of the block
}

TEST_F(DrawingStateTest, OverlayLinesAreClippedNotBent) {
  Recorder rec;
  // From inside to beyond the right edge on a slope: the end lies on the edge,
  // on the line's own course.
  DrawOverlayLine(rec, 7, 5, 9, 6);  // pixels (700, 500) -> (900, 400)
  ASSERT_EQ(rec.lines.size(), 1u);
  // The right edge is column 799, which is 99 of the 200 columns, or 0.495 of the way. So y = 500
  // - 0.495 × 100 = 450.5, which lands on 450.
  EXPECT_EQ(rec.lines[0], (Recorder::L{700, 500, 799, 450}));
  rec.lines.clear();
  DrawOverlayLine(rec, 9, 5, 9.5, 6);  // entirely outside
  EXPECT_TRUE(rec.lines.empty());
  DrawOverlayLine(rec, -0.004, 5, -0.004, 6);  // rounds onto column 0
  ASSERT_EQ(rec.lines.size(), 1u);
  // -0.004 inch is -0.4 pixel, which rounds to column 0, so the line is not clipped away.
  EXPECT_EQ(rec.lines[0], (Recorder::L{0, 500, 0, 400}));
}

TEST(PageRaster, RowSpansMatchDotByDot) {
  PageRaster fast, slow;
  fast.Allocate();
  slow.Allocate();
  std::mt19937 rng(7);
  // Pages are 2400 dots by 3000 rows of 300 bytes. Three of every four spans are black.
  std::uniform_int_distribution<int> dot(0, 2399), rowd(0, 2999), pen(0, 3);
  for (int i = 0; i < 3000; ++i) {
    int a = dot(rng), b = dot(rng);
    if (i % 7 == 0) b = a + (i % 13);  // short spans inside one or two bytes
    if (b > 2399) b = 2399;
    const int row = rowd(rng);
    const bool black = pen(rng) != 0;
    // When b is below a, the dot loop sets nothing, so the span fill must also set nothing for the
    // buffers to match.
    fast.FillRowSpan(row, a, b, black);
    for (int d = a; d <= b; ++d) slow.SetDot(d, row, black);
  }
  EXPECT_EQ(0, std::memcmp(fast.Data(), slow.Data(), 3000 * 300));
  EXPECT_GT(fast.CountBlack(), 0u);
}

TEST(PageRaster, DotLayoutIsMostSignificantBitFirst) {
  PageRaster page;
  page.Allocate();
  page.SetDot(0, 0, true);
  page.SetDot(9, 1, true);
  // Dots 6..17 span three bytes: the last two bits of byte 0 (0x03), all of byte 1, and the first
  // two bits of byte 2 (0xC0).
  page.FillRowSpan(2, 6, 17, true);
  EXPECT_EQ(page[0][0], 0x80);
  EXPECT_EQ(page[1][1], 0x40);
  EXPECT_EQ(page[2][0], 0x03);
  EXPECT_EQ(page[2][1], 0xFF);
  EXPECT_EQ(page[2][2], 0xC0);
  EXPECT_TRUE(page.IsBlack(9, 1));
  EXPECT_FALSE(page.IsBlack(-1, 0));
  EXPECT_FALSE(page.IsBlack(2400, 0));
  // Clearing dots 7..16 keeps only dots 6 and 17, leaving 0x02 and 0x40.
  page.FillRowSpan(2, 7, 16, false);
  EXPECT_EQ(page[2][0], 0x02);
  EXPECT_EQ(page[2][1], 0x00);
  EXPECT_EQ(page[2][2], 0x40);
}

TEST(MonoImage, InvertedPolarityAndClippedAccess) {
  MonoImage img(16, 3);
  // MonoImage starts white with every bit set, and black clears a bit, so pixel 1 turns 0xFF into
  // 0xBF.
  EXPECT_EQ(img.Row(0)[0], 0xFF);
  img.SetPixel(1, 0, true);
  EXPECT_EQ(img.Row(0)[0], 0xBF);
  img.SetPixel(16, 0, true);  // outside: ignored
  img.SetPixel(-1, 2, true);
  // The span is clipped to 0..3 and clears the top four bits, leaving 0x0F. The five black pixels
  // are pixel (1, 0) plus these four.
  img.FillRowSpan(2, -5, 3, true);
  EXPECT_EQ(img.Row(2)[0], 0x0F);
  img.FillRowSpan(5, 0, 3, true);  // no such row
  EXPECT_EQ(img.CountBlack(), 5u);
  EXPECT_FALSE(img.IsBlack(99, 99));
}

}  // namespace
}  // namespace zk
