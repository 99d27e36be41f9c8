// Least-squares multiple linear regression of one worksheet column on up to 34
// parameters (an optional constant and regressor columns) over the row-use range:
// the model, the calculation with its log report, and the saves into columns.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "data/series_store.h"

namespace zk {

inline constexpr int kMaxRegressionSlots = 34;

struct RegressionItem {
  std::int16_t Column = -1;  // -1 = none
  bool Covers = false;       // the series holds values over the whole row-use range
  bool HasSeries = false;
};

// Item 0 the dependent variable, item 1 + k parameter slot k.
extern std::array<RegressionItem, kMaxRegressionSlots + 1> RegressionItems;
extern std::int16_t RegressorCount;  // highest used slot; -1 = none
extern bool WithConstant;            // slot 0 is the constant term
extern bool RegressionDone;          // results of a completed calculation exist
extern bool RegressionFailed;        // the current calculation met a singular matrix

// The results of the last completed calculation.
struct RegressionData {
  int ObsCount = 0;      // rows of the row-use range, the length of the vectors
  int UsedCount = 0;     // rows with a value in every used column: the observations
  int Parameters = 0;    // p
  int FirstRow = 0;      // RowUseLow of the calculation: saves write from there
  std::vector<float> DependentVector;
  std::array<std::vector<float>, kMaxRegressionSlots> RegressorVectors;
  std::vector<float> PredictedValues;       // MissingValue in rows left out
  std::vector<float> PredictionHalfWidths;  // likewise
  double ResidualVariance = 0;
  std::array<double, kMaxRegressionSlots> Coef{}, StdErr{}, TRatio{};
  std::array<std::array<double, kMaxRegressionSlots>, kMaxRegressionSlots> C{};  // inverse of X'X
  double ResidualStdError = 0, RSquared = 0, AdjustedRSquared = 0;  // MissingValue when undefined
};
extern RegressionData Regression;

void ResetRegressionModel();

// Model changes; each that changes the model ends by listing it.
void SetDependentVariable(int column);
void AddIndependentVariable(int column);
void RemoveIndependentVariable(int slot);
void ToggleConstantTerm();
void ShowRegressionModel();

// Checks, solves, reports; true when results exist afterwards.
bool CalculateRegression();

// The saves; each answers "Regression has not been calculated" without results.
bool SavePredictedValues(int column);
bool SavePredictedRange(int column);
bool SaveCoefficients(int column);
bool SaveCorrelationMatrix(int column);

// A result column: its series replaced by an empty one that keeps the column's
// path, or gets the default name where the column held none.
void RecreateColumnSeries(ColumnRecord& column, std::string_view defaultName);

// Fills the worksheet's regression slots and registers action codes 23..28.
void RegisterRegressionCommands();

}  // namespace zk
