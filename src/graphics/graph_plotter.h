// The graph plotter: the current graph definition drawn onto the page in the
// box between cursor A (lower left) and cursor B (upper right).
//
// In order: both axes' tick lists (and the equal-scale refit, and the freeze
// of automatic limits when asked for), the graph map from the first and last
// ticks onto the box, the frame, the tick numbers, the grid lines and tick
// marks, the bar connections of all curves and then each curve, the two axis
// labels and the title. The graph position and orientation are written back
// into GraphDefs as soon as the cursors are accepted.
//
// Every failure sets ErrorFlag and has been shown to the user when the call
// returns: a refused plot before anything changed, an axis that cannot be
// drawn ("Error specifying X axis") with nothing drawn, or a curve that could
// not be read, which ends the plot after what was drawn so far (no labels, no
// title). The font code, line code and text angle are always as before.
#pragma once

#include <string_view>

#include "graphics/rasteriser.h"

namespace zk {

enum class PlotOutcome {
  Drawn,
  Refused,  // "No curves defined" or " Cursors positioned for nil graph"
  Failed,   // an axis or a curve failed
};

PlotOutcome PlotGraphOnDrawing();

// "Error specifying X axis" / "... Y axis".
void ReportAxisError(char letter);

// What the plotter draws, in order, for whoever watches (tests): the segments
// it draws itself (frame, grid lines, tick marks), each tick number it asks
// for, each curve routine it runs, and the labels and title. Curve lines and
// the strokes of text reach DrawLineSegment's tap as usual.
class PlotSink {
 public:
  virtual ~PlotSink() = default;
  enum class Part { Frame, Grid, Tick };
  virtual void Segment(Part /*part*/, char /*axis*/, const DrawPoint& /*a*/, const DrawPoint& /*b*/) {}
  // The tick point of a number routine call on an axis ('X' or 'Y').
  virtual void Number(char /*axis*/, int /*tickIndex*/, const DrawPoint& /*at*/) {}
  // kind 'B' bar connections of curve n, 'C' curve n itself.
  virtual void Curve(char /*kind*/, int /*n*/) {}
  // kind 'Y' or 'X' axis label, 'T' title: where it starts, at which angle.
  virtual void Text(char /*kind*/, const DrawPoint& /*at*/, std::string_view /*text*/,
                    double /*angle*/) {}
};
// nullptr removes it.
void SetPlotSink(PlotSink* sink);

}  // namespace zk
