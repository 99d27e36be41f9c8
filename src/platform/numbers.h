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
// The same reading for a number that begins at p (no leading blanks) and ends
// where its form ends: p is moved past it. nullopt when no number begins there
// (p then stands where the reading stopped). What follows is the caller's to
// judge: ParseNumber takes the number only when nothing follows.
std::optional<double> ReadNumber(const char*& p, const char* end);

// Round: nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Relies on the default floating-point rounding mode, which nothing changes.
inline double RoundHalfEven(double x) { return std::nearbyint(x); }
// The same rounding into an integer for |x| <= 2^51, inline: without SSE4.1
// nearbyint is a library call, and the rasterisers round millions of times a
// page. Adding and taking away 1.5 * 2^52 leaves x where the spacing of doubles
// is 1, so the addition rounds it exactly as nearbyint does.
inline long long RoundHalfEvenSmall(double x) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
  return static_cast<long long>((x + kShift) - kShift);
}
// Trunc: toward zero.
inline double Trunc(double x) { return std::trunc(x); }

// Round into an int when the result fits, else nullopt (callers refuse it).
std::optional<int> RoundToInt(double x);

}  // namespace zk
