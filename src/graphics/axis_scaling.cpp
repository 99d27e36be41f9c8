#include "graphics/axis_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/series_store.h"
#include "platform/numbers.h"

namespace zk {

namespace {

// The tables are needed by anything that plots, tests included. The compiler
// works them out, rounded as the run-time logarithm rounds them, so that a start
// neither calls nor faults in the math library for them.
constexpr double kLn10 = std::log(10.0);

constexpr std::array<double, 10> LogSubdivisions9AtLoad() {
  std::array<double, 10> t{0, -1};
  for (int k = 2; k <= 9; ++k) t[static_cast<std::size_t>(k)] = std::log(0.1 * k) / kLn10;
  return t;
}

constexpr std::array<double, 6> LogSubdivisions5AtLoad() {
  std::array<double, 6> t{0, -1};
  for (int j = 2; j <= 5; ++j) t[static_cast<std::size_t>(j)] = std::log(0.1 * (2 * j - 2)) / kLn10;
  return t;
}

}  // namespace

constinit double Ln10 = kLn10;
constinit std::array<double, 10> LogSubdivisions9 = LogSubdivisions9AtLoad();
constinit std::array<double, 6> LogSubdivisions5 = LogSubdivisions5AtLoad();
std::uint8_t PlotValueMissing;

namespace {

// User ends are compared with the subdivisions to this many decades, so that a
// limit frozen as 10^t and read back lands on its own subdivision again.
constexpr double kLogEndTolerance = 1e-9;

// The lowest and highest present value of a column's held values first..last
// in lo and hi, where they are lower or higher: what visiting them in order
// with v < lo and v > hi gives, four at a time. A NaN changes neither, as
// there. A -0 and a +0 compare equal and the first one met is kept, so a new
// zero end takes the sign of the first zero in order.
void HeldValueRange(const ColumnRecord& record, int first, int last, double& lo, double& hi) {
  using Floats = float __attribute__((vector_size(16)));
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Floats lo4 = {kInf, kInf, kInf, kInf}, hi4 = -lo4;
  const Floats missing = {MissingValue, MissingValue, MissingValue, MissingValue};
  float l = kInf, h = -kInf;
  ForEachHeldPart(record, first, last, [&](const float* values, int i, int end) {
    for (; i + 4 <= end; i += 4) {
      Floats v;
      std::memcpy(&v, values + i, sizeof v);
      const auto present = v != missing;
      const Floats forLo = present ? v : lo4, forHi = present ? v : hi4;
      lo4 = forLo < lo4 ? forLo : lo4;
      hi4 = forHi > hi4 ? forHi : hi4;
    }
    for (; i < end; ++i) {
      const float v = values[i];
      if (v == MissingValue) continue;
      l = v < l ? v : l;
      h = v > h ? v : h;
    }
    return true;
  });
  for (int k = 0; k < 4; ++k) {
    l = lo4[k] < l ? lo4[k] : l;
    h = hi4[k] > h ? hi4[k] : h;
  }
  if (l == 0 || h == 0) {
    ForEachHeldPart(record, first, last, [&](const float* values, int i, int end) {
      for (; i < end; ++i)
        if (values[i] == 0) {
          l = l == 0 ? values[i] : l;
          h = h == 0 ? values[i] : h;
          return false;
        }
      return true;
    });
  }
  if (l < lo) lo = l;
  if (h > hi) hi = h;
}

bool Fail() {
  ErrorFlag = true;
  return false;
}

// Every strategy ends here: a list the plotter cannot map is an axis error.
bool Finish(AxisTicks& ticks) {
  if (!TickListIsSound(ticks)) return Fail();
  ErrorFlag = false;
  return true;
}

// The user limit of a logarithmic axis in decades; false for a limit <= 0.
bool LogOfLimit(double limit, double& out) {
  if (!(limit > 0) || !std::isfinite(limit)) return false;
  out = std::log(limit) / Ln10;
  return std::isfinite(out);
}

// Automatic scaling of a linear axis from lo..hi (user limits already in).
bool LinearTicks(const AxisAttr& axis, double lo, double hi, AxisTicks& t) {
  const double nominal = axis.NominalTicks;
  if (!(nominal > 0) || !std::isfinite(nominal)) return Fail();
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return Fail();
  if (std::fabs(hi) < 1e-10 && std::fabs(lo) < 1e-10) hi = 2e-10;
  double r = (hi - lo) / nominal;
  // The floor of 5e-9 per tick keeps constant data drawable; it also grows with
  // the size of the values, or constant data far from zero would get ticks that
  // doubles cannot tell apart.
  const double floor = std::max(5e-9, 1e-9 * std::max(std::fabs(lo), std::fabs(hi)));
  if (r < floor) {
    r = floor;
    hi = lo + floor * nominal;
  }
  // Steps up to 5e38, so that every range of single values finds its step.
  double best = 1e36;
  for (int i = 0; i < 3; ++i) {
    for (int j = -10; j <= 38; ++j) {
      const double d = std::fabs(j * Ln10 + std::log(NiceStepMantissas[static_cast<std::size_t>(i)] / r));
      if (d < best) {
        best = d;
        t.StepMantissa = static_cast<std::int16_t>(i);
        t.StepExponent = static_cast<std::int16_t>(j);
      }
    }
  }
  const double step =
      std::exp(t.StepExponent * Ln10) * NiceStepMantissas[static_cast<std::size_t>(t.StepMantissa)];
  t.Step = step;
  if (!(step > 0) || !std::isfinite(step)) return Fail();

  double first, last;
  if (axis.MinUser) {
    first = lo;
    t.FirstOnStep = std::fabs(RoundHalfEven(lo / step) * step - lo) / step < 1e-6;
  } else {
    first = (RoundHalfEven(lo / step) - 1) * step;
    t.FirstOnStep = 1;
  }
  if (axis.MaxUser) {
    last = hi;
    t.LastOnStep = std::fabs(RoundHalfEven(hi / step) * step - hi) / step < 1e-6;
  } else {
    last = (RoundHalfEven(hi / step) + 1) * step;
    t.LastOnStep = 1;
  }
  // Interior ticks are the whole multiples of the step strictly between the
  // ends, also when both ends are user limits off the step (numbers then stay
  // on round values).
  const double mLo = t.FirstOnStep ? RoundHalfEven(first / step) + 1 : FloorInt(first / step) + 1;
  const double mHi = t.LastOnStep ? RoundHalfEven(last / step) - 1 : std::ceil(last / step) - 1;
  const double interior = std::max(0.0, mHi - mLo + 1);
  if (!(interior + 1 <= kMaxTickIndex)) return Fail();
  t.TickCount = static_cast<std::int16_t>(interior + 1);
  t.Ticks[0] = first;
  for (int k = 1; k < t.TickCount; ++k) t.Ticks[static_cast<std::size_t>(k)] = (mLo + (k - 1)) * step;
  t.Ticks[static_cast<std::size_t>(t.TickCount)] = last;
  return Finish(t);
}

// ComputeLogTicks with the choice of which ends are axis ends given outright:
// such an end is located with a tolerance and overwrites its tick.
bool LogTicks(std::uint8_t modeGiven, std::uint8_t& nine, double lo, double hi, bool loIsEnd,
              bool hiIsEnd, AxisTicks& t) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return Fail();
  // Decades of doubles stay far inside these bounds; anything else is damage.
  if (std::fabs(lo) > 10000 || std::fabs(hi) > 10000) return Fail();
  const double locLo = loIsEnd ? lo + kLogEndTolerance : lo;
  const double locHi = hiIsEnd ? hi - kLogEndTolerance : hi;
  int dLo = static_cast<int>(FloorInt(locLo)) + 1;
  int dHi = static_cast<int>(FloorInt(locHi)) + 1;
  if (!modeGiven) nine = (dHi - dLo < 5) ? 1 : 0;
  const double* s = LogSubdivisionTable(nine);
  const int kCount = LogSubdivisionCount(nine);

