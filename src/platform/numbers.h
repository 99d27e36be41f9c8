// Locale-free number reading and the program's rounding rules.
#pragma once

#include <cmath>
#include <optional>
#include <string_view>

namespace zk {

// The one strict decimal parser of the grid, the dialogs, TXT files and scripts:
// optional leading blanks, optional sign, digits with an optional decimal point
// and fraction, an optional exponent; nothing may follow.
std::optional<double> ParseNumber(std::string_view text);

// Round: nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Relies on the default floating-point rounding mode, which nothing changes.
inline double RoundHalfEven(double x) { return std::nearbyint(x); }
// Trunc: toward zero.
inline double Trunc(double x) { return std::trunc(x); }

// Round into an int when the result fits, else nullopt (callers refuse it).
std::optional<int> RoundToInt(double x);

}  // namespace zk
