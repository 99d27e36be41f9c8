/*
 * Tests the regression model from its columns to its results: building the model and its log
 * listing, fitted statistics against exactly computed references, refusal of singular or too small
 * problems, rows left out for lacking a value, and saving results into columns. Each test starts
 * from a reset model and an empty log on top of the store fixture, and LoadTwoRegressors builds
 * the shared case of A on B and C over rows 0 to 7.
 */
#include "data/regression.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "data/log_access.h"
#include "store_fixture.h"

namespace zk {
namespace {

class RegressionTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The model is global, so it is reset in both SetUp and TearDown to keep one test's model out
    // of the next.
    ResetRegressionModel();
    EnsureLogFrm().ClearLog();
  }
  void TearDown() override {
    ResetRegressionModel();
    StoreTest::TearDown();
  }
  static const std::vector<std::string>& Log() { return EnsureLogFrm().Lines(); }
  // MakeSeries gives no path, so the path set here is the name the report lines show.
  static ColumnRecord& Named(int column, std::string_view path, int first, const std::vector<double>& values) {
    ColumnRecord& r = MakeSeries(column, first, values);
    r.StoreLink->SeriesPath = std::string(path);
    return r;
  }

  // y in A, x1 in B, x2 in C over rows 0..7; the reference figures were computed
  // in exact rational arithmetic from the same single-precision values.
  void LoadTwoRegressors() {
    RowUseLow = 0;
    RowUseHigh = 7;
    Named(0, ".Y", 0, {3.1, 4.9, 8.2, 8.8, 12.9, 13.1, 17.2, 19.4});
    Named(1, ".X1", 0, {1, 2, 3, 4, 5, 6, 7, 8});
    Named(2, ".X2", 0, {2, 1, 4, 3, 6, 5, 8, 9});
    SetDependentVariable(0);
    AddIndependentVariable(1);
    AddIndependentVariable(2);
    // Drops the messages left by building the model, so tests see only those of the calculation.
    ui.Clear();
  }
};

// The exact figures of the two-regressor data set.
void ExpectTwoRegressorReference(const RegressionData& d) {
  // Slot order is the constant, then B, then C.
  const double coef[] = {0.5862744135015151, 1.5558825497533761, 0.707842981114107};
  const double se[] = {0.29191982815039913, 0.159460680877467, 0.1387176643485132};
  const double t[] = {2.008340499568472, 9.757154812031372, 5.10276023200425};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(d.Coef[k], coef[k], 1e-9) << k;
    EXPECT_NEAR(d.StdErr[k], se[k], 1e-9) << k;
    EXPECT_NEAR(d.TRatio[k], t[k], 1e-8) << k;
  }
  EXPECT_NEAR(d.RSquared, 0.9969429565317075, 1e-12);
  EXPECT_NEAR(d.AdjustedRSquared, 0.9957201391443905, 1e-12);
  EXPECT_NEAR(d.ResidualStdError, 0.37442758417113853, 1e-12);
  // Spot checks of the C matrix, both a diagonal entry and an off-diagonal one.
  EXPECT_NEAR(d.C[0][0], 0.6078431372549019, 1e-12);
  EXPECT_NEAR(d.C[1][2], -0.14705882352941177, 1e-12);
}
const double kTwoRegressorFit[] = {3.557842925483105, 4.405882494122374, 8.085293987218071, 8.93333355585734,
                                   12.612745048953037, 13.460784617592306, 17.140196110688002, 19.40392164155549};
// Half widths of the prediction range for rows 0 to 7; the saved upper and lower columns differ by
// twice these.
const double kTwoRegressorHalfWidth[] = {0.4667479113707667, 0.447965097391749, 0.4235191046037469,
                                         0.4323517330264562, 0.41033238480551865, 0.447965097391749,
                                         0.4299608295373512, 0.4510229151243238};

