// Locale-free number reading and the program's rounding rules.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace zk {

// The one strict decimal parser of the grid, the dialogs, TXT files and scripts:
// optional leading blanks, optional sign, digits with an optional decimal point
// and fraction, an optional exponent; nothing may follow.
std::optional<double> ParseNumber(std::string_view text);
// The same reading for a number that begins at p (no leading blanks) and ends
// where its form ends: p is moved past it and value set. False when no number
// begins there (p then stands where the reading stopped). What follows is the
// caller's to judge: ParseNumber takes the number only when nothing follows.
// (A bool and a double, not an optional: a table reader's hot loop would copy
// the optional through memory.)
inline bool ReadNumber(const char*& p, const char* end, double& value);
// ReadNumber for every form but the one it reads inline.
bool ReadNumberGeneral(const char*& p, const char* end, double& value);

namespace number_detail {

inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of eight digits, the first in the lowest byte, each 0..9.
inline std::uint32_t EightDigits(std::uint64_t v) {
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) + (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
  return static_cast<std::uint32_t>(v);
}

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// |value| of d.ddddddE+dd at p (12 bytes there), the form the TXT writer gives
// every number, when the text is exactly that and the one rounding of an exact
// mantissa by an exact power of ten gives it; else false.
inline bool ReadTxtForm(const char* p, const char* end, double& value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  // Digit, point, six digits: the point's byte made a digit for the test. A byte
  // is a digit when its high nibble and that of the byte plus 6 are both 3.
  const std::uint64_t w = v ^ (std::uint64_t{'.' ^ '0'} << 8);
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030;
  if ((((w & kHigh) ^ kThrees) | (((w + 0x0606060606060606) & kHigh) ^ kThrees)) != 0 || p[1] != '.') return false;
  if ((p[8] != 'E' && p[8] != 'e') || (p[9] != '+' && p[9] != '-') || !IsDigit(p[10]) || !IsDigit(p[11])) return false;
  if (end - p > 12 && IsDigit(p[12])) return false;
  // The seven digits as one number: a leading 0, the first digit where the point
  // stood, then the six.
  const std::uint64_t x = w - kThrees;
  const std::uint64_t mantissa = EightDigits((x & ~std::uint64_t{0xFFFF}) | ((x & 0xFF) << 8));
  const int exponent = (p[9] == '-' ? -1 : 1) * ((p[10] - '0') * 10 + (p[11] - '0')) - 6;
  if (exponent < -22 || exponent > 22) return false;
  value = exponent < 0 ? static_cast<double>(mantissa) / kExactPowersOfTen[-exponent]
                       : static_cast<double>(mantissa) * kExactPowersOfTen[exponent];
  return true;
}

// The number of digits at p, up to eight (eight bytes there).
inline int DigitsInEight(std::uint64_t v) {
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030;
  const std::uint64_t other = ((v & kHigh) ^ kThrees) | (((v + 0x0606060606060606) & kHigh) ^ kThrees);
  return other ? std::countr_zero(other) / 8 : 8;
}

// |value| of d.f..fE+dd at p, the form simulations print their values in: one
// digit, the point, 1 to 15 digits, an exponent of one to three digits with or
// without its sign (e or E), when the text is exactly that, at least eight
// bytes follow the point and the one rounding of an exact mantissa by an exact
// power of ten gives it; p is moved past it. Else false and p as it was.
inline bool ReadScientificForm(const char*& p, const char* end, double& value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (end - p < 10 || !IsDigit(p[0]) || p[1] != '.') return false;
  const char* q = p + 2;
  std::uint64_t v;
  std::memcpy(&v, q, 8);
  int digits = DigitsInEight(v);
  if (digits == 0) return false;
  constexpr std::uint64_t kThrees = 0x3030303030303030;
  std::uint64_t mantissa = static_cast<std::uint64_t>(p[0] - '0') * static_cast<std::uint64_t>(kExactPowersOfTen[digits]) +
                           EightDigits((v - kThrees) << (8 * (8 - digits)));
  q += digits;
  if (digits == 8 && end - q >= 8) {
    std::memcpy(&v, q, 8);
    const int more = DigitsInEight(v);
    if (more == 8) return false;
    if (more > 0) {
      mantissa = mantissa * static_cast<std::uint64_t>(kExactPowersOfTen[more]) + EightDigits((v - kThrees) << (8 * (8 - more)));
      q += more;
      digits += more;
    }
  }
  if (q == end || (*q != 'e' && *q != 'E')) return false;
  ++q;
  const bool negative = q < end && *q == '-';
  q += q < end && (*q == '-' || *q == '+');
  int exponent = 0, exponentDigits = 0;
  for (; q < end && IsDigit(*q); ++q, ++exponentDigits) {
    if (exponentDigits == 3) return false;
    exponent = exponent * 10 + (*q - '0');
  }
  if (exponentDigits == 0) return false;
  const int scale = (negative ? -exponent : exponent) - digits;
  if (mantissa == 0) {
    value = 0;
  } else {
    if (mantissa > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return false;
    value = scale < 0 ? static_cast<double>(mantissa) / kExactPowersOfTen[-scale]
                      : static_cast<double>(mantissa) * kExactPowersOfTen[scale];
  }
  p = q;
  return true;
}

// |value| of w.f at p, the fixed form of a table's first column (a time, an
// index): 1 to 7 digits, the point, 1 to 7 digits, when no exponent follows
// and at least 16 bytes from p on are the text's (the digits are read eight
// at a time); p is moved past it. Else false and p as it was. The mantissa has
// at most 14 digits, so the one rounding by an exact power of ten gives it.
inline bool ReadFixedForm(const char*& p, const char* end, double& value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (end - p < 16) return false;
  std::uint64_t v, f;
  std::memcpy(&v, p, 8);
  const int whole = DigitsInEight(v);
  if (whole == 0 || whole == 8 || p[whole] != '.') return false;
  const char* q = p + whole + 1;
  std::memcpy(&f, q, 8);
  const int fraction = DigitsInEight(f);
  if (fraction == 0 || fraction == 8) return false;
  q += fraction;
  if (*q == 'e' || *q == 'E') return false;
  constexpr std::uint64_t kThrees = 0x3030303030303030;
  const std::uint64_t mantissa =
      static_cast<std::uint64_t>(EightDigits((v - kThrees) << (8 * (8 - whole)))) *
          static_cast<std::uint64_t>(kExactPowersOfTen[fraction]) +
      EightDigits((f - kThrees) << (8 * (8 - fraction)));
  value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
  p = q;
  return true;
}

}  // namespace number_detail

// Inline for the TXT writer's form, the scientific form of simulations and
// the fixed form of a first column: a table holds hundreds of thousands.
inline bool ReadNumber(const char*& p, const char* end, double& value) {
  const bool sign = p < end && (*p == '-' || *p == '+');
  const char* q = p + sign;
  if (end - q >= 12 && number_detail::ReadTxtForm(q, end, value)) {
    if (sign && *p == '-') value = -value;
    p = q + 12;
    return true;
  }
  if (number_detail::ReadScientificForm(q, end, value) || number_detail::ReadFixedForm(q, end, value)) {
    if (sign && *p == '-') value = -value;
    p = q;
    return true;
  }
  return ReadNumberGeneral(p, end, value);
}

// Round: nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Relies on the default floating-point rounding mode, which nothing changes.
// nearbyint's result, inline: below 2^52 adding and taking away 2^52 leaves the
// magnitude where the spacing of doubles is 1; from there on (and for infinities
// and NaNs) x is its own result. The sign is x's, so -0.3 gives -0.
inline double RoundHalfEven(double x) {
  constexpr double kWhole = 4503599627370496.0;  // 2^52
  const double magnitude = std::fabs(x);
  if (!(magnitude < kWhole)) return x;
  return std::copysign((magnitude + kWhole) - kWhole, x);
}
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
