// The number texts of the worksheet, the value dialogs, the reports and the
// graph dialogs. Locale-free; every result holds at most 27 characters.
#pragma once

#include <cstddef>
#include <string>

namespace zk {

inline constexpr std::size_t kNumberTextCapacity = 27;

// Display specs (ColumnDecimalSpec): -2 flexible, -1 scientific, 0..9 fixed decimals.
inline constexpr int kFlexibleSpec = -2;
inline constexpr int kScientificSpec = -1;

// spec -1: FormatExpNumber; spec -2: FormatAutoNumber; otherwise the fixed form
// with spec decimals.
std::string FormatNumber(int width, int spec, double x);
// Fixed form with max(0, 6 - e) decimals where e is the rounded decimal
// exponent, or the exponent form when |e - 1| > width - 7.
std::string FormatAutoNumber(int width, double x);
// Sign character, one digit, ".", width - 7 digits, "E", sign, exponent; the
// exponent has two digits when it fits in two (then exactly width characters).
std::string FormatExpNumber(int width, double x);
// x rounded to `decimals` places, right-aligned in `width`; longer when it does
// not fit. Magnitudes from 1E36 up, and any text that would not fit in 27
// characters, take the exponent layout with four exponent digits in `width`.
std::string FormatFixedNumber(int width, int decimals, double x);

// FormatExpNumber(width, x) written at `out`, which has room for 27 characters;
// returns the end of the text.
char* WriteExpNumber(char* out, int width, double x);
// For each of values[0 .. count): a blank, then WriteExpNumber(out, 13, value),
// which for a single is 13 characters; returns the end. The TXT writer's row,
// faster than one by one: the digits of many are worked out side by side.
char* WriteExpFields(char* out, const float* values, int count);

// Appends instead of returning: the grid builds thousands of texts a frame.
void AppendNumber(std::string& out, int width, int spec, double x);

}  // namespace zk
