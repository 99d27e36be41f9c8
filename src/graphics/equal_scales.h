// Equal scales: one graph unit (one decade on logarithmic axes) gets the same
// length in inches on both axes of the cursor box.
//
// After both tick lists are computed, ApplyEqualScales compares the inches per
// unit of the two axes and refits one of them to the other's scale and step:
// the Y axis when X is fixed (both user limits, or manual scaling) or when Y
// has the larger scale, else the X axis. Nothing happens unless
// GraphDefs.EqualScale is set, at most one axis is fixed, and both axes are
// linear or both logarithmic. The box is CursorA..CursorB.
#pragma once

#include <cstdint>

#include "graphics/axis_scaling.h"
#include "graphics/graph_defs.h"

namespace zk {

enum class EqualScaleOutcome {
  Unchanged,  // not asked for, not applicable, or the scales already agree
  RefittedX,
  RefittedY,
  FailedX,  // the refit of that axis failed: ErrorFlag is set, show its axis error
  FailedY,
};

// Reads GraphDefs (EqualScale, XAxis, YAxis) and the cursors.
EqualScaleOutcome ApplyEqualScales(AxisTicks& x, AxisTicks& y);

// Refits one axis's tick list to the box length at inchesPerUnit with the given
// step (the other axis's). modeSource and ownMode are the StepMantissa values
// of the other and this axis (subdivision modes on logarithmic axes). False
// (ErrorFlag set) when the list would not fit or would not be sound.
bool FitAxisToLength(std::int16_t modeSource, std::int16_t ownMode, const AxisAttr& axis,
                     AxisTicks& ticks, std::uint8_t axisIsY, double step, double inchesPerUnit);

// After a refit: lowers StepExponent (by at most two) as far as the interior
// ticks need more decimals.
void TrimTickDecimals(std::int16_t tickCount, const std::array<double, kMaxTickIndex + 1>& ticks,
                      std::int16_t& stepExponent);

}  // namespace zk
