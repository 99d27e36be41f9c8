/*
 * Keeps one regression model in globals: RegressionItems holds the dependent column at index 0 and
 * parameter slot k at index k + 1, with slot 0 standing for the constant while WithConstant is
 * set. Each model edit refreshes the listing in the log window through ShowRegressionModel, which
 * also re-derives each item's Covers flag from the current columns. CalculateRegression relies on
 * those flags, solves on centred and unit-scaled regressors, stores the results in Regression and
 * writes the report. The saves copy those results into worksheet columns and are refused until
 * RegressionDone is set; RegisterRegressionCommands hands all of this to the worksheet.
 */
#include "data/regression.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/column_selection.h"
#include "data/log_access.h"
#include "data/number_format.h"
#include "data/report.h"
#include "data/series_calculus.h"
#include "data/worksheet.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_display_hooks.h"
#include "data/worksheet_extensions.h"
#include "platform/numbers.h"

namespace zk {

std::array<RegressionItem, kMaxRegressionSlots + 1> RegressionItems;
// 0 with the constant on means the constant alone: the parameter count is RegressorCount + 1, so 1
// here.
std::int16_t RegressorCount = 0;
bool WithConstant = true;
bool RegressionDone = false;
bool RegressionFailed = false;
// After the rest of the zero-filled data: a start never touches it, and in the
// middle it would spread the variables a start does write over more pages.
__attribute__((section(".lbss"))) RegressionData Regression;

namespace {

constexpr double M = static_cast<double>(MissingValue);
bool RegressionCalculated = false;  // Regression holds a calculation's results

bool ValidColumn(int c) { return c >= 0 && c < kColumnCount; }
ColumnRecord& Column(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }
// Parameter slot k is stored at k + 1, behind the dependent item at 0.
RegressionItem& Slot(int k) { return RegressionItems[static_cast<std::size_t>(k) + 1]; }

// n right-aligned in at least width characters.
std::string IntWidth(int n, int width) {
  std::string s = std::to_string(n);
  // Longer texts are returned whole; only shorter ones get leading blanks, e.g. IntWidth(7, 4) is
  // "   7".
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

// True only for a linked, non-empty series whose bounds reach from RowUseLow to RowUseHigh or
// beyond.
bool CoversRowUse(const ColumnRecord& r) {
  if (!r.StoreLink) return false;
  const SeriesBounds b = GetSeriesBounds(r);
  return b.First <= b.Last && b.First <= RowUseLow && b.Last >= RowUseHigh;
}

// Both flags are taken from the column as it is now, so a series freed or shortened since the item
// was added shows up in the listing and blocks the calculation.
void RecomputeFlags(RegressionItem& item) {
  const bool valid = ValidColumn(item.Column);
  item.HasSeries = valid && Column(item.Column).StoreLink != nullptr;
  item.Covers = item.HasSeries && CoversRowUse(Column(item.Column));
}

std::string ItemLabel(const RegressionItem& item) {
  return item.HasSeries ? ColumnLetters(item.Column) + " : " : std::string("** : ");
}

// A covered item shows its path, a series that misses part of the rows shows the index-error note,
// and no series shows a blank.
std::string ItemSeriesText(const RegressionItem& item) {
  if (item.Covers) return Column(item.Column).StoreLink->SeriesPath;
  return item.HasSeries ? "   ** index error **" : " ";
}

// Refuses a column without a series or one that does not cover the rows.
bool UsableColumn(int column) {
  if (!ValidColumn(column) || !Column(column).StoreLink) {
    ReportWarning("No series");
    return false;
  }
  if (!CoversRowUse(Column(column))) {
    ReportWarning("Index error");
    return false;
  }
  return true;
}

// With the constant on, slot 0 holds no column and is skipped.
bool IsRegressor(int column) {
  for (int k = WithConstant ? 1 : 0; k <= RegressorCount; ++k)
    if (Slot(k).Column == column) return true;
  return false;
}

// Shifts slots n + 1 .. RegressorCount down by one and clears the freed last slot; e.g. with slots
// 0..3 and n = 1, slots 2 and 3 move to 1 and 2, slot 3 is cleared and RegressorCount becomes 2.
// With n = RegressorCount = 0 the count drops to -1.
void RemoveSlot(int n) {
  for (int k = n; k < RegressorCount; ++k) Slot(k) = Slot(k + 1);
  Slot(RegressorCount) = RegressionItem{};
  --RegressorCount;
}

// Undefined statistics are shown as the missing-value text.
std::string Exp(int width, double x) {
  // The dashes fill the last four of width characters, so width must be at least 4.
  if (IsMissing(x) || !std::isfinite(x)) return std::string(static_cast<std::size_t>(width) - 4, ' ') + "----";
  return FormatExpNumber(width, x);
}
std::string Fixed(int width, int decimals, double x) {
  if (IsMissing(x) || !std::isfinite(x)) return std::string(static_cast<std::size_t>(width) - 4, ' ') + "----";
  return FormatNumber(width, decimals, x);
}
// Turns an infinite or NaN result into the missing value.
double Finite(double x) { return std::isfinite(x) ? x : M; }

using Square = std::array<std::array<long double, kMaxRegressionSlots>, kMaxRegressionSlots>;

// A column whose part independent of the others is below a millionth of its
// own spread (pivot = 1 - R squared of that column on the ones before it) is
// taken as collinear: single-precision values resolve nothing finer.
constexpr long double kCollinearPivot = 1E-12L;

// Gauss-Jordan inversion of the standardised normal matrix (unit diagonal).
// It is symmetric positive definite, so no row exchanges are needed and each
// pivot is the share of its column not explained by the earlier ones, which
// neither a shift nor a scale of any column changes.
bool InvertStandardised(int q, Square& a, Square& inv) {
  // inv starts as the identity; every row operation below is applied to both matrices, so once a
  // has become the identity, inv holds the inverse.
  for (int i = 0; i < q; ++i) {
    inv[i].fill(0);
    inv[i][i] = 1;
  }
  for (int i = 0; i < q; ++i) {
    const long double pivot = a[i][i];
    // The negated comparison makes a NaN pivot count as collinear too; on failure a and inv are
    // left half reduced.
    if (!(pivot > kCollinearPivot)) return false;
    // Row i is scaled so its pivot becomes 1, then multiples of it are subtracted to clear column
    // i from every other row.
    for (int j = 0; j < q; ++j) {
      a[i][j] /= pivot;
      inv[i][j] /= pivot;
    }
    for (int r = 0; r < q; ++r) {
      if (r == i) continue;
      const long double f = a[r][i];
      // A zero factor would leave the row unchanged.
      if (f == 0) continue;
      for (int j = 0; j < q; ++j) {
        a[r][j] -= f * a[i][j];
        inv[r][j] -= f * inv[i][j];
      }
    }
  }
  return true;
}

std::string RowsLeftOutLine(int rows) { return "   Rows left out (missing)=" + IntWidth(rows, 4); }

void WriteReport(const RegressionData& d) {
  TLogFrm& log = EnsureLogFrm();
  log.ClearLog();
  // The column letters and series paths are read from the worksheet as it is at the time of the
  // report.
  const int dep = RegressionItems[0].Column;
  log.AddLine("Dependent variable is " + ColumnLetters(dep) + " :");
  log.AddLine("    " + Column(dep).StoreLink->SeriesPath);
  log.AddLine(" ");
  // The last row printed is FirstRow + ObsCount - 1, e.g. rows 10 to 59 for FirstRow 10 and 50
  // rows, while the count shown is UsedCount.
  log.AddLine("   Number of observations =" + IntWidth(d.UsedCount, 4) + "; from " + IntWidth(d.FirstRow, 4) + " to " +
              IntWidth(d.FirstRow + d.ObsCount - 1, 4));
  if (d.UsedCount < d.ObsCount) log.AddLine(RowsLeftOutLine(d.ObsCount - d.UsedCount));
  log.AddLine("   Std. error of residuals=" + Exp(14, d.ResidualStdError));
  log.AddLine("   R - squared            =" + Fixed(9, 5, d.RSquared) + "    ..adjusted =" + Fixed(9, 5, d.AdjustedRSquared));
  log.AddLine(std::string(66, '-'));
  log.AddLine(" ");
  log.AddLine("                          Coefficient       Std error        T-ratio");
  for (int k = 0; k < d.Parameters; ++k) {
    if (k == 0 && WithConstant) {
      log.AddLine("Constant");
    } else {
      const int c = Slot(k).Column;
      log.AddLine(IntWidth(k, 2) + "=" + ColumnLetters(c) + " : " + Column(c).StoreLink->SeriesPath);
    }
    // Each parameter's three numbers sit on their own line under its label, below the heading's
    // columns.
    log.AddLine(std::string(28, ' ') + Exp(14, d.Coef[k]) + "  " + Exp(12, d.StdErr[k]) + "  " + Exp(12, d.TRatio[k]));
    // A blank line separates parameters but does not follow the last.
    if (k + 1 < d.Parameters) log.AddLine(" ");
  }
  log.Show();
}

// A refusal shows the message, which FailureCauseOrMessage can then return.
bool SavesAllowed() {
  if (RegressionDone) return true;
  ShowPlainMessage("Regression has not been calculated");
  return false;
}

void PutRows(ColumnRecord& column, int firstRow, const std::vector<double>& values) {
  // Rows are consecutive from firstRow; a missing value is written as it is, so rows left out stay
  // missing in the column.
  for (std::size_t i = 0; i < values.size(); ++i) PUTVAL(column, static_cast<std::int16_t>(firstRow + static_cast<int>(i)), values[i]);
}

}  // namespace

void ResetRegressionModel() {
  // Clears the dependent item and every slot to no column, then restores the constant-only model.
  RegressionItems.fill(RegressionItem{});
  RegressorCount = 0;
  WithConstant = true;
  RegressionDone = false;
  RegressionFailed = false;
  // Only a calculation fills the results: a start leaves their pages untouched.
  if (RegressionCalculated) {
    Regression = RegressionData{};
    RegressionCalculated = false;
  }
}

void SetDependentVariable(int column) {
  // A column already used as a regressor cannot also be the dependent variable; any earlier
  // dependent column is replaced.
  if (!UsableColumn(column)) return;
  if (IsRegressor(column)) {
    ReportWarning("Duplicate");
    return;
  }
  RegressionItems[0] = RegressionItem{static_cast<std::int16_t>(column), true, true};
  ShowRegressionModel();
}

void AddIndependentVariable(int column) {
  // Slots run from 0 to kMaxRegressionSlots - 1, so at RegressorCount 33 all 34 parameter slots
  // are taken, the constant's included when it is on.
  if (RegressorCount >= kMaxRegressionSlots - 1) {
    ReportWarning("Too many independent variables");
    return;
  }
  if (!UsableColumn(column)) return;
  if (RegressionItems[0].Column == column || IsRegressor(column)) {
    ReportWarning("Duplicate");
    return;
  }
  ++RegressorCount;
  // Starting from -1 with the constant on, this skips slot 0 so the constant keeps it.
  if (WithConstant && RegressorCount == 0) ++RegressorCount;
  Slot(RegressorCount) = RegressionItem{static_cast<std::int16_t>(column), true, true};
  ShowRegressionModel();
}

void RemoveIndependentVariable(int n) {
  // Numbers outside 0..RegressorCount are ignored without a message.
  if (n < 0 || n > RegressorCount) return;
  if (n == 0 && WithConstant) {
    // Taking the constant's slot away switches the constant off; moving a
    // regressor into its place would drop that regressor from the model.
    if (RegressorCount > 0) ToggleConstantTerm();
    return;
  }
  RemoveSlot(n);
  ShowRegressionModel();
}

void ToggleConstantTerm() {
  if (WithConstant) {
    WithConstant = false;
    // Dropping slot 0 moves every regressor down one slot; a constant-only model goes to
    // RegressorCount -1.
    if (RegressorCount >= 0) RemoveSlot(0);
  } else {
    // Turning the constant on needs a free slot, since every regressor moves up one.
    if (RegressorCount >= kMaxRegressionSlots - 1) {
      ReportWarning("Too many independent variables");
      return;
    }
    WithConstant = true;
    // Copies from the top down so no slot is overwritten before it has moved; e.g. slots 0..1
    // become 1..2 and slot 0 is cleared.
    for (int k = RegressorCount; k >= 0; --k) Slot(k + 1) = Slot(k);
    Slot(0) = RegressionItem{};
    ++RegressorCount;
  }
  ShowRegressionModel();
}

void ShowRegressionModel() {
  TLogFrm& log = EnsureLogFrm();
  log.ClearLog();
  RegressionItem& dep = RegressionItems[0];
  // The flags are recomputed here for the dependent item and every slot, which CalculateRegression
  // counts on when it calls this before its checks.
  RecomputeFlags(dep);
  log.AppendToLine("Dependent variable is " + ItemLabel(dep));
  log.AddLine(WithConstant ? " " : "                                 NO Constant");
  log.AddLine(std::string(11, ' ') + ItemSeriesText(dep));
  log.AddLine(std::string(66, '-'));
  log.AddLine(" ");
  for (int k = 0; k <= RegressorCount; ++k) {
    RegressionItem& item = Slot(k);
    RecomputeFlags(item);
    if (k == 0 && WithConstant)
      log.AddLine("Constant");
    else
      log.AddLine(IntWidth(k, 2) + "=" + ItemLabel(item) + "   " + ItemSeriesText(item));
  }
  log.Show();
}

bool CalculateRegression() {
  // Set before any check, so ResetRegressionModel clears Regression after any calculation, failed
  // ones included.
  RegressionCalculated = true;
  // Earlier results go at once: after a failure RegressionDone stays false and every save is
  // refused.
  Regression = RegressionData{};
  RegressionDone = false;
  RegressionFailed = false;
  const int n = RowUseHigh - RowUseLow + 1;
  ShowRegressionModel();
  const int p = RegressorCount + 1;
  // Every used column must cover the whole row-use range, since each one is read at all n rows.
  bool ok = RegressionItems[0].Covers && p >= 1;
  for (int k = WithConstant ? 1 : 0; k <= RegressorCount; ++k) ok = ok && Slot(k).Covers;
  if (!ok) {
    ReportWarning("Error in problem");
    return false;
  }

  RegressionData d;
  d.ObsCount = n;
  d.Parameters = p;
  d.FirstRow = RowUseLow;
  // Reads the n rows from RowUseLow on, as singles, into out.
  auto load = [&](int column, std::vector<float>& out) {
    out.resize(static_cast<std::size_t>(n));
    const ColumnRecord& r = Column(column);
    for (int i = 0; i < n; ++i) out[i] = GETVAL(r, static_cast<std::int16_t>(RowUseLow + i));
  };
  load(RegressionItems[0].Column, d.DependentVector);
  for (int k = 0; k < p; ++k) {
    // The constant's regressor is a column of n ones.
    if (k == 0 && WithConstant)
      d.RegressorVectors[0].assign(static_cast<std::size_t>(n), 1.0f);
    else
      load(Slot(k).Column, d.RegressorVectors[k]);
  }
  const std::vector<float>& y = d.DependentVector;

  // A row without a value in any used column is no observation.
  std::vector<bool> used(static_cast<std::size_t>(n), true);
  for (int i = 0; i < n; ++i) {
    bool complete = !IsMissing(y[i]);
    for (int k = 0; k < p && complete; ++k) complete = !IsMissing(d.RegressorVectors[k][i]);
    used[i] = complete;
    if (complete) ++d.UsedCount;
  }
  const int m = d.UsedCount;
  if (m < n) EnsureLogFrm().AddLine(RowsLeftOutLine(n - m));
  // The residual variance divides by m - p, so there must be more observations than parameters;
  // e.g. with p = 3 at least 4 complete rows.
  if (m <= p) {
    ReportWarning("Error in problem");
    return false;
  }

  // The solve runs on the regressors centred (with the constant) and scaled to
  // unit length, so that neither their means nor their units decide whether the
  // problem is singular; the results are taken back to the columns' own units.
  const int first = WithConstant ? 1 : 0;
  // q counts the parameters that have a regressor column: p less the constant.
  const int q = p - first;
  long double sumY = 0;
  for (int i = 0; i < n; ++i)
    if (used[i]) sumY += y[i];
  const long double meanY = sumY / m;
  std::array<long double, kMaxRegressionSlots> mean{}, scale{}, gram{};
  // Without the constant the means stay 0, so the regressors and y are used uncentred and the fit
  // goes through the origin.
  if (WithConstant)
    for (int k = 1; k < p; ++k) {
      long double s = 0;
      for (int i = 0; i < n; ++i)
        if (used[i]) s += d.RegressorVectors[k][i];
      mean[k] = s / m;
    }
  // Centred copies, 0 in the rows left out, so that every sum runs over all rows.
  const long double yOrigin = WithConstant ? meanY : 0;
  std::vector<double> yc(static_cast<std::size_t>(n), 0.0);
  std::array<std::vector<double>, kMaxRegressionSlots> xc;
  for (int i = 0; i < n; ++i)
    if (used[i]) yc[i] = static_cast<double>(y[i] - yOrigin);
  for (int k = first; k < p; ++k) {
    xc[k].assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
      if (used[i]) xc[k][i] = static_cast<double>(d.RegressorVectors[k][i] - mean[k]);
  }
  Square r{}, inv{};
  // gram[a] is the cross product of centred regressor a with centred y; r gets the cross products
  // of the regressors, the lower triangle computed and mirrored.
  for (int a = first; a < p; ++a) {
    const double* xa = xc[a].data();
    long double sy = 0;
    for (int i = 0; i < n; ++i) sy += static_cast<long double>(xa[i]) * yc[i];
    gram[a] = sy;
    for (int b = first; b <= a; ++b) {
      const double* xb = xc[b].data();
      long double s = 0;
      for (int i = 0; i < n; ++i) s += static_cast<long double>(xa[i]) * xb[i];
      r[a - first][b - first] = r[b - first][a - first] = s;
    }
  }
  bool singular = false;
  for (int a = first; a < p; ++a) {
    // scale is the length of the centred column; a zero length, such as a column constant over the
    // used rows while the constant is on, makes the problem singular before any division by it.
    scale[a] = std::sqrt(r[a - first][a - first]);
    singular = singular || !(scale[a] > 0);
  }
  if (!singular) {
    for (int a = 0; a < q; ++a) {
      // Dividing by both lengths gives unit-length columns; the diagonal is then set to exactly 1
      // so rounding leaves no pivot slightly off.
      for (int b = 0; b < q; ++b) r[a][b] /= scale[a + first] * scale[b + first];
      r[a][a] = 1;
    }
    singular = !InvertStandardised(q, r, inv);
  }
  // A singular problem shows the message box and the warning, sets RegressionFailed and leaves
  // Regression with the emptied results.
  if (singular) {
    ShowPlainMessage(" ZERO DET");
    ReportWarning("ZERO DET");
    RegressionFailed = true;
    return false;
  }

  // Coefficients and the inverse of X'X in the columns' units.
  std::array<long double, kMaxRegressionSlots> coef{};
  Square c{};
  for (int a = first; a < p; ++a) {
    long double s = 0;
    // The solve gives the coefficients of the unit-length columns, inv times gram over scale;
    // dividing by scale[a] turns each into the coefficient of the column itself, and inv over both
    // scales is the inverse of the centred X'X.
    for (int b = first; b < p; ++b) s += inv[a - first][b - first] * gram[b] / scale[b];
    coef[a] = s / scale[a];
    for (int b = first; b < p; ++b) c[a][b] = inv[a - first][b - first] / (scale[a] * scale[b]);
  }
  if (WithConstant) {
    // With the constant, b0 is meanY minus the sum of coef times mean; its row of C is minus mean
    // times C, and C[0][0] is 1/m plus mean' C mean, the inverse of X'X once the columns are
    // shifted back by their means.
    long double b0 = meanY, c00 = 1.0L / m;
    for (int a = 1; a < p; ++a) {
      b0 -= coef[a] * mean[a];
      long double ca = 0;
      for (int b = 1; b < p; ++b) ca -= mean[b] * c[b][a];
      c[0][a] = c[a][0] = ca;
      c00 -= mean[a] * ca;
    }
    coef[0] = b0;
    c[0][0] = c00;
  }
  for (int a = 0; a < p; ++a) {
    d.Coef[a] = static_cast<double>(coef[a]);
    for (int b = 0; b < p; ++b) d.C[a][b] = static_cast<double>(c[a][b]);
  }

  // Fitted values and the leverage x'Cx, both from the centred regressors.
  d.PredictedValues.assign(static_cast<std::size_t>(n), MissingValue);
  d.PredictionHalfWidths.assign(static_cast<std::size_t>(n), MissingValue);
  std::vector<long double> leverage(static_cast<std::size_t>(n));
  long double sse = 0, sst = 0;
  std::array<long double, kMaxRegressionSlots> z{};
  for (int i = 0; i < n; ++i) {
    if (!used[i]) continue;
    // Starting from yOrigin with the centred regressors gives the same fitted value as b0 plus the
    // coefficients times the raw values.
    long double f = yOrigin;
    for (int a = first; a < p; ++a) {
      f += coef[a] * xc[a][i];
      z[a - first] = xc[a][i] / scale[a];
    }
    // Leverage is 1/m with the constant, plus z' inv z where z is the row of the unit-length
    // regressors.
    long double h = WithConstant ? 1.0L / m : 0;
    for (int a = 0; a < q; ++a) {
      long double row = 0;
      for (int b = 0; b < q; ++b) row += inv[a][b] * z[b];
      h += z[a] * row;
    }
    leverage[i] = h;
    d.PredictedValues[i] = static_cast<float>(f);
    sse += (f - y[i]) * (f - y[i]);
    // sst is taken about meanY with or without the constant.
    sst += (meanY - y[i]) * (meanY - y[i]);
  }
  const double s2 = static_cast<double>(sse / (m - p));
  d.ResidualVariance = s2;
  d.ResidualStdError = std::sqrt(s2);
  // A constant dependent variable leaves R-squared undefined.
  d.RSquared = sst > 0 ? static_cast<double>((sst - sse) / sst) : M;
  // Adjusted R-squared compares s2 with the variance of y over m - 1 degrees of freedom.
  d.AdjustedRSquared = sst > 0 ? 1 - s2 / static_cast<double>(sst / (m - 1)) : M;
  for (int k = 0; k < p; ++k) {
    // s2 times the diagonal of C is the variance of coefficient k; a negative value from rounding
    // gives missing.
    const double v = s2 * d.C[k][k];
    d.StdErr[k] = v >= 0 ? std::sqrt(v) : M;
    // The ratio is formed only with a positive, defined error, and Finite turns an overflowing
    // quotient into missing.
    d.TRatio[k] = d.StdErr[k] > 0 && !IsMissing(d.StdErr[k]) ? Finite(d.Coef[k] / d.StdErr[k]) : M;
    d.Coef[k] = Finite(d.Coef[k]);
  }
  for (int i = 0; i < n; ++i) {
    if (!used[i]) continue;
    // (h + 1) s2 is the variance of a new observation's deviation from the fitted value at that
    // row; its root is stored as is, without a t quantile, and rows left out keep MissingValue.
    const double h2 = static_cast<double>((leverage[i] + 1) * s2);
    d.PredictionHalfWidths[i] = static_cast<float>(h2 >= 0 ? std::sqrt(h2) : M);
  }

  // Only a complete calculation replaces Regression, and RegressionDone is set after the report.
  Regression = std::move(d);
  WriteReport(Regression);
  RegressionDone = true;
  return true;
}

void RecreateColumnSeries(ColumnRecord& column, std::string_view defaultName) {
  // The path is copied because NewNamedSeries frees the old series before it reads the name.
  const std::string path = column.StoreLink ? column.StoreLink->SeriesPath : std::string(defaultName);
  NewNamedSeries(column, path, {});
}

bool SavePredictedValues(int column) {
  if (!SavesAllowed() || !ValidColumn(column)) return false;
  const RegressionData& d = Regression;
  CallClearColumnDisplay(column);
  RecreateColumnSeries(Column(column), "Predicted");
  // Writes from FirstRow of the calculation, not the current row-use range; rows left out get the
  // missing value.
  PutRows(Column(column), d.FirstRow, std::vector<double>(d.PredictedValues.begin(), d.PredictedValues.end()));
  CallRefreshColumn(column);
  return true;
}

bool SavePredictedRange(int column) {
  if (!SavesAllowed() || !ValidColumn(column)) return false;
  // The upper bounds go into column + 1, which must exist.
  if (column + 1 >= kColumnCount) {
    ReportWarning("Not enough columns to the right");
    return false;
  }
  const RegressionData& d = Regression;
  // The bounds are the fitted value minus and plus one half-width, missing where the half-width
  // is.
  std::vector<double> lower(d.PredictedValues.size()), upper(lower.size());
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const double f = d.PredictedValues[i], h = d.PredictionHalfWidths[i];
    lower[i] = IsMissing(h) ? M : f - h;
    upper[i] = IsMissing(h) ? M : f + h;
  }
  CallClearColumnDisplay(column);
  CallClearColumnDisplay(column + 1);
  RecreateColumnSeries(Column(column), "PredLower");
  RecreateColumnSeries(Column(column + 1), "PredUpper");
  PutRows(Column(column), d.FirstRow, lower);
  PutRows(Column(column + 1), d.FirstRow, upper);
  CallRefreshColumn(column);
  CallRefreshColumn(column + 1);
  return true;
}

bool SaveCoefficients(int column) {
  if (!SavesAllowed() || !ValidColumn(column)) return false;
  const RegressionData& d = Regression;
  CallClearColumnDisplay(column);
  RecreateColumnSeries(Column(column), "BCoeff");
  // Coefficient k goes to row k, rows 0 .. Parameters - 1.
  PutRows(Column(column), 0, std::vector<double>(d.Coef.begin(), d.Coef.begin() + d.Parameters));
  CallRefreshColumn(column);
  return true;
}

bool SaveCorrelationMatrix(int column) {
  if (!SavesAllowed() || !ValidColumn(column)) return false;
  const RegressionData& d = Regression;
  // The columns used run from column to column + Parameters, so the last must be below
  // kColumnCount.
  if (column + d.Parameters >= kColumnCount) {
    ReportWarning("Not enough columns to the right");
    return false;
  }
  CallClearColumnDisplay(column);
  RecreateColumnSeries(Column(column), "S2");
  // Row 0 of the first column holds the residual variance; column + 1 + k then holds column k of C
  // in rows 0 .. Parameters - 1.
  PUTVAL(Column(column), 0, d.ResidualVariance);
  CallRefreshColumn(column);
  for (int k = 0; k < d.Parameters; ++k) {
    const int c = column + 1 + k;
    CallClearColumnDisplay(c);
    RecreateColumnSeries(Column(c), "CC" + std::to_string(k));
    for (int j = 0; j < d.Parameters; ++j) PUTVAL(Column(c), static_cast<std::int16_t>(j), d.C[j][k]);
    CallRefreshColumn(c);
  }
  return true;
}

void RegisterRegressionCommands() {
  WorksheetExtensionHooks& h = WorksheetExtensions();
  h.RegressionDone = [] { return RegressionDone; };
  h.RemoveIndependentVariable = [](int slot) { RemoveIndependentVariable(slot); };
  h.ToggleConstantTerm = [] { ToggleConstantTerm(); };
  h.CalculateRegression = [] { CalculateRegression(); };
  h.ShowRegressionModel = [] { ShowRegressionModel(); };
  // Each column action reports whether it took effect: the dependent action by checking the
  // dependent item, which also holds when the column already was the dependent variable, the
  // regressor action by a change in RegressorCount.
  RegisterColumnAction(ActionCode::RegDependent, [](TWkFrm& w) {
    SetDependentVariable(w.SelCol1);
    return RegressionItems[0].Column == w.SelCol1;
  });
  RegisterColumnAction(ActionCode::RegIndependent, [](TWkFrm& w) {
    const int before = RegressorCount;
    AddIndependentVariable(w.SelCol1);
    return RegressorCount != before;
  });
  RegisterColumnAction(ActionCode::RegPredicted, [](TWkFrm& w) { return SavePredictedValues(w.SelCol1); });
  RegisterColumnAction(ActionCode::RegPredictedRange, [](TWkFrm& w) { return SavePredictedRange(w.SelCol1); });
  RegisterColumnAction(ActionCode::RegCoefficients, [](TWkFrm& w) { return SaveCoefficients(w.SelCol1); });
  RegisterColumnAction(ActionCode::RegCorrelation, [](TWkFrm& w) { return SaveCorrelationMatrix(w.SelCol1); });
}

}  // namespace zk