TEST_F(RegressionTest, ExactLineGivesItsCoefficients) {
  // A large mean of X alone makes nothing singular.
  for (double offset : {0.0, 100000.0, 2451545.0}) {
    SCOPED_TRACE(offset);
    ResetRegressionModel();
    ui.Clear();
    RowUseLow = 0;
    RowUseHigh = 9;
    std::vector<double> x, y;
    for (int i = 0; i < 10; ++i) {
      x.push_back(offset + i);
      y.push_back(2 + 3 * (offset + i));
    }
    MakeSeries(0, 0, y);
    MakeSeries(1, 0, x);
    SetDependentVariable(0);
    AddIndependentVariable(1);
    ASSERT_TRUE(CalculateRegression());
    // The tolerance grows with the offset. At 2451545 the bound is 1e-9 × (1 + 7354635), about
    // 7.35e-3.
    EXPECT_NEAR(Regression.Coef[0], 2, 1e-9 * (1 + 3 * offset));
    EXPECT_NEAR(Regression.Coef[1], 3, 3e-9);
    EXPECT_NEAR(Regression.RSquared, 1, 1e-12);
    EXPECT_TRUE(RegressionDone);
  }
}

TEST_F(RegressionTest, MatchesReferenceStatistics) {
  LoadTwoRegressors();
  ASSERT_TRUE(CalculateRegression());
  const RegressionData& d = Regression;
  ExpectTwoRegressorReference(d);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(d.PredictedValues[i], kTwoRegressorFit[i], 1e-5) << i;
    EXPECT_NEAR(d.PredictionHalfWidths[i], kTwoRegressorHalfWidth[i], 1e-6) << i;
  }
}