  const double f = locLo - dLo;
  int kLo = 1;
  for (int k = kCount; k >= 1; --k) {
    if (s[k] <= f) {
      kLo = k;
      break;
    }
  }
  const double g = locHi - dHi;
  int kHi = 0;
  for (int k = 1; k <= kCount; ++k) {
    if (s[k] >= g) {
      kHi = k;
      break;
    }
  }
  if (kHi == 0) {
    kHi = 1;
    ++dHi;
  }
  // Data that starts on a subdivision gets one more below it.
  if (!loIsEnd && f == s[kLo]) {
    if (--kLo < 1) {
      kLo = kCount;
      --dLo;
    }
  }
  int count = 0;
  int d = dLo, k = kLo;
  while (d < dHi || (d == dHi && k <= kHi)) {
    if (count > kMaxTickIndex) return Fail();
    t.Ticks[static_cast<std::size_t>(count)] = d + s[k];
    ++count;
    if (++k > kCount) {
      k = 1;
      ++d;
    }
  }
  t.TickCount = static_cast<std::int16_t>(count - 1);
  if (t.TickCount < 1) return Fail();
  if (loIsEnd) t.Ticks[0] = lo;
  if (hiIsEnd) t.Ticks[static_cast<std::size_t>(t.TickCount)] = hi;
  return Finish(t);
}

}  // namespace

