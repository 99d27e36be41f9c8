/*
 * Makes the X and Y axes share one length per unit when GraphDefs.EqualScale is set.
 * ApplyEqualScales derives each axis's inches per unit from the cursor A-B box and its tick range.
 * It then refits the axis whose unit is longer, or the free axis when the other is fixed, at the
 * other axis's scale and step. FitAxisToLength converts the box side into a length in axis units,
 * builds new ticks with FitLinear or FitLog, and checks them with TickListIsSound. ErrorFlag is
 * shared: Fail sets it, and FitAxisToLength clears it on entry and on success.
 */
#include "graphics/equal_scales.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/report.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/tick_numbers.h"
#include "platform/numbers.h"

namespace zk {

namespace {

// Ends that land this close to a tick or to the fitted length count as on it;
// ticks k x step are computed by multiplication, never summed up.
constexpr double kLengthTolerance = 1e-9;
constexpr double kLogTolerance = 1e-9;

// Sets the flag and returns false, so every failure path is a single `return Fail();`.
bool Fail() {
  ErrorFlag = true;
  return false;
}

// An axis counts as fixed when the user set both limits or scaling is manual.
bool IsFixed(const AxisAttr& a) { return (a.MinUser && a.MaxUser) || a.ManualScaling; }

// Ticks from Ticks[0] upward, k x step, until the length is reached; the last
// tick is the end of the length itself.
bool StepTicksUp(AxisTicks& t, double step, double length) {
  // Example: start 0, step 2, length 5. Steps reach 2, 4, then 6 ≥ 5, so TickCount is 3 and
  // LastOnStep is false since |6 - 5| / 5 = 0.2. Ticks[3] is then overwritten with 5, giving 0, 2,
  // 4, 5. More than kMaxTickIndex steps fails.
  const double start = t.Ticks[0];
  int k = 0;
  double acc = 0;
  do {
    if (++k > kMaxTickIndex) return Fail();
    acc = k * step;
    t.Ticks[static_cast<std::size_t>(k)] = start + acc;
  } while (acc < length * (1 - kLengthTolerance));
  t.TickCount = static_cast<std::int16_t>(k);
  t.LastOnStep = std::fabs(acc - length) / length < 1e-6;
  t.Ticks[static_cast<std::size_t>(k)] = start + length;
  return true;
}

// The mirror image, down from the last tick.
bool StepTicksDown(AxisTicks& t, double step, double length) {
  const double end = t.Last();
  // Built in a scratch list from the end downward, then copied reversed so Ticks still ascend once
  // the count k is known.
  std::array<double, kMaxTickIndex + 1> u{};
  u[0] = end;
  int k = 0;
  double acc = 0;
  do {
    if (++k > kMaxTickIndex) return Fail();
    acc = k * step;
    u[static_cast<std::size_t>(k)] = end - acc;
  } while (acc < length * (1 - kLengthTolerance));
  t.TickCount = static_cast<std::int16_t>(k);
  t.FirstOnStep = std::fabs(acc - length) / length < 1e-6;
  u[static_cast<std::size_t>(k)] = end - length;
  for (int j = 0; j <= k; ++j) t.Ticks[static_cast<std::size_t>(j)] = u[static_cast<std::size_t>(k - j)];
  return true;
}

bool FitLinear(const AxisAttr& axis, AxisTicks& t, double step, double length) {
  // A zero, negative, NaN or infinite step fails before any tick is written.
  if (!(step > 0) || !std::isfinite(step)) return Fail();
  if (axis.MinUser) {
    t.FirstOnStep = 1;
    return StepTicksUp(t, step, length);
  }
  if (axis.MaxUser) {
    t.LastOnStep = 1;
    return StepTicksDown(t, step, length);
  }
  // Starts one step below the multiple nearest the first tick. For example, first 3.2 with step 1
  // gives 2. That start is used only if it still reaches the last tick: with length 4, 2 + 4 = 6
  // covers a last tick of 5.5. Otherwise the old first tick stays and is off-step.
  const double first = (RoundHalfEven(t.First() / step) - 1) * step;
  t.FirstOnStep = first + length >= t.Last();
  if (t.FirstOnStep) t.Ticks[0] = first;
  return StepTicksUp(t, step, length);
}

// Next subdivision: after the table's last entry, wraps to entry 1 of the next decade.
void Advance(int& k, int& d, int kCount) {
  if (++k > kCount) {
    k = 1;
    ++d;
  }
}

bool FitLog(std::int16_t modeSource, std::int16_t ownMode, const AxisAttr& axis, AxisTicks& t,
            double length) {
  // A mode of 1 selects the nine-entry subdivision table, for both the source axis and this axis.
  std::uint8_t nine = modeSource == 1 ? 1 : 0;
  const std::uint8_t ownNine = ownMode == 1 ? 1 : 0;
  const double t0 = t.First(), tn = t.Last();
  std::int16_t decade = 0, kk = 1;

  if (axis.MinUser || axis.MaxUser) {
    // Both ends of the new list are axis ends: ComputeLogTicks with the axis's
    // limits, then the fitted end written over its tick.
    AxisAttr ends = axis;
    ends.MinUser = 1;
    ends.MaxUser = 1;
    // A user minimum keeps the first end and extends upward. Otherwise the last end is kept and
    // the range extends down by `length`.
    const double lo = axis.MinUser ? t0 : tn - length;
    const double hi = axis.MinUser ? t0 + length : tn;
    if (!ComputeLogTicks(ends, 1, nine, lo, hi, t)) return false;
    t.FirstOnStep = FindLogSubdivision(nine, decade, kk, lo);
    t.LastOnStep = FindLogSubdivision(nine, decade, kk, hi);
    return true;
  }

  // Without user limits, t0 must lie on a subdivision of this axis's own table.
  if (!FindLogSubdivision(ownNine, decade, kk, t0)) {
    ReportWarning("ERR A");
    return Fail();
  }
  const double* s = LogSubdivisionTable(nine);
  const int kCount = LogSubdivisionCount(nine);
  int k = kk;
  // A five-table index read in the nine table: the same value's index there.
  static constexpr int kFiveToNine[6] = {0, 1, 2, 4, 6, 8};
  if (!ownNine && nine) k = kFiveToNine[std::clamp(k, 1, 5)];
  t.FirstOnStep = 1;
  const double lowest = tn - length;
  int d = decade;
  double newFirst;
  if (decade - 1 >= lowest) {
    newFirst = decade - 1;
    k = 1;
  } else if (ownNine && !nine) {
    k = k - k / 2;
    newFirst = d + s[k];
    if (newFirst < lowest) {
      Advance(k, d, kCount);
      newFirst = t0;
      t.FirstOnStep = 0;
    }
  } else {
    newFirst = t0;
  }
  t.Ticks[0] = newFirst;
  const double hi = newFirst + length;
  int count = 1;
  if (t.FirstOnStep) Advance(k, d, kCount);
  // Subdivisions strictly below hi (within tolerance) become ticks, and hi itself closes the list.
  while (d + s[k] < hi - kLogTolerance) {
    if (count > kMaxTickIndex) return Fail();
    t.Ticks[static_cast<std::size_t>(count)] = d + s[k];
    ++count;
    Advance(k, d, kCount);
  }
  t.LastOnStep = std::fabs(d + s[k] - hi) <= kLogTolerance;
  if (count > kMaxTickIndex) return Fail();
  t.Ticks[static_cast<std::size_t>(count)] = hi;
  t.TickCount = static_cast<std::int16_t>(count);
  return true;
}

}  // namespace

bool FitAxisToLength(std::int16_t modeSource, std::int16_t ownMode, const AxisAttr& axis,
                     AxisTicks& ticks, std::uint8_t axisIsY, double step, double inchesPerUnit) {
  ErrorFlag = false;
  // Example: a box side of 6 in at 1.5 in per unit gives a length of 4 units.
  const double box = axisIsY ? CursorB.y - CursorA.y : CursorB.x - CursorA.x;
  const double length = box / inchesPerUnit;
  if (!(length > 0) || !std::isfinite(length)) return Fail();
  const bool ok = axis.Logarithmic ? FitLog(modeSource, ownMode, axis, ticks, length)
                                   : FitLinear(axis, ticks, step, length);
  if (!ok) return Fail();
  if (!TickListIsSound(ticks)) return Fail();
  ErrorFlag = false;
  return true;
}

// The end ticks are skipped because they are fitted, not stepped. The exponent is lowered by
// however many decimals the interior ticks need. With d = 3 and at least one label with a single
// trailing zero (z = 1), the exponent becomes min(e, 1 - 3 + 1) = min(e, -1).
void TrimTickDecimals(std::int16_t tickCount, const std::array<double, kMaxTickIndex + 1>& ticks,
                      std::int16_t& stepExponent) {
  const int d = std::max(0, 1 - stepExponent) + 2;
  int z = d;
  const int last = std::min<int>(tickCount, kMaxTickIndex);
  for (int i = 1; i < last; ++i) {
    const std::string s = FormatTickNumber(ticks[static_cast<std::size_t>(i)], d, 25);
    int zeros = 0;
    for (auto it = s.rbegin(); it != s.rend() && *it == '0'; ++it) ++zeros;
    z = std::min(z, zeros);
  }
  stepExponent = static_cast<std::int16_t>(std::min(int{stepExponent}, 1 - d + z));
}

EqualScaleOutcome ApplyEqualScales(AxisTicks& x, AxisTicks& y) {
  const AxisAttr& xa = GraphDefs.XAxis;
  const AxisAttr& ya = GraphDefs.YAxis;
  // Nothing changes when equal scales are off, both axes are fixed, or one axis is logarithmic and
  // the other is not.
  if (!GraphDefs.EqualScale) return EqualScaleOutcome::Unchanged;
  const bool xFixed = IsFixed(xa), yFixed = IsFixed(ya);
  if (xFixed && yFixed) return EqualScaleOutcome::Unchanged;
  if (xa.Logarithmic != ya.Logarithmic) return EqualScaleOutcome::Unchanged;
  // Lengths per unit; a manual axis with a negative step runs backwards but its
  // unit is as long.
  const double xScale = std::fabs((CursorB.x - CursorA.x) / (x.Last() - x.First()));
  const double yScale = std::fabs((CursorB.y - CursorA.y) / (y.Last() - y.First()));
  if (!std::isfinite(xScale) || !std::isfinite(yScale)) {
    ErrorFlag = true;
    // The axis with the non-finite scale is the one reported as failed.
    return std::isfinite(xScale) ? EqualScaleOutcome::FailedY : EqualScaleOutcome::FailedX;
  }
  // Relative: the scales of large ranges are small numbers.
  const double tolerance = 1e-6 * std::max(xScale, yScale);
  const double diff = yScale - xScale;
  // A fixed X forces a Y refit however the scales compare. For example, xScale 1.0 and yScale 1.5
  // give a diff of 0.5, above the tolerance, so Y is refitted at 1 in per unit with X's step. Y
  // then takes X's step fields, and its decimals are trimmed.
  if (xFixed || diff > tolerance) {
    if (!FitAxisToLength(x.StepMantissa, y.StepMantissa, ya, y, 1, std::fabs(x.Step), xScale))
      return EqualScaleOutcome::FailedY;
    y.StepExponent = x.StepExponent;
    TrimTickDecimals(y.TickCount, y.Ticks, y.StepExponent);
    y.StepMantissa = x.StepMantissa;
    y.Step = std::fabs(x.Step);
    return EqualScaleOutcome::RefittedY;
  }
  if (yFixed || diff < -tolerance) {
    if (!FitAxisToLength(y.StepMantissa, x.StepMantissa, xa, x, 0, std::fabs(y.Step), yScale))
      return EqualScaleOutcome::FailedX;
    x.StepExponent = y.StepExponent;
    TrimTickDecimals(x.TickCount, x.Ticks, x.StepExponent);
    x.StepMantissa = y.StepMantissa;
    x.Step = std::fabs(y.Step);
    return EqualScaleOutcome::RefittedX;
  }
  return EqualScaleOutcome::Unchanged;
}

}  // namespace zk
