// Cubic-spline interpolation of a curve given by an X and a Y column: the curve is
// parametrised by chord length and x and y are each interpolated by a not-a-knot
// cubic spline, giving evenly spaced result points in two result columns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zk {

// The last choices, kept for the run.
extern std::int16_t SplineXSource;
extern std::int16_t SplineYSource;
extern std::int16_t SplineResultX;
extern std::int16_t SplineResultY;
extern std::int16_t SplinePoints;
extern bool SplineError;

inline constexpr int kSplineMinSources = 4;
inline constexpr int kSplineMaxSources = 128;

void ResetSplineSettings();

// Slope, second and third derivative of the cubic piece that starts at a point.
struct SplinePiece {
  double D1 = 0, D2 = 0, D3 = 0;
};

// Not-a-knot spline through (t[i], v[i]), n >= 4, t strictly increasing. Sets
// SplineError (and returns false) when the system is singular. For the last point
// D2 holds the last interval and D3 the last pivot; only parameters at or just
// beyond the last t use that piece.
bool CubicSplineCoefficients(std::span<const double> t, std::span<const double> v, std::vector<SplinePiece>& pieces);
// v_i + d1 h + d2 h^2 / 2 + d3 h^3 / 6.
inline double EvaluateCubicPiece(const SplinePiece& p, double h, double vi) {
  return vi + h * (p.D1 + h * (p.D2 + h * p.D3 / 3) / 2);
}

// The steps of the command, each reached through a column selection. The first two
// return whether the chain goes on.
bool SelectSplineYSource(int column);   // "No Y column" without a series
bool SelectSplineXSource(int column);   // "No X column" without a series
// The value dialog's rule for the number of result points: 2..12401, rounded.
bool AcceptSplinePoints(double value);
void SelectSplineResultY(int column);
// SplineResultX := column, then the computation. True when the results were written.
bool ComputeSplineInterpolation(int column);

// Fills the worksheet's spline slot and registers the chain of action codes 29..32.
void RegisterSplineCommands();

}  // namespace zk
