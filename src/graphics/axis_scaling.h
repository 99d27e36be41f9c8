// Tick lists of the graph axes: the values at which an axis carries ticks,
// from its first tick (one end) to its last (the other end).
//
// How it is used:
// - Per plot and axis, ComputeTicks(axis, axisIsY, ticks) picks the strategy
//   of the axis's mode: manual scaling (start, step, intervals), or automatic
//   scaling (user limits allowed), linear (steps 1, 2, 5 x 10^j) or
//   logarithmic (decade subdivisions). It returns false and sets ErrorFlag
//   when the axis cannot be drawn; the caller shows its axis error.
// - On a logarithmic axis a graph unit is a decade: the value t stands for the
//   data value 10^t. GetPlotValue turns a value read for such an axis into its
//   decimal logarithm (ln v / Ln10, the one logarithm used throughout).
// - A tick value on a logarithmic axis is D + S[k]: S is LogSubdivisions9
//   (k = 1..9) or LogSubdivisions5 (k = 1..5, the values 1, 2, 4, 6, 8), D the
//   decade index; D + S[1] = D - 1 is the decade itself.
// - Every list handed back is sound: finite, at least two ticks, strictly
//   ascending (descending only for manual scaling with a negative step), so
//   the graph map never sees a zero span.
// - TicksFromRange is the part after the data scan, for callers (and tests)
//   that already know the range.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "data/series_store.h"
#include "graphics/graph_defs.h"

namespace zk {

struct ColumnRecord;

constexpr int kMaxTickIndex = 324;  // Ticks[0..324]

// The working values of one axis during one plot.
struct AxisTicks {
  std::array<double, kMaxTickIndex + 1> Ticks{};
  std::int16_t TickCount = 0;  // index of the last tick
  double Step = 0;             // distance between ticks: linear automatic, or UnitsPerTick (manual)
  // Automatic linear: the power of ten j of the step; manual: 1 - DecimalPlaces.
  // Numbers are written with max(0, 1 - StepExponent) decimals.
  std::int16_t StepExponent = 0;
  // Automatic linear: index into NiceStepMantissas; logarithmic: 1 nine
  // subdivisions per decade, 0 five.
  std::int16_t StepMantissa = 0;
  std::uint8_t FirstOnStep = 1;  // the first tick is a regular one (gets a number)
  std::uint8_t LastOnStep = 1;

  double First() const { return Ticks[0]; }
  double Last() const { return Ticks[static_cast<std::size_t>(TickCount)]; }
};

// --- Tables (InitLogTables) -----------------------------------------------------
extern double Ln10;
extern std::array<double, 10> LogSubdivisions9;  // entries 1..9
extern std::array<double, 6> LogSubdivisions5;   // entries 1..5
constexpr std::array<double, 3> NiceStepMantissas{0.1, 0.2, 0.5};
// The tables are built when the program is loaded; kept for the start-up order.
void InitLogTables();
// The subdivision table of a mode (nine = 1 or five = 0) and its size K.
const double* LogSubdivisionTable(std::uint8_t nine);
inline int LogSubdivisionCount(std::uint8_t nine) { return nine ? 9 : 5; }

// Set by GetPlotValue when the value read was MissingValue.
extern std::uint8_t PlotValueMissing;

// The value at index of the column for an axis. Missing: PlotValueMissing 1,
// returns 0. Logarithmic: log10 of a positive value; a value <= 0 sets
// ErrorFlag and returns 0. GETVAL sets ErrorFlag (and reports) outside the
// series.
double GetPlotValue(const ColumnRecord& column, std::int16_t index, std::uint8_t logarithmic);

// Whether GETVAL reads every index first..last of the column without a
// complaint: then a linear axis's values can be read in order with a cursor.
inline bool PlotValuesHeld(const ColumnRecord& column, int first, int last) {
  const SeriesHeader* h = column.Header.get();
  return column.StoreLink && h && h->FirstSlot >= 0 && first >= h->BaseIndex + h->FirstSlot &&
         last <= h->HighestIndex;
}

// part(values, i, end) for the held values first..last of a column, chunk by
// chunk (values[i] .. values[end - 1], as stored), until part returns false;
// only for indices PlotValuesHeld allows.
template <typename Part>
void ForEachHeldPart(const ColumnRecord& column, int first, int last, Part&& part) {
  const int distance = first - column.Header->BaseIndex;
  std::size_t chunk = static_cast<std::size_t>(distance / kChunkSlots);
  int slot = distance % kChunkSlots;
  for (int left = last - first + 1; left > 0; ++chunk, slot = 0) {
    const int end = std::min(kChunkSlots, slot + left);
    left -= end - slot;
    if (!part(column.Chunks.Values(chunk).data(), slot, end)) return;
  }
}

// visit(v) for the values of the column at first..last in order, as
// GetPlotValue reads them on a linear axis (missing values included); only
// for indices PlotValuesHeld allows.
template <class Visit>
void ForEachPlotValue(const ColumnRecord& column, int first, int last, Visit&& visit) {
  ForEachHeldPart(column, first, last, [&visit](const float* values, int i, int end) {
    for (; i < end; ++i) visit(static_cast<double>(values[i]));
    return true;
  });
}

// The values of a column from an index on, one after the other, straight from
// its chunks, as GetPlotValue reads them on a linear axis (missing values
// included); only for indices PlotValuesHeld allows.
class PlotValueCursor {
 public:
  PlotValueCursor(const ColumnRecord& column, int index)
      : chain_(&column.Chunks),
        chunk_(static_cast<std::size_t>((index - column.Header->BaseIndex) / kChunkSlots)),
        slot_((index - column.Header->BaseIndex) % kChunkSlots),
        values_(chain_->Values(chunk_).data()) {}
  double Next() {
    StepChunkAtItsEnd();
    return values_[slot_++];
  }
  // The next count values, as stored, into out.
  void Take(float* out, int count) {
    while (count > 0) {
      StepChunkAtItsEnd();
      const int part = std::min(count, kChunkSlots - slot_);
      for (int k = 0; k < part; ++k) out[k] = values_[slot_ + k];
      out += part;
      slot_ += part;
      count -= part;
    }
  }

