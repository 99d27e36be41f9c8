#include "platform/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace zk {

namespace {

using number_detail::EightDigits;
using number_detail::IsDigit;
using number_detail::kExactPowersOfTen;

constexpr std::uint64_t kExactIntPowersOfTen[] = {1,           10,           100,           1000,
                                                  10000,       100000,       1000000,       10000000,
                                                  100000000,   1000000000,   10000000000,   100000000000,
                                                  1000000000000, 10000000000000, 100000000000000, 1000000000000000};

// Moves p past the run of digits there and returns its length; the digits are
// appended to mantissa while `count`, the digits taken so far, stays at most 19
// (count goes on counting beyond). Wide: eight bytes at a time where the text has
// them (fractions are long, integer parts mostly short).
template <bool Wide>
[[gnu::always_inline]] inline std::size_t DigitRun(const char*& p, const char* end, std::uint64_t& mantissa, int& count) {
  const char* const start = p;
  if constexpr (Wide && std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      // A byte is a digit when its high nibble and that of the byte plus 6 are
      // both 3. A carry runs only towards later bytes, past the first non-digit.
      constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030;
      const std::uint64_t other = ((v & kHigh) ^ kThrees) | (((v + 0x0606060606060606) & kHigh) ^ kThrees);
      const int run = other ? std::countr_zero(other) / 8 : 8;
      if (run > 0) {
        if (count + run <= 19)
          mantissa = mantissa * kExactIntPowersOfTen[run] + EightDigits((v - kThrees) << (8 * (8 - run)));
        count += run;
        p += run;
      }
      if (run < 8) return static_cast<std::size_t>(p - start);
    }
  }
  for (; p < end && IsDigit(*p); ++p, ++count)
    if (count < 19) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  return static_cast<std::size_t>(p - start);
}

// The decimal exponent of the first non-zero digit of a well-formed number:
// whether a value out of range is too large or too small ("1000e-2" is large).
long long LeadingDigitExponent(std::string_view body) {
  const std::size_t e = body.find_first_of("eE");
  const std::string_view mantissa = body.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::size_t i = e + 1;
    const bool negative = i < body.size() && body[i] == '-';
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    for (; i < body.size(); ++i) exponent = std::min(exponent * 10 + (body[i] - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const std::size_t dot = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return LLONG_MIN;  // zero
  const long long lead = first < dot ? static_cast<long long>(dot - first - 1) : -static_cast<long long>(first - dot);
  return lead + exponent;
}

// The reading of a number that the exact fast path does not take: from_chars.
[[gnu::noinline]] std::optional<double> SlowNumber(const char* start, const char* end, bool negative) {
  // from_chars takes no '+' and no bare leading '.', so hand it a tidied copy.
  std::string_view rest(start, static_cast<std::size_t>(end - start));
  if (rest[0] == '+' || rest[0] == '-') rest.remove_prefix(1);
  std::string body;
  body.reserve(rest.size() + 1);
  if (rest[0] == '.') body += '0';
  body += rest;
  double value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as 0, overflow as infinity; callers check finiteness.
    value = LeadingDigitExponent(body) > 0 ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// ReadNumber on a local cursor. A bool and the value in a register: an
// optional handed back through memory is stored in two parts and read whole,
// which the processor cannot forward and waits for.
[[gnu::always_inline]] inline bool ReadNumberFrom(const char*& p, const char* end, double& result) {
  const char* const start = p;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  std::uint64_t mantissa = 0;
  int count = 0;
  const std::size_t intDigits = DigitRun<false>(p, end, mantissa, count);
  std::size_t fracDigits = 0;
  if (p < end && *p == '.') {
    ++p;
    fracDigits = DigitRun<true>(p, end, mantissa, count);
  }
  if (intDigits + fracDigits == 0) return false;
  long long exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negativeExponent = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* const first = p;
    for (; p < end && IsDigit(*p); ++p)
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
    if (p == first) return false;
    if (negativeExponent) exponent = -exponent;
  }

  // At most 19 digits (leading zeros too) make an exact integer; with a power of
  // ten that is exact as a double too, one rounding gives the nearest double, as
  // from_chars gives it.
  if (count <= 19) {
    const long long scale = exponent - static_cast<long long>(fracDigits);
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    double value = -1;
    if (mantissa == 0) {
      value = 0;
    } else if (mantissa <= kExactLimit && scale >= -22 && scale <= 22) {
      value = scale < 0 ? static_cast<double>(mantissa) / kExactPowersOfTen[-scale]
                        : static_cast<double>(mantissa) * kExactPowersOfTen[scale];
    } else if (scale > 22 && scale <= 22 + 15 && mantissa <= kExactLimit / kExactIntPowersOfTen[scale - 22]) {
      value = static_cast<double>(mantissa * kExactIntPowersOfTen[scale - 22]) * 1e22;
    }
    if (value >= 0) {
      result = negative ? -value : value;
      return true;
    }
  }

  const std::optional<double> slow = SlowNumber(start, p, negative);
  if (slow) result = *slow;
  return slow.has_value();
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && *p == ' ') ++p;
  double value;
  if (!ReadNumber(p, end, value) || p != end) return std::nullopt;
  return value;
}

bool ReadNumberGeneral(const char*& at, const char* end, double& value) {
  // A local cursor, handed back once: through the reference every step would be
  // a store.
  const char* p = at;
  double v;
  const bool read = ReadNumberFrom(p, end, v);
  at = p;
  if (read) value = v;
  return read;
}

std::optional<int> RoundToInt(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  double r = RoundHalfEven(x);
  if (r < static_cast<double>(INT_MIN) || r > static_cast<double>(INT_MAX)) return std::nullopt;
  return static_cast<int>(r);
}

}  // namespace zk