// Regressors with large means or extreme units. The references were computed
// in exact rational arithmetic from the values as stored (single precision) by
// tools/regression_references.py.
TEST_F(RegressionTest, OffsetAndScaledRegressorsMatchExactReferences) {
  struct Case {
    const char* name;
    std::vector<double> coef, se;
    std::vector<std::vector<double>> c;
    double r2, adjusted, s;
    std::array<double, 2> fit, halfWidth;  // first and last row
  };
  // Data: y = 2 + 3 x + e over x = 1e5..1e5+9 (x also times 1e-6 and 1e6);
  // 100 day numbers from 2451545; the years 1990..2020 and their squares.
  const Case cases[] = {
      {"offset 1e5",
       {-12119.757575757576, 3.1212121212121211},
       {16872.772468251358, 0.16872013220697035},
       {{121223030.64848486, -1212.1757575757576}, {-1212.1757575757576, 0.012121212121212121}},
       0.97715759417887083, 0.97430229345122965, 1.5324767040594283,
       {300001.45454545453, 300029.54545454547}, {1.7775768940681775, 1.7775768940681775}},
      {"offset 1e5 x 1e-6",
       {-12049.319372590526, 3120507.7661744296},
       {16899.552978828284, 168987.9250072955},
       {{121178371.66867585, -1211729186.0475464}, {-1211729186.0475464, 12116746588.621395}},
       0.97707658050981816, 0.97421115307354544, 1.5351918662936965,
       {300001.46189477132, 300029.54740506649}, {1.7805698184820482, 1.7807849000896454}},
      {"offset 1e5 x 1e6",
       {-11923.06348875957, 3.1192452602667209e-06},
       {16873.00125756838, 1.6872241953280011e-07},
       {{121073863.63927412, -0.0012106841512741311}, {-0.0012106841512741311, 1.2106296696073458e-14}},
       0.97712883133987316, 0.97426993525735739, 1.53344123717516,
       {300001.45614969824, 300029.53873973037}, {1.7786634058227275, 1.7785453618517486}},
      {"julian days",
       {-1230773.7687338735, 0.50204470447044702},
       {9147.3790016532785, 0.0037311957589312578},
       {{72131000.219183922, -29.422076207620762}, {-29.422076207620762, 1.2001200120012002e-05}},
       0.99461615098460687, 0.99456121374975592, 1.0770495813907339,
       {11.416287128712872, 61.11871287128713}, {1.0980656185430064, 1.0980656185430064}},
      {"years and squares",
       {-484033.12675700273, 483.64595889372032, -0.12079709778541814},
       {21154.869831941218, 21.102408894727457, 0.0052624356687039119},
       {{102135038.20990494, -101881.55633152998, 25.406670290221459},
        {-101881.55633152998, 101.62910683587825, -0.025343816361613914},
        {25.406670290221459, -0.025343816361613914, 6.3201537061381329e-06}},
       0.96794956773466712, 0.96566025114428611, 2.0932590598773291,
       {53.744501466275658, 31.23240469208211}, {2.3458188722417073, 2.3458188722417073}},
      {"years and squares, no constant",
       {0.81412043421557756, -0.0003911109997048351},
       {0.18331925436184346, 9.1426501174282686e-05},
       {{0.00040328360317415981, -2.0112694727096202e-07}, {-2.0112694727096202e-07, 1.0030869962393805e-10}},
       0.36870333041401609, 0.34693447973863734, 9.1285710423294137,
       {71.260994157881854, 48.633953919857518}, {9.6698560208123965, 9.6773920946646506}},
  };
  // A relative tolerance, so a wanted value of zero would have to match exactly.
  auto near = [](double got, double want, double relative) {
    return std::fabs(got - want) <= relative * std::fabs(want);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    ResetRegressionModel();
    ResetSeriesStore();
    ui.Clear();
    std::vector<std::vector<double>> x(2);
    std::vector<double> y;
    // The case is chosen by its name. Every name starting with "offset" shares one data layout and
    // differs only in the unit of x.
    if (name.rfind("offset", 0) == 0) {
      const double unit = name == "offset 1e5 x 1e-6" ? 1e-6 : name == "offset 1e5 x 1e6" ? 1e6 : 1;
      for (int i = 0; i < 10; ++i) {
        x[0].push_back((100000 + i) * unit);
        // The term (7i) mod 5 − 2 adds noise from −2 to 2. It gives −2 at i = 0 and 0 at i = 1.
        y.push_back(2 + 3 * (100000 + i) + (7 * i) % 5 - 2);
      }
    } else if (name == "julian days") {
      for (int i = 0; i < 100; ++i) {
        x[0].push_back(2451545 + i);
        y.push_back(10 + 0.5 * i + ((i * i) % 13) * 0.25);
      }
    } else {
      for (int t = 1990; t <= 2020; ++t) {
        x[0].push_back(t);
        x[1].push_back(double(t) * t);
        y.push_back(50 + 3 * (t - 1990) - 0.125 * (t - 1990) * (t - 1990) + (3 * t) % 7);
      }
    }
    RowUseLow = 0;
    // The last row index: 9 for the offset cases, 99 for the day numbers, 30 for the years.
    RowUseHigh = static_cast<std::int16_t>(y.size() - 1);
    MakeSeries(0, 0, y);
    // The constant is switched off before the model is built.
    if (name.find("no constant") != std::string::npos) ToggleConstantTerm();
    SetDependentVariable(0);
    for (int k = 0; k < 2; ++k)
      if (!x[k].empty()) {
        MakeSeries(k + 1, 0, x[k]);
        AddIndependentVariable(k + 1);
      }
    ASSERT_TRUE(CalculateRegression());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
    const RegressionData& d = Regression;
    ASSERT_EQ(d.Parameters, static_cast<int>(c.coef.size()));
    for (int k = 0; k < d.Parameters; ++k) {
      EXPECT_PRED3(near, d.Coef[k], c.coef[k], 1e-9) << k;
      EXPECT_PRED3(near, d.StdErr[k], c.se[k], 1e-9) << k;
      // The T-ratio is checked as coefficient over standard error, since the cases list no
      // T-ratios.
      EXPECT_PRED3(near, d.TRatio[k], c.coef[k] / c.se[k], 1e-9) << k;
      for (int j = 0; j < d.Parameters; ++j) EXPECT_PRED3(near, d.C[k][j], c.c[k][j], 1e-9) << k << "," << j;
    }
    EXPECT_PRED3(near, d.RSquared, c.r2, 1e-9);
    EXPECT_PRED3(near, d.AdjustedRSquared, c.adjusted, 1e-9);
    EXPECT_PRED3(near, d.ResidualStdError, c.s, 1e-9);
    const std::size_t last = y.size() - 1;
    EXPECT_PRED3(near, d.PredictedValues[0], c.fit[0], 1e-7);
    EXPECT_PRED3(near, d.PredictedValues[last], c.fit[1], 1e-7);
    EXPECT_PRED3(near, d.PredictionHalfWidths[0], c.halfWidth[0], 1e-7);
    EXPECT_PRED3(near, d.PredictionHalfWidths[last], c.halfWidth[1], 1e-7);
  }
}

