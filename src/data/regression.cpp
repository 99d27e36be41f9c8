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
std::int16_t RegressorCount = 0;
bool WithConstant = true;
bool RegressionDone = false;
bool RegressionFailed = false;
RegressionData Regression;

namespace {

constexpr double M = static_cast<double>(MissingValue);

bool ValidColumn(int c) { return c >= 0 && c < kColumnCount; }
ColumnRecord& Column(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }
RegressionItem& Slot(int k) { return RegressionItems[static_cast<std::size_t>(k) + 1]; }

// n right-aligned in at least width characters.
std::string IntWidth(int n, int width) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

bool CoversRowUse(const ColumnRecord& r) {
  if (!r.StoreLink) return false;
  const SeriesBounds b = GetSeriesBounds(r);
  return b.First <= b.Last && b.First <= RowUseLow && b.Last >= RowUseHigh;
}

void RecomputeFlags(RegressionItem& item) {
  const bool valid = ValidColumn(item.Column);
  item.HasSeries = valid && Column(item.Column).StoreLink != nullptr;
  item.Covers = item.HasSeries && CoversRowUse(Column(item.Column));
}

std::string ItemLabel(const RegressionItem& item) {
  return item.HasSeries ? ColumnLetters(item.Column) + " : " : std::string("** : ");
}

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

bool IsRegressor(int column) {
  for (int k = WithConstant ? 1 : 0; k <= RegressorCount; ++k)
    if (Slot(k).Column == column) return true;
  return false;
}

void RemoveSlot(int n) {
  for (int k = n; k < RegressorCount; ++k) Slot(k) = Slot(k + 1);
  Slot(RegressorCount) = RegressionItem{};
  --RegressorCount;
}

// Undefined statistics are shown as the missing-value text.
std::string Exp(int width, double x) {
  if (IsMissing(x) || !std::isfinite(x)) return std::string(static_cast<std::size_t>(width) - 4, ' ') + "----";
  return FormatExpNumber(width, x);
}
std::string Fixed(int width, int decimals, double x) {
  if (IsMissing(x) || !std::isfinite(x)) return std::string(static_cast<std::size_t>(width) - 4, ' ') + "----";
  return FormatNumber(width, decimals, x);
}
double Finite(double x) { return std::isfinite(x) ? x : M; }

// Gauss-Jordan inversion with partial pivoting. A pivot that is negligible beside
// its column's diagonal means the regressors are (nearly) collinear.
bool Invert(int p, std::array<std::array<double, kMaxRegressionSlots>, kMaxRegressionSlots>& a,
            std::array<std::array<double, kMaxRegressionSlots>, kMaxRegressionSlots>& inv) {
  std::array<double, kMaxRegressionSlots> diag{};
  for (int i = 0; i < p; ++i) {
    diag[i] = std::fabs(a[i][i]);
    inv[i].fill(0);
    inv[i][i] = 1;
  }
  for (int i = 0; i < p; ++i) {
    int best = i;
    for (int r = i + 1; r < p; ++r)
      if (std::fabs(a[r][i]) > std::fabs(a[best][i])) best = r;
    std::swap(a[i], a[best]);
    std::swap(inv[i], inv[best]);
    const double pivot = a[i][i];
    if (!(std::fabs(pivot) > 1E-12 * diag[i])) return false;
    for (int j = 0; j < p; ++j) {
      a[i][j] /= pivot;
      inv[i][j] /= pivot;
    }
    for (int r = 0; r < p; ++r) {
      if (r == i) continue;
      const double f = a[r][i];
      if (f == 0) continue;
      for (int j = 0; j < p; ++j) {
        a[r][j] -= f * a[i][j];
        inv[r][j] -= f * inv[i][j];
      }
    }
  }
  return true;
}

void WriteReport(const RegressionData& d) {
  TLogFrm& log = EnsureLogFrm();
  log.ClearLog();
  const int dep = RegressionItems[0].Column;
  log.AddLine("Dependent variable is " + ColumnLetters(dep) + " :");
  log.AddLine("    " + Column(dep).StoreLink->SeriesPath);
  log.AddLine(" ");
  log.AddLine("   Number of observations =" + IntWidth(d.ObsCount, 4) + "; from " + IntWidth(d.FirstRow, 4) + " to " +
              IntWidth(d.FirstRow + d.ObsCount - 1, 4));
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
    log.AddLine(std::string(28, ' ') + Exp(14, d.Coef[k]) + "  " + Exp(12, d.StdErr[k]) + "  " + Exp(12, d.TRatio[k]));
    if (k + 1 < d.Parameters) log.AddLine(" ");
  }
  log.Show();
}