 private:
  void StepChunkAtItsEnd() {
    if (slot_ == kChunkSlots) {
      slot_ = 0;
      values_ = chain_->Values(++chunk_).data();
    }
  }

  const SeriesChain* chain_;
  std::size_t chunk_;
  int slot_;
  const float* values_;
};

// The largest integer <= x, as a double (no integer overflow for any x).
double FloorInt(double x);

// Decade := FloorInt(x) + 1, K := the subdivision k with |S[k] - (x - Decade)|
// < 1e-8; false (K unchanged) when x is no subdivision of the mode.
bool FindLogSubdivision(std::uint8_t nine, std::int16_t& decade, std::int16_t& k, double x);

// --- Strategies -------------------------------------------------------------------

// The plotter's entry: FirstOnStep and LastOnStep := 1, then ComputeFixedStepTicks
// for manual scaling, else ComputeAxisTicks. False (ErrorFlag set) on failure.
bool ComputeTicks(const AxisAttr& axis, std::uint8_t axisIsY, AxisTicks& ticks);

// Automatic scaling, user limits allowed: the data range of every curve's Y
// (axisIsY 1) or X columns, then TicksFromRange.
bool ComputeAxisTicks(const AxisAttr& axis, std::uint8_t axisIsY, AxisTicks& ticks);

// The lowest and highest present value of the curves' columns for an axis (in
// decades on a logarithmic axis). Failed when a read failed (a value <= 0 on a
// logarithmic axis, an index outside a series); the scan stops there.
struct AxisDataRange {
  double Lo = 1e36;
  double Hi = -1e36;
  bool Failed = false;
};
AxisDataRange ScanAxisData(std::uint8_t axisIsY, std::uint8_t logarithmic);

// Ticks from lo to hi (axis units: decades on a logarithmic axis), with the
// axis's user limits taking the place of the data ends where set.
bool TicksFromRange(const AxisAttr& axis, double lo, double hi, AxisTicks& ticks);

// The decade subdivisions from lo to hi (decades). Unless modeGiven, nine is
// chosen (nine subdivisions up to five decades, else five). User limits of the
// axis become the ends. Leaves Step, StepExponent and the on-step flags alone.
bool ComputeLogTicks(const AxisAttr& axis, std::uint8_t modeGiven, std::uint8_t& nine, double lo,
                     double hi, AxisTicks& ticks);

// Manual scaling: AxisMin, then UnitsPerTick steps, TickIntervals of them
// (fractional: a shorter last interval).
bool ComputeFixedStepTicks(const AxisAttr& axis, AxisTicks& ticks);

// Writes the ends found automatically into the axis as user limits (10^t on a
// logarithmic axis); nothing for manual scaling.
void FreezeAxisLimits(AxisAttr& axis, const AxisTicks& ticks);

// Finite, at least two ticks, strictly monotone: what a drawn axis needs.
bool TickListIsSound(const AxisTicks& ticks);

}  // namespace zk
