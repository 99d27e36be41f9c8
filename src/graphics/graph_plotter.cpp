/*
 * Draws the graph definition into the cursor box on the drawing page, and tells an optional
 * PlotSink about each piece just before drawing it. PlotGraphOnDrawing checks the curves and
 * cursors, saves the font code, line code and text angle, builds both axes' tick lists and maps
 * the first and last ticks onto the box. It then draws the frame, numbers, grid lines and ticks,
 * curves, axis labels and title, in that order. Each axis's Numbering comes from NumberedRange,
 * gets its Phase in DrawAxisNumbers and is then read by DrawAxisGridAndTicks, so the numbers must
 * be drawn first. MinLabelX and MinLabelY are reset before the numbers, pushed outward by them,
 * and then place the axis labels.
 */
#include "graphics/graph_plotter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "data/report.h"
#include "data/series_store.h"
#include "data/worksheet_columns.h"
#include "graphics/axis_scaling.h"
#include "graphics/curve_drawing.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/equal_scales.h"
#include "graphics/graph_defs.h"
#include "graphics/text_engine.h"
#include "graphics/tick_numbers.h"
#include "platform/numbers.h"
#include "platform/ui.h"

namespace zk {
namespace {

// The observer set by SetPlotSink. Every helper below checks it for null, so with no sink the plot
// is only drawn.
PlotSink* plotSink = nullptr;

// Numbering intervals of an automatic linear axis by step mantissa (0.1, 0.2,
// 0.5): the first up to 16 tick intervals, the second beyond.
constexpr std::int16_t LabelIntervalTable[3][2] = {{2, 5}, {2, 5}, {2, 4}};

// The most characters of a series path that AxisLabelText uses as a label. Longer paths are cut to
// this length.
constexpr std::size_t kLabelCapacity = 87;

// Codes from a record are used only when valid; a line code out of range takes
// the nearest one.
void SetAxisLineCode(int code) { SetLineCode(std::clamp(code, 0, 4)); }

// The ticks of an axis that carry numbers (and grid lines, and long ticks for
// interval 5): from the first numbered index on, a counter that starts at
// interval - phase marks every tick where it reaches the interval.
struct Numbering {
  // With Phase in 0..Interval-1, the numbered ticks are First+Phase, First+Phase+Interval and so
  // on, up to Last.
  int First = 0;  // first numbered index
  int Last = 0;   // last numbered index
  // Numbers fall on every Interval-th tick. It is never below 1, so the counter below always
  // reaches it.
  int Interval = 1;
  // Offset of the first numbered tick from First. NumberedRange leaves it 0, and DrawAxisNumbers
  // fills it in.
  int Phase = 0;

