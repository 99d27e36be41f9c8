/*
 * Builds a parametric cubic spline through the points of a Y source column and an X source column,
 * and writes evenly spaced samples of it into two result columns. The four column actions
 * registered in RegisterSplineCommands run one after another: Y source, then X source and the
 * number of points, then result Y, then result X. Each step stores its choice in the module's
 * globals, and the last step calls ComputeSplineInterpolation. That routine reads the source rows,
 * uses the cumulative chord length as the parameter, and fits x(t) and y(t) separately with
 * CubicSplineCoefficients. The result columns are replaced only after both fits succeed, and
 * SplineError records whether the latest fit failed.
 */
#include "data/spline.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "data/column_selection.h"
#include "data/regression.h"
#include "data/report.h"
#include "data/series_dialogs.h"
#include "data/series_store.h"
#include "data/worksheet.h"
#include "data/worksheet_display_hooks.h"
#include "data/worksheet_extensions.h"
#include "platform/numbers.h"

namespace zk {

// The selections persist between runs as the defaults of the next one; ResetSplineSettings
// restores exactly these values.
std::int16_t SplineXSource = 0;
std::int16_t SplineYSource = 1;
std::int16_t SplineResultX = 2;
std::int16_t SplineResultY = 3;
std::int16_t SplinePoints = 400;
bool SplineError = false;

namespace {

// These row limits bound the result rows: with a first row of 0 and 400 points, rows 0..399 are
// written, and no row may pass 12000.
constexpr int kLowestRow = -400;
constexpr int kHighestRow = 12000;

// Indexes without a bounds check, so every caller tests ValidColumn first.
ColumnRecord& Column(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }
bool ValidColumn(int c) { return c >= 0 && c < kColumnCount; }

}  // namespace

void ResetSplineSettings() {
  SplineXSource = 0;
  SplineYSource = 1;
  SplineResultX = 2;
  SplineResultY = 3;
  SplinePoints = 400;
  SplineError = false;
}

bool CubicSplineCoefficients(std::span<const double> tIn, std::span<const double> vIn, std::vector<SplinePiece>& pieces) {
  const int n = static_cast<int>(std::min(tIn.size(), vIn.size()));
  // pieces gets n entries even when the fit fails, so callers never index a short vector.
  pieces.assign(static_cast<std::size_t>(std::max(n, 0)), SplinePiece{});
  // Below the minimum, the construction would read dt[3] and dt[n - 2] past the points it has.
  if (n < kSplineMinSources) {
    SplineError = true;
    return false;
  }
  // 1-based working arrays, as the construction is usually written.
  const auto N = static_cast<std::size_t>(n) + 1;
  std::vector<double> t(N), v(N), dt(N), dd(N), s(N), c4(N);
  for (int i = 1; i <= n; ++i) {
    t[i] = tIn[i - 1];
    v[i] = vIn[i - 1];
  }
  for (int i = 2; i <= n; ++i) {
    dt[i] = t[i] - t[i - 1];
    dd[i] = (v[i] - v[i - 1]) / dt[i];
  }
  // The first row of the slope system uses dt[2] + dt[3] as its off-diagonal term and dt[3] as its
  // pivot, instead of the plain interval lengths of the interior rows.
  const double c3first = dt[2] + dt[3];
  auto c3 = [&](int j) { return j == 1 ? c3first : dt[j]; };
  c4[1] = dt[3];
  s[1] = ((dt[2] + 2 * c3first) * dd[2] * dt[3] + dt[2] * dt[2] * dd[3]) / c3first;
  for (int m = 2; m <= n - 1; ++m) {
    // The negated test also rejects a NaN pivot, because any comparison with NaN is false.
    if (!(std::fabs(c4[m - 1]) >= 1E-80)) {
      SplineError = true;
      return false;
    }
    const double g = -dt[m + 1] / c4[m - 1];
    s[m] = g * s[m - 1] + 3 * (dt[m] * dd[m + 1] + dt[m + 1] * dd[m]);
    c4[m] = g * c3(m - 1) + 2 * (dt[m] + dt[m + 1]);
  }
  double g = dt[n - 1] + dt[n];
  // The end row mixes the last divided difference dd[n] with the one before it, written out as
  // (v[n-1] - v[n-2]) / dt[n-1].
  s[n] = ((dt[n] + 2 * g) * dd[n] * dt[n - 1] + dt[n] * dt[n] * (v[n - 1] - v[n - 2]) / dt[n - 1]) / g;
  g = -g / c4[n - 1];
  c4[n] = g * dt[n - 1] + dt[n - 1];
  if (!(std::fabs(c4[n]) >= 1E-80)) {
    SplineError = true;
    return false;
  }
  // Finishes the elimination with the last row, then back substitution solves the slopes from s[n]
  // down to s[1].
  s[n] = (g * s[n - 1] + s[n]) / c4[n];
  for (int j = n - 1; j >= 1; --j) s[j] = (s[j] - c3(j) * s[j + 1]) / c4[j];

  for (int i = 2; i <= n; ++i) {
    const double d1 = (v[i] - v[i - 1]) / dt[i];
    const double d3 = s[i - 1] + s[i] - 2 * d1;
    SplinePiece& p = pieces[static_cast<std::size_t>(i - 2)];
    // For each interval, D1 is the slope at its left knot and D2 is the second derivative there,
    // 2(3d1 - 2s[i-1] - s[i]) / dt. D3 is the constant third derivative, 6(s[i-1] + s[i] - 2d1) /
    // dt².
    p.D1 = s[i - 1];
    p.D2 = 2 * (d1 - s[i - 1] - d3) / dt[i];
    p.D3 = (d3 / dt[i]) * (6 / dt[i]);
  }
  pieces.back() = SplinePiece{s[n], dt[n], c4[n]};
  return true;
}

bool SelectSplineYSource(int column) {
  if (!ValidColumn(column) || !Column(column).StoreLink) {
    ReportWarning("No Y column");
    return false;
  }
  SplineYSource = static_cast<std::int16_t>(column);
  return true;
}

bool SelectSplineXSource(int column) {
  if (!ValidColumn(column) || !Column(column).StoreLink) {
    ReportWarning("No X column");
    return false;
  }
  SplineXSource = static_cast<std::int16_t>(column);
  return true;
}

// Accepts 2..12401 points, which is the whole span from -400 to 12000; a value of 12402 is
// refused.
bool AcceptSplinePoints(double value) {
  const std::optional<int> n = RoundToInt(value);
  if (!n || *n < 2 || *n > kHighestRow - kLowestRow + 1) return false;
  SplinePoints = static_cast<std::int16_t>(*n);
  return true;
}

void SelectSplineResultY(int column) {
  // An invalid column leaves the previous result Y choice unchanged.
  if (ValidColumn(column)) SplineResultY = static_cast<std::int16_t>(column);
}

bool ComputeSplineInterpolation(int column) {
  if (ValidColumn(column)) SplineResultX = static_cast<std::int16_t>(column);
  // The worksheet is not modal between the selections: check the sources again.
  if (!ValidColumn(SplineYSource) || !Column(SplineYSource).StoreLink) {
    ReportWarning("No Y column");
    return false;
  }
  if (!ValidColumn(SplineXSource) || !Column(SplineXSource).StoreLink) {
    ReportWarning("No X column");
    return false;
  }
  // Both result columns are recreated and result Y gets an X link to result X, so a single column
  // cannot hold both.
  if (SplineResultX == SplineResultY) {
    ReportWarning("Result X and Y columns must differ");
    return false;
  }
  ColumnRecord& xSource = Column(SplineXSource);
  ColumnRecord& ySource = Column(SplineYSource);

  const SeriesBounds yb = GetSeriesBounds(ySource);
  // Uses only the rows where Y has values and that also lie inside RowUseLow..RowUseHigh. For
  // example, Y on 0..9 with limits 0..400 gives rows 0..9 and n = 10. A Y column without values
  // has bounds (0, -1) and ends up below the minimum.
  const int first = std::max<int>(yb.First, RowUseLow);
  const int last = std::min<int>(yb.Last, RowUseHigh);
  const int n = std::max(last - first + 1, 0);
  if (n < kSplineMinSources) {
    ReportWarning("Less than 4 points, too few");
    return false;
  }
  if (n > kSplineMaxSources) {
    ReportWarning("More than 128 points, too many");
    return false;
  }
  const int points = SplinePoints;
  if (points < 2 || first + points - 1 > kHighestRow) {
    ReportWarning("Too many result points");
    return false;
  }

  std::vector<double> x(static_cast<std::size_t>(n)), y(x.size()), t(x.size());
  for (int k = 0; k < n; ++k) {
    const auto row = static_cast<std::int16_t>(first + k);
    x[k] = GETVAL(xSource, row);
    if (IsMissing(x[k])) {
      ReportWarning("Missing X value");
      return false;
    }
    y[k] = GETVAL(ySource, row);
    if (IsMissing(y[k])) {
      ReportWarning("Missing Y value");
      return false;
    }
  }
  t[0] = 0;
  // t[k] is the distance walked along the polyline up to point k, so each chord becomes one
  // interval of the parameter.
  for (int k = 1; k < n; ++k) t[k] = t[k - 1] + std::hypot(x[k] - x[k - 1], y[k] - y[k - 1]);
  // Coincident consecutive points leave no chord to divide by.
  bool degenerate = !(t[n - 1] > 0);
  // Rejects any chord that is no longer than 1E-12 of the total length, because such a chord would
  // put a near-zero dt into the divisions of the fit.
  for (int k = 1; k < n && !degenerate; ++k) degenerate = !(t[k] - t[k - 1] > t[n - 1] * 1E-12);
  SplineError = false;
  std::vector<SplinePiece> px, py;
  if (degenerate || !CubicSplineCoefficients(t, x, px) || !CubicSplineCoefficients(t, y, py)) {
    SplineError = true;
    ReportWarning("Spline existence error");
    return false;
  }

  // Everything is known: only now the user's columns change.
  std::vector<double> rx(static_cast<std::size_t>(points)), ry(rx.size());
  // For example, a total length of 10 with 5 points gives a step of 2.5 and samples at t = 0, 2.5,
  // 5, 7.5 and 10. Because tt is built by repeated addition, the last sample can land slightly off
  // the end.
  const double step = t[n - 1] / (points - 1);
  double tt = 0;
  int i = 0;
  for (int k = 0; k < points; ++k) {
    while (i < n - 2 && t[i + 1] < tt) ++i;
    const double h = tt - t[i];
    rx[k] = EvaluateCubicPiece(px[i], h, x[i]);
    ry[k] = EvaluateCubicPiece(py[i], h, y[i]);
    tt += step;
  }

  // The Y source gets an X link to the X source, and result Y gets one to result X.
  ySource.XSeries = &xSource;
  CallClearColumnDisplay(SplineResultY);
  CallClearColumnDisplay(SplineResultX);
  ColumnRecord& resultY = Column(SplineResultY);
  ColumnRecord& resultX = Column(SplineResultX);
  // The result rows start at the same first row as the source rows.
  RecreateColumnSeries(resultY, "Yspline");
  RecreateColumnSeries(resultX, "Xspline");
  resultY.XSeries = &resultX;
  for (int k = 0; k < points; ++k) {
    const auto row = static_cast<std::int16_t>(first + k);
    PUTVAL(resultX, row, rx[k]);
    PUTVAL(resultY, row, ry[k]);
  }
  CallRefreshColumn(SplineResultY);
  CallRefreshColumn(SplineResultX);
  return true;
}

void RegisterSplineCommands() {
  // The menu item starts the first selection itself.
  WorksheetExtensions().StartSplineInterpolation = [] {};
  RegisterColumnAction(ActionCode::SplineY, [](TWkFrm& w) {
    if (!SelectSplineYSource(w.SelCol1)) return false;
    w.BeginColumnSelect("Specify X source for spline", ActionCode::SplineX);
    return true;
  });
  RegisterColumnAction(ActionCode::SplineX, [](TWkFrm& w) {
    if (!SelectSplineXSource(w.SelCol1)) return false;
    // A number of points that cannot be used is asked for again.
    for (;;) {
      double points = SplinePoints;
      // Cancelling the entry ends the chain without choosing the result columns.
      if (!TRealEntry::EditReal(points, "Spline----No. of result points")) return false;
      if (AcceptSplinePoints(points)) break;
      CurrentUi().Beep();
    }
    w.BeginColumnSelect("Spline result Y column:", ActionCode::SplineResultY);
    return true;
  });
  RegisterColumnAction(ActionCode::SplineResultY, [](TWkFrm& w) {
    SelectSplineResultY(w.SelCol1);
    w.BeginColumnSelect("Specify result X column:", ActionCode::SplineResultX);
    return true;
  });
  RegisterColumnAction(ActionCode::SplineResultX, [](TWkFrm& w) { return ComputeSplineInterpolation(w.SelCol1); });
}

}  // namespace zk
