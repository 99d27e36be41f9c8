#include "data/regression.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/log_access.h"
#include "store_fixture.h"

namespace zk {
namespace {

class RegressionTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetRegressionModel();
    EnsureLogFrm().ClearLog();
  }
  void TearDown() override {
    ResetRegressionModel();
    StoreTest::TearDown();
  }
  static const std::vector<std::string>& Log() { return EnsureLogFrm().Lines(); }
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
    ui.Clear();
  }
};

TEST_F(RegressionTest, ExactLineGivesItsCoefficients) {
  RowUseLow = 0;
  RowUseHigh = 9;
  std::vector<double> x, y;
  for (int i = 0; i < 10; ++i) {
    x.push_back(i);
    y.push_back(2 + 3 * i);
  }
  MakeSeries(0, 0, y);
  MakeSeries(1, 0, x);
  SetDependentVariable(0);
  AddIndependentVariable(1);
  ASSERT_TRUE(CalculateRegression());
  EXPECT_NEAR(Regression.Coef[0], 2, 1e-9);
  EXPECT_NEAR(Regression.Coef[1], 3, 1e-9);
  EXPECT_NEAR(Regression.RSquared, 1, 1e-12);
  EXPECT_TRUE(RegressionDone);
}

TEST_F(RegressionTest, MatchesReferenceStatistics) {
  LoadTwoRegressors();
  ASSERT_TRUE(CalculateRegression());
  const RegressionData& d = Regression;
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
  EXPECT_NEAR(d.C[0][0], 0.6078431372549019, 1e-12);
  EXPECT_NEAR(d.C[1][2], -0.14705882352941177, 1e-12);
  const double fit[] = {3.557842925483105, 4.405882494122374, 8.085293987218071, 8.93333355585734,
                        12.612745048953037, 13.460784617592306, 17.140196110688002, 19.40392164155549};
  const double hw[] = {0.4667479113707667, 0.447965097391749, 0.4235191046037469, 0.4323517330264562,
                       0.41033238480551865, 0.447965097391749, 0.4299608295373512, 0.4510229151243238};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(d.PredictedValues[i], fit[i], 1e-5) << i;
    EXPECT_NEAR(d.PredictionHalfWidths[i], hw[i], 1e-6) << i;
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
  EXPECT_EQ(Log(), want);
  EXPECT_TRUE(EnsureLogFrm().Visible());
}

TEST_F(RegressionTest, ModelListingAndItsChanges) {
  RowUseLow = 0;
  RowUseHigh = 3;
  for (int c = 0; c < 5; ++c) Named(c, "." + std::string(1, static_cast<char>('a' + c)), 0, {1, 2, 3, 4});
  ToggleConstantTerm();
  SetDependentVariable(0);
  for (int c = 1; c <= 3; ++c) AddIndependentVariable(c);
  EXPECT_EQ(Log()[1], "                                 NO Constant");
  ToggleConstantTerm();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Dependent variable is A  : ", " ", "           .a", std::string(66, '-'), " ",
                                             "Constant", " 1=B  :    .b", " 2=C  :    .c", " 3=D  :    .d"}));
  EXPECT_TRUE(ui.Messages().empty());

  AddIndependentVariable(0);
  AddIndependentVariable(2);
  SetDependentVariable(3);  // a regressor cannot be the dependent variable
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Duplicate", "Duplicate", "Duplicate"}));
  ui.Clear();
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
  RemoveIndependentVariable(0);  // the constant alone stays
  EXPECT_TRUE(WithConstant);
  EXPECT_EQ(RegressorCount, 0);

  // The row-use range widened past a column's values.
  SetDependentVariable(0);
  AddIndependentVariable(1);
  RowUseHigh = 4;
  ui.Clear();
  EXPECT_FALSE(CalculateRegression());
  EXPECT_EQ(Log()[2], "              ** index error **");
  EXPECT_EQ(Log()[6], " 1=B  :       ** index error **");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error in problem"});
  EXPECT_FALSE(SaveCoefficients(5));
  EXPECT_EQ(ui.Messages().back(), "Regression has not been calculated");
}

TEST_F(RegressionTest, TooManySlots) {
  RowUseLow = 0;
  RowUseHigh = 0;
  for (int c = 0; c <= 35; ++c) MakeSeries(c, 0, {1});
  SetDependentVariable(0);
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

  RowUseHigh = 2;  // three observations for three parameters
  ui.Clear();
  EXPECT_FALSE(CalculateRegression());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error in problem"});
}

TEST_F(RegressionTest, ConstantDependentVariableLeavesRSquaredUndefined) {
  RowUseLow = 0;
  RowUseHigh = 3;
  MakeSeries(0, 0, {2, 2, 2, 2});
  MakeSeries(1, 0, {1, 2, 3, 5});
  SetDependentVariable(0);
  AddIndependentVariable(1);
  ASSERT_TRUE(CalculateRegression());
  EXPECT_TRUE(IsMissing(Regression.RSquared));
  EXPECT_EQ(Log()[6], "   R - squared            =     ----    ..adjusted =     ----");
}

TEST_F(RegressionTest, SavesWriteAtTheRowsOfTheCalculation) {
  LoadTwoRegressors();
  ASSERT_TRUE(CalculateRegression());
  RowUseLow = 3;  // changed after the calculation
  Named(5, ".kept", 0, {1});
  ASSERT_TRUE(SavePredictedValues(5));
  EXPECT_EQ(Col(5).StoreLink->SeriesPath, ".kept");
  EXPECT_EQ(GetSeriesBounds(Col(5)).First, 0);
  EXPECT_NEAR(GETVAL(Col(5), 0), 3.557842925483105, 1e-5);
  ASSERT_TRUE(SavePredictedValues(6));
  EXPECT_EQ(Col(6).StoreLink->SeriesPath, "Predicted");

  ASSERT_TRUE(SavePredictedRange(7));
  EXPECT_EQ(Col(7).StoreLink->SeriesPath, "PredLower");
  EXPECT_EQ(Col(8).StoreLink->SeriesPath, "PredUpper");
  EXPECT_NEAR(GETVAL(Col(8), 0) - GETVAL(Col(7), 0), 2 * 0.4667479113707667, 1e-5);

  ASSERT_TRUE(SaveCoefficients(9));
  EXPECT_EQ(Col(9).StoreLink->SeriesPath, "BCoeff");
  EXPECT_EQ(GetSeriesBounds(Col(9)).Last, 2);

  ASSERT_TRUE(SaveCorrelationMatrix(10));
  EXPECT_EQ(Col(10).StoreLink->SeriesPath, "S2");
  EXPECT_NEAR(GETVAL(Col(10), 0), 0.14019601578823504, 1e-7);
  EXPECT_EQ(Col(13).StoreLink->SeriesPath, "CC2");
  EXPECT_NEAR(GETVAL(Col(12), 2), -0.14705882352941177, 1e-7);

  // Too close to the last column for the neighbours they need.
  ui.Clear();
  EXPECT_FALSE(SavePredictedRange(509));
  EXPECT_FALSE(SaveCorrelationMatrix(507));
  EXPECT_FALSE(Col(509).StoreLink);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not enough columns to the right", "Not enough columns to the right"}));
}

}  // namespace
}  // namespace zk