// The tables are made by the compiler (above); the start-up order's call has
// nothing left to do.
void InitLogTables() {}

const double* LogSubdivisionTable(std::uint8_t nine) {
  return nine ? LogSubdivisions9.data() : LogSubdivisions5.data();
}

double GetPlotValue(const ColumnRecord& column, std::int16_t index, std::uint8_t logarithmic) {
  const double v = GETVAL(column, index);
  PlotValueMissing = IsMissing(v) ? 1 : 0;
  if (PlotValueMissing) return 0;
  if (!logarithmic) return v;
  if (v > 0) return std::log(v) / Ln10;
  ErrorFlag = true;
  return 0;
}

double FloorInt(double x) { return std::floor(x); }

bool FindLogSubdivision(std::uint8_t nine, std::int16_t& decade, std::int16_t& k, double x) {
  // A decade boundary computed as a logarithm may come out a hair below the
  // whole number (log of 1e6 as 5.999999999999999): it is that boundary.
  if (const double whole = std::nearbyint(x); std::fabs(x - whole) < 1e-9) x = whole;
  const double fl = FloorInt(x);
  if (!std::isfinite(x) || std::fabs(fl) > 30000) return false;
  decade = static_cast<std::int16_t>(fl + 1);
  const double f = x - decade;
  const double* s = LogSubdivisionTable(nine);
  const int kCount = LogSubdivisionCount(nine);
  for (int i = 1; i <= kCount; ++i) {
    if (std::fabs(s[i] - f) < 1e-8) {
      k = static_cast<std::int16_t>(i);
      return true;
    }
  }
  return false;
}

bool ComputeTicks(const AxisAttr& axis, std::uint8_t axisIsY, AxisTicks& ticks) {
  ticks = AxisTicks{};
  ticks.FirstOnStep = 1;
  ticks.LastOnStep = 1;
  if (axis.ManualScaling) return ComputeFixedStepTicks(axis, ticks);
  return ComputeAxisTicks(axis, axisIsY, ticks);
}

AxisDataRange ScanAxisData(std::uint8_t axisIsY, std::uint8_t logarithmic) {
  AxisDataRange range;
  const int curves = std::min<int>(GraphDefs.CurveCount, kMaxCurves);
  // Ranges of held values scanned already: their values again change neither
  // end (curves often share their X series), only the state the reads leave.
  struct Scanned {
    int Column, First, Last;
    std::uint8_t LastMissing;
  };
  Scanned scanned[kMaxCurves];
  int scannedCount = 0;
  for (int n = 1; n <= curves; ++n) {
    const CurveDef& c = GraphDefs.Curve(n);
    const int column = axisIsY ? c.YColumn : c.XColumn;
    if (column < 0 || column >= kColumnCount) {
      range.Failed = true;
      return range;
    }
    const ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
    if (!logarithmic && c.FirstIndex <= c.LastIndex && PlotValuesHeld(record, c.FirstIndex, c.LastIndex)) {
      const Scanned* again = std::find_if(scanned, scanned + scannedCount, [&](const Scanned& s) {
        return s.Column == column && s.First == c.FirstIndex && s.Last == c.LastIndex;
      });
      if (again != scanned + scannedCount) {
        PlotValueMissing = again->LastMissing;
        ErrorFlag = false;
        continue;
      }
      // No read can fail: the values in order, leaving what the reads leave.
      HeldValueRange(record, c.FirstIndex, c.LastIndex, range.Lo, range.Hi);
      double last = 0;
      ForEachPlotValue(record, c.LastIndex, c.LastIndex, [&last](double v) { last = v; });
      PlotValueMissing = IsMissing(last) ? 1 : 0;
      ErrorFlag = false;
      scanned[scannedCount++] = {column, c.FirstIndex, c.LastIndex, PlotValueMissing};
      continue;
    }
    for (int i = c.FirstIndex; i <= c.LastIndex; ++i) {
      const double v = GetPlotValue(record, static_cast<std::int16_t>(i), logarithmic);
      // One failed read fails the axis: later curves must not hide it.
      if (ErrorFlag) {
        range.Failed = true;
        return range;
      }
      if (PlotValueMissing) continue;
      if (v < range.Lo) range.Lo = v;
      if (v > range.Hi) range.Hi = v;
    }
  }
  return range;
}