TEST_F(RegressionTest, ReportLines) {
  LoadTwoRegressors();
  ASSERT_TRUE(CalculateRegression());
  const std::vector<std::string> want = {
      "",
      "Dependent variable is A  :",
      "    .Y",
      " ",
      "   Number of observations =   8; from    0 to    7",
      "   Std. error of residuals= 3.7442758E-01",
      "   R - squared            =  0.99694    ..adjusted =  0.99572",
      std::string(66, '-'),
      " ",
      "                          Coefficient       Std error        T-ratio",
      "Constant",
      std::string(28, ' ') + " 5.8627441E-01   2.91920E-01   2.00834E+00",
      " ",
      " 1=B  : .X1",
      std::string(28, ' ') + " 1.5558825E+00   1.59461E-01   9.75715E+00",
      " ",
      " 2=C  : .X2",
      std::string(28, ' ') + " 7.0784298E-01   1.38718E-01   5.10276E+00",
  };
  // The whole log must match line for line, dashes and blank lines included.
  EXPECT_EQ(Log(), want);
  // A calculation also shows the log window.
  EXPECT_TRUE(EnsureLogFrm().Visible());
}

TEST_F(RegressionTest, ModelListingAndItsChanges) {
  RowUseLow = 0;
  RowUseHigh = 3;
  // Five columns A to E named .a to .e, each holding 1 to 4 over rows 0 to 3.
  for (int c = 0; c < 5; ++c) Named(c, "." + std::string(1, static_cast<char>('a' + c)), 0, {1, 2, 3, 4});
  ToggleConstantTerm();
  SetDependentVariable(0);
  for (int c = 1; c <= 3; ++c) AddIndependentVariable(c);
  // With the constant off, the listing's second line says so.
  EXPECT_EQ(Log()[1], "                                 NO Constant");
  ToggleConstantTerm();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Dependent variable is A  : ", " ", "           .a", std::string(66, '-'), " ",
                                             "Constant", " 1=B  :    .b", " 2=C  :    .c", " 3=D  :    .d"}));
  EXPECT_TRUE(ui.Messages().empty());

  // Column A is already the dependent variable and C is already a regressor, so both additions are
  // refused.
  AddIndependentVariable(0);
  AddIndependentVariable(2);
  SetDependentVariable(3);  // a regressor cannot be the dependent variable
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Duplicate", "Duplicate", "Duplicate"}));
  ui.Clear();
  // Column J holds no series.
  AddIndependentVariable(9);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No series"});

  RemoveIndependentVariable(5);  // no such slot
  EXPECT_EQ(RegressorCount, 3);
  RemoveIndependentVariable(2);
  EXPECT_EQ(RegressorCount, 2);
  EXPECT_EQ(RegressionItems[3].Column, 3);
  // Taking the constant's slot away switches the constant off and keeps B and D.
  RemoveIndependentVariable(0);
  EXPECT_FALSE(WithConstant);
  EXPECT_EQ(RegressorCount, 1);
  EXPECT_EQ(RegressionItems[1].Column, 1);
  EXPECT_EQ(RegressionItems[2].Column, 3);

  ResetRegressionModel();
  // With no regressors, removing slot 0 leaves the constant on.
  RemoveIndependentVariable(0);  // the constant alone stays
  EXPECT_TRUE(WithConstant);
  EXPECT_EQ(RegressorCount, 0);

  // The row-use range widened past a column's values.
  SetDependentVariable(0);
  AddIndependentVariable(1);
  // Row 4 lies past the four stored values, so both listed series show an index error.
  RowUseHigh = 4;
  ui.Clear();
  EXPECT_FALSE(CalculateRegression());
  EXPECT_EQ(Log()[2], "              ** index error **");
  EXPECT_EQ(Log()[6], " 1=B  :       ** index error **");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error in problem"});
  // A failed calculation leaves nothing to save.
  EXPECT_FALSE(SaveCoefficients(5));
  EXPECT_EQ(ui.Messages().back(), "Regression has not been calculated");
}

TEST_F(RegressionTest, TooManySlots) {
  RowUseLow = 0;
  RowUseHigh = 0;
  // Columns 0 to 35 each hold one value at row 0.
  for (int c = 0; c <= 35; ++c) MakeSeries(c, 0, {1});
  SetDependentVariable(0);
  // Thirty-three regressors are accepted, and the thirty-fourth is refused with a message.
  for (int c = 1; c <= 33; ++c) AddIndependentVariable(c);
  EXPECT_TRUE(ui.Messages().empty());
  AddIndependentVariable(34);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Too many independent variables"});
}

