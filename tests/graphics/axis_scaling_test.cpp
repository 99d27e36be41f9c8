#include "graphics/axis_scaling.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/store_fixture.h"
#include "graphics/graph_defs.h"

namespace zk {
namespace {

// Axis attributes for a case: automatic linear with 14 nominal ticks unless set.
struct Attr {
  bool log = false;
  double userMin = NAN, userMax = NAN;  // NaN: not user-specified
  float nominal = 14;
};

AxisAttr MakeAxis(const Attr& a) {
  AxisAttr axis;
  axis.Logarithmic = a.log;
  axis.NominalTicks = a.nominal;
  if (!std::isnan(a.userMin)) {
    axis.MinUser = 1;
    axis.AxisMin = a.userMin;
  }
  if (!std::isnan(a.userMax)) {
    axis.MaxUser = 1;
    axis.AxisMax = a.userMax;
  }
  return axis;
}

// Every interior tick lies strictly between its neighbours and at least this
// far (relative to the mean spacing) from them: no near-duplicates.
void ExpectDistinctTicks(const AxisTicks& t) {
  ASSERT_TRUE(TickListIsSound(t));
  const double mean = (t.Last() - t.First()) / t.TickCount;
  for (int k = 0; k < t.TickCount; ++k)
    EXPECT_GT((t.Ticks[k + 1] - t.Ticks[k]) / mean, 1e-3) << "ticks " << k << " and " << k + 1;
}

struct LinearCase {
  const char* name;
  double lo, hi;
  Attr attr;
  int count;
  double first, last, step;
  int exponent, mantissa;
  int firstOn, lastOn;
};

class LinearTicksTest : public ::testing::TestWithParam<LinearCase> {};

TEST_P(LinearTicksTest, GivesTheListOfTheRange) {
  const LinearCase& c = GetParam();
  AxisTicks t;
  ASSERT_TRUE(TicksFromRange(MakeAxis(c.attr), c.lo, c.hi, t));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(t.TickCount, c.count);
  EXPECT_NEAR(t.First(), c.first, 1e-12 * std::max(1.0, std::fabs(c.first)));
  EXPECT_NEAR(t.Last(), c.last, 1e-12 * std::max(1.0, std::fabs(c.last)));
  EXPECT_NEAR(t.Step, c.step, 1e-12 * c.step);
  EXPECT_EQ(t.StepExponent, c.exponent);
  EXPECT_EQ(t.StepMantissa, c.mantissa);
  EXPECT_EQ(t.FirstOnStep, c.firstOn);
  EXPECT_EQ(t.LastOnStep, c.lastOn);
  ExpectDistinctTicks(t);
  // Interior ticks are whole multiples of the step.
  for (int k = 1; k < t.TickCount; ++k) {
    const double m = t.Ticks[k] / t.Step;
    EXPECT_NEAR(m, std::nearbyint(m), 1e-9) << "tick " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinearTicksTest,
    ::testing::Values(
        LinearCase{"Default", 0.31, 0.97, {}, 15, 0.25, 1.0, 0.05, -1, 2, 1, 1},
        // Free ends lie at least half a step outside the data.
        LinearCase{"DataOnStep", 0.3, 0.9, {}, 14, 0.25, 0.95, 0.05, -1, 2, 1, 1},
        LinearCase{"AllZero", 0, 0, {}, 16, -5e-9, 7.5e-8, 5e-9, -8, 2, 1, 1},
        // Round(2.5) is 2 (half to even), so 0.25 is off the step 0.1.
        LinearCase{"UserMinOffStep", 0.31, 0.97, {.userMin = 0.25, .nominal = 7}, 9, 0.25, 1.1, 0.1, 0,
                   0, 0, 1},
        // Both ends off the step: the ticks between stay on multiples of it.
        LinearCase{"BothUserOffStep", 0, 0, {.userMin = 0.23, .userMax = 0.97}, 16, 0.23, 0.97, 0.05,
                   -1, 2, 0, 0},
        LinearCase{"UserMaxOffStep", -3, 7, {.userMax = 7.3}, 12, -4, 7.3, 1, 1, 0, 1, 0},
        LinearCase{"Negative", -0.97, -0.31, {}, 15, -1.0, -0.25, 0.05, -1, 2, 1, 1},
        // Ranges beyond 1e14 still find a step near the nominal one.
        LinearCase{"HugeRange", 0, 1e15, {}, 12, -1e14, 1.1e15, 1e14, 15, 0, 1, 1},
        // Constant data far from zero: ticks that doubles can tell apart.
        LinearCase{"ConstantLarge", 1e10, 1e10, {}, 16, 1e10 - 10, 1e10 + 150, 10, 2, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinearTicks, UnusableInputFailsWithErrorFlag) {
  struct Bad {
    const char* name;
    double lo, hi;
    Attr attr;
  };
  const std::vector<Bad> cases = {
      {"no present value", 1e36, -1e36, {}},
      {"user min above data", 0, 1, {.userMin = 5}},
      {"user limits reversed", 0, 0, {.userMin = 5, .userMax = 1}},
      {"nominal ticks 0", 0.31, 0.97, {.nominal = 0}},
      {"nominal ticks negative", 0.31, 0.97, {.nominal = -14}},
      {"nominal ticks NaN", 0.31, 0.97, {.nominal = std::numeric_limits<float>::quiet_NaN()}},
      {"nominal ticks far too many", 0, 1, {.nominal = 1e30f}},
      {"infinite end", 0, std::numeric_limits<double>::infinity(), {}},
  };
  for (const Bad& b : cases) {
    ErrorFlag = false;
    AxisTicks t;
    EXPECT_FALSE(TicksFromRange(MakeAxis(b.attr), b.lo, b.hi, t)) << b.name;
    EXPECT_TRUE(ErrorFlag) << b.name;
  }
}

struct LogCase {
  const char* name;
  double lo, hi;  // data values, not decades
  Attr attr;
  int count;
  double first, last;  // data values
  int nine;
};

class LogTicksTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogTicksTest, GivesTheSubdivisions) {
  const LogCase& c = GetParam();
  AxisTicks t;
  Attr attr = c.attr;
  attr.log = true;
  ASSERT_TRUE(TicksFromRange(MakeAxis(attr), std::log10(c.lo), std::log10(c.hi), t));
  EXPECT_EQ(t.TickCount, c.count);
  EXPECT_NEAR(t.First(), std::log10(c.first), 1e-12);
  EXPECT_NEAR(t.Last(), std::log10(c.last), 1e-12);
  EXPECT_EQ(t.StepMantissa, c.nine);
  ExpectDistinctTicks(t);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogTicksTest,
    ::testing::Values(
        LogCase{"ThreeDecadesNine", 3.5, 4500, {}, 29, 3, 5000, 1},
        // The minimum 1 lies on a subdivision: one more below it.
        LogCase{"SixDecadesFive", 1, 1e6, {}, 31, 0.8, 1e6, 0},
        LogCase{"InsideOneDecade", 2.5, 4.5, {}, 3, 2, 5, 1},
        LogCase{"OneDecadeInView", 2.5, 45, {}, 12, 2, 50, 1},
        LogCase{"ExactlyOneDecade", 1, 10, {}, 10, 0.9, 10, 1},
        LogCase{"SingleValue", 100, 100, {}, 1, 90, 100, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogTicks, UserLimitsAreTheEnds) {
  AxisTicks t;
  ASSERT_TRUE(TicksFromRange(MakeAxis({.log = true, .userMin = 0.015, .userMax = 750}), 0, 0, t));
  EXPECT_DOUBLE_EQ(t.First(), std::log10(0.015));
  EXPECT_NEAR(t.Ticks[1], std::log10(0.02), 1e-12);
  EXPECT_DOUBLE_EQ(t.Last(), std::log10(750));
  EXPECT_NEAR(t.Ticks[t.TickCount - 1], std::log10(700), 1e-12);
  ExpectDistinctTicks(t);
}

TEST(LogTicks, UnusableInputFailsWithErrorFlag) {
  struct Bad {
    const char* name;
    double lo, hi;  // decades
    Attr attr;
  };
  const std::vector<Bad> cases = {
      {"68 decades", -30, 38, {}},
      {"no present value", 1e36, -1e36, {}},
      {"user min above data", 0, 1, {.userMin = 1000}},
      {"user min zero", 0, 1, {.userMin = 0}},
      {"user max negative", 0, 1, {.userMax = -5}},
      {"equal user limits", 0, 0, {.userMin = 10, .userMax = 10}},
  };
  for (const Bad& b : cases) {
    ErrorFlag = false;
    Attr attr = b.attr;
    attr.log = true;
    AxisTicks t;
    EXPECT_FALSE(TicksFromRange(MakeAxis(attr), b.lo, b.hi, t)) << b.name;
    EXPECT_TRUE(ErrorFlag) << b.name;
  }
}

TEST(LogTicks, FrozenLimitsGiveTheSameAxisAgain) {
  for (const auto& [lo, hi] : std::vector<std::pair<double, double>>{{7, 700}, {0.02, 3}, {1, 1e6}}) {
    AxisAttr axis = MakeAxis({.log = true});
    AxisTicks first;
    ASSERT_TRUE(TicksFromRange(axis, std::log10(lo), std::log10(hi), first));
    FreezeAxisLimits(axis, first);
    ASSERT_TRUE(axis.MinUser && axis.MaxUser);
    AxisTicks again;
    ASSERT_TRUE(TicksFromRange(axis, 0, 0, again)) << lo << ".." << hi;
    ASSERT_EQ(again.TickCount, first.TickCount) << lo << ".." << hi;
    for (int k = 0; k <= first.TickCount; ++k) EXPECT_NEAR(again.Ticks[k], first.Ticks[k], 1e-12);
  }
}

// The tables are worked out by the compiler; they must be what the run-time
// logarithm gives, bit for bit, or ticks would move against the values plotted.
TEST(LogTables, AreTheRunTimeLogarithms) {
  volatile double ten = 10.0, tenth = 0.1;  // kept from the compiler
  const double ln10 = std::log(ten);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(Ln10), std::bit_cast<std::uint64_t>(ln10));
  EXPECT_EQ(LogSubdivisions9[1], -1);
  EXPECT_EQ(LogSubdivisions5[1], -1);
  for (int k = 2; k <= 9; ++k)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(LogSubdivisions9[static_cast<std::size_t>(k)]),
              std::bit_cast<std::uint64_t>(std::log(tenth * k) / ln10))
        << k;
  for (int j = 2; j <= 5; ++j)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(LogSubdivisions5[static_cast<std::size_t>(j)]),
              std::bit_cast<std::uint64_t>(std::log(tenth * (2 * j - 2)) / ln10))
        << j;
}

TEST(FindLogSubdivision, FindsDecadeAndIndex) {
  std::int16_t decade = 0, k = 0;
  ASSERT_TRUE(FindLogSubdivision(1, decade, k, std::log10(3000.0)));
  EXPECT_EQ(decade, 4);
  EXPECT_EQ(k, 3);
  ASSERT_TRUE(FindLogSubdivision(0, decade, k, std::log10(0.06)));
  EXPECT_EQ(decade, -1);
  EXPECT_EQ(k, 4);
  ASSERT_TRUE(FindLogSubdivision(1, decade, k, 2.0));  // a decade is subdivision 1 of the next
  EXPECT_EQ(decade, 3);
  EXPECT_EQ(k, 1);
  // A decade a hair below its whole number, as the log of a frozen 1e6 comes out.
  ASSERT_TRUE(FindLogSubdivision(0, decade, k, 5.999999999999999));
  EXPECT_EQ(decade, 7);
  EXPECT_EQ(k, 1);
  k = 7;
  EXPECT_FALSE(FindLogSubdivision(0, decade, k, std::log10(300.0)));  // 3 is no five-mode value
  EXPECT_EQ(k, 7);
}

struct ManualCase {
  const char* name;
  double start, step;
  float intervals;
  int count;
  double last;
  int lastOn;
};

class ManualTicksTest : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ManualTicksTest, StepsFromTheStart) {
  const ManualCase& c = GetParam();
  AxisAttr axis;
  axis.ManualScaling = 1;
  axis.AxisMin = c.start;
  axis.UnitsPerTick = c.step;
  axis.TickIntervals = c.intervals;
  axis.DecimalPlaces = 3;
  AxisTicks t;
  ASSERT_TRUE(ComputeTicks(axis, 0, t));
  EXPECT_EQ(t.TickCount, c.count);
  EXPECT_DOUBLE_EQ(t.First(), c.start);
  EXPECT_NEAR(t.Last(), c.last, 1e-12);
  EXPECT_EQ(t.LastOnStep, c.lastOn);
  EXPECT_EQ(t.FirstOnStep, 1);
  EXPECT_EQ(t.StepExponent, -2);
  for (int k = 1; k < t.TickCount; ++k) EXPECT_NEAR(t.Ticks[k], c.start + k * c.step, 1e-12);
  ExpectDistinctTicks(t);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManualTicksTest,
    ::testing::Values(ManualCase{"DialogDefaults", 0, 0.1, 10, 10, 1.0, 1},
                      ManualCase{"FractionalIntervals", 0, 0.25, 4.5, 5, 1.125, 0},
                      ManualCase{"Descending", 10, -1, 10, 10, 0, 1},
                      ManualCase{"UnderOneInterval", 2, 1, 0.5, 1, 2.5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManualTicks, WholeIntervalsGiveExactlyThatManyTicks) {
  for (const double step : {0.1, 0.2, 0.3, 0.7}) {
    for (int n = 1; n <= 100; ++n) {
      AxisAttr axis;
      axis.ManualScaling = 1;
      axis.AxisMin = 0;
      axis.UnitsPerTick = step;
      axis.TickIntervals = static_cast<float>(n);
      AxisTicks t;
      ASSERT_TRUE(ComputeTicks(axis, 0, t));
      EXPECT_EQ(t.TickCount, n) << "step " << step << " intervals " << n;
    }
  }
}

TEST(ManualTicks, UnusableInputFailsWithErrorFlag) {
  struct Bad {
    const char* name;
    double start, step;
    float intervals;
  };
  const std::vector<Bad> cases = {
      {"step 0", 0, 0, 10},         {"intervals 0", 0, 1, 0},
      {"intervals negative", 0, 1, -3}, {"325 ticks", 0, 1, 325},
      {"step lost in the start", 1e10, 1e-10, 10},
  };
  for (const Bad& b : cases) {
    AxisAttr axis;
    axis.ManualScaling = 1;
    axis.AxisMin = b.start;
    axis.UnitsPerTick = b.step;
    axis.TickIntervals = b.intervals;
    ErrorFlag = false;
    AxisTicks t;
    EXPECT_FALSE(ComputeTicks(axis, 0, t)) << b.name;
    EXPECT_TRUE(ErrorFlag) << b.name;
  }
}

TEST(FreezeAxisLimits, WritesTheFreeEnds) {
  AxisAttr axis;
  AxisTicks t;
  ASSERT_TRUE(TicksFromRange(axis, 0.31, 0.97, t));
  FreezeAxisLimits(axis, t);
  EXPECT_EQ(axis.MinUser, 1);
  EXPECT_EQ(axis.MaxUser, 1);
  EXPECT_NEAR(axis.AxisMin, 0.25, 1e-15);
  EXPECT_NEAR(axis.AxisMax, 1.0, 1e-15);

  AxisAttr log = MakeAxis({.log = true, .userMax = 5000});
  ASSERT_TRUE(TicksFromRange(log, std::log10(3.5), 0, t));
  FreezeAxisLimits(log, t);
  EXPECT_NEAR(log.AxisMin, 3, 1e-12);
  EXPECT_EQ(log.AxisMax, 5000);  // a user limit stays as typed

  AxisAttr manual;
  manual.ManualScaling = 1;
  FreezeAxisLimits(manual, t);
  EXPECT_EQ(manual.MinUser, 0);
  EXPECT_EQ(manual.MaxUser, 0);
}

// --- Through the series store -------------------------------------------------------

class AxisDataTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetGraphDefsForTests();
  }
  void TearDown() override {
    ResetGraphDefsForTests();
    StoreTest::TearDown();
  }
  // Curve n plots Y column y against X column x over first..last.
  static void DefineCurve(int n, int x, int y, int first, int last) {
    CurveDef& c = GraphDefs.Curve(n);
    c.XColumn = static_cast<std::int16_t>(x);
    c.YColumn = static_cast<std::int16_t>(y);
    c.FirstIndex = static_cast<std::int16_t>(first);
    c.LastIndex = static_cast<std::int16_t>(last);
    if (GraphDefs.CurveCount < n) GraphDefs.CurveCount = static_cast<std::uint8_t>(n);
  }
};

TEST_F(AxisDataTest, GetPlotValueReadsSingleValues) {
  MakeSeries(0, 0, {0.1, M, 100, -2});
  EXPECT_EQ(GetPlotValue(Col(0), 0, 0), static_cast<double>(0.1f));
  EXPECT_EQ(PlotValueMissing, 0);
  EXPECT_EQ(GetPlotValue(Col(0), 1, 0), 0);
  EXPECT_EQ(PlotValueMissing, 1);
  EXPECT_DOUBLE_EQ(GetPlotValue(Col(0), 2, 1), 2);
  EXPECT_FALSE(ErrorFlag);
  GetPlotValue(Col(0), 3, 1);
  EXPECT_TRUE(ErrorFlag);
}

TEST_F(AxisDataTest, ScansEveryCurveSkippingMissingValues) {
  MakeSeries(0, 0, {1, 2, 3, 4});
  MakeSeries(1, 0, {0.5, M, 9, 0.7});
  MakeSeries(2, 0, {M, -4, 30, 2});
  DefineCurve(1, 0, 1, 0, 3);
  DefineCurve(2, 0, 2, 0, 2);  // the 2 at index 3 lies outside the range
  const AxisDataRange y = ScanAxisData(1, 0);
  EXPECT_FALSE(y.Failed);
  EXPECT_DOUBLE_EQ(y.Lo, -4);
  EXPECT_DOUBLE_EQ(y.Hi, 30);
  const AxisDataRange x = ScanAxisData(0, 0);
  EXPECT_DOUBLE_EQ(x.Lo, 1);
  EXPECT_DOUBLE_EQ(x.Hi, 4);
}

// The scan reads a series that holds the whole range straight from its chunks,
// and a range it has read already not again: the same ends, and the same
// state after it, as reading value by value.
TEST_F(AxisDataTest, AScanOfHeldSeriesMatchesOneByOneReads) {
  std::vector<double> a, b;
  for (int i = 0; i < 200; ++i) {
    a.push_back(i % 17 == 0 ? M : std::sin(i * 0.3) * 40);
    b.push_back(i % 23 == 5 ? M : 0.01 * i - 1);
  }
  a.back() = M;
  MakeSeries(0, -40, b);
  MakeSeries(1, -40, a);
  MakeSeries(2, 3, b);
  // Ranges from a single index to the whole series, one across a chunk's end,
  // one ending at a missing value, one empty.
  DefineCurve(1, 0, 1, -40, 159);
  DefineCurve(2, 0, 1, 10, 10);
  DefineCurve(3, 2, 1, 20, 95);
  DefineCurve(4, 1, 2, 40, 39);
  DefineCurve(5, 0, 1, -9, 58);
  // Ranges scanned before, the last one's state left by another in between.
  DefineCurve(6, 0, 1, -40, 159);
  DefineCurve(7, 2, 1, 20, 95);
  for (int curves = 1; curves <= 7; ++curves) {
    GraphDefs.CurveCount = static_cast<std::uint8_t>(curves);
    for (std::uint8_t axis = 0; axis < 2; ++axis) {
      double lo = 1e36, hi = -1e36;
      for (int n = 1; n <= curves; ++n) {
        const CurveDef& c = GraphDefs.Curve(n);
        for (int i = c.FirstIndex; i <= c.LastIndex; ++i) {
          const double v = GetPlotValue(Col(axis ? c.YColumn : c.XColumn), static_cast<std::int16_t>(i), 0);
          if (PlotValueMissing) continue;
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      const std::uint8_t missing = PlotValueMissing;
      PlotValueMissing = 7;
      ErrorFlag = true;
      const AxisDataRange r = ScanAxisData(axis, 0);
      EXPECT_FALSE(r.Failed);
      EXPECT_EQ(r.Lo, lo) << curves << " " << int{axis};
      EXPECT_EQ(r.Hi, hi) << curves << " " << int{axis};
      EXPECT_EQ(PlotValueMissing, missing) << curves << " " << int{axis};
      EXPECT_FALSE(ErrorFlag);
    }
  }
}

// The ends of a held range are what comparing value by value gives, bit for
// bit: a NaN (from a damaged file) changes neither end, and of a -0 and a +0
// the one met first is kept, wherever the range starts and ends in a chunk
// and whatever end an earlier curve left.
TEST_F(AxisDataTest, HeldRangeEndsKeepTheFirstZeroAndPassOverNaN) {
  const std::vector<std::vector<double>> cases = {
      {3, -0.0, 5, 0.0, M, 7, -0.0, 2},      // zero low end: -0 comes first
      {0.0, 1, -0.0, 4, 9, 1, 1, 1, 1, 1},   // +0 first
      {3, 0.0, 5, 6, -0.0, 7, 8},            // +0 first, a -0 in an earlier lane of four
      {-3, -0.0, -5, 0.0, -1, -0.0, -2},     // zero high end
      {-0.0, 0.0, -0.0, 0.0, 0.0},           // both ends zero
      {M, M, 6, M, 8, M, M},                 // missing ones only skipped
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::vector<double> values;
    for (int i = 0; i < 70; ++i) values.push_back(cases[k][static_cast<std::size_t>(i) % cases[k].size()]);
    ResetGraphDefsForTests();
    // PUTVAL stores a -0 as +0: a file can hold one, so they are put in place.
    const auto put = [](int column, int index, float v) {
      Col(column).Chunks.At(index - Col(column).Header->BaseIndex) = v;
    };
    MakeSeries(0, 0, values);
    MakeSeries(1, 0, values);
    for (int i = 0; i < 70; ++i)
      if (std::signbit(values[static_cast<std::size_t>(i)]) && values[static_cast<std::size_t>(i)] == 0)
        for (int column : {0, 1}) put(column, i, -0.0f);
    put(1, 11, std::numeric_limits<float>::quiet_NaN());
    for (int first : {0, 1, 3, 30, 33}) {
      for (int last : {first, first + 2, first + 5, 37, 62, 69}) {
        if (last < first) continue;
        for (int before : {0, 1}) {
          // An earlier curve's end a zero of either sign.
          GraphDefs.CurveCount = 0;
          if (before) {
            MakeSeries(2, 0, {0});
            put(2, 0, k % 2 ? -0.0f : 0.0f);
            DefineCurve(1, 2, 2, 0, 0);
          }
          for (const int column : {0, 1}) {
            DefineCurve(before + 1, column, column, first, last);
            double lo = 1e36, hi = -1e36;
            for (int n = 1; n <= GraphDefs.CurveCount; ++n) {
              const CurveDef& c = GraphDefs.Curve(n);
              for (int i = c.FirstIndex; i <= c.LastIndex; ++i) {
                const double v = GetPlotValue(Col(c.YColumn), static_cast<std::int16_t>(i), 0);
                if (PlotValueMissing) continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
              }
            }
            const AxisDataRange r = ScanAxisData(1, 0);
            const std::string where = std::to_string(k) + " " + std::to_string(first) + ".." + std::to_string(last) +
                                      " " + std::to_string(before) + " " + std::to_string(column);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Lo), std::bit_cast<std::uint64_t>(lo)) << where << " " << r.Lo;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Hi), std::bit_cast<std::uint64_t>(hi)) << where << " " << r.Hi;
          }
        }
      }
    }
  }
}