bool SavesAllowed() {
  if (RegressionDone) return true;
  ShowPlainMessage("Regression has not been calculated");
  return false;
}

void PutRows(ColumnRecord& column, int firstRow, const std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) PUTVAL(column, static_cast<std::int16_t>(firstRow + static_cast<int>(i)), values[i]);
}

}  // namespace

void ResetRegressionModel() {
  RegressionItems.fill(RegressionItem{});
  RegressorCount = 0;
  WithConstant = true;
  RegressionDone = false;
  RegressionFailed = false;
  Regression = RegressionData{};
}

void SetDependentVariable(int column) {
  if (!UsableColumn(column)) return;
  if (IsRegressor(column)) {
    ReportWarning("Duplicate");
    return;
  }
  RegressionItems[0] = RegressionItem{static_cast<std::int16_t>(column), true, true};
  ShowRegressionModel();
}

void AddIndependentVariable(int column) {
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
  if (WithConstant && RegressorCount == 0) ++RegressorCount;
  Slot(RegressorCount) = RegressionItem{static_cast<std::int16_t>(column), true, true};
  ShowRegressionModel();
}

void RemoveIndependentVariable(int n) {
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
    if (RegressorCount >= 0) RemoveSlot(0);
  } else {
    if (RegressorCount >= kMaxRegressionSlots - 1) {
      ReportWarning("Too many independent variables");
      return;
    }
    WithConstant = true;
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
  Regression = RegressionData{};
  RegressionDone = false;
  RegressionFailed = false;
  const int n = RowUseHigh - RowUseLow + 1;
  ShowRegressionModel();
  const int p = RegressorCount + 1;
  bool ok = RegressionItems[0].Covers && p >= 1 && n > p;
  for (int k = WithConstant ? 1 : 0; k <= RegressorCount; ++k) ok = ok && Slot(k).Covers;
  if (!ok) {
    ReportWarning("Error in problem");
    return false;
  }

  RegressionData d;
  d.ObsCount = n;
  d.Parameters = p;
  d.FirstRow = RowUseLow;
  auto load = [&](int column, std::vector<float>& out) {
    out.resize(static_cast<std::size_t>(n));
    const ColumnRecord& r = Column(column);
    for (int i = 0; i < n; ++i) out[i] = GETVAL(r, static_cast<std::int16_t>(RowUseLow + i));
  };
  load(RegressionItems[0].Column, d.DependentVector);
  for (int k = 0; k < p; ++k) {
    if (k == 0 && WithConstant)
      d.RegressorVectors[0].assign(static_cast<std::size_t>(n), 1.0f);
    else
      load(Slot(k).Column, d.RegressorVectors[k]);
  }
  const std::vector<float>& y = d.DependentVector;

  long double sumY = 0;
  for (float v : y) sumY += v;
  const double mean = static_cast<double>(sumY / n);

  std::array<std::array<double, kMaxRegressionSlots>, kMaxRegressionSlots> xtx{};
  std::array<double, kMaxRegressionSlots> xty{};
  for (int a = 0; a < p; ++a) {
    const float* xa = d.RegressorVectors[a].data();
    long double sy = 0;
    for (int i = 0; i < n; ++i) sy += static_cast<long double>(xa[i]) * y[i];
    xty[a] = static_cast<double>(sy);
    for (int b = 0; b <= a; ++b) {
      const float* xb = d.RegressorVectors[b].data();
      long double s = 0;
      for (int i = 0; i < n; ++i) s += static_cast<long double>(xa[i]) * xb[i];
      xtx[a][b] = xtx[b][a] = static_cast<double>(s);
    }
  }
  if (!Invert(p, xtx, d.C)) {
    ShowPlainMessage(" ZERO DET");
    ReportWarning("ZERO DET");
    RegressionFailed = true;
    return false;
  }
  for (int k = 0; k < p; ++k) {
    double s = 0;
    for (int j = 0; j < p; ++j) s += d.C[k][j] * xty[j];
    d.Coef[k] = s;
  }

  d.PredictedValues.resize(static_cast<std::size_t>(n));
  std::vector<double> fitted(static_cast<std::size_t>(n));
  long double sse = 0, sst = 0;
  for (int i = 0; i < n; ++i) {
    double f = 0;
    for (int k = 0; k < p; ++k) f += d.Coef[k] * d.RegressorVectors[k][i];
    fitted[i] = f;
    d.PredictedValues[i] = static_cast<float>(f);
    sse += (f - y[i]) * static_cast<long double>(f - y[i]);
    sst += (mean - y[i]) * static_cast<long double>(mean - y[i]);
  }
  const double s2 = static_cast<double>(sse / (n - p));
  d.ResidualVariance = s2;
  d.ResidualStdError = std::sqrt(s2);
  // A constant dependent variable leaves R-squared undefined.
  d.RSquared = sst > 0 ? static_cast<double>((sst - sse) / sst) : M;
  d.AdjustedRSquared = sst > 0 ? 1 - s2 / static_cast<double>(sst / (n - 1)) : M;
  for (int k = 0; k < p; ++k) {
    const double v = s2 * d.C[k][k];
    d.StdErr[k] = v >= 0 ? std::sqrt(v) : M;
    d.TRatio[k] = d.StdErr[k] > 0 && !IsMissing(d.StdErr[k]) ? Finite(d.Coef[k] / d.StdErr[k]) : M;
    d.Coef[k] = Finite(d.Coef[k]);
  }

  d.PredictionHalfWidths.resize(static_cast<std::size_t>(n));
  std::array<double, kMaxRegressionSlots> xi{};
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < p; ++k) xi[k] = d.RegressorVectors[k][i];
    double q = 0;
    for (int a = 0; a < p; ++a) {
      double row = 0;
      for (int b = 0; b < p; ++b) row += d.C[a][b] * xi[b];
      q += xi[a] * row;
    }
    const double h2 = (q + 1) * s2;
    d.PredictionHalfWidths[i] = static_cast<float>(h2 >= 0 ? std::sqrt(h2) : M);
  }

  Regression = std::move(d);
  WriteReport(Regression);
  RegressionDone = true;
  return true;
}