TEST_F(RegressionTest, SingularAndUnderdeterminedProblemsGiveNoResults) {
  RowUseLow = 0;
  RowUseHigh = 4;
  MakeSeries(0, 0, {1, 3, 2, 5, 4});
  MakeSeries(1, 0, {1, 2, 3, 4, 5});
  MakeSeries(2, 0, {0.2, 0.4, 0.6, 0.8, 1.0});  // B / 5
  SetDependentVariable(0);
  AddIndependentVariable(1);
  AddIndependentVariable(2);
  ui.Clear();
  EXPECT_FALSE(CalculateRegression());
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{" ZERO DET", "ZERO DET"}));
  EXPECT_TRUE(RegressionFailed);
  EXPECT_FALSE(RegressionDone);

  // As many observations as parameters is refused as an error in the problem, not as a singular
  // matrix.
  RowUseHigh = 2;  // three observations for three parameters
  ui.Clear();
  EXPECT_FALSE(CalculateRegression());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error in problem"});
}

TEST_F(RegressionTest, CollinearColumnsGiveZeroDet) {
  struct Case {
    const char* name;
    bool constant;
    std::vector<std::vector<double>> regressors;
  };
  std::vector<double> x, x2, shifted, five, zero;
  for (int i = 0; i < 10; ++i) {
    x.push_back(100000 + i);
    x2.push_back(2 * (100000 + i));
    shifted.push_back(i);
    five.push_back(5);
    zero.push_back(0);
  }
  const Case cases[] = {
      {"X and 2X", true, {x, x2}},
      {"X and 2X, no constant", false, {x, x2}},
      {"X and X shifted", true, {x, shifted}},
      {"a constant column with the constant", true, {x, five}},
      {"a constant column alone with the constant", true, {five}},
      {"a zero column, no constant", false, {x, zero}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRegressionModel();
    ResetSeriesStore();
    RowUseLow = 0;
    RowUseHigh = 9;
    MakeSeries(0, 0, {1, 3, 2, 5, 4, 6, 8, 7, 9, 9});
    // The constant is switched off before the model is built, as in the other tests.
    if (!c.constant) ToggleConstantTerm();
    SetDependentVariable(0);
    for (std::size_t k = 0; k < c.regressors.size(); ++k) {
      MakeSeries(static_cast<int>(k) + 1, 0, c.regressors[k]);
      AddIndependentVariable(static_cast<int>(k) + 1);
    }
    ui.Clear();
    EXPECT_FALSE(CalculateRegression());
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{" ZERO DET", "ZERO DET"}));
    EXPECT_TRUE(RegressionFailed);
    EXPECT_FALSE(RegressionDone);
  }
}

// The two-regressor data set with two rows more that lack a value: one in the
// dependent column, one in a regressor. Those rows are no observations.
TEST_F(RegressionTest, RowsWithoutAValueAreLeftOut) {
  RowUseLow = 0;
  RowUseHigh = 9;
  // Row 2 lacks Y and row 7 lacks X2. The other eight rows are the two-regressor data, so the
  // reference figures must come out unchanged.
  Named(0, ".Y", 0, {3.1, 4.9, M, 8.2, 8.8, 12.9, 13.1, 50, 17.2, 19.4});
  Named(1, ".X1", 0, {1, 2, 7, 3, 4, 5, 6, 3, 7, 8});
  Named(2, ".X2", 0, {2, 1, 7, 4, 3, 6, 5, M, 8, 9});
  SetDependentVariable(0);
  AddIndependentVariable(1);
  AddIndependentVariable(2);
  ui.Clear();
  ASSERT_TRUE(CalculateRegression());
  EXPECT_TRUE(ui.Messages().empty());
  const RegressionData& d = Regression;
  EXPECT_EQ(d.UsedCount, 8);
  ExpectTwoRegressorReference(d);
  // The reported range is the full row-use range, 0 to 9, although only eight rows are used.
  EXPECT_EQ(Log()[4], "   Number of observations =   8; from    0 to    9");
  EXPECT_EQ(Log()[5], "   Rows left out (missing)=   2");
  EXPECT_EQ(Log()[6], "   Std. error of residuals= 3.7442758E-01");

  // Predicted values go to column F, and the prediction range to G (lower) and H (upper).
  ASSERT_TRUE(SavePredictedValues(5));
  ASSERT_TRUE(SavePredictedRange(6));
  // The rows that were observations, in the order of the reference arrays.
  const int rows[] = {0, 1, 3, 4, 5, 6, 8, 9};
  for (int k = 0; k < 8; ++k) {
    const auto row = static_cast<std::int16_t>(rows[k]);
    EXPECT_NEAR(GETVAL(Col(5), row), kTwoRegressorFit[k], 1e-5) << row;
    EXPECT_NEAR(GETVAL(Col(7), row) - GETVAL(Col(6), row), 2 * kTwoRegressorHalfWidth[k], 1e-5) << row;
  }
  // Rows left out get no prediction in any of the three saved columns.
  for (int column : {5, 6, 7})
    for (std::int16_t row : {2, 7}) EXPECT_TRUE(IsMissing(GETVAL(Col(column), row))) << column << "," << row;

  // Three rows of which one lacks a value: two observations for three parameters.
  RowUseHigh = 2;
  ui.Clear();
  EXPECT_FALSE(CalculateRegression());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error in problem"});
  EXPECT_EQ(Log().back(), "   Rows left out (missing)=   1");
  EXPECT_FALSE(RegressionDone);
}

