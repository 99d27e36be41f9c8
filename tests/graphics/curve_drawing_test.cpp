#include "graphics/curve_drawing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

#include "graphics/axis_scaling.h"
#include "graphics/drawing_state.h"
#include "plot_fixture.h"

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
      x.push_back(1 + 0.25 * i);
      y.push_back(5 + (i % 2) * 0.5);
    }
    for (int i : missing) y[static_cast<std::size_t>(i)] = M;
    MakeSeries(0, 0, x);
    MakeSeries(1, 0, y);
  }
  // A straight path along y = 5 from x = 1 over `length` inches in `pieces` points.
  static void StraightPath(double length, int pieces) {
    std::vector<double> x, y;
    for (int i = 0; i <= pieces; ++i) {
      x.push_back(1 + length * i / pieces);
      y.push_back(5);
    }
    MakeSeries(0, 0, x);
    MakeSeries(1, 0, y);
  }
  static double Thickness(int lineCode) {
    return WidthTable[static_cast<std::size_t>(LineCodeTable[static_cast<std::size_t>(lineCode)].WidthIndex)];
  }
};

TEST(CurvePen, PointSizeCodesMapToLineCodesAndOthersAreClamped) {
  CurveDef c;
  c.CurveType = CurveTypeConnectedPoints;
  const int expected[] = {0, 1, 1, 2, 1, 2, 2, 3, 2, 3, 3, 3};
  for (int s = -2; s <= 9; ++s) {
    c.SizeCode = static_cast<std::int8_t>(s);
    EXPECT_EQ(CurveLineCode(c), expected[s + 2]) << s;
  }
  c.SizeCode = 40;
  EXPECT_EQ(CurveLineCode(c), 3);
  c.CurveType = CurveTypeDashed;
  c.SizeCode = 9;
  EXPECT_EQ(CurveLineCode(c), 4);
  c.SizeCode = -1;
  EXPECT_EQ(CurveLineCode(c), 0);
}

TEST_F(CurveTest, LineJoinsThePresentPointsAcrossAGapAndEndsAtTheLastOne) {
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
  CurveDef& c = DefineCurve(1, 0, 1, 0, 3, CurveTypeConnectedPoints, 5);
  c.PointShape = 6;  // square: four sides
  Record();
  DrawCurve(1);
  ASSERT_GT(Drawn.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(Drawn[i].Thickness, Thickness(3)) << i;
  EXPECT_EQ(LineCode, 3);
  // The symbols follow, each around its own point.
  for (std::size_t i = 3; i < Drawn.size(); ++i) {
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
    high.push_back(i == 4 ? M : 3);
  }
  MakeSeries(0, 0, x);
  MakeSeries(1, 0, low);
  MakeSeries(2, 0, high);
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

}  // namespace
}  // namespace zk::test