void RecreateColumnSeries(ColumnRecord& column, std::string_view defaultName) {
  const std::string path = column.StoreLink ? column.StoreLink->SeriesPath : std::string(defaultName);
  NewNamedSeries(column, path, {});
}

bool SavePredictedValues(int column) {
  if (!SavesAllowed() || !ValidColumn(column)) return false;
  const RegressionData& d = Regression;
  CallClearColumnDisplay(column);
  RecreateColumnSeries(Column(column), "Predicted");
  PutRows(Column(column), d.FirstRow, std::vector<double>(d.PredictedValues.begin(), d.PredictedValues.end()));
  CallRefreshColumn(column);
  return true;
}

bool SavePredictedRange(int column) {
  if (!SavesAllowed() || !ValidColumn(column)) return false;
  if (column + 1 >= kColumnCount) {
    ReportWarning("Not enough columns to the right");
    return false;
  }
  const RegressionData& d = Regression;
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
  PutRows(Column(column), 0, std::vector<double>(d.Coef.begin(), d.Coef.begin() + d.Parameters));
  CallRefreshColumn(column);
  return true;
}

bool SaveCorrelationMatrix(int column) {
  if (!SavesAllowed() || !ValidColumn(column)) return false;
  const RegressionData& d = Regression;
  if (column + d.Parameters >= kColumnCount) {
    ReportWarning("Not enough columns to the right");
    return false;
  }
  CallClearColumnDisplay(column);
  RecreateColumnSeries(Column(column), "S2");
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
