/*
 * Checks ApplyEqualScales, which, when GraphDefs.EqualScale is 1, compares inches per unit on X
 * and Y. When they differ by more than a millionth relative to their size, it refits one axis's
 * tick list to the other axis's step and scale. The axis with fixed user limits keeps its list;
 * the outcome says which axis was refitted, or that nothing changed, or that the refit failed. Box
 * sets the cursor box that gives the lengths, and Ticks builds each list from a data range.
 * TrimTickDecimals, which sets how many decimals tick labels need, is also checked.
 */
#include "graphics/equal_scales.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

class EqualScalesTest : public ::testing::Test {
 protected:
  // Equal scaling is switched on here, and cases that must not refit turn it off themselves.
  void SetUp() override {
    ResetGraphDefsForTests();
    ResetDrawingStateForTests();
    GraphDefs.EqualScale = 1;
    ErrorFlag = false;
  }
  void TearDown() override {
    ResetDrawingStateForTests();
    ResetGraphDefsForTests();
  }

  // The cursor box: width x height inches from (1, 1).
  static void Box(double width, double height) {
    // Cursor A at (1,1) makes the box's width and height in inches equal to the arguments.
    CursorA = {1, 1};
    CursorB = {1 + width, 1 + height};
  }
  static void UserLimits(AxisAttr& a, double lo, double hi) {
    // Setting both user flags makes the axis use exactly AxisMin and AxisMax as its limits.
    a.MinUser = a.MaxUser = 1;
    a.AxisMin = lo;
    a.AxisMax = hi;
  }
  // The axis's list from a data range (decades for logarithmic axes).
  static AxisTicks Ticks(const AxisAttr& a, double lo, double hi) {
    AxisTicks t;
    // A failure is reported, but the list is still returned, so the test goes on.
    EXPECT_TRUE(TicksFromRange(a, lo, hi, t));
    return t;
  }
  // For example, a 5-inch box over ticks 0 to 10 gives 0.5 inches per unit.
  static double InchesPerUnit(double box, const AxisTicks& t) { return box / (t.Last() - t.First()); }

  // These refer into GraphDefs, so the helpers change the same definitions that TicksFromRange and
  // ApplyEqualScales read.
  AxisAttr& X = GraphDefs.XAxis;
  AxisAttr& Y = GraphDefs.YAxis;
  ScriptedUi ui;
  ScopedUi scoped{ui};
};

TEST_F(EqualScalesTest, FixedXAxisGivesItsScaleAndStepToY) {
  // X is fixed from 0 to 10 over 5 inches, which is 0.5 inches per unit with step 1. Y's 8 inches
  // then need 16 units, so Y is refitted to 16 steps from -1 to 15. Its start of -0.2 moves down
  // to a whole step.
  Box(5, 8);
  UserLimits(X, 0, 10);
  AxisTicks x = Ticks(X, 0, 0), y = Ticks(Y, 0, 2);
  ASSERT_NEAR(y.First(), -0.2, 1e-12);
  ASSERT_NEAR(y.Step, 0.2, 1e-12);
  ASSERT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::RefittedY);
  EXPECT_EQ(y.TickCount, 16);
  for (int k = 0; k <= 16; ++k) EXPECT_NEAR(y.Ticks[k], k - 1, 1e-12);
  EXPECT_EQ(y.Step, x.Step);
  EXPECT_EQ(y.StepExponent, 1);
  EXPECT_EQ(y.StepMantissa, x.StepMantissa);
  EXPECT_EQ(x.TickCount, 10);  // the fixed axis is left alone
}

TEST_F(EqualScalesTest, FixedYAxisGivesItsScaleToX) {
  // Here the roles are mirrored: Y over 0 to 10 in 5 inches gives 0.5 inches per unit, so X's 8
  // inches span 16 units, from -1 to 15.
  Box(8, 5);
  UserLimits(Y, 0, 10);
  AxisTicks x = Ticks(X, 0, 2), y = Ticks(Y, 0, 0);
  ASSERT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::RefittedX);
  EXPECT_EQ(x.TickCount, 16);
  EXPECT_NEAR(x.First(), -1, 1e-12);
  EXPECT_NEAR(x.Last(), 15, 1e-12);
  EXPECT_NEAR(InchesPerUnit(8, x), InchesPerUnit(5, y), 1e-12);
}