bool ComputeAxisTicks(const AxisAttr& axis, std::uint8_t axisIsY, AxisTicks& ticks) {
  ErrorFlag = false;
  AxisDataRange range;
  if (!axis.MinUser || !axis.MaxUser) {
    range = ScanAxisData(axisIsY, axis.Logarithmic);
    if (range.Failed) return Fail();
  }
  return TicksFromRange(axis, range.Lo, range.Hi, ticks);
}

bool TicksFromRange(const AxisAttr& axis, double lo, double hi, AxisTicks& ticks) {
  ErrorFlag = false;
  if (axis.Logarithmic) {
    if (axis.MinUser && !LogOfLimit(axis.AxisMin, lo)) return Fail();
    if (axis.MaxUser && !LogOfLimit(axis.AxisMax, hi)) return Fail();
    std::uint8_t nine = 0;
    if (!ComputeLogTicks(axis, 0, nine, lo, hi, ticks)) return false;
    ticks.StepMantissa = nine;
    return true;
  }
  if (axis.MinUser) lo = axis.AxisMin;
  if (axis.MaxUser) hi = axis.AxisMax;
  return LinearTicks(axis, lo, hi, ticks);
}

bool ComputeLogTicks(const AxisAttr& axis, std::uint8_t modeGiven, std::uint8_t& nine, double lo,
                     double hi, AxisTicks& ticks) {
  return LogTicks(modeGiven, nine, lo, hi, axis.MinUser != 0, axis.MaxUser != 0, ticks);
}

bool ComputeFixedStepTicks(const AxisAttr& axis, AxisTicks& ticks) {
  ErrorFlag = false;
  ticks.StepExponent = static_cast<std::int16_t>(1 - axis.DecimalPlaces);
  const double start = axis.AxisMin;
  const double s = axis.UnitsPerTick;
  const double n = axis.TickIntervals;
  if (!std::isfinite(start) || !std::isfinite(s) || !std::isfinite(n) || s == 0 || !(n > 0)) return Fail();
  // Tick k is start + k s (no running sum, which would fall short of the end
  // and add a tick beside it); the last is the end itself.
  const double count = std::ceil(n - 1e-9);
  if (!(count >= 1 && count <= kMaxTickIndex)) return Fail();
  ticks.TickCount = static_cast<std::int16_t>(count);
  ticks.Step = s;
  ticks.Ticks[0] = start;
  for (int k = 1; k < ticks.TickCount; ++k) ticks.Ticks[static_cast<std::size_t>(k)] = start + k * s;
  ticks.Ticks[static_cast<std::size_t>(ticks.TickCount)] = start + s * n;
  ticks.LastOnStep = Trunc(n) == n ? 1 : 0;
  return Finish(ticks);
}

void FreezeAxisLimits(AxisAttr& axis, const AxisTicks& ticks) {
  if (axis.ManualScaling) return;
  if (!axis.MinUser) {
    axis.MinUser = 1;
    axis.AxisMin = axis.Logarithmic ? std::exp(ticks.First() * Ln10) : ticks.First();
  }
  if (!axis.MaxUser) {
    axis.MaxUser = 1;
    axis.AxisMax = axis.Logarithmic ? std::exp(ticks.Last() * Ln10) : ticks.Last();
  }
}

bool TickListIsSound(const AxisTicks& ticks) {
  if (ticks.TickCount < 1 || ticks.TickCount > kMaxTickIndex) return false;
  const double direction = ticks.Ticks[1] - ticks.Ticks[0];
  if (!(direction != 0) || !std::isfinite(direction)) return false;
  for (int k = 0; k < ticks.TickCount; ++k) {
    const double a = ticks.Ticks[static_cast<std::size_t>(k)];
    const double b = ticks.Ticks[static_cast<std::size_t>(k) + 1];
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    if (direction > 0 ? !(b > a) : !(b < a)) return false;
  }
  return true;
}

}  // namespace zk
