/*
 * Tests cubic spline interpolation. CubicSplineCoefficients turns nodes and values into one piece
 * per interval. ComputeSplineInterpolation reads the X and Y source columns chosen through
 * SplineXSource and SplineYSource, writes evenly spaced X results and spline Y results into two
 * result columns, and links them. A refusal must report a message and leave every column and link
 * unchanged.
 */
#include "data/spline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store_fixture.h"

namespace zk {
namespace {

// The node spacing is uneven, and the spline is expected to reproduce the cubic within 1e-11
// anywhere inside each interval.
TEST(SplineCoefficientsTest, ReproduceACubic) {
  auto cubic = [](double t) { return 0.5 * t * t * t - 2 * t * t + t - 3; };
  const std::vector<double> t = {0, 0.3, 1.1, 1.5, 2.8, 3.0, 4.7};
  std::vector<double> v;
  for (double x : t) v.push_back(cubic(x));
  std::vector<SplinePiece> pieces;
  SplineError = false;
  ASSERT_TRUE(CubicSplineCoefficients(t, v, pieces));
  EXPECT_FALSE(SplineError);
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    for (double f : {0.0, 0.25, 0.5, 0.9, 1.0}) {
      const double h = f * (t[i + 1] - t[i]);
      // Each piece is evaluated at an offset h from its left node, with that node's value passed
      // in.
      EXPECT_NEAR(EvaluateCubicPiece(pieces[i], h, v[i]), cubic(t[i] + h), 1e-11) << i << " " << f;
    }
}

class SplineTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Spline settings and the row range are reset before each test, so earlier tests cannot change
    // point counts or result rows.
    ResetSplineSettings();
    RowUseLow = 0;
    RowUseHigh = 400;
  }
  // Sources in A (x) and B (y), results asked for in D (y) and C (x).
  bool Run() {
    SplineXSource = 0;
    SplineYSource = 1;
    SelectSplineResultY(3);
    // The argument is the result X column.
    return ComputeSplineInterpolation(2);
  }
};

TEST_F(SplineTest, PointsOnALineStayOnItEvenlySpaced) {
  std::vector<double> x, y;
  for (int i = 0; i < 10; ++i) {
    x.push_back(i);
    y.push_back(2 * i);
  }
  MakeSeries(0, 0, x);
  MakeSeries(1, 0, y);
  // With default settings the results fill rows 0..399. X is spread evenly from the smallest to
  // the largest source X, 9 * r / 399.
  ASSERT_TRUE(Run());
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(GetSeriesBounds(Col(2)).First, 0);
  EXPECT_EQ(GetSeriesBounds(Col(2)).Last, 399);
  // Unnamed result columns get the names Xspline and Yspline.
  EXPECT_EQ(Col(2).StoreLink->SeriesPath, "Xspline");
  EXPECT_EQ(Col(3).StoreLink->SeriesPath, "Yspline");
  // Both the result Y and the source Y are linked to their X columns.
  EXPECT_EQ(Col(3).XSeries, &Col(2));
  EXPECT_EQ(Col(1).XSeries, &Col(0));
  for (int r = 0; r < 400; ++r) {
    const double rx = GETVAL(Col(2), static_cast<std::int16_t>(r));
    EXPECT_NEAR(rx, 9.0 * r / 399, 1e-5) << r;
    EXPECT_NEAR(GETVAL(Col(3), static_cast<std::int16_t>(r)), 2 * rx, 1e-5) << r;
  }
}

TEST_F(SplineTest, NamedResultColumnsKeepTheirNames) {
  MakeSeries(0, 0, {0, 1, 2, 3, 4});
  MakeSeries(1, 0, {0, 1, 0, 1, 0});
  MakeSeries(2, 0, {7}).StoreLink->SeriesPath = ".rx";
  MakeSeries(3, 0, {7}).StoreLink->SeriesPath = ".ry";
  // Nine points give result rows 0..8, the last one at the final source X.
  SplinePoints = 9;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Col(2).StoreLink->SeriesPath, ".rx");
  EXPECT_EQ(Col(3).StoreLink->SeriesPath, ".ry");
  EXPECT_EQ(GetSeriesBounds(Col(3)).Last, 8);
  EXPECT_NEAR(GETVAL(Col(3), 8), 0, 1e-6);  // the last source point
}

