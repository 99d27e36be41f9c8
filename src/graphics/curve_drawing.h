// The curves of a graph, drawn in graph units once the plotter has set the graph
// map: the bar connections between partner curves, then each curve in the style
// of its type (line, dashed, intermittent, points, connected points, dots).
//
// How it is used:
// - Values come from the curve's X and Y columns through GetPlotValue; an
//   index where either value is missing is skipped and the line joins the
//   present points on both sides.
// - A failing read (GETVAL outside a series, which reports it; a value <= 0 on
//   a logarithmic axis, which does not) ends the curve with ErrorFlag set and
//   LastCurveFailure telling which; a plain curve keeps what it drew, the
//   patterned ones draw nothing (they measure their path first).
// - Every piece of a curve is clipped to the page and an inch around it before
//   it is measured or drawn, so a point far outside the axis limits cannot make
//   a pattern count overflow or a walk run for ever.
// - Loops run on int indices: a range up to 32767 ends.
#pragma once

#include <cstdint>

#include "graphics/graph_defs.h"

namespace zk {

// Set by NextValidPoint when no present point is left up to LastIndex.
extern std::uint8_t NoMorePoints;

enum class CurveFailure : std::uint8_t {
  None,
  Read,         // GETVAL refused an index (and said so)
  LogValue,     // a value <= 0 on a logarithmic axis
  NoColumn,     // the curve names no column
};
// Why the last curve routine stopped with ErrorFlag set.
extern CurveFailure LastCurveFailure;
// With LogValue: where the value was met.
struct CurveFailurePoint {
  char Axis = 'Y';  // 'X' or 'Y'
  int Column = 0;
  int Index = 0;
  double Value = 0;  // as stored
};
extern CurveFailurePoint LastCurveFailurePoint;

// The pen of a curve: a point size code turned into a line code for the point
// types 3 and 4, the line code itself otherwise (clamped to 0..4).
int CurveLineCode(const CurveDef& curve);
void SelectCurvePen(const CurveDef& curve);

// From index on, the first index up to LastIndex with both values present: its
// values in x and y and index moved to it. None left: NoMorePoints := 1 and
// index unchanged. ErrorFlag after a read returns at once.
void NextValidPoint(int& index, const CurveDef& curve, double& x, double& y);

// Curve n (1..CurveCount) of GraphDefs.
void DrawCurveConnectors(int n);
void DrawCurve(int n);
void DrawDashedCurve(int n);
void DrawIntermittentCurve(int n, float longFactor);

}  // namespace zk
