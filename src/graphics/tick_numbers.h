// The numbers along the graph axes.
//
// How it is used:
// - The plotter sets the axis's number font and the text angle (0, or 90 for
//   vertical numbers), then calls one routine per tick: on a linear axis
//   TickLabelChars and CheckLabelZeros once, then DrawYTickLabel or
//   DrawXTickLabel for each numbered tick; on a logarithmic axis
//   LogDensityCode once, then for every tick 0..TickCount the value-style or
//   power-style routine, which decides itself whether that tick gets a number.
// - The routines read the axis attributes (TicksInside, TickLength,
//   NumbersVertical) of GraphDefs.YAxis or XAxis and DecimalComma, draw with
//   DrawTextString in caret notation, and keep MinLabelX (leftmost x of the Y
//   numbers) and MinLabelY (lowest y of the X numbers) up to date where the
//   plotter does not track them itself.
// - Positions move in character sizes CS (CharSize of the number font):
//   MovePointRotated(P, u, v) goes u CS along the baseline and v double CS
//   across it.
// - Texts are std::string: a number is never longer than 67 characters; one
//   that would need more digits than that is cut at its end (linear) or not
//   drawn (logarithmic values), never shown as another number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/axis_scaling.h"
#include "graphics/graph_defs.h"
#include "graphics/rasteriser.h"

namespace zk {

constexpr std::size_t kTickNumberCapacity = 67;
constexpr std::size_t kVerticalNumberCapacity = 30;
constexpr std::size_t kPowerLabelCapacity = 15;

// Set by the plotter before the numbers are drawn (to cursor A), read by it
// when it places the axis labels.
extern float MinLabelX;
extern float MinLabelY;

// Digits of the subdivisions between the decades, row by mode (0 five, 1
// nine), column by subdivision index (entry 0 unused).
extern const std::array<std::array<const char*, 10>, 2> LogSubdivisionDigits;

// --- Helpers ----------------------------------------------------------------------
double MaxAbs(double a, double b);
bool IsWholeNumber(double x);  // |x - Round(x)| < 1e-11
void TrackMinLabelX(const DrawPoint& p);
void TrackMinLabelY(const DrawPoint& p);
// The first "-" becomes a blank when no digit 1..9 follows it.
void SuppressNegativeZero(std::string& text);
// The first "." becomes ",".
void DecimalPointToComma(std::string& text);
// value in fixed point with the given decimals, right-aligned in width
// characters (longer when needed), at most 67 characters. Beyond 15
// significant digits the integer part is filled with zeros.
std::string FormatTickNumber(double value, int decimals, int width);

// --- Linear numbers ---------------------------------------------------------------
// Width in characters of the widest number of an axis from first to last.
std::int16_t TickLabelChars(std::int16_t stepExponent, double first, double last);
// decAdj 1 when every numbered tick (index firstIndex + phase + k x interval
// up to lastIndex) can lose its last decimal; widthAdj the characters saved.
void CheckLabelZeros(std::int16_t firstIndex, std::int16_t lastIndex, std::int16_t stepExponent,
                     std::int16_t interval, std::int16_t phase,
                     const std::array<double, kMaxTickIndex + 1>& ticks, std::int16_t& decAdj,
                     std::int16_t& widthAdj);
// One number at the tick point p with max(0, 1 - dec) decimals in width
// characters.
void DrawYTickLabel(DrawPoint p, std::int16_t dec, std::int16_t width);
void DrawXTickLabel(DrawPoint p, std::int16_t dec, std::int16_t width);

// --- Logarithmic numbers ------------------------------------------------------------
// Density code 0 (every subdivision numbered) .. 5 (decades only).
std::int16_t SizeCodeForLength(double inchesPerDecade, double width);
bool IsLabeledSubdivision(std::int16_t code, std::int16_t k);
// The plotter's density code of a logarithmic axis: 5 with DecadesOnly, else
// from the room a decade has between the cursors and the numbers' width. Needs
// the number font set.
std::int16_t LogDensityCode(const AxisAttr& axis, const AxisTicks& ticks, std::uint8_t axisIsY);
// Value style (0.05, 3, 2000).
void DrawYLogValueLabel(DrawPoint p, std::uint8_t nine, std::int16_t code);
void DrawXLogValueLabel(DrawPoint p, std::uint8_t nine, std::int16_t code);
// Power style: 10 with the raised exponent at decades, a digit between.
float PowerLabelWidth(double first, double last);
void DrawYLogPowerLabel(DrawPoint p, std::uint8_t nine, std::int16_t code, float width);
void DrawXLogPowerLabel(DrawPoint p, std::uint8_t nine, std::int16_t code, float width);

// Back to the start-up values, for tests.
void ResetTickNumbersForTests();

}  // namespace zk
