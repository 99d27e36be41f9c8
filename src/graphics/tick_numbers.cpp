/*
 * Formats and places the numbers beside the axis ticks. FormatTickNumber builds fixed-point text
 * through FixedPoint, which keeps at most 15 significant digits, then pads or trims it to the
 * capacity. The linear routines format the tick's graph coordinate, blank a minus sign in front of
 * zero, move a copy of the tick point by character sizes and the tick length, and draw through
 * Draw. The logarithmic routines first call FindLogSubdivision and IsLabeledSubdivision with the
 * density code to decide whether a tick gets a number. MinLabelX and MinLabelY are shared:
 * TrackMinLabelX and TrackMinLabelY only ever lower them as numbers are placed.
 */
#include "graphics/tick_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/page.h"
#include "graphics/system_fonts.h"
#include "graphics/text_engine.h"
#include "platform/numbers.h"

namespace zk {

float MinLabelX;
float MinLabelY;

const std::array<std::array<const char*, 10>, 2> LogSubdivisionDigits{{
    {"", "1", "2", "4", "6", "8", "", "", "", ""},
    {"", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
}};

namespace {

// The power prefix: "10" and ^U (text up) before the exponent.
constexpr char kPowerPrefix[] = {'1', '0', '\x15', '\0'};

// Formats into a 64-byte stack buffer first. When snprintf reports a longer result, it formats
// again into a string of n + 1 characters and drops the terminator. A negative return gives an
// empty string.
std::string Printf(const char* format, int precision, double value) {
  char small[64];
  const int n = std::snprintf(small, sizeof small, format, precision, value);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, precision, value);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// value in fixed point; digits past the 15th significant one are zeros, so
// large values and long fractions show no binary noise.
std::string FixedPoint(double value, int decimals) {
  // A NaN or infinite value gives "----".
  if (!std::isfinite(value)) return "----";
  const std::string e = Printf("%.*e", 14, value);  // [-]d.dddddddddddddde[+-]xx
  const std::size_t ePos = e.find('e');
  const int exponent = std::atoi(e.c_str() + ePos + 1);
  // Plain %f is used when the integer digits plus the decimals fit in 15 digits. For example,
  // 123.456 with 2 decimals has exponent 2, and 2 + 1 + 2 = 5, so the result is "123.46".
  // Otherwise the text is rebuilt from the 15 digits of the %e form.
  if (exponent + 1 + decimals <= 15) return Printf("%.*f", decimals, value);
  const bool negative = e[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
    if (e[i] != '.') digits += e[i];
  std::string whole, fraction;
  // For 1e20 with 0 decimals, w is 21, so the 15 digits get six zeros appended to give 21 integer
  // digits. For 0.001 with 20 decimals, the else branch puts two zeros before the digits, and
  // resize pads the fraction to 20.
  if (exponent >= 0) {
    const std::size_t w = static_cast<std::size_t>(exponent) + 1;
    whole = digits.substr(0, std::min(w, digits.size()));
    if (w > digits.size()) whole.append(w - digits.size(), '0');
    if (w < digits.size()) fraction = digits.substr(w);
  } else {
    whole = "0";
    fraction.assign(static_cast<std::size_t>(-exponent - 1), '0');
    fraction += digits;
  }
  fraction.resize(static_cast<std::size_t>(decimals), '0');
  std::string out = negative ? "-" : "";
  out += whole;
  if (decimals > 0) out += "." + fraction;
  return out;
}

void StripLeadingBlanks(std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  // A string of blanks only becomes empty.
  s.erase(0, first == std::string::npos ? s.size() : first);
}

const AxisAttr& AxisOf(bool y) { return y ? GraphDefs.YAxis : GraphDefs.XAxis; }

// comma is false for the power-style texts, which carry no decimal point.
void Draw(DrawPoint& p, std::string s, bool comma) {
  if (comma && DecimalComma) DecimalPointToComma(s);
  DrawTextString(p, s);
}

// Value-style logarithmic number of the tick, empty when it gets none.
std::string LogValueText(double t, std::uint8_t nine, std::int16_t code, std::int16_t& k) {
  std::int16_t decade = 0;
  if (!FindLogSubdivision(nine, decade, k, t) || !IsLabeledSubdivision(code, k)) return {};
  // e = decade - 1 sets the decimals and width. For example, e = -2 gives 2 decimals in 4
  // characters (0.05), and e = 3 gives no decimals in 4 characters (2000). The value is 10^t,
  // computed as exp(t * Ln10).
  const int e = decade - 1;
  const int decimals = e < 0 ? -e : 0;
  const int width = e < 0 ? -e + 2 : e + 1;
  // A number that cannot be written in full is left out rather than cut.
  if (width > static_cast<int>(kTickNumberCapacity)) return {};
  return FormatTickNumber(std::exp(t * Ln10), decimals, width);
}

}  // namespace

double MaxAbs(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }

bool IsWholeNumber(double x) { return std::fabs(x - RoundHalfEven(x)) < 1e-11; }

// Only lowers the minimum, so the starting value the plotter stores before drawing is kept when no
// number lies further out.
void TrackMinLabelX(const DrawPoint& p) {
  if (p.X < MinLabelX) MinLabelX = static_cast<float>(p.X);
}
void TrackMinLabelY(const DrawPoint& p) {
  if (p.Y < MinLabelY) MinLabelY = static_cast<float>(p.Y);
}

// "-0.00" becomes " 0.00", which keeps the width, while "-0.05" keeps its minus.
void SuppressNegativeZero(std::string& text) {
  const std::size_t minus = text.find('-');
  if (minus == std::string::npos) return;
  for (std::size_t i = minus + 1; i < text.size(); ++i)
    if (text[i] >= '1' && text[i] <= '9') return;
  text[minus] = ' ';
}

void DecimalPointToComma(std::string& text) {
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text[point] = ',';
}

std::string FormatTickNumber(double value, int decimals, int width) {
  // Negative decimals count as 0. The text is padded on the left to width.
  std::string s = FixedPoint(value, std::max(0, decimals));
  if (width > 0 && s.size() < static_cast<std::size_t>(width))
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  if (s.size() > kTickNumberCapacity) {
    // Alignment blanks go first; only a number longer than the capacity loses
    // its last digits.
    const std::size_t blanks = std::min(s.find_first_not_of(' '), s.size() - kTickNumberCapacity);
    s.erase(0, blanks);
    s.resize(std::min(s.size(), kTickNumberCapacity));
  }
  return s;
}

std::int16_t TickLabelChars(std::int16_t stepExponent, double first, double last) {
  // d is the number of decimals of the step. The result counts the point and the d decimals, the
  // integer digits of the larger end, and a minus only when first is negative. For example, with
  // step exponent -1, first -3 and last 12.5, the result is 6 ("-12.50"). It is capped at 30000 to
  // fit int16.
  const int d = 1 - stepExponent;
  // The integer digits as the number will be written, not from a logarithm
  // (which falls short at powers of ten and is undefined at 0).
  const std::string whole = FixedPoint(MaxAbs(first, last), std::max(0, d));
  const std::size_t point = whole.find('.');
  const int digits = static_cast<int>(point == std::string::npos ? whole.size() : point);
  const int chars = (d > 0 ? d + 1 : 0) + digits + (first < 0 ? 1 : 0);
  return static_cast<std::int16_t>(std::min(chars, 30000));
}

void CheckLabelZeros(std::int16_t firstIndex, std::int16_t lastIndex, std::int16_t stepExponent,
                     std::int16_t interval, std::int16_t phase,
                     const std::array<double, kMaxTickIndex + 1>& ticks, std::int16_t& decAdj,
                     std::int16_t& widthAdj) {
  decAdj = 0;
  widthAdj = 0;
  const int d = 1 - stepExponent;
  // With no decimals there is nothing to drop, and an interval below 1 numbers no tick.
  if (d <= 0 || interval < 1) return;
  const int from = std::max<int>(0, firstIndex), to = std::min<int>(lastIndex, kMaxTickIndex);
  // c counts up to interval and wraps to 1. With interval 2 and phase 0, the ticks at from, from +
  // 2 and so on are checked. The first checked tick whose text does not end in '0' leaves both
  // adjustments at 0.
  int c = interval - phase;
  for (int i = from; i <= to; ++i) {
    if (c == interval) {
      const std::string s = FormatTickNumber(ticks[static_cast<std::size_t>(i)], d, 25);
      if (s.empty() || s.back() != '0') return;
    }
    if (++c > interval) c = 1;
  }
  decAdj = 1;
  // With step exponent 0 there is one decimal, so dropping it also drops the point, which saves 2
  // characters.
  widthAdj = stepExponent == 0 ? 2 : 1;
}

// p is a copy, so the caller's tick point is unchanged.
void DrawYTickLabel(DrawPoint p, std::int16_t dec, std::int16_t width) {
  const AxisAttr& a = AxisOf(true);
  std::string s = FormatTickNumber(p.GY, std::max(0, 1 - dec), width);
  SuppressNegativeZero(s);
  // Rotated numbers lose their alignment blanks, are capped at 30 characters and are centred on
  // the tick. Horizontal numbers end one character left of it. A v of -0.25 is half a character
  // down.
  if (a.NumbersVertical) {
    StripLeadingBlanks(s);
    s.resize(std::min(s.size(), kVerticalNumberCapacity));
    MovePointRotated(p, -0.5 * TextWidthInChars(s), 0.5);
  } else {
    MovePointRotated(p, -TextWidthInChars(s) - 1, -0.25);
  }
  // Outside ticks push the number past the tick's end.
  if (!a.TicksInside) MovePointInches(p, -double(a.TickLength), 0);
  Draw(p, s, true);
}

void DrawXTickLabel(DrawPoint p, std::int16_t dec, std::int16_t width) {
  const AxisAttr& a = AxisOf(false);
  std::string s = FormatTickNumber(p.GX, std::max(0, 1 - dec), width);
  SuppressNegativeZero(s);
  if (a.NumbersVertical) {
    MovePointRotated(p, -TextWidthInChars(s) - 1, -0.25);
  } else {
    StripLeadingBlanks(s);
    MovePointRotated(p, -0.5 * TextWidthInChars(s), -1.0);
  }
  if (!a.TicksInside) MovePointInches(p, 0, -double(a.TickLength));
  // Only horizontal X numbers lower MinLabelY.
  if (!a.NumbersVertical) TrackMinLabelY(p);
  Draw(p, s, true);
}

std::int16_t SizeCodeForLength(double inchesPerDecade, double width) {
  // A zero, negative, NaN or infinite room per decade gives 5 (decades only). CharSize is rounded
  // through float first. For example, width 2, CharSize 0.1 and 4 inches per decade give r = 0.05,
  // which is code 2.
  if (!(inchesPerDecade > 0) || !std::isfinite(inchesPerDecade)) return 5;
  const double r = width * static_cast<double>(static_cast<float>(CharSize)) / inchesPerDecade;
  if (r < 0.027) return 0;
  if (r < 0.04) return 1;
  if (r < 0.09) return 2;
  if (r < 0.15) return 3;
  if (r < 0.25) return 4;
  return 5;
}

bool IsLabeledSubdivision(std::int16_t code, std::int16_t k) {
  // Code 0 numbers every subdivision. Code 5 and any unknown code number only k == 1.
  switch (code) {
    case 0: return true;
    case 1: return k == 1 || k == 2 || k == 4 || k == 6 || k == 8;
    case 2: return k == 1 || k == 2 || k == 4 || k == 6;
    case 3: return k == 1 || k == 2 || k == 5;
    case 4: return k == 1 || k == 3;
    default: return k == 1;
  }
}

std::int16_t LogDensityCode(const AxisAttr& axis, const AxisTicks& ticks, std::uint8_t axisIsY) {
  if (axis.DecadesOnly) return 5;
  const double box = axisIsY ? CursorB.y - CursorA.y : CursorB.x - CursorA.x;
  // The tick range is divided into the cursor box. When the first and last ticks are equal, the
  // result is infinite and SizeCodeForLength gives 5.
  const double perDecade = box / (ticks.Last() - ticks.First());
  const bool alongAxis = axisIsY ? axis.NumbersVertical != 0 : axis.NumbersVertical == 0;
  double width = 2;
  // Only numbers that run along the axis use their own width here: the larger end plus 2 when the
  // first is negative. Any other case uses 2.
  if (!axis.TenToPower && alongAxis)
    width = MaxAbs(ticks.First(), ticks.Last()) + (ticks.First() < 0 ? 2 : 0);
  return SizeCodeForLength(perDecade, width);
}

void DrawYLogValueLabel(DrawPoint p, std::uint8_t nine, std::int16_t code) {
  const AxisAttr& a = AxisOf(true);
  std::int16_t k = 0;
  const std::string s = LogValueText(p.GY, nine, code, k);
  if (s.empty()) return;
  const double w = TextWidthInChars(s);
  if (a.NumbersVertical)
    MovePointRotated(p, -0.5 * w, 0.5);
  else
    MovePointRotated(p, -w - 1, -0.25);
  if (!a.TicksInside) MovePointInches(p, -double(a.TickLength), 0);
  // Unlike the linear Y numbers, value-style Y numbers always lower MinLabelX.
  TrackMinLabelX(p);
  Draw(p, s, true);
}

void DrawXLogValueLabel(DrawPoint p, std::uint8_t nine, std::int16_t code) {
  const AxisAttr& a = AxisOf(false);
  std::int16_t k = 0;
  const std::string s = LogValueText(p.GX, nine, code, k);
  if (s.empty()) return;
  const double w = TextWidthInChars(s);
  if (a.NumbersVertical)
    MovePointRotated(p, -w - 1, -0.25);
  else
    MovePointRotated(p, -0.5 * w, -1.0);
  if (!a.TicksInside) MovePointInches(p, 0, -double(a.TickLength));
  TrackMinLabelY(p);
  Draw(p, s, true);
}

float PowerLabelWidth(double first, double last) {
  const double m = MaxAbs(first, last);
  // No logarithm of 0 (an axis that ends at the decade 10^0 on both sides).
  const double digits = m > 0 && std::isfinite(m) ? Trunc(std::fabs(std::log10(m))) + 1 : 1;
  double w = 0.7 * std::min(digits, 400.0) + 3.0;
  if (first < 0) w += 0.7;
  return static_cast<float>(w);
}

namespace {

// Power-style number: decades as "10" with the raised exponent, digits between.
void DrawLogPowerLabel(DrawPoint p, std::uint8_t nine, std::int16_t code, float width, bool yAxis) {
  const AxisAttr& a = AxisOf(yAxis);
  const double t = yAxis ? p.GY : p.GX;
  std::int16_t decade = 0, k = 0;
  if (!FindLogSubdivision(nine, decade, k, t) || !IsLabeledSubdivision(code, k)) return;
  const bool vertical = a.NumbersVertical != 0;
  const double tick = a.TicksInside ? 0.0 : double(a.TickLength);
  if (k == 1) {
    // A decade is written as "10", then ^U, then decade - 1, cut at 15 characters.
    std::string s = kPowerPrefix + std::to_string(decade - 1);
    s.resize(std::min(s.size(), kPowerLabelCapacity));
    if (yAxis) {
      if (vertical)
        MovePointRotated(p, -1.5, 0.75);
      else
        MovePointRotated(p, -double(width), -0.25);
      MovePointInches(p, -2 * tick, 0);  // decade ticks are twice as long
      TrackMinLabelX(p);
    } else {
      if (vertical)
        MovePointRotated(p, -double(width), -0.25);
      else
        MovePointRotated(p, -1.5, -1.25);
      MovePointInches(p, 0, -2 * tick);
      TrackMinLabelY(p);
    }
    Draw(p, s, false);
    return;
  }
  // Any other subdivision is one digit, taken from the row chosen by nine.
  const std::string s = LogSubdivisionDigits[nine ? 1 : 0][static_cast<std::size_t>(k)];
  if (yAxis) {
    if (vertical)
      MovePointRotated(p, -0.5, 0.5);
    else
      MovePointRotated(p, -1.6, -0.25);
    MovePointInches(p, -tick, 0);
    TrackMinLabelX(p);
  } else {
    if (vertical)
      MovePointRotated(p, -1.6, -0.25);
    else
      MovePointRotated(p, -0.5, -1.0);
    MovePointInches(p, 0, -tick);
  }
  Draw(p, s, false);
}

}  // namespace

void DrawYLogPowerLabel(DrawPoint p, std::uint8_t nine, std::int16_t code, float width) {
  DrawLogPowerLabel(p, nine, code, width, true);
}

void DrawXLogPowerLabel(DrawPoint p, std::uint8_t nine, std::int16_t code, float width) {
  DrawLogPowerLabel(p, nine, code, width, false);
}

void ResetTickNumbersForTests() {
  MinLabelX = 0;
  MinLabelY = 0;
}

}  // namespace zk