TEST_F(EqualScalesTest, NothingChangesWhereTheStepDoesNotApply) {
  struct Case {
    const char* name;
    void (*setUp)(AxisAttr& x, AxisAttr& y);
  };
  const Case cases[] = {
      {"not asked for", [](AxisAttr&, AxisAttr&) { GraphDefs.EqualScale = 0; }},
      {"both axes fixed", [](AxisAttr& x, AxisAttr& y) { UserLimits(x, 0, 10), UserLimits(y, 0, 3); }},
      {"manual X and fixed Y", [](AxisAttr& x, AxisAttr& y) { x.ManualScaling = 1, UserLimits(y, 0, 3); }},
      {"linear X, logarithmic Y", [](AxisAttr&, AxisAttr& y) { y.Logarithmic = 1; }},
  };
  for (const Case& c : cases) {
    // SetUp is run again so that each case starts from default axes with equal scaling on.
    SetUp();
    Box(5, 8);
    c.setUp(X, Y);
    AxisTicks x = Ticks(X, 0, 10), y = Ticks(Y, 0, 2);
    const AxisTicks x0 = x, y0 = y;
    EXPECT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::Unchanged) << c.name;
    EXPECT_EQ(x.Ticks, x0.Ticks) << c.name;
    EXPECT_EQ(y.Ticks, y0.Ticks) << c.name;
    EXPECT_EQ(y.TickCount, y0.TickCount) << c.name;
  }
}

TEST_F(EqualScalesTest, ScalesThatAgreeWithinAMillionthAreLeftAlone) {
  Box(5, 8);
  AxisTicks x, y;
  x.TickCount = y.TickCount = 1;
  // With TickCount 1, ticks run from 0 to Ticks[1]. 10 units over 5 inches gives 0.5 inches per
  // unit on X. Y gives 0.5000004, below the tolerance, so nothing changes.
  x.Ticks[1] = 10;                // 0.5 in per unit
  y.Ticks[1] = 8 / 0.5000004;     // 4e-7 larger
  EXPECT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::Unchanged);
  // Now Y gives 0.500001, a relative difference of 2e-6. The steps are set so that the refit has a
  // step to use.
  y.Ticks[1] = 8 / 0.500001;      // 1e-6 larger relative to 0.5: refitted
  y.Step = x.Step = 1;
  EXPECT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::RefittedY);
}

// Small scales (large ranges) differ by more than a millionth of themselves.
TEST_F(EqualScalesTest, ScalesAreComparedRelativeToTheirSize) {
  // Both scales are tiny: X is 6 inches over 1e8 units and Y is 8 inches over 1e7 units. Their
  // absolute difference is under 1e-6, yet they differ greatly relative to their size, so Y is
  // refitted to X's scale.
  Box(6, 8);
  AxisTicks x = Ticks(X, 0, 1e8), y = Ticks(Y, 0, 1e7);
  ASSERT_LT(InchesPerUnit(8, y) - InchesPerUnit(6, x), 1e-6);
  ASSERT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::RefittedY);
  EXPECT_NEAR(InchesPerUnit(8, y) / InchesPerUnit(6, x), 1, 1e-12);
  EXPECT_NEAR(y.First(), -1e7, 1e-4);
  EXPECT_EQ(y.TickCount, 16);
}

TEST_F(EqualScalesTest, RefitWithAUserMaximumCountsDownFromIt) {
  // With Y's maximum fixed at 7.5, 7.3 inches at 0.5 inches per unit need 14.6 units, so counting
  // down gives a first value of -7.1, which is off the step. The inner ticks run from -6.5 to 6.5
  // in steps of 1, and the last tick, 7.5, is marked as on the step.
  Box(5, 7.3);
  UserLimits(X, 0, 10);
  Y.MaxUser = 1;
  Y.AxisMax = 7.5;
  AxisTicks x = Ticks(X, 0, 0), y = Ticks(Y, 0, 5);
  ASSERT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::RefittedY);
  EXPECT_EQ(y.TickCount, 15);
  EXPECT_NEAR(y.First(), 7.5 - 14.6, 1e-12);
  EXPECT_EQ(y.FirstOnStep, 0);
  EXPECT_NEAR(y.Ticks[1], -6.5, 1e-12);
  EXPECT_NEAR(y.Ticks[14], 6.5, 1e-12);
  EXPECT_EQ(y.Last(), 7.5);
  EXPECT_EQ(y.LastOnStep, 1);
}

TEST_F(EqualScalesTest, RefitFromAUserMinimumAddsTheDecimalsItNeeds) {
  // X over 0 to 5 in 5 inches gives 1 inch per unit with step 0.5. Y starts at 0.125 and over 4
  // inches reaches 4.125 in eight steps, and 0.625 needs three decimals.
  Box(5, 4);
  UserLimits(X, 0, 5);
  Y.MinUser = 1;
  Y.AxisMin = 0.125;
  AxisTicks x = Ticks(X, 0, 0), y = Ticks(Y, 0, 2);
  ASSERT_NEAR(x.Step, 0.5, 1e-15);
  ASSERT_EQ(x.StepExponent, 0);  // one decimal on X
  ASSERT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::RefittedY);
  EXPECT_EQ(y.TickCount, 8);
  EXPECT_EQ(y.First(), 0.125);
  EXPECT_NEAR(y.Ticks[1], 0.625, 1e-15);
  EXPECT_NEAR(y.Last(), 4.125, 1e-15);
  EXPECT_EQ(y.StepExponent, -2);  // three decimals for 0.625
}