  template <typename F>
  void ForEach(F&& f) const {
    // Example with Interval 5 and Phase 2: c starts at 3 and reaches 5 at First+2, wraps to 1, and
    // reaches 5 again at First+7.
    int c = Interval - Phase;
    for (int i = First; i <= Last; ++i) {
      if (c == Interval) f(i);
      if (++c > Interval) c = 1;
    }
  }
};

// First skips tick 0 unless it lies on a step, and Last skips tick TickCount unless it does. A
// logarithmic axis uses interval 1. Manual scaling uses the user's interval, raised to at least 1.
// Automatic scaling picks the table row by mantissa and the column by tick count: a step mantissa
// of 2 with 20 tick intervals gives 4.
Numbering NumberedRange(const AxisAttr& axis, const AxisTicks& t) {
  Numbering r;
  r.First = t.FirstOnStep ? 0 : 1;
  r.Last = t.LastOnStep ? t.TickCount : t.TickCount - 1;
  if (axis.Logarithmic) {
    r.Interval = 1;
  } else if (axis.ManualScaling) {
    r.Interval = std::max<int>(axis.NumberingInterval, 1);
  } else {
    const int m = std::clamp<int>(t.StepMantissa, 0, 2);
    r.Interval = LabelIntervalTable[m][t.TickCount <= 16 ? 0 : 1];
  }
  return r;
}

// Where the numbers of a linear axis start: on zero when the numbered range
// crosses it, else, with intervals above 2, on a round multiple of the step.
int NumberPhase(const AxisAttr& axis, const AxisTicks& t, const Numbering& r) {
  // Manual scaling takes the user's start delay unchanged, and no search is made.
  if (axis.ManualScaling) return axis.NumberingStartDelay;
  // An empty numbered range has no tick to search.
  if (r.Last < r.First) return 0;
  const auto& v = t.Ticks;
  int phase = 0;
  // A product at or below -1e-12 means the first and last numbered values have opposite signs. The
  // tick within 1e-7 of zero then gets a number. Example: Interval 2, First 1, zero at index 4
  // gives phase 1, so indices 2 and 4 are numbered.
  if (v[r.First] * v[r.Last] <= -1e-12) {
    for (int i = r.First; i <= r.Last; ++i)
      if (std::fabs(v[i]) < 1e-7) {
        phase = (i - r.First) % r.Interval;
        break;
      }
  }
  // This runs when no zero was found, or when zero is itself the first numbered tick. For
  // intervals above 2, the first tick whose value is scaled by 10^-StepExponent (and doubled for
  // mantissa 0) and lands within 1e-7 of a whole number is numbered. Example: StepExponent 1 and
  // tick 250 give 25, which is whole.
  if (phase == 0 && r.Interval > 2) {
    const double mult = t.StepMantissa == 0 ? 2 : 1;
    const double scale = std::pow(10.0, -t.StepExponent);
    for (int i = r.First; i <= r.Last; ++i) {
      const double x = std::fabs(v[i] * scale) * mult;
      if (std::fabs(x - RoundHalfEven(x)) < 1e-7) {
        phase = (i - r.First) % r.Interval;
        break;
      }
    }
  }
  return phase;
}

// Graph coordinates to a drawing point through the graph map. Every call here comes after
// MapGraphToCursorBox has succeeded.
DrawPoint GraphPoint(double gx, double gy) {
  DrawPoint p;
  PointFromGraph(p, gx, gy);
  return p;
}

// The sink sees the segment before it is drawn, so a test can record the exact endpoints passed to
// DrawSegment.
void PlotSegment(PlotSink::Part part, char axis, const DrawPoint& a, const DrawPoint& b) {
  if (plotSink) plotSink->Segment(part, axis, a, b);
  DrawSegment(a, b);
}

// The offsets are in inches, not graph units.
void Moved(DrawPoint& p, double dx, double dy) { MovePointInches(p, dx, dy); }

// The numbers of one axis (10 and 11 of the plot): 'Y' along the left edge,
// 'X' along the bottom.
void DrawAxisNumbers(char which, const AxisAttr& axis, const AxisTicks& t, Numbering& r,
                     const AxisTicks& other) {
  const bool isY = which == 'Y';
  // Vertical numbers turn the text for the whole axis. Both exits set the angle back to 0.
  if (axis.NumbersVertical) SetTextAngle(90);
  SetFontCode(axis.NumberFontCode);
  // Numbers stand at the other axis's first tick: the left edge for Y, the bottom edge for X.
  const double o0 = other.First();
  auto tickPoint = [&](int i) {
    return isY ? GraphPoint(o0, t.Ticks[i]) : GraphPoint(t.Ticks[i], o0);
  };
  if (axis.Logarithmic) {
    // A logarithmic axis labels every tick from 0 to TickCount and ignores the Numbering. The
    // density code and power width are computed once for all labels.
    const std::int16_t code = LogDensityCode(axis, t, isY ? 1 : 0);
    const auto nine = static_cast<std::uint8_t>(t.StepMantissa != 0);
    const float width = PowerLabelWidth(t.First(), t.Last());
    for (int i = 0; i <= t.TickCount; ++i) {
      const DrawPoint p = tickPoint(i);
      if (plotSink) plotSink->Number(which, i, p);
      if (axis.TenToPower)
        isY ? DrawYLogPowerLabel(p, nine, code, width) : DrawXLogPowerLabel(p, nine, code, width);
      else
        isY ? DrawYLogValueLabel(p, nine, code) : DrawXLogValueLabel(p, nine, code);
    }
    SetTextAngle(0);
    return;
  }
  // Label width in characters, from the step exponent and the value range.
  const std::int16_t chars = TickLabelChars(t.StepExponent, t.First(), t.Last());
  // The widest number decides how far the label must stand off the axis.
  if (isY && !axis.NumbersVertical) {
    DrawPoint p = GraphPoint(o0, t.First());
    MovePointRotated(p, -chars, 0);
    if (!axis.TicksInside) Moved(p, -axis.TickLength, 0);
    MinLabelX = std::min(MinLabelX, static_cast<float>(p.X));
  } else if (!isY && axis.NumbersVertical) {
    DrawPoint p = GraphPoint(t.First(), o0);
    MovePointRotated(p, -chars, 0);
    if (!axis.TicksInside) Moved(p, 0, -axis.TickLength);
    MinLabelY = std::min(MinLabelY, static_cast<float>(p.Y));
  }
  // The phase is written into the caller's Numbering, so grid lines and long ticks fall on the
  // numbered ticks.
  r.Phase = NumberPhase(axis, t, r);
  std::int16_t decAdj = 0, widthAdj = 0;
  // CheckLabelZeros hands back, through decAdj and widthAdj, changes to the decimal count and the
  // label width.
  CheckLabelZeros(static_cast<std::int16_t>(r.First), static_cast<std::int16_t>(r.Last),
                  t.StepExponent, static_cast<std::int16_t>(r.Interval),
                  static_cast<std::int16_t>(r.Phase), t.Ticks, decAdj, widthAdj);
  const auto dec = static_cast<std::int16_t>(t.StepExponent + decAdj);
  const auto width = static_cast<std::int16_t>(chars - widthAdj);
  r.ForEach([&](int i) {
    const DrawPoint p = tickPoint(i);
    if (plotSink) plotSink->Number(which, i, p);
    isY ? DrawYTickLabel(p, dec, width) : DrawXTickLabel(p, dec, width);
  });
  SetTextAngle(0);
}

// Grid lines and tick marks of one axis (12 to 14 of the plot).
void DrawAxisGridAndTicks(char which, const AxisAttr& axis, const AxisTicks& t,
                          const Numbering& r, const AxisTicks& other) {
  const bool isY = which == 'Y';
  // o0 and on are the near and far edges across this axis.
  const double o0 = other.First(), on = other.Last();
  auto at = [&](double along, double across) {
    return isY ? GraphPoint(across, along) : GraphPoint(along, across);
  };
  // An offset across the axis, in inches.
  auto across = [&](DrawPoint p, double d) {
    isY ? Moved(p, d, 0) : Moved(p, 0, d);
    return p;
  };
  // The far edge gets ticks when there is a closed box or a grid.
  const bool farSide = axis.ClosedBox || axis.GridLines;
  // On a logarithmic axis, ticks with whole-number values get doubled length.
  const auto decade = [&](int i) { return axis.Logarithmic && IsWholeNumber(t.Ticks[i]); };

  int gridCode = axis.AxisLineCode;
  if (axis.GridLines && gridCode > 0) --gridCode;
  SetAxisLineCode(gridCode);
  if (axis.GridLines) {
    r.ForEach([&](int i) {
      if (axis.Logarithmic && axis.DecadesOnly && !IsWholeNumber(t.Ticks[i])) return;
      PlotSegment(PlotSink::Part::Grid, which, at(t.Ticks[i], o0), at(t.Ticks[i], on));
    });
  }

  SetAxisLineCode(axis.AxisLineCode);
  // A positive length points into the box and a negative one points out. farTick negates it,
  // because inward at the far edge is the opposite direction.
  const double len = axis.TicksInside ? axis.TickLength : -static_cast<double>(axis.TickLength);
  double m = len;
  double l = len;
  // With intervals 5 and 10, ordinary ticks shrink and long ticks grow. Example: TickLength 0.1
  // inside gives 0.07 and 0.15 inches.
  if (r.Interval == 5 || r.Interval == 10) {
    m = 0.7 * len;
    l = 1.5 * len;
  }
  auto tick = [&](int i, double size) {
    const DrawPoint a = at(t.Ticks[i], o0);
    PlotSegment(PlotSink::Part::Tick, which, a, across(a, size));
  };
  auto farTick = [&](int i, double size) {
    const DrawPoint a = at(t.Ticks[i], on);
    PlotSegment(PlotSink::Part::Tick, which, a, across(a, -size));
  };
  // Near ticks start at 1, so the corner is skipped. The last tick gets one only when it lies on a
  // step and there is no closed box. Far ticks stop at TickCount-1.
  const int k = axis.ClosedBox || !t.LastOnStep ? t.TickCount - 1 : t.TickCount;
  for (int i = 1; i <= k; ++i) tick(i, decade(i) ? 2 * m : m);
  if (farSide)
    for (int i = 1; i <= t.TickCount - 1; ++i) farTick(i, decade(i) ? 2 * m : m);
  // Long ticks over the short ones; the corner (tick 0) never gets one.
  if (r.Interval == 10) {
    // Interval 10 comes only from manual scaling, since the table gives 2, 4 or 5. Its long ticks
    // fall every 5 ticks from the user's start delay.
    for (int i = axis.NumberingStartDelay; i <= t.TickCount; i += 5) {
      if (i == 0) continue;
      tick(i, l);
      if (farSide) farTick(i, l);
    }
  } else if (r.Interval == 5) {
    // Interval 5 puts long ticks on the numbered ticks, so they follow the phase found for the
    // numbers.
    r.ForEach([&](int i) {
      if (i == 0) return;
      tick(i, l);
      if (farSide) farTick(i, l);
    });
  }
}

// The label text of an axis: its own text, or the series path of curve 1's
// column for that axis; nothing when there is no such series.
std::optional<std::string> AxisLabelText(const AxisAttr& axis, bool isY) {
  // Mode 1 uses the axis's own text. Mode 2 uses curve 1's series path. Any other mode gives no
  // label.
  if (axis.LabelMode == 1) return axis.AxisLabel.Str();
  if (axis.LabelMode != 2 || GraphDefs.CurveCount == 0) return std::nullopt;
  const CurveDef& c = GraphDefs.Curve(1);
  const int column = isY ? c.YColumn : c.XColumn;
  // A column out of the table's range, or one with no stored series, gives no label.
  if (column < 0 || column >= kColumnCount) return std::nullopt;
  const ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
  if (!record.StoreLink) return std::nullopt;
  std::string path = record.StoreLink->SeriesPath;
  if (path.size() > kLabelCapacity) path.resize(kLabelCapacity);
  return path;
}

// The sink gets the text with the angle in force when it is drawn.
void PlotText(char kind, DrawPoint p, const std::string& text) {
  if (plotSink) plotSink->Text(kind, p, text, TextAngle);
  DrawTextString(p, text, TextForm::Stored);
}

}  // namespace

// The sink is only stored, never deleted here, so it must stay alive until it is replaced or
// cleared.
void SetPlotSink(PlotSink* sink) { plotSink = sink; }

namespace {

// A stored value as the reasons quote it: the single's shortest form.
std::string ValueText(double v) {
  char buffer[32];
  // Converting through float prints the shortest form of the single-precision value. A failed
  // conversion prints "?".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v));
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Columns outside the table print as "(none)".
std::string ColumnText(int column) { return column >= 0 && column < kColumnCount ? ColumnName(column) : "(none)"; }

std::string InchesText(double x, double y) {
  return "(" + ValueText(x) + ", " + ValueText(y) + ")";
}

}  // namespace

void ReportAxisError(char letter) {
  ReportWarning(std::string("Error specifying ") + letter + " axis");
}

PlotOutcome PlotGraphOnDrawing() {
  GraphDefsRecord& g = GraphDefs;
  AxisAttr& xa = g.XAxis;
  AxisAttr& ya = g.YAxis;
  // Without curves, a plot is allowed only when all four axis limits are user-given, because then
  // ComputeTicks has limits without data.
  if (g.CurveCount == 0 && !(xa.MinUser && xa.MaxUser && ya.MinUser && ya.MaxUser)) {
    ReportWarning("No curves defined");
    NoteFailureCause("no curve is defined, and not all four axis limits are given");
    ErrorFlag = true;
    return PlotOutcome::Refused;
  }
  // Cursor A must be strictly left of and below cursor B. Both refusals come before any state
  // changes, so nothing needs restoring.
  if (CursorA.x >= CursorB.x || CursorA.y >= CursorB.y) {
    ReportWarning(" Cursors positioned for nil graph");
    NoteFailureCause("cursor A at " + InchesText(CursorA.x, CursorA.y) + " is not below and left of cursor B at " +
                     InchesText(CursorB.x, CursorB.y));
    ErrorFlag = true;
    return PlotOutcome::Refused;
  }

  // These three values are restored on every exit from here on, through restore().
  const std::int16_t savedFont = FontCode;
  const std::int16_t savedLine = LineCode;
  const double savedAngle = TextAngle;
  SetTextAngle(0);
  // The cursor positions are stored before any axis check, so a failed plot still leaves them in
  // GraphDefs.
  g.GraphPosAX = CursorA.x;
  g.GraphPosAY = CursorA.y;
  g.GraphPosBX = CursorB.x;
  g.GraphPosBY = CursorB.y;
  g.Orientation = Landscape;
  // Held in an optional so that each failure path can end the busy cursor before its warning
  // appears.
  std::optional<HourglassCursor> hourglass(std::in_place);

  auto restore = [&] {
    SetFontCode(savedFont);
    SetLineCode(savedLine);
    SetTextAngle(savedAngle);
  };
  // The hourglass is released first, then the warning and cause are given, then the saved state is
  // restored.
  auto axisFailure = [&](char letter, const std::string& why) {
    hourglass.reset();
    ReportAxisError(letter);
    NoteFailureCause(std::string("the ") + letter + " axis cannot be drawn: " + why);
    restore();
    ErrorFlag = true;
    return PlotOutcome::Failed;
  };

  // The log tables are set up before the attribute checks and ComputeTicks.
  InitLogTables();
  // Values the scaling cannot work with (a script may have set them) fail as
  // an axis that cannot be drawn.
  if (const std::string why = AxisAttrProblem(AxisValuesOf(xa)); !why.empty()) return axisFailure('X', why);
  if (const std::string why = AxisAttrProblem(AxisValuesOf(ya)); !why.empty()) return axisFailure('Y', why);
  const char* const kNoTicks = "no ticks follow from its limits and the curves' values";
  AxisTicks xt, yt;
  // The index 0 for X and 1 for Y is the same axis index that LogDensityCode gets later.
  if (!ComputeTicks(xa, 0, xt)) return axisFailure('X', kNoTicks);
  if (!ComputeTicks(ya, 1, yt)) return axisFailure('Y', kNoTicks);
  const char* const kNoRefit = "the equal scales cannot be fitted into the cursor box";
  // Fitting equal scales may rewrite xt and yt. A failure blames the axis that could not be
  // refitted.
  switch (ApplyEqualScales(xt, yt)) {
    case EqualScaleOutcome::FailedX: return axisFailure('X', kNoRefit);
    case EqualScaleOutcome::FailedY: return axisFailure('Y', kNoRefit);
    default: break;
  }
  // A one-shot request: the computed limits are written into the axis attributes, and the flag is
  // cleared.
  if (FreezeScaling) {
    FreezeAxisLimits(xa, xt);
    FreezeAxisLimits(ya, yt);
    FreezeScaling = 0;
  }
  const double x0 = xt.First(), xn = xt.Last(), y0 = yt.First(), yn = yt.Last();
  // A failed map blames X when its first and last ticks are equal, and Y otherwise.
  if (!MapGraphToCursorBox(x0, y0, xn, yn, xa.Logarithmic != 0, ya.Logarithmic != 0))
    return axisFailure(x0 == xn ? 'X' : 'Y', "its first and last ticks are equal");
  // p0 is lower left, p1 upper right, p2 upper left and p3 lower right.
  const DrawPoint p0 = GraphPoint(x0, y0), p1 = GraphPoint(xn, yn);
  const DrawPoint p2 = GraphPoint(x0, yn), p3 = GraphPoint(xn, y0);

  // Frame: the axes, and the far edges of a closed box or a grid.
  SetAxisLineCode(ya.AxisLineCode);
  PlotSegment(PlotSink::Part::Frame, 'Y', p0, p2);
  if (ya.ClosedBox || ya.GridLines) PlotSegment(PlotSink::Part::Frame, 'Y', p3, p1);
  SetAxisLineCode(xa.AxisLineCode);
  PlotSegment(PlotSink::Part::Frame, 'X', p0, p3);
  if (xa.ClosedBox || xa.GridLines) PlotSegment(PlotSink::Part::Frame, 'X', p2, p1);

  // Both ranges are built before any number is drawn. Suppressed numbers leave Phase at 0 for the
  // ticks.
  Numbering xr = NumberedRange(xa, xt);
  Numbering yr = NumberedRange(ya, yt);
  // The label minimums start at cursor A's position, and the numbers only lower them.
  MinLabelX = static_cast<float>(g.GraphPosAX);
  MinLabelY = static_cast<float>(g.GraphPosAY);
  if (!ya.NumbersSuppressed) DrawAxisNumbers('Y', ya, yt, yr, xt);
  if (!xa.NumbersSuppressed) DrawAxisNumbers('X', xa, xt, xr, yt);

  DrawAxisGridAndTicks('Y', ya, yt, yr, xt);
  DrawAxisGridAndTicks('X', xa, xt, xr, yt);

  // The bar connections of every curve are drawn before any curve, so curves lie over them.
  for (int n = 1; n <= g.CurveCount; ++n) {
    if (plotSink) plotSink->Curve('B', n);
    DrawCurveConnectors(n);
  }
  for (int n = 1; n <= g.CurveCount; ++n) {
    if (plotSink) plotSink->Curve('C', n);
    // Curve routines report failure only by setting ErrorFlag, so it is cleared before each one.
    ErrorFlag = false;
    switch (g.Curve(n).CurveType) {
      case CurveTypeDashed: DrawDashedCurve(n); break;
      case CurveTypeIntermittent: DrawIntermittentCurve(n, 4.0f); break;
      default: DrawCurve(n); break;
    }
    if (ErrorFlag) {
      hourglass.reset();
      // GETVAL has spoken for itself; the other failures would go unnoticed.
      // What was drawn stays on the page; the reason says how far it got.
      const std::string kept = n == 1 ? "the frame and ticks stay drawn"
                                      : std::string("the frame, ticks and ") +
                                            (n == 2 ? "curve 1" : "curves 1.." + std::to_string(n - 1)) +
                                            " stay drawn";
      const std::string curve = "curve " + std::to_string(n) + ": ";
      // A value at or below zero on a logarithmic axis names the axis, the value, its index and
      // its column.
      if (LastCurveFailure == CurveFailure::LogValue) {
        ReportWarning("Curve " + std::to_string(n) + ": value <= 0 on logarithmic axis");
        const CurveFailurePoint& at = LastCurveFailurePoint;
        NoteFailureCause(curve + "the " + at.Axis + " value " + ValueText(at.Value) + " at index " +
                         std::to_string(at.Index) + " of column " + ColumnText(at.Column) +
                         " is <= 0 on the logarithmic " + at.Axis + " axis; " + kept);
      } else if (LastCurveFailure == CurveFailure::NoColumn) {
        ReportWarning("Error in graph data specifications.");
        NoteFailureCause(curve + "it names no column; " + kept);
      } else {
        // GETVAL's warning names the series.
        NoteFailureCause(curve + FailureCauseOrMessage() + "; " + kept);
      }
      restore();
      ErrorFlag = true;
      return PlotOutcome::Failed;
    }
  }

  // The Y label is centred on the mid height at the leftmost number position. It is turned 90
  // degrees and shifted back by half its character width, so its middle sits on that point.
  if (const auto text = AxisLabelText(ya, true)) {
    DrawPoint p = GraphPoint(x0, (y0 + yn) * 0.5);
    PointFromInches(p, MinLabelX, p.Y);
    SetFontCode(ya.LabelFontCode);
    SetTextAngle(90);
    MovePointRotated(p, -0.5 * TextWidthInChars(*text), 1.5);
    PlotText('Y', p, *text);
    SetTextAngle(0);
  }
  // The X label is centred on the mid width, at the lowest number position, below the numbers.
  if (const auto text = AxisLabelText(xa, false)) {
    DrawPoint p = GraphPoint((x0 + xn) * 0.5, y0);
    PointFromInches(p, p.X, MinLabelY);
    SetFontCode(xa.LabelFontCode);
    MovePointRotated(p, -0.5 * TextWidthInChars(*text), -1.5);
    PlotText('X', p, *text);
  }
  if (g.TitleMode != 0) {
    DrawPoint p = GraphPoint((x0 + xn) * 0.5, yn);
    // Outside ticks on a closed box stick up from the top edge, so the title is raised by twice
    // their length.
    if (!xa.TicksInside && xa.ClosedBox) Moved(p, 0, 2 * static_cast<double>(xa.TickLength));
    SetFontCode(g.TitleFontCode);
    const std::string title = g.Title.Str();
    MovePointRotated(p, -0.5 * TextWidthInChars(title), 0.75);
    PlotText('T', p, title);
  }
  // On success, the saved state is restored and ErrorFlag is cleared for the caller.
  restore();
  hourglass.reset();
  ErrorFlag = false;
  return PlotOutcome::Drawn;
}

}  // namespace zk