// A value <= 0 on a logarithmic axis fails the axis whichever curve holds it.
TEST_F(AxisDataTest, NonPositiveLogValueInAnEarlierCurveFailsTheAxis) {
  MakeSeries(0, 0, {1, 2, 3});
  MakeSeries(1, 0, {5, -1, 50});
  MakeSeries(2, 0, {10, 20, 30});
  DefineCurve(1, 0, 1, 0, 2);
  DefineCurve(2, 0, 2, 0, 2);
  AxisAttr y;
  y.Logarithmic = 1;
  AxisTicks t;
  EXPECT_FALSE(ComputeTicks(y, 1, t));
  EXPECT_TRUE(ErrorFlag);
  // The same curves on a linear axis are fine.
  y.Logarithmic = 0;
  EXPECT_TRUE(ComputeTicks(y, 1, t));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_NEAR(t.First(), -5, 1e-12);
  EXPECT_NEAR(t.Last(), 55, 1e-12);
}

TEST_F(AxisDataTest, BothUserLimitsNeedNoData) {
  AxisAttr axis = MakeAxis({.userMin = 0, .userMax = 10});
  AxisTicks t;
  ASSERT_TRUE(ComputeTicks(axis, 0, t));
  EXPECT_DOUBLE_EQ(t.First(), 0);
  EXPECT_DOUBLE_EQ(t.Last(), 10);
  EXPECT_EQ(t.TickCount, 10);
  // One free end with no data fails.
  axis.MaxUser = 0;
  EXPECT_FALSE(ComputeTicks(axis, 0, t));
  EXPECT_TRUE(ErrorFlag);
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// Whatever a damaged definition or a script puts into the attributes: either a
// list the plotter can map, or a failure with ErrorFlag.
TEST(TickStrategies, AnyInputGivesASoundListOrAnError) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {-3.4e38, -1e10, -1, -1e-12, 0, 1e-12, 0.31, 1, 7, 1e10, 3.4e38, 1e300, NAN, inf};
  const float nominals[] = {-14, 0, 0.5f, 14, 1e4f};
  int sound = 0;
  for (const double lo : values)
    for (const double hi : values)
      for (const float nominal : nominals)
        for (int mode = 0; mode < 8; ++mode) {
          AxisAttr axis;
          axis.NominalTicks = nominal;
          axis.Logarithmic = mode & 1;
          axis.MinUser = (mode >> 1) & 1;
          axis.MaxUser = (mode >> 2) & 1;
          axis.AxisMin = lo;
          axis.AxisMax = hi;
          AxisTicks t;
          ErrorFlag = false;
          const double dLo = axis.Logarithmic && lo > 0 ? std::log10(lo) : lo;
          const double dHi = axis.Logarithmic && hi > 0 ? std::log10(hi) : hi;
          if (TicksFromRange(axis, dLo, dHi, t)) {
            ASSERT_TRUE(TickListIsSound(t)) << lo << " " << hi << " " << nominal << " mode " << mode;
            EXPECT_FALSE(ErrorFlag);
            ++sound;
          } else {
            EXPECT_TRUE(ErrorFlag) << lo << " " << hi << " " << nominal << " mode " << mode;
          }
          // Manual scaling from the same numbers: start lo, step hi, nominal intervals.
          axis.ManualScaling = 1;
          axis.UnitsPerTick = hi;
          axis.TickIntervals = nominal;
          ErrorFlag = false;
          if (ComputeTicks(axis, 0, t))
            ASSERT_TRUE(TickListIsSound(t)) << "manual " << lo << " " << hi << " " << nominal;
          else
            EXPECT_TRUE(ErrorFlag);
        }
  EXPECT_GT(sound, 100);  // the table is not all failures
}

}  // namespace
}  // namespace zk