TEST_F(SplineTest, RefusalsTouchNoColumn) {
  std::vector<double> many(129, 1.0);
  // The spline needs 4 to 128 points, no missing X or Y, and distinct X values. A Y source longer
  // than X counts as a missing X.
  const struct {
    std::vector<double> X, Y;
    const char* Message;
  } cases[] = {
      {{0, 1, 2}, {0, 1, 2}, "Less than 4 points, too few"},
      {many, many, "More than 128 points, too many"},
      {{0, 1, M, 3}, {0, 1, 2, 3}, "Missing X value"},
      {{0, 1, 2}, {0, 1, 2, 3}, "Missing X value"},  // row 3 lies outside the X source
      {{0, 1, 2, 3}, {0, M, 2, 3}, "Missing Y value"},
      {{0, 1, 1, 3}, {0, 1, 1, 3}, "Spline existence error"},  // two points at one place
      {{1, 1, 1, 1}, {2, 2, 2, 2}, "Spline existence error"},
  };
  for (const auto& c : cases) {
    // Each case starts from a reset store.
    ResetSeriesStore();
    RowUseHigh = 400;
    ui.Clear();
    MakeSeries(0, 0, c.X);
    MakeSeries(1, 0, c.Y);
    MakeSeries(2, 0, {5}).StoreLink->SeriesPath = ".rx";
    MakeSeries(3, 0, {6});
    EXPECT_FALSE(Run()) << c.Message;
    const std::vector<std::string> messages = ui.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), c.Message);
    // A refusal links no columns and writes no result.
    EXPECT_EQ(Col(1).XSeries, nullptr) << c.Message;
    EXPECT_EQ(Values(Col(2), 0, 0), std::vector<double>{5}) << c.Message;
    EXPECT_EQ(Values(Col(3), 0, 0), std::vector<double>{6}) << c.Message;
  }
}

TEST_F(SplineTest, ColumnAndPointChecks) {
  EXPECT_FALSE(SelectSplineYSource(4));
  EXPECT_FALSE(SelectSplineXSource(4));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"No Y column", "No X column"}));
  // Point counts of 1, 12402 and 1e30 are refused; 2.5 rounds half to even, to 2.
  EXPECT_FALSE(AcceptSplinePoints(1));
  EXPECT_FALSE(AcceptSplinePoints(12402));
  EXPECT_FALSE(AcceptSplinePoints(1e30));
  EXPECT_TRUE(AcceptSplinePoints(2.5));  // rounds half to even
  EXPECT_EQ(SplinePoints, 2);

  MakeSeries(0, 0, {0, 1, 2, 3});
  MakeSeries(1, 0, {0, 1, 2, 3});
  ui.Clear();
  SplineXSource = 0;
  SplineYSource = 1;
  SelectSplineResultY(2);
  // The result Y column was set to column 2, the same as the result X column.
  EXPECT_FALSE(ComputeSplineInterpolation(2));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Result X and Y columns must differ"});

  // Result rows may not run past the last worksheet row.
  RowUseLow = 11000;
  RowUseHigh = 12000;
  MakeSeries(0, 11000, {0, 1, 2, 3});
  MakeSeries(1, 11000, {0, 1, 2, 3});
  // 1002 points from row 11000 would end at 12001, past the last worksheet row 12000; 1001 points
  // end exactly at it.
  SplinePoints = 1002;  // rows 11000..12001
  SelectSplineResultY(3);
  ui.Clear();
  EXPECT_FALSE(ComputeSplineInterpolation(2));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Too many result points"});
  SplinePoints = 1001;
  EXPECT_TRUE(ComputeSplineInterpolation(2));
  EXPECT_EQ(GetSeriesBounds(Col(2)).Last, 12000);
}

}  // namespace
}  // namespace zk
