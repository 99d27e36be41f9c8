/*
 * Checks how curves over data series are drawn: pen choice from size codes, line curves across
 * missing values, dashed and intermittent patterns, bar connectors between partner curves and the
 * failures that end a curve. Most tests fill series with MakeSeries, define curve 1 with
 * DefineCurve, call Record and then inspect the Drawn segments, whose coordinates are graph
 * inches. Line curves are also compared dot for dot with PlainLineCurve, a reference walk built
 * from NextValidPoint, segment clipping and the reference rasterisers, on both the page and the
 * screen image. The patterned curves are compared with themselves drawn while a line-segment tap
 * is installed.
 */
#include "graphics/curve_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <random>

#include "graphics/axis_scaling.h"
#include "graphics/dot_image.h"
#include "graphics/drawing_state.h"
#include "graphics/segment_clip.h"
#include "plot_fixture.h"
#include "support/reference_line_dots.h"

namespace zk::test {
namespace {

// The page's graph map is the identity after creation: graph units are inches.
class CurveTest : public PlotTest {
 protected:
  // X at 1, 1.25, 1.5, ... and Y at 5 + (i % 2) * 0.5 over indices 0..count-1,
  // with the given indices missing in Y.
  static void Zigzag(int count, std::vector<int> missing = {}) {
    std::vector<double> x, y;
    for (int i = 0; i < count; ++i) {
      // Index 4, for example, is the point (2.0, 5.0), and index 5 is (2.25, 5.5).
      x.push_back(1 + 0.25 * i);
      y.push_back(5 + (i % 2) * 0.5);
    }
    // M marks a value as missing; only the Y series gets the gaps.
    for (int i : missing) y[static_cast<std::size_t>(i)] = M;
    MakeSeries(0, 0, x);
    MakeSeries(1, 0, y);
  }
  // A straight path along y = 5 from x = 1 over `length` inches in `pieces` points.
  static void StraightPath(double length, int pieces) {
    std::vector<double> x, y;
    for (int i = 0; i <= pieces; ++i) {
      // With length 1.0 in 7 pieces the X values run 1, 1 + 1/7, ..., 2, so the path is exactly
      // `length` long.
      x.push_back(1 + length * i / pieces);
      y.push_back(5);
    }
    MakeSeries(0, 0, x);
    MakeSeries(1, 0, y);
  }
  static double Thickness(int lineCode) {
    // A line code selects a LineCodeTable entry, whose WidthIndex selects the width in WidthTable.
    return WidthTable[static_cast<std::size_t>(LineCodeTable[static_cast<std::size_t>(lineCode)].WidthIndex)];
  }
};

TEST(CurvePen, PointSizeCodesMapToLineCodesAndOthersAreClamped) {
  CurveDef c;
  c.CurveType = CurveTypeConnectedPoints;
  // Indexed by size code + 2, so -2 maps to 0, 5 to 3 and 9 to 3.
  const int expected[] = {0, 1, 1, 2, 1, 2, 2, 3, 2, 3, 3, 3};
  for (int s = -2; s <= 9; ++s) {
    c.SizeCode = static_cast<std::int8_t>(s);
    EXPECT_EQ(CurveLineCode(c), expected[s + 2]) << s;
  }
  c.SizeCode = 40;
  EXPECT_EQ(CurveLineCode(c), 3);
  // Dashed curves map size codes differently: 9 gives 4 and -1 gives 0.
  c.CurveType = CurveTypeDashed;
  c.SizeCode = 9;
  EXPECT_EQ(CurveLineCode(c), 4);
  c.SizeCode = -1;
  EXPECT_EQ(CurveLineCode(c), 0);
}

TEST_F(CurveTest, LineJoinsThePresentPointsAcrossAGapAndEndsAtTheLastOne) {
  // The present points are 0 to 4, 8 and 9; the trailing 10 and 11 are missing, so the line stops
  // at 9.
  Zigzag(12, {5, 6, 7, 10, 11});
  DefineCurve(1, 0, 1, 0, 11);
  Record();
  DrawCurve(1);
  EXPECT_FALSE(ErrorFlag);
  ASSERT_EQ(Drawn.size(), 6u);  // 0-1-2-3-4, 4-8, 8-9
  EXPECT_DOUBLE_EQ(Drawn[4].X1, 2.0);   // point 4
  EXPECT_DOUBLE_EQ(Drawn[4].X2, 3.0);   // point 8
  EXPECT_DOUBLE_EQ(Drawn.back().X2, 3.25);  // point 9, the last present one
  for (const Segment& s : Drawn) EXPECT_DOUBLE_EQ(s.Thickness, Thickness(2));
}

TEST_F(CurveTest, ConnectedPointsDrawTheLineFirstThenTheSymbols) {
  Zigzag(4);
  // Size code 5 maps to line code 3 in the table checked above.
  CurveDef& c = DefineCurve(1, 0, 1, 0, 3, CurveTypeConnectedPoints, 5);
  c.PointShape = 6;  // square: four sides
  Record();
  DrawCurve(1);
  ASSERT_GT(Drawn.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(Drawn[i].Thickness, Thickness(3)) << i;
  EXPECT_EQ(LineCode, 3);
  // The symbols follow, each around its own point.
  for (std::size_t i = 3; i < Drawn.size(); ++i) {
    // Recovers which point a symbol segment belongs to from its x, allowing 0.1 in around that
    // point.
    const double k = std::round((Drawn[i].X1 - 1) / 0.25);
    EXPECT_TRUE(k >= 0 && k <= 3) << i;
    EXPECT_NEAR(Drawn[i].X1, 1 + 0.25 * k, 0.1) << i;
  }

  // A single present point: its symbol (or dot), no line.
  MakeSeries(1, 0, {5, M, M, M});
  Record();
  DrawCurve(1);
  ASSERT_FALSE(Drawn.empty());
  for (const Segment& s : Drawn) EXPECT_NEAR(s.X1, 1.0, 0.2);
  c.CurveType = CurveTypeDots;
  Record();
  DrawCurve(1);
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_DOUBLE_EQ(Drawn[0].X1, 1.0);
}

TEST_F(CurveTest, DashedCurvesCutTheirWholePathIntoAnOddNumberOfPieces) {
  struct Case {
    double Length;
    int SizeCode;
    int Pieces;
  };
  // The pieces alternate drawn and gap, starting and ending drawn, so n pieces give (n + 1) / 2
  // runs: 51 pieces of 1/51 in give 26 runs, and the 0.02 in path's 3 pieces give 2.
  for (const Case& k : {Case{1.0, 0, 51}, Case{1.0, 4, 13}, Case{0.02, 0, 3}}) {
    StraightPath(k.Length, 7);  // pieces run over the points between
    DefineCurve(1, 0, 1, 0, 7, CurveTypeDashed, k.SizeCode);
    Record();
    DrawDashedCurve(1);
    const std::vector<double> runs = RunLengths();
    const int drawn = (k.Pieces + 1) / 2;
    ASSERT_EQ(static_cast<int>(runs.size()), drawn) << k.Length << " at " << k.SizeCode;
    for (double r : runs) EXPECT_NEAR(r, k.Length / k.Pieces, 1e-6);
    EXPECT_DOUBLE_EQ(Drawn.front().X1, 1.0);
    EXPECT_NEAR(Drawn.back().X2, 1.0 + k.Length, 1e-6);
  }
}

TEST_F(CurveTest, IntermittentCurvesAlternateLongAndShortDashesAndEndLong) {
  struct Case {
    double Length;
    std::vector<double> Runs;
  };
  // The short path's runs 4u, u and 4u sum to 9u of 11u, leaving 2u for two gaps; on 1.0 in the
  // runs sum to 0.8, leaving 0.2 for four gaps of 0.05.
  const double u = 0.3 / 11;
  for (const Case& k : {Case{1.0, {0.2, 0.05, 0.2, 0.05, 0.3}}, Case{0.3, {4 * u, u, 4 * u}}}) {
    StraightPath(k.Length, 9);
    DefineCurve(1, 0, 1, 0, 9, CurveTypeIntermittent, 2);
    Record();
    DrawIntermittentCurve(1, 4.0f);
    const std::vector<double> runs = RunLengths();
    ASSERT_EQ(runs.size(), k.Runs.size()) << k.Length;
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_NEAR(runs[i], k.Runs[i], 1e-6) << i;
    EXPECT_NEAR(Drawn.back().X2, 1.0 + k.Length, 1e-6);
    EXPECT_DOUBLE_EQ(Drawn.front().Thickness, Thickness(2));
  }
}

TEST_F(CurveTest, PatternedCurvesWithoutLengthDrawNothing) {
  // Points 0 and 1 coincide and point 2 has no X, so the path has zero length.
  MakeSeries(0, 0, {2, 2, M});
  MakeSeries(1, 0, {3, 3, 4});
  for (std::uint8_t type : {CurveTypeDashed, CurveTypeIntermittent}) {
    DefineCurve(1, 0, 1, 0, 2, type, 1);
    Record();
    type == CurveTypeDashed ? DrawDashedCurve(1) : DrawIntermittentCurve(1, 4.0f);
    EXPECT_TRUE(Drawn.empty());
    EXPECT_FALSE(ErrorFlag);
  }
}

TEST_F(CurveTest, BarConnectionsJoinPartnerPointsWherePresentInTheCommonRange) {
  std::vector<double> x, low, high;
  for (int i = 0; i <= 12; ++i) {
    x.push_back(1 + 0.25 * i);
    low.push_back(2);
    // The partner's missing value at index 4 removes that connector.
    high.push_back(i == 4 ? M : 3);
  }
  MakeSeries(0, 0, x);
  MakeSeries(1, 0, low);
  MakeSeries(2, 0, high);
  // Curve 1 covers 0..10 and its partner 0..12, so connectors are drawn only over 0..10.
  DefineCurve(1, 0, 1, 0, 10, CurveTypeLine, 1).BarCurve = 2;
  DefineCurve(2, 0, 2, 0, 12, CurveTypeIntermittent, 3);
  Record();
  DrawCurveConnectors(1);
  ASSERT_EQ(Drawn.size(), 10u);  // 0..10 without 4
  for (const Segment& s : Drawn) {
    EXPECT_EQ(s.X1, s.X2);
    EXPECT_NE(s.X1, 2.0);  // index 4
    EXPECT_DOUBLE_EQ(s.Thickness, Thickness(1));  // curve 1's pen
  }
  GraphDefs.Curve(1).BarCurve = 3;  // beyond the curve count
  Record();
  DrawCurveConnectors(1);
  EXPECT_TRUE(Drawn.empty());
}

TEST_F(CurveTest, AFailedReadEndsTheCurveAndSaysWhy) {
  Zigzag(8);
  // With a logarithmic Y axis the -1 at index 4 fails after the pieces 0-1, 1-2 and 2-3 are drawn.
  MakeSeries(1, 0, {1, 2, 3, 4, -1, 6, 7, 8});
  GraphDefs.YAxis.Logarithmic = 1;
  DefineCurve(1, 0, 1, 0, 7);
  Record();
  DrawCurve(1);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(LastCurveFailure, CurveFailure::LogValue);
  EXPECT_EQ(Drawn.size(), 3u) << "what was drawn before the bad value stays";
  EXPECT_TRUE(ui_.Messages().empty());
  for (std::uint8_t type : {CurveTypeDashed, CurveTypeIntermittent}) {
    GraphDefs.Curve(1).CurveType = type;
    Record();
    type == CurveTypeDashed ? DrawDashedCurve(1) : DrawIntermittentCurve(1, 4.0f);
    EXPECT_TRUE(ErrorFlag);
    EXPECT_TRUE(Drawn.empty()) << "patterned curves measure first";
  }

  GraphDefs.YAxis.Logarithmic = 0;
  GraphDefs.Curve(1).CurveType = CurveTypeLine;
  // The series holds indices 0..7, so reading 8 fails.
  GraphDefs.Curve(1).LastIndex = 9;  // beyond the series
  DrawCurve(1);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(LastCurveFailure, CurveFailure::Read);
  EXPECT_EQ(ui_.Messages().size(), 1u);  // GETVAL's own warning

  GraphDefs.Curve(1).XColumn = -1;
  DrawCurve(1);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(LastCurveFailure, CurveFailure::NoColumn);
}

TEST_F(CurveTest, FarPointsAndTheLastIndexCannotMakeACurveRunAway) {
  // A point far outside the page: every pattern stays near the page and ends.
  MakeSeries(0, 0, {1, 1e30f, 2, 3});
  MakeSeries(1, 0, {1, 1e30f, 2, 1});
  const auto start = std::chrono::steady_clock::now();
  for (std::uint8_t type : {CurveTypeLine, CurveTypeDashed, CurveTypeIntermittent}) {
    DefineCurve(1, 0, 1, 0, 3, type, 0);
    Record();
    type == CurveTypeDashed        ? DrawDashedCurve(1)
    : type == CurveTypeIntermittent ? DrawIntermittentCurve(1, 4.0f)
                                    : DrawCurve(1);
    EXPECT_FALSE(ErrorFlag);
    ASSERT_FALSE(Drawn.empty());
    for (const Segment& s : Drawn)
      EXPECT_TRUE(std::abs(s.X1) <= 11 && std::abs(s.X2) <= 11 && std::abs(s.Y2) <= 11);
  }
  // A generous time bound, so a pattern that tries to step along the far segment fails the test
  // instead of hanging.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // A range that ends at the largest index.
  MakeSeries(0, 32765, {1, 2, 3});
  MakeSeries(1, 32765, {1, 2, 1});
  DefineCurve(1, 0, 1, 32765, 32767);
  Record();
  DrawCurve(1);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(Drawn.size(), 2u);
}

// --- Line curves against the plain road ----------------------------------------

// A line curve as it was first drawn: NextValidPoint from point to point, each
// piece between present points clipped to an inch around the page and drawn
// with the plain rasteriser and screen line, into copies of the two images.
struct PlainLineCurve {
  DotImage Page{kPageDotsX, kPageDotsY};
  DotImage Screen;
  std::uint8_t NoMore = 0, Missing = 0;
  bool Error = false;

  // Starting from copies of the current images lets the reference draw over exactly the dots
  // DrawCurve will meet.
  explicit PlainLineCurve(int n) : Screen(DrawDoc.CurrentScreen().Width(), DrawDoc.CurrentScreen().Height()) {
    std::memcpy(Page.Bytes.data(), PageRows.Data(), Page.Bytes.size());
    std::memcpy(Screen.Bytes.data(), DrawDoc.CurrentScreen().Data(), Screen.Bytes.size());
    const CurveDef& c = GraphDefs.Curve(n);
    SelectCurvePen(c);
    ErrorFlag = false;
    bool havePrevious = false;
    DrawPoint previous;
    for (int i = c.FirstIndex; i <= c.LastIndex; ++i) {
      double x, y;
      NextValidPoint(i, c, x, y);
      // An error or the end of the points stops the walk without joining anything further.
      if (ErrorFlag || NoMorePoints) break;
      DrawPoint p;
      PointFromGraph(p, x, y);
      if (havePrevious) Piece(previous, p);
      previous = p;
      havePrevious = true;
    }
    // The flags are kept so the test can compare them with DrawCurve's own.
    NoMore = NoMorePoints;
    Missing = PlotValueMissing;
    Error = ErrorFlag;
  }

  void Piece(const DrawPoint& a, const DrawPoint& b) {
    const auto near = [](const DrawPoint& p) { return p.X >= -1 && p.X <= 11 && p.Y >= -1 && p.Y <= 11; };
    double x1 = a.X, y1 = a.Y, x2 = b.X, y2 = b.Y;
    // Pieces with both ends within -1..11 in are drawn unclipped; any other piece is clipped to
    // that box and dropped when nothing remains.
    if (!(near(a) && near(b)) && !ClipSegmentToBox(x1, y1, x2, y2, -1, -1, 11, 11)) return;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    double c1, r1, c2, r2;
    PageDotFromInches(x1, y1, c1, r1);
    PageDotFromInches(x2, y2, c2, r2);
    // The pen width goes to page dots at 300 per inch: 0.01 in becomes 3 dots.
    reference::RasterizeDots(Page.View(), RasterRowFirst, RasterRowLast, PenDraw != 0, c1, r1, c2, r2,
                             300 * LineThickness);
    ScreenDotFromInches(x1, y1, c1, r1);
    ScreenDotFromInches(x2, y2, c2, r2);
    reference::DrawScreenDots(Screen.View(), PenDraw != 0, DrawDoc.CurrentScreen().PenWidth, c1, r1, c2, r2);
  }
};

// Dense curves with gaps, far points and ranges beyond the series, in both
// orientations and every line code, drawn over one another on one page.
TEST_F(CurveTest, LineCurvesDrawTheDotsOfThePlainRoad) {
  std::mt19937 rng(24);
  const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int trial = 0; trial < 24; ++trial) {
    // Trials 12 to 23 run in landscape.
    if (trial == 12) SetLandscape();
    const int count = 200 + static_cast<int>(rng() % 3000);
    std::vector<double> x(static_cast<std::size_t>(count)), y(x.size());
    const double span = trial % 3 == 0 ? 0.1 : 8;  // a few dots wide, or across the page
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / count;
      x[static_cast<std::size_t>(i)] = 0.5 + span * t + (trial % 2 ? uniform(-0.002, 0.002) : 0);
      y[static_cast<std::size_t>(i)] = 5 + 3 * std::sin(t * (5 + trial)) + uniform(-0.003, 0.003);
      // Each of the four changes below hits a point with chance 1 in 200.
      const unsigned kind = rng() % 200;
      if (kind == 0) x[static_cast<std::size_t>(i)] = M;
      if (kind == 1) y[static_cast<std::size_t>(i)] = M;
      if (kind == 2) y[static_cast<std::size_t>(i)] = uniform(-40, 40);  // far off the page
      // Snaps X to a multiple of 1/600 in, half a page dot.
      if (kind == 3) x[static_cast<std::size_t>(i)] = std::round(x[static_cast<std::size_t>(i)] * 600) / 600;
    }
    if (trial % 5 == 0) y.back() = M;  // the range ends at a missing value
    // Both series start at index -5, so their last index is count - 6.
    MakeSeries(0, -5, x);
    MakeSeries(1, -5, y);
    // The first index falls in -5..14, sometimes before the series starts.
    const int first = -5 + static_cast<int>(rng() % 20);
    // Most ranges end inside the series; 5, 10, ... at its missing last value, 7 beyond it.
    const int last = trial == 7        ? count - 4
                     : trial % 5 == 0 ? count - 6
                                      : count - 6 - static_cast<int>(rng() % 20);
    // Trial % 5 runs the size code through 0..4.
    DefineCurve(1, 0, 1, first, last, CurveTypeLine, trial % 5);
    ui_.Clear();
    // The reference is built before DrawCurve, so both start from the same images and flags.
    const PlainLineCurve want(1);
    DrawCurve(1);
    const MonoImage& screen = DrawDoc.CurrentScreen();
    EXPECT_EQ(std::memcmp(PageRows.Data(), want.Page.Bytes.data(), want.Page.Bytes.size()), 0) << "trial " << trial;
    EXPECT_EQ(std::memcmp(screen.Data(), want.Screen.Bytes.data(), want.Screen.Bytes.size()), 0) << "trial " << trial;
    EXPECT_EQ(NoMorePoints, want.NoMore) << "trial " << trial;
    EXPECT_EQ(PlotValueMissing, want.Missing) << "trial " << trial;
    EXPECT_EQ(ErrorFlag, want.Error) << "trial " << trial;
  }
}

// The patterned curves cut their path into the same pieces either way; each
// piece drawn as DrawLineSegment draws it alone (a watcher makes it so).
TEST_F(CurveTest, PatternedCurvesDrawWhatTheirPiecesDrawOneByOne) {
  std::vector<double> x, y;
  for (int i = 0; i < 4000; ++i) {
    x.push_back(1 + 6.0 * i / 4000);
    y.push_back(5 + 2 * std::sin(i * 0.01) * std::cos(i * 0.0007));
  }
  MakeSeries(0, 0, x);
  MakeSeries(1, 0, y);
  for (std::uint8_t type : {CurveTypeDashed, CurveTypeIntermittent}) {
    for (int code = 0; code <= 4; code += 2) {
      DefineCurve(1, 0, 1, 0, 3999, type, code);
      std::vector<std::uint8_t> pages[2], screens[2];
      for (int watched = 0; watched < 2; ++watched) {
        // A fresh document gives each of the two runs a blank page and screen.
        CreateDrawingDocument();
        // The tap does nothing with what it receives; only its presence changes how the pieces are
        // drawn.
        if (watched) SetLineSegmentTap([](std::uint8_t, double, double, double, double, double) {});
        type == CurveTypeDashed ? DrawDashedCurve(1) : DrawIntermittentCurve(1, 4.0f);
        SetLineSegmentTap(nullptr);
        // kPageDotsX / 8 bytes hold one page row.
        pages[watched].assign(PageRows.Data(), PageRows.Data() + kPageDotsX / 8 * kPageDotsY);
        screens[watched].assign(ScreenImage.Data(), ScreenImage.Data() + ScreenImage.BytesPerRow() * ScreenImage.Height());
      }
      // A blank page would make the comparisons below pass without drawing anything.
      EXPECT_TRUE(std::any_of(pages[0].begin(), pages[0].end(), [](std::uint8_t b) { return b != 0; }));
      EXPECT_TRUE(pages[0] == pages[1]) << int{type} << " " << code;
      EXPECT_TRUE(screens[0] == screens[1]) << int{type} << " " << code;
    }
  }
}

}  // namespace
}  // namespace zk::test
