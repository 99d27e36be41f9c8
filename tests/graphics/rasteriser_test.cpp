/*
 * Checks DrawLineSegment and the helpers built on it. Each segment, given in inches, is drawn on
 * the 2400 by 3000 dot page and on the screen image of the current orientation, clipped to both;
 * the pen chooses between drawing and erasing. PageColumnRuns and ImageRowRuns turn one page
 * column or one image row into runs such as "1498-1501", so expected dots read as text. The later
 * tests switch on the fixture's recorder and check the pieces that the dashed and intermittent
 * patterns pass to DrawLineSegment.
 */
#include "graphics/rasteriser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "graphics/raster_fixture.h"

namespace zk {
namespace {

using test::RasterTest;
using test::Single;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// After a run is found, r jumps to its last row, so the loop's increment moves past it.
std::string PageColumnRuns(int column) {
  std::string s;
  for (int r = 0; r < kPageDotsY; ++r) {
    if (!PageRows.IsBlack(column, r)) continue;
    int e = r;
    while (e + 1 < kPageDotsY && PageRows.IsBlack(column, e + 1)) ++e;
    if (!s.empty()) s += ' ';
    s += std::to_string(r) + "-" + std::to_string(e);
    r = e;
  }
  return s;
}

std::string ImageRowRuns(const MonoImage& image, int row) {
  std::string s;
  for (int x = 0; x < image.Width(); ++x) {
    if (!image.IsBlack(x, row)) continue;
    int e = x;
    while (e + 1 < image.Width() && image.IsBlack(e + 1, row)) ++e;
    if (!s.empty()) s += ' ';
    s += std::to_string(x) + "-" + std::to_string(e);
    x = e;
  }
  return s;
}

// The segment (1, 5)-(2, 5) inches covers page columns 300 to 600 at row 1500, four rows thick,
// with two-row ends at columns 299 and 601: 301 × 4 + 2 + 2 dots. On the 100-dot-per-inch screen
// it is row 500, from x 100 to 200.
TEST_F(RasterTest, PortraitLineGoesToPageAndScreen) {
  DrawingModified = 0;
  DrawLineSegment(1, 1, 5, 2, 5, Single(WidthTable[2]));
  EXPECT_EQ(PageColumnRuns(299), "1499-1500");
  EXPECT_EQ(PageColumnRuns(300), "1498-1501");
  EXPECT_EQ(PageColumnRuns(600), "1498-1501");
  EXPECT_EQ(PageColumnRuns(601), "1499-1500");
  EXPECT_EQ(PageRows.CountBlack(), 301u * 4 + 4);
  EXPECT_EQ(ImageRowRuns(ScreenImage, 500), "100-200");
  EXPECT_EQ(ScreenImage.CountBlack(), 101u);
  EXPECT_EQ(DrawingModified, 1);
}

TEST_F(RasterTest, LandscapeExchangesAxesOnThePageAndUsesTheLandscapeImage) {
  // In landscape the page column comes from y and the row from x. So (2, 1) inches lands at column
  // 300, row 600, and at (200, 700) in the landscape image.
  SetLandscape();
  ASSERT_FALSE(LandscapeImage.Empty());
  DrawLineSegment(1, 2, 1, 2, 1, Single(WidthTable[0]));  // a dot at (2, 1)
  EXPECT_TRUE(PageRows.IsBlack(300, 600));
  EXPECT_EQ(PageRows.CountBlack(), 1u);
  EXPECT_TRUE(LandscapeImage.IsBlack(200, 700));
  EXPECT_EQ(LandscapeImage.CountBlack(), 1u);
  // Along x in landscape is down the page.
  DrawLineSegment(1, 1, 1, 3, 1, Single(WidthTable[0]));
  EXPECT_EQ(PageColumnRuns(300), "300-900");
  EXPECT_EQ(ImageRowRuns(LandscapeImage, 700), "100-300");
  // The portrait image under it is not drawn on.
  EXPECT_EQ(ScreenImage.CountBlack(), 0u);
}

TEST_F(RasterTest, ScreenColourFollowsThePenAndWidthTheState) {
  // Pen 0 clears the same dots on both the page and the screen.
  DrawLineSegment(1, 1, 5, 2, 5, Single(WidthTable[2]));
  // The screen pen stays black, yet the eraser clears the screen line too.
  DrawLineSegment(0, 1, 5, 2, 5, Single(WidthTable[2]));
  EXPECT_EQ(PageRows.CountBlack(), 0u);
  EXPECT_EQ(ScreenImage.CountBlack(), 0u);
  EXPECT_TRUE(ScreenImage.PenBlack);

  // Line code 4 gives a two-row screen line on rows 500 and 501, 2 × 101 dots.
  ASSERT_TRUE(SetLineCode(4));  // screen pen 2
  DrawLineSegment(1, 1, 5, 2, 5, LineThickness);
  EXPECT_EQ(ImageRowRuns(ScreenImage, 500), "100-200");
  EXPECT_EQ(ImageRowRuns(ScreenImage, 501), "100-200");
  EXPECT_EQ(ScreenImage.CountBlack(), 202u);
}

TEST_F(RasterTest, ScreenLineIsClippedWithTheSameDirectionAsThePage) {
  // From (7, 5) to (20, 6) the line rises 1/13 inch per inch, so at the right edge, x = 8, it is
  // at 5 1/13. On the page that is 300/13 ≈ 23 rows above 1500, row 1477. On the screen it is row
  // 492 at x 799, not row 400 where y = 6 would fall.
  DrawLineSegment(1, 7, 5, 20, 6, Single(WidthTable[0]));
  EXPECT_TRUE(ScreenImage.IsBlack(799, 492));
  EXPECT_FALSE(ScreenImage.IsBlack(799, 400));
  EXPECT_EQ(PageColumnRuns(2399), "1477-1477");  // the page line leaves at y = 5 1/13
  SetLandscape();
  DrawLineSegment(1, 9, 4, 30, 4, Single(WidthTable[0]));
  EXPECT_EQ(ImageRowRuns(LandscapeImage, 400), "900-999");
}

TEST_F(RasterTest, FarEndsAreClippedInBothImages) {
  // A far end at 150 inches is clipped to page column 2399 and screen x 799, and the line is still
  // drawn. Ends at ±1e9 fill the whole screen row 800, where y = 2.
  DrawLineSegment(1, 1, 5, 150, 5, Single(WidthTable[2]));  // used to vanish
  EXPECT_EQ(PageColumnRuns(300), "1498-1501");
  EXPECT_EQ(PageColumnRuns(2399), "1498-1501");
  EXPECT_EQ(ImageRowRuns(ScreenImage, 500), "100-799");
  DrawLineSegment(1, -1e9, 2, 1e9, 2, Single(WidthTable[0]));
  EXPECT_EQ(ImageRowRuns(ScreenImage, 800), "0-799");
}

TEST_F(RasterTest, NotFiniteOrNoPageDrawsNothing) {
  // A NaN or infinite coordinate or thickness draws nothing on either image.
  DrawLineSegment(1, kNaN, 5, 2, 5, 0.01);
  DrawLineSegment(1, 1, 5, 2, std::numeric_limits<double>::infinity(), 0.01);
  DrawLineSegment(1, 1, 5, 2, 5, kNaN);
  EXPECT_EQ(PageRows.CountBlack(), 0u);
  EXPECT_EQ(ScreenImage.CountBlack(), 0u);
  // After CloseDrawingDocument the page is freed, and a later draw must not bring it back.
  CloseDrawingDocument();
  DrawLineSegment(1, 1, 5, 2, 5, 0.01);  // the Drawing window is closed: nothing to draw on
  EXPECT_FALSE(PageRows.Allocated());
}

TEST_F(RasterTest, RowRangeHoldsForLinesInInches) {
  // Rows from RasterRowFirst up to but not including RasterRowLast are written. A vertical line at
  // x = 4 over the full height lands only on rows 100 to 199 of column 1200.
  RasterRowFirst = 100;
  RasterRowLast = 200;
  DrawLineSegment(1, 4, 10, 4, 0, Single(WidthTable[4]));
  EXPECT_EQ(PageColumnRuns(1200), "100-199");
  // Rows outside the page are never written, whatever the range says.
  RasterRowFirst = -500;
  RasterRowLast = 9000;
  // From y = 12 down to -2 inches the line still stops at rows 0 and 2999.
  DrawLineSegment(1, 5, 12, 5, -2, Single(WidthTable[4]));
  EXPECT_EQ(PageColumnRuns(1500), "0-2999");
}

TEST_F(RasterTest, DrawPointKeepsInchesAndGraphUnitsTogether) {
  // The cursor box spans 5 by 8 inches for 10 by 100 graph units, so one graph x is 0.5 inch and
  // one graph y is 0.08 inch. Graph (5, 50) therefore maps to 1 + 2.5 = 3.5 and 1 + 4 = 5.
  CursorA = {1, 1};
  CursorB = {6, 9};
  ASSERT_TRUE(MapGraphToCursorBox(0, 0, 10, 100));
  DrawPoint p;
  PointFromGraph(p, 5, 50);
  EXPECT_DOUBLE_EQ(p.X, 3.5);
  EXPECT_DOUBLE_EQ(p.Y, 5);
  PointFromInches(p, 6, 9);
  EXPECT_DOUBLE_EQ(p.GX, 10);
  EXPECT_DOUBLE_EQ(p.GY, 100);
  // A move in either unit updates both. First, -0.5 inch is -1 graph x and -0.08 inch is -1 graph
  // y, giving (9, 99). Then -1 graph unit each takes the inches from (5.5, 8.92) to (5, 8.84).
  MovePointInches(p, -0.5, -0.08);
  EXPECT_DOUBLE_EQ(p.GX, 9);
  EXPECT_DOUBLE_EQ(p.GY, 99);
  MovePointGraph(p, -1, -1);
  EXPECT_DOUBLE_EQ(p.X, 5);
  EXPECT_NEAR(p.Y, 8.84, 1e-12);

  // u character sizes along the baseline, v double sizes across it.
  SetTextAngle(90);
  // At 90 degrees the baseline points up the page. u = 1 adds 0.1 inch to y, and v = 0.5 moves 2 ×
  // 0.5 × 0.1 = 0.1 inch to the left. GX follows at two graph units per inch from x = 1.
  CharSize = 0.1;
  PointFromInches(p, 3, 3);
  MovePointRotated(p, 1, 0.5);
  EXPECT_NEAR(p.X, 2.9, 1e-12);
  EXPECT_NEAR(p.Y, 3.1, 1e-12);
  EXPECT_NEAR(p.GX, (2.9 - 1) / 0.5, 1e-9);
  EXPECT_NEAR(RotateX(1, 0), 0, 1e-15);
  EXPECT_DOUBLE_EQ(RotateY(1, 0), 1);
}

// Drawn pieces as (start, end) distances from p1 along a horizontal segment.
std::vector<std::pair<double, double>> Pieces(const std::vector<test::Segment>& drawn, double x0) {
  // Only x is compared, as every segment drawn below lies on y = 5.
  std::vector<std::pair<double, double>> out;
  for (const auto& s : drawn) out.push_back({s.X1 - x0, s.X2 - x0});
  return out;
}

TEST_F(RasterTest, DashedSegmentDrawsOddPiecesWithDashesAtBothEnds) {
  Record();
  // A quarter inch with 0.06-inch dashes is cut into nine equal pieces of 0.25 / 9. The five even
  // ones, the first and last included, are drawn at the current LineThickness.
  DrawDashedSegment(PointFromInches(1, 5), PointFromInches(1.25, 5), 0.06f);
  auto pieces = Pieces(Drawn, 1);
  ASSERT_EQ(pieces.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(pieces[i].first, 2 * i * 0.25 / 9, 1e-12);
    EXPECT_NEAR(pieces[i].second, (2 * i + 1) * 0.25 / 9, 1e-12);
  }
  for (const auto& s : Drawn) EXPECT_EQ(s.Thickness, LineThickness);

  Record();  // shorter than a dash: three pieces, the outer two drawn
  DrawDashedSegment(PointFromInches(1, 5), PointFromInches(1.03, 5), 0.06f);
  pieces = Pieces(Drawn, 1);
  ASSERT_EQ(pieces.size(), 2u);
  // At 0.03 inch the pieces are 0.01 long, so 0 to 0.01 and 0.02 to 0.03 are drawn.
  EXPECT_NEAR(pieces[0].second, 0.01, 1e-12);
  EXPECT_NEAR(pieces[1].first, 0.02, 1e-12);
  EXPECT_NEAR(pieces[1].second, 0.03, 1e-12);

  Record();
  // A zero or negative dash length draws nothing.
  DrawDashedSegment(PointFromInches(1, 5), PointFromInches(2, 5), 0.0f);
  DrawDashedSegment(PointFromInches(1, 5), PointFromInches(2, 5), -1.0f);
  EXPECT_TRUE(Drawn.empty());
}

TEST_F(RasterTest, IntermittentSegmentDrawsDashDotCyclesAndALastDash) {
  Record();
  // With unit u = 0.02, a cycle is dash 4u, gap u, dot u, gap u: 7u in all. 0.55 inch takes three
  // cycles, 21u = 0.42, and the last dash runs from there to the end.
  DrawIntermittentSegment(PointFromInches(1, 5), PointFromInches(1.55, 5), 0.02f, 4.0f);
  const double u = Single(0.02f);
  const std::vector<std::pair<double, double>> want = {
      {0, 4 * u},  {5 * u, 6 * u},   {7 * u, 11 * u}, {12 * u, 13 * u},
      {14 * u, 18 * u}, {19 * u, 20 * u}, {21 * u, 0.55}};
  auto pieces = Pieces(Drawn, 1);
  ASSERT_EQ(pieces.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(pieces[i].first, want[i].first, 1e-9) << i;
    EXPECT_NEAR(pieces[i].second, want[i].second, 1e-9) << i;
  }

  Record();  // too short for a cycle: the unit shrinks to L / 11 (single precision)
  // Here the unit becomes 0.1 / 11 rounded to float: a dash to 4v, a dot from 5v to 6v, and a last
  // dash from 7v to 11v, the end.
  DrawIntermittentSegment(PointFromInches(1, 5), PointFromInches(1.1, 5), 0.02f, 4.0f);
  const double v = Single(static_cast<float>(0.1 / 11));
  pieces = Pieces(Drawn, 1);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_NEAR(pieces[0].second, 4 * v, 1e-9);
  EXPECT_NEAR(pieces[1].first, 5 * v, 1e-9);
  EXPECT_NEAR(pieces[2].first, 7 * v, 1e-9);
  EXPECT_NEAR(pieces[2].second, 0.1, 1e-12);

  Record();  // nothing for a zero-length segment
  DrawIntermittentSegment(PointFromInches(1, 5), PointFromInches(1, 5), 0.02f, 4.0f);
  EXPECT_TRUE(Drawn.empty());
}

TEST_F(RasterTest, DashPatternsToAFarPointEndPromptlyAndKeepTheirPhase) {
  Record();
  const auto start = std::chrono::steady_clock::now();
  // The whole call must finish within two seconds even with ends a billion inches away. Every
  // piece drawn stays near the page, between -1.5 and 11.5 inches.
  DrawDashedSegment(PointFromInches(1, 5), PointFromInches(1e9, 5), 0.04f);
  DrawIntermittentSegment(PointFromInches(1, 5), PointFromInches(-1e9, 5), 0.02f, 4.0f);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(Drawn.empty());
  for (const auto& s : Drawn) {
    if (s.X2 > 1e8 || s.X2 < -1e8) continue;  // the intermittent's last dash to its end
    EXPECT_GE(std::min(s.X1, s.X2), -1.5);
    EXPECT_LE(std::max(s.X1, s.X2), 11.5);
  }
  EXPECT_DOUBLE_EQ(Drawn.front().X1, 1);  // the first dash starts at p1
  // On the page the dashes alternate with gaps of about the same length.
  const int row = 1500;
  // Along row 1500, from column 301 to 2398, the colour changes more than 80 times, so both dashes
  // and gaps reach the page.
  int changes = 0;
  for (int c = 301; c < 2399; ++c) changes += PageRows.IsBlack(c, row) != PageRows.IsBlack(c - 1, row);
  EXPECT_GT(changes, 80);
}

}  // namespace
}  // namespace zk