TEST_F(RegressionTest, ConstantDependentVariableLeavesRSquaredUndefined) {
  RowUseLow = 0;
  RowUseHigh = 3;
  MakeSeries(0, 0, {2, 2, 2, 2});
  MakeSeries(1, 0, {1, 2, 3, 5});
  SetDependentVariable(0);
  AddIndependentVariable(1);
  ASSERT_TRUE(CalculateRegression());
  // With all of y equal, R-squared is the missing marker, and the listing shows it as dashes.
  EXPECT_TRUE(IsMissing(Regression.RSquared));
  EXPECT_EQ(Log()[6], "   R - squared            =     ----    ..adjusted =     ----");
}

TEST_F(RegressionTest, SavesWriteAtTheRowsOfTheCalculation) {
  LoadTwoRegressors();
  ASSERT_TRUE(CalculateRegression());
  // Changing the row-use range after the calculation does not move the saves, which still start at
  // row 0.
  RowUseLow = 3;  // changed after the calculation
  // Column F already has a series, and saving into it keeps that series' name.
  Named(5, ".kept", 0, {1});
  ASSERT_TRUE(SavePredictedValues(5));
  EXPECT_EQ(Col(5).StoreLink->SeriesPath, ".kept");
  EXPECT_EQ(GetSeriesBounds(Col(5)).First, 0);
  EXPECT_NEAR(GETVAL(Col(5), 0), 3.557842925483105, 1e-5);
  ASSERT_TRUE(SavePredictedValues(6));
  EXPECT_EQ(Col(6).StoreLink->SeriesPath, "Predicted");

  // The range fills two columns, the given one for the lower bound and the next one for the upper
  // bound.
  ASSERT_TRUE(SavePredictedRange(7));
  EXPECT_EQ(Col(7).StoreLink->SeriesPath, "PredLower");
  EXPECT_EQ(Col(8).StoreLink->SeriesPath, "PredUpper");
  EXPECT_NEAR(GETVAL(Col(8), 0) - GETVAL(Col(7), 0), 2 * 0.4667479113707667, 1e-5);

  ASSERT_TRUE(SaveCoefficients(9));
  EXPECT_EQ(Col(9).StoreLink->SeriesPath, "BCoeff");
  // Three coefficients fill rows 0 to 2.
  EXPECT_EQ(GetSeriesBounds(Col(9)).Last, 2);

  ASSERT_TRUE(SaveCorrelationMatrix(10));
  EXPECT_EQ(Col(10).StoreLink->SeriesPath, "S2");
  // 0.14019601578823504 is the square of the residual standard error 0.37442758.
  EXPECT_NEAR(GETVAL(Col(10), 0), 0.14019601578823504, 1e-7);
  EXPECT_EQ(Col(13).StoreLink->SeriesPath, "CC2");
  // Matches C[1][2] of the two-regressor reference.
  EXPECT_NEAR(GETVAL(Col(12), 2), -0.14705882352941177, 1e-7);

  // Too close to the last column for the neighbours they need.
  ui.Clear();
  // Column 509 is the last column, so there is no room for the upper bound; at 507 the correlation
  // matrix lacks room for its four columns.
  EXPECT_FALSE(SavePredictedRange(509));
  EXPECT_FALSE(SaveCorrelationMatrix(507));
  // A refused save writes nothing, not even its first column.
  EXPECT_FALSE(Col(509).StoreLink);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not enough columns to the right", "Not enough columns to the right"}));
}

}  // namespace
}  // namespace zk