TEST_F(EqualScalesTest, FittedLengthThatIsAWholeNumberOfStepsGetsNoExtraTick) {
  // X over 0 to 1 in 5 inches gives 5 inches per unit with step 0.1. Y's 5 inches then span
  // exactly 1 unit, which is ten whole steps, so no partial tick is added and the last tick lies
  // on the step.
  Box(5, 5);
  UserLimits(X, 0, 1);
  Y.MinUser = 1;
  Y.AxisMin = 0;
  AxisTicks x = Ticks(X, 0, 0), y = Ticks(Y, 0, 3);
  ASSERT_NEAR(x.Step, 0.1, 1e-15);
  ASSERT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::RefittedY);
  EXPECT_EQ(y.TickCount, 10);
  EXPECT_EQ(y.LastOnStep, 1);
  EXPECT_DOUBLE_EQ(y.Last(), 1);
}

TEST_F(EqualScalesTest, TrimTickDecimalsOnlyAddsWhatTheTicksNeed) {
  struct Case {
    std::vector<double> ticks;
    int exponent, expected;
  };
  // Each case gives the ticks, a starting exponent and the expected exponent. The cases show one
  // decimal for exponent 0, two for -1 and three for -2. Only the inner ticks count, so 0.15 needs
  // two decimals and -1 stays as it is.
  const Case cases[] = {
      {{0, 0.5, 1.0, 1.5}, 0, 0},        // one decimal is enough
      {{0.125, 0.625, 1.125}, 0, -2},    // three
      {{0.1, 0.15, 0.2, 0.3}, -1, -1},   // ends are not looked at
      {{0, 0.25, 0.5, 0.7}, 0, -1},      // two
  };
  for (const Case& c : cases) {
    std::array<double, kMaxTickIndex + 1> t{};
    std::copy(c.ticks.begin(), c.ticks.end(), t.begin());
    std::int16_t e = static_cast<std::int16_t>(c.exponent);
    TrimTickDecimals(static_cast<std::int16_t>(c.ticks.size() - 1), t, e);
    EXPECT_EQ(e, c.expected) << c.ticks[1];
  }
}

// A five-mode axis refitted in nine mode continues from its own first value.
TEST_F(EqualScalesTest, FiveModeAxisRefittedInNineModeStaysAscending) {
  // X is logarithmic and fixed from 1 to 1000 across 6 inches, which is 2 inches per decade. Y's 8
  // inches therefore span four decades, from 6 up to 6e4. The refitted Y list adopts X's mantissa
  // while still starting at 6, with 7 next and 5e4 just before the end.
  Box(6, 8);
  X.Logarithmic = Y.Logarithmic = 1;
  UserLimits(X, 1, 1000);
  AxisTicks x = Ticks(X, 0, 0), y = Ticks(Y, std::log10(7.0), std::log10(7e6));
  ASSERT_EQ(x.StepMantissa, 1);
  ASSERT_EQ(y.StepMantissa, 0);
  ASSERT_NEAR(y.First(), std::log10(6.0), 1e-12);
  ASSERT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::RefittedY);
  EXPECT_TRUE(TickListIsSound(y));
  EXPECT_EQ(y.StepMantissa, 1);
  EXPECT_NEAR(y.First(), std::log10(6.0), 1e-12);
  EXPECT_NEAR(y.Ticks[1], std::log10(7.0), 1e-12);
  EXPECT_NEAR(y.Last(), std::log10(6e4), 1e-12);
  EXPECT_NEAR(y.Ticks[y.TickCount - 1], std::log10(5e4), 1e-12);
}

TEST_F(EqualScalesTest, RefitNeedingTooManyTicksFails) {
  // X over 0 to 1 in 0.1 inch gives 0.1 inch per unit, so Y's 8 inches would span 80 units at X's
  // step of 0.1. That needs far more ticks than the list holds, so the refit fails and sets
  // ErrorFlag.
  Box(0.1, 8);
  UserLimits(X, 0, 1);
  AxisTicks x = Ticks(X, 0, 0), y = Ticks(Y, 0, 2);
  EXPECT_EQ(ApplyEqualScales(x, y), EqualScaleOutcome::FailedY);
  EXPECT_TRUE(ErrorFlag);
}

}  // namespace
}  // namespace zk
