#include "graphics/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

#include "graphics/raster_fixture.h"

namespace zk {
namespace {

using test::RasterTest;
using test::Segment;
using test::Single;

constexpr double kPi = std::numbers::pi;

// The circles a routine drew, told apart by their pen, thickness and radius
// (the distance of each chord's first end from the centre).
struct Circle {
  std::uint8_t Pen;
  double Thickness, Radius;
  int Chords;
};
std::vector<Circle> Circles(const std::vector<Segment>& drawn, double cx, double cy) {
  std::vector<Circle> out;
  for (const auto& s : drawn) {
    const double r = std::hypot(s.X1 - cx, s.Y1 - cy);
    if (!out.empty() && out.back().Pen == s.Pen && out.back().Thickness == s.Thickness &&
        std::fabs(out.back().Radius - r) < 1e-9) {
      ++out.back().Chords;
      continue;
    }
    out.push_back({s.Pen, s.Thickness, r, 1});
  }
  return out;
}

// Bounding box of the black page dots, in dots.
struct Box {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
};
Box PageBox() {
  Box b;
  for (int r = 0; r < kPageDotsY; ++r) {
    const std::uint8_t* row = PageRows[r];
    for (int byte = 0; byte < kPageBytesPerRow; ++byte) {
      if (!row[byte]) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (!(row[byte] & (0x80 >> bit))) continue;
        const int c = byte * 8 + bit;
        b.Left = std::min(b.Left, c);
        b.Right = std::max(b.Right, c);
        b.Top = std::min(b.Top, r);
        b.Bottom = std::max(b.Bottom, r);
      }
    }
  }
  return b;
}

TEST(AngleAToB, RunsInZeroToTwoPi) {
  const struct {
    InchPoint a, b;
    double angle;
  } cases[] = {
      {{1, 1}, {2, 1}, 2 * kPi},      // right: 2 pi, not 0
      {{1, 1}, {1, 2}, kPi / 2},      // above
      {{1, 1}, {0, 1}, kPi},          // left
      {{1, 1}, {1, 0}, 3 * kPi / 2},  // below
      {{1, 1}, {1, 1}, 3 * kPi / 2},  // A = B
      {{1, 1}, {2, 2}, kPi / 4},
      {{1, 1}, {2, 0}, 7 * kPi / 4},
  };
  for (const auto& c : cases) {
    CursorA = c.a;
    CursorB = c.b;
    EXPECT_NEAR(AngleAToB(), c.angle, 1e-12) << c.b.x << "," << c.b.y;
  }
}

TEST_F(RasterTest, CircleChordCountsFollowTheRadius) {
  for (auto [r, chords] : {std::pair{1.0, 100}, {0.5, 70}, {0.0001, 0}, {0.04, 20}}) {
    Record();
    DrawCircle(PointFromInches(4, 5), r);
    EXPECT_EQ(static_cast<int>(Drawn.size()), chords) << r;
    if (chords == 0) continue;
    EXPECT_DOUBLE_EQ(Drawn.front().X1, 4 + r);
    EXPECT_NEAR(Drawn.back().X2, 4 + r, 1e-9);  // closes on itself
    EXPECT_NEAR(Drawn.back().Y2, 5, 1e-9);
  }
}

TEST_F(RasterTest, ArcRunsCounterClockwiseThroughZero) {
  Record();
  DrawArc(PointFromInches(4, 5), 1, 7 * kPi / 4, kPi / 4);  // end below start
  ASSERT_FALSE(Drawn.empty());
  for (const auto& s : Drawn) EXPECT_GT(s.X2, 4 + std::cos(kPi / 4) - 1e-9);
  EXPECT_NEAR(Drawn.front().X1, 4 + std::cos(-kPi / 4), 1e-12);
  EXPECT_NEAR(Drawn.front().Y1, 5 - std::sin(kPi / 4), 1e-12);
  EXPECT_NEAR(Drawn.back().X2, 4 + std::cos(kPi / 4), 1e-12);
  EXPECT_NEAR(Drawn.back().Y2, 5 + std::sin(kPi / 4), 1e-12);
  // A quarter of the 100 chords of radius 1; the summed angle may fall a hair
  // short of the end and add a last chord of no length.
  EXPECT_GE(Drawn.size(), 25u);
  EXPECT_LE(Drawn.size(), 26u);
  EXPECT_LT(Drawn.back().Length(), 0.07);
  // Counter-clockwise: no chord turns right of the one before.
  for (std::size_t i = 1; i < Drawn.size(); ++i) {
    const auto& p = Drawn[i - 1];
    const auto& q = Drawn[i];
    EXPECT_GE((p.X2 - p.X1) * (q.Y2 - q.Y1) - (p.Y2 - p.Y1) * (q.X2 - q.X1), -1e-12);
  }
}

TEST_F(RasterTest, ArcReachingItsEndExactlyStopsThere) {
  // Radius 0.0016 has 4 chords of a quarter turn; 0 + pi/2 + pi/2 is exactly pi.
  Record();
  DrawArc(PointFromInches(4, 5), 0.0016, 0, kPi);
  EXPECT_EQ(Drawn.size(), 2u);
}

TEST_F(RasterTest, CircleOrArcFromTheCursors) {
  CursorA = {4, 5};
  CursorB = {5, 5};
  BeginCircleArc();
  EXPECT_DOUBLE_EQ(ArcRadius, 1);
  EXPECT_DOUBLE_EQ(ArcStartAngle, 2 * kPi);
  Record();
  PenDraw = 0;  // the pen of the first step is kept until the arc is drawn
  FinishCircleArc();  // B not moved: a full circle
  EXPECT_EQ(Drawn.size(), 100u);
  EXPECT_EQ(Drawn.front().Pen, 0);
  EXPECT_EQ(PenDraw, 1);  // the procedure ends in the neutral state

  BeginCircleArc();
  CursorB = {4, 7};  // straight above, twice as far: the radius stays 1
  Record();
  FinishCircleArc();  // from 2 pi round through 0 to pi / 2
  ASSERT_EQ(Drawn.size(), 25u);
  EXPECT_NEAR(Drawn.back().X2, 4, 1e-9);
  EXPECT_NEAR(Drawn.back().Y2, 6, 1e-9);
}

TEST_F(RasterTest, SolidCircleShrinksInTwoThicknesses) {
  Record();
  DrawSolidCircle(PointFromInches(4, 5), 0.0432);
  const auto circles = Circles(Drawn, 4, 5);
  const double w1 = Single(WidthTable[1]), w2 = Single(WidthTable[2]);
  const std::vector<std::pair<double, double>> want = {
      {0.0432, w1}, {0.0402, w1}, {0.0372, w2}, {0.0292, w2},
      {0.0212, w2}, {0.0132, w2}, {0.0052, w2}};
  ASSERT_EQ(circles.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(circles[i].Radius, want[i].first, 1e-12) << i;
    EXPECT_EQ(circles[i].Thickness, want[i].second) << i;
  }
  EXPECT_EQ(LineThickness, Single(WidthTable[2]));  // restored

  Record();
  DrawSolidCircle(PointFromInches(4, 5), 0.0035);  // one circle, then r < 0.001 ends it
  EXPECT_EQ(Circles(Drawn, 4, 5).size(), 1u);
}

TEST_F(RasterTest, OpenSymbolClearsItsInsideThenDrawsTheOutline) {
  // Symbol 4 at size code 3 over a black page.
  std::fill(PageRows.Data(), PageRows.Data() + kPageDotsY * kPageBytesPerRow, 0xFF);
  Record();
  DrawSymbol(PointFromInches(4, 5), kShapeCircle, 3);
  const auto circles = Circles(Drawn, 4, 5);
  ASSERT_EQ(circles.size(), 8u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(circles[i].Pen, 0) << i;
  EXPECT_EQ(circles[7].Pen, 1);
  EXPECT_NEAR(circles[7].Radius, 0.0432, 1e-12);
  EXPECT_EQ(circles[7].Thickness, Single(WidthTable[2]));
  EXPECT_EQ(circles[7].Chords, 20);
  for (const auto& s : Drawn) EXPECT_EQ(s.ScreenPenWidth, 1);
  // On the page: white inside, a black ring at 0.0432 in = 13 dots, black outside it.
  EXPECT_FALSE(PageRows.IsBlack(1200, 1500));
  EXPECT_FALSE(PageRows.IsBlack(1206, 1500));
  EXPECT_TRUE(PageRows.IsBlack(1213, 1500));
  EXPECT_TRUE(PageRows.IsBlack(1200, 1487));
  EXPECT_TRUE(PageRows.IsBlack(1230, 1500));
  EXPECT_EQ(PenDraw, 1);
  EXPECT_TRUE(ScreenImage.PenBlack);
}

TEST_F(RasterTest, SymbolLineAndScreenPenFollowTheSizeCode) {
  struct Case {
    int code;
    double thickness;
    int pen;
  };
  const Case cases[] = {{9, Single(WidthTable[4]), 2},   {-2, Single(WidthTable[0]), 1},
                        {5, Single(WidthTable[3]), 2},   {0, Single(WidthTable[1]), 1},
                        {12, Single(WidthTable[4]), 2},  // out of range: the nearest code
                        {-7, Single(WidthTable[0]), 1}};
  for (const auto& c : cases) {
    Record();
    DrawSymbol(PointFromInches(4, 5), kShapePlus, c.code);
    ASSERT_EQ(Drawn.size(), 2u) << c.code;
    EXPECT_EQ(Drawn[0].Thickness, c.thickness) << c.code;
    EXPECT_EQ(Drawn[0].ScreenPenWidth, c.pen) << c.code;
    EXPECT_EQ(LineThickness, Single(WidthTable[2]));
    EXPECT_EQ(ScreenImage.PenWidth, LinePenWidth);
  }
  Record();
  DrawSymbol(PointFromInches(4, 5), 12, 3);  // no such shape
  EXPECT_TRUE(Drawn.empty());
}

TEST_F(RasterTest, SymbolsHaveTheirSizesOnThePage) {
  // Half extents (x, y) in inches of each outline around its centre, at size s.
  auto extent = [](int shape, double s) -> std::pair<double, double> {
    switch (shape) {
      case 0: case 6: case 10: return {s, s};
      case 1: return {s * 0.7071067812, s * 0.7071067812};
      case 2: return {s, 0};
      case 3: return {0, s};
      case 4: case 8: return {1.08 * s, 1.08 * s};
      case 5: case 9: return {s * 1.414213562, s * 1.414213562};
      default: return {1.25 * s, 1.25 * s * 2 * 0.5773502692};  // triangles: y from the top
    }
  };
  const double sizes[] = {0.025, 0.025, 0.03, 0.03, 0.04, 0.04, 0.05, 0.05, 0.07, 0.07, 0.1, 0.1};
  const int widthIndex[] = {0, 1, 1, 2, 1, 2, 2, 3, 2, 3, 3, 4};
  for (int code = -2; code <= 9; ++code) {
    for (int shape = 0; shape < 12; ++shape) {
      PageRows.Clear();
      DrawSymbol(PointFromInches(4, 5), static_cast<std::uint8_t>(shape), code);
      const Box box = PageBox();
      const auto [ex, ey] = extent(shape, sizes[code + 2]);
      const double slack = 300 * Single(WidthTable[widthIndex[code + 2]]) / 2 + 2;
      EXPECT_NEAR(box.Right, 1200 + 300 * ex, slack) << "shape " << shape << " code " << code;
      EXPECT_NEAR(box.Left, 1200 - 300 * ex, slack) << "shape " << shape << " code " << code;
      EXPECT_NEAR(box.Top, 1500 - 300 * ey, slack) << "shape " << shape << " code " << code;
      if (shape == 7 || shape == 11) continue;
      EXPECT_NEAR(box.Bottom, 1500 + 300 * ey, slack) << "shape " << shape << " code " << code;
    }
  }
}

TEST_F(RasterTest, SolidShapesAreFilled) {
  // Shrinking outlines leave at most a pin hole or two where they meet.
  for (std::uint8_t shape : {kShapeSolidCircle, kShapeSolidDiamond, kShapeSolidSquare,
                             kShapeSolidTriangle}) {
    for (int code : {-2, 3, 9}) {
      PageRows.Clear();
      DrawSymbol(PointFromInches(4, 5), shape, code);
      const Box box = PageBox();
      int inside = 0, black = 0;
      // A square about the symbol's centre, well inside each of the four forms.
      const int cx = 1200, cy = 1500;
      const int hx = (box.Right - box.Left) / 6, hy = hx;
      for (int r = cy - hy; r <= cy + hy; ++r)
        for (int c = cx - hx; c <= cx + hx; ++c) {
          ++inside;
          black += PageRows.IsBlack(c, r);
        }
      EXPECT_GE(black, inside * 97 / 100) << int(shape) << " code " << code;
    }
  }
}

TEST_F(RasterTest, ArrowheadLineCode2) {
  CursorA = {2, 2};
  CursorB = {4, 2};
  SetTextAngle(30);
  Record();
  DrawArrowhead();
  // Outline (tip-barb twice, notch-barb twice) and one fill pass.
  ASSERT_EQ(Drawn.size(), 6u);
  const double s = Single(0.0225f);
  EXPECT_NEAR(Drawn[0].X2, 2 + 4 * s, 1e-12);
  EXPECT_NEAR(Drawn[0].Y2, 2 + s, 1e-12);
  EXPECT_NEAR(Drawn[1].Y2, 2 - s, 1e-12);
  EXPECT_NEAR(Drawn[2].X1, 2 + 3.75 * s, 1e-12);
  const double step = (0.003 + LineThickness) / s;
  EXPECT_NEAR(Drawn[4].X1, 2 + step * 3.75 * s, 1e-12);  // the tip moved towards the notch
  EXPECT_DOUBLE_EQ(TextAngle, 30);
  EXPECT_EQ(PenDraw, 1);

  // Pointing down-left, the barbs trail up-right.
  CursorB = {3, 3};
  Record();
  DrawArrowhead();
  EXPECT_GT(Drawn[0].X2, 2);
  EXPECT_GT(Drawn[0].Y2, 2);
  // A = B points the arrow straight down (tail below).
  CursorB = CursorA;
  Record();
  DrawArrowhead();
  EXPECT_NEAR(Drawn[2].X1, 2, 1e-12);
  EXPECT_NEAR(Drawn[2].Y1, 2 - 3.75 * s, 1e-12);
}

TEST_F(RasterTest, ProceduresBetweenTheCursors) {
  CursorA = {1, 2};
  CursorB = {3, 5};
  Record();
  DrawRectangleAB();
  ASSERT_EQ(Drawn.size(), 4u);
  const double want[4][4] = {{1, 2, 3, 2}, {1, 2, 1, 5}, {1, 5, 3, 5}, {3, 2, 3, 5}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::tie(Drawn[i].X1, Drawn[i].Y1, Drawn[i].X2, Drawn[i].Y2),
              std::tie(want[i][0], want[i][1], want[i][2], want[i][3]));

  PenDraw = 0;  // an erasing line ends in the neutral state
  PenDownOnMove = 1;
  Record();
  DrawLineAB();
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_EQ(Drawn[0].Pen, 0);
  EXPECT_EQ(PenDraw, 1);
  EXPECT_EQ(PenDownOnMove, 0);

  Record();
  DrawDashedLineAB();  // line code 2: dash 0.1 over sqrt(13)
  EXPECT_EQ(Drawn.size(), static_cast<std::size_t>(std::trunc(std::sqrt(13.0) / Single(0.1f))) + 1);
  Record();
  DrawIntermittentLineAB();
  EXPECT_EQ(Drawn.size(), 2 * static_cast<std::size_t>(std::trunc(
                                  (std::sqrt(13.0) - 4 * Single(0.05f)) / (7 * Single(0.05f)))) + 1);

  Record();
  DrawNode();  // solid circle of 0.045 * 0.35 at A
  EXPECT_NEAR(Circles(Drawn, 1, 2).front().Radius, 0.045 * 0.35, 1e-12);

  // The Drawing window's own reset takes over when it registers.
  static int resets = 0;
  SetResetDrawStateHook([] { ++resets; });
  DrawLineAB();
  SetResetDrawStateHook(nullptr);
  EXPECT_EQ(resets, 1);
}

TEST_F(RasterTest, DotIsAShortThickVerticalLine) {
  Record();
  DrawDot(PointFromInches(4, 5));
  ASSERT_EQ(Drawn.size(), 1u);
  const double d = Single(static_cast<float>(0.1 * LineThickness));
  EXPECT_DOUBLE_EQ(Drawn[0].Y1, 5 - d);
  EXPECT_DOUBLE_EQ(Drawn[0].Y2, 5 + d);
  EXPECT_DOUBLE_EQ(Drawn[0].Thickness, 1.3 * LineThickness);
}

}  // namespace
}  // namespace zk
