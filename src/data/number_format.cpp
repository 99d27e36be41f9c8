#include "data/number_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace zk {

namespace {

constexpr int kMaxText = static_cast<int>(kNumberTextCapacity);
// Values that are not numbers never reach the store; a formatter that is handed
// one anyway shows what the grid shows for a missing value.
constexpr const char* kNoNumberText = "----";

void AppendPadded(std::string& out, int width, const char* text, int length) {
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(text, static_cast<std::size_t>(length));
}

// Exact powers of ten up to 1E22; the larger ones are the nearest doubles.
constexpr double kPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16,
    1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33,
    1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47, 1e48, 1e49, 1e50,
    1e51, 1e52, 1e53, 1e54, 1e55, 1e56, 1e57, 1e58, 1e59, 1e60, 1e61, 1e62, 1e63, 1e64};
constexpr int kMaxFastFraction = 8;
// With these bounds every power the scaling takes lies in the table.
constexpr double kFastLow = 1E-50, kFastHigh = 1E50;
static_assert(std::size(kPowersOfTen) > 51 + kMaxFastFraction + 1);

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The `Count` last decimal digits of v, ending just before `end`.
template <int Count>
inline void WriteDigits(char* end, std::uint32_t v) {
  if constexpr (Count >= 2) {
    std::memcpy(end - 2, kDigitPairs + 2 * (v % 100), 2);
    WriteDigits<Count - 2>(end - 2, v / 100);
  } else if constexpr (Count == 1) {
    end[-1] = static_cast<char>('0' + v % 10);
  }
}

// The exponent's sign and digits: at least two, as to_chars writes them, and
// at least exponentDigits; exponentDigits 0: two when the exponent has two, else
// four. Returns the end.
inline char* WriteExponent(char* p, int exponent, int exponentDigits) {
  *p++ = exponent < 0 ? '-' : '+';
  const auto e = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
  if (e < 100) {
    for (int k = 2; k < exponentDigits; ++k) *p++ = '0';
    std::memcpy(p, kDigitPairs + 2 * e, 2);
    return p + 2;
  }
  if (exponentDigits == 0) exponentDigits = 4;
  for (int k = 3; k < exponentDigits; ++k) *p++ = '0';
  WriteDigits<3>(p + 3, e);
  return p + 3;
}

// |x| (finite) rounded to Fraction + 1 significant digits, as the integer
// `digits` times 10^(exponent - Fraction), correctly rounded as to_chars rounds.
// Scaling in doubles is off by at most a few units in the last place, far below
// 1E-6 of the last digit kept; a value within that of a half is left to to_chars,
// as are magnitudes beyond the table.
template <int Fraction>
inline bool ScientificDigits(double ax, std::uint32_t& digits, int& exponent) {
  static_assert(Fraction <= kMaxFastFraction);
  if (ax == 0) {
    digits = 0;
    exponent = 0;
    return true;
  }
  if (!(ax >= kFastLow && ax <= kFastHigh)) return false;
  const int e2 = static_cast<int>((std::bit_cast<std::uint64_t>(ax) >> 52) & 0x7FF) - 1023;
  int e10 = (e2 * 78913) >> 18;  // floor(e2 log10 2): the exponent or one below it
  constexpr double kLow = kPowersOfTen[Fraction], kLimit = kPowersOfTen[Fraction + 1];
  auto scale = [ax](int e) {
    const int k = Fraction - e;
    return k >= 0 ? ax * kPowersOfTen[k] : ax / kPowersOfTen[-k];
  };
  double scaled = scale(e10);
  if (scaled >= kLimit) scaled = scale(++e10);
  // Below 1E10, so the integer conversion is floor.
  const double whole = static_cast<double>(static_cast<std::int64_t>(scaled));
  const double rest = scaled - whole;
  if (std::fabs(rest - 0.5) < 1E-6) return false;
  double n = rest > 0.5 ? whole + 1 : whole;
  if (n >= kLimit) {
    n = kLow;
    ++e10;
  }
  if (n < kLow) return false;
  digits = static_cast<std::uint32_t>(n);
  exponent = e10;
  return true;
}

// d (below 10^7) as "d.dddddd" at p: the digits come off the top of a binary
// fraction, two at a time, each by one multiplication instead of divisions.
// 2^48 / 10^6 rounded up errs by less than 1E-8 of the fraction, and that
// error times 10^6 still keeps the last pair whole (number_sweep checks all
// singles).
inline char* WriteSevenDigits(char* p, std::uint32_t d) {
  constexpr std::uint64_t kMask = (std::uint64_t{1} << 48) - 1;
  std::uint64_t y = static_cast<std::uint64_t>(d) * 281474977;  // ceil(2^48 / 10^6)
  p[0] = static_cast<char>('0' + (y >> 48));
  p[1] = '.';
  y = (y & kMask) * 100;
  std::memcpy(p + 2, kDigitPairs + 2 * (y >> 48), 2);
  y = (y & kMask) * 100;
  std::memcpy(p + 4, kDigitPairs + 2 * (y >> 48), 2);
  y = (y & kMask) * 100;
  std::memcpy(p + 6, kDigitPairs + 2 * (y >> 48), 2);
  return p + 8;
}

// The exponent layout of x from its digits and exponent (ScientificDigits).
template <int Fraction>
inline char* WriteExpDigits(char* p, double x, std::uint32_t digits, int exponent, int exponentDigits) {
  *p++ = std::signbit(x) && x != 0 ? '-' : ' ';
  constexpr std::uint32_t kLow = static_cast<std::uint32_t>(kPowersOfTen[Fraction]);
  if constexpr (Fraction == 6) {
    p = WriteSevenDigits(p, digits);
  } else {
    *p++ = static_cast<char>('0' + digits / kLow);
    if constexpr (Fraction > 0) {
      *p++ = '.';
      WriteDigits<Fraction>(p + Fraction, digits % kLow);
      p += Fraction;
    }
  }
  *p++ = 'E';
  return WriteExponent(p, exponent, exponentDigits);
}

// The exponent layout with Fraction digits after the point, or nullptr when the
// fast digits cannot be sure.
template <int Fraction>
char* FastExpLayout(char* buf, double x, int exponentDigits) {
  std::uint32_t digits = 0;
  int exponent = 0;
  if (!ScientificDigits<Fraction>(std::fabs(x), digits, exponent)) return nullptr;
  return WriteExpDigits<Fraction>(buf, x, digits, exponent, exponentDigits);
}

// Sign character, d.ddd with `fraction` digits, "E" and the exponent (see
// WriteExponent). Written at buf, which has room for fraction + 9 characters, the
// longest such text; returns the length.
int ExpLayout(char* buf, double x, int fraction, int exponentDigits) {
  char* end = nullptr;
  switch (fraction) {
    case 0: end = FastExpLayout<0>(buf, x, exponentDigits); break;
    case 1: end = FastExpLayout<1>(buf, x, exponentDigits); break;
    case 2: end = FastExpLayout<2>(buf, x, exponentDigits); break;
    case 3: end = FastExpLayout<3>(buf, x, exponentDigits); break;
    case 4: end = FastExpLayout<4>(buf, x, exponentDigits); break;
    case 5: end = FastExpLayout<5>(buf, x, exponentDigits); break;
    case 6: end = FastExpLayout<6>(buf, x, exponentDigits); break;
    case 7: end = FastExpLayout<7>(buf, x, exponentDigits); break;
    case 8: end = FastExpLayout<8>(buf, x, exponentDigits); break;
    default: break;
  }
  if (end) return static_cast<int>(end - buf);

  char text[128];
  auto res = std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::scientific, fraction);
  char* p = buf;
  *p++ = std::signbit(x) && x != 0 ? '-' : ' ';
  if (res.ec != std::errc()) return 1;  // no width asks for so many digits
  const char* e = std::find(text, res.ptr, 'e');
  p = std::copy(static_cast<const char*>(text), e, p);
  *p++ = 'E';
  int exponent = 0;
  for (const char* q = e + 2; q < res.ptr; ++q) exponent = exponent * 10 + (*q - '0');
  return static_cast<int>(WriteExponent(p, e[1] == '-' ? -exponent : exponent, exponentDigits) - buf);
}

void AppendExpLayout(std::string& out, double x, int fraction, int exponentDigits) {
  char buf[160];
  out.append(buf, static_cast<std::size_t>(ExpLayout(buf, x, fraction, exponentDigits)));
}

void AppendExp(std::string& out, int width, double x) { AppendExpLayout(out, x, std::max(0, width - 7), 0); }

void AppendFixed(std::string& out, int width, int decimals, double x) {
  decimals = std::clamp(decimals, 0, kMaxText);
  if (std::fabs(x) < 1E36) {
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    const int length = static_cast<int>(res.ptr - buf);
    // A longer text would be cut to a number of another magnitude.
    if (res.ec == std::errc() && length <= kMaxText) {
      AppendPadded(out, width, buf, length);
      return;
    }
  }
  AppendExpLayout(out, x, std::max(0, width - 9), 4);
}

void Finish(std::string& out, std::size_t start) {
  if (out.size() - start > kNumberTextCapacity) out.resize(start + kNumberTextCapacity);
}

}  // namespace

void AppendNumber(std::string& out, int width, int spec, double x) {
  const std::size_t start = out.size();
  if (!std::isfinite(x)) {
    out += kNoNumberText;
    return;
  }
  if (spec == kScientificSpec) {
    AppendExp(out, width, x);
  } else if (spec == kFlexibleSpec) {
    const int e = x == 0 ? 0 : static_cast<int>(std::nearbyint(std::log(std::fabs(x)) * 0.43429));
    if (std::abs(e - 1) > width - 7)
      AppendExp(out, width, x);
    else
      AppendFixed(out, width, std::max(0, 6 - e), x);
  } else {
    AppendFixed(out, width, spec, x);
  }
  Finish(out, start);
}

char* WriteExpNumber(char* out, int width, double x) {
  if (!std::isfinite(x)) return std::copy_n(kNoNumberText, 4, out);
  const int fraction = std::max(0, width - 7);
  // Up to 18 digits the text stays within 27 characters: no cut to make.
  if (fraction <= 18) return out + ExpLayout(out, x, fraction, 0);
  char buf[160];
  return std::copy_n(buf, std::min(ExpLayout(buf, x, fraction, 0), kMaxText), out);
}

char* WriteExpFields(char* out, const float* values, int count) {
  constexpr int kBatch = 32;
  std::uint32_t digits[kBatch];
  int exponents[kBatch];
  bool fast[kBatch];
  for (int start = 0; start < count; start += kBatch) {
    const int n = std::min(kBatch, count - start);
    const float* v = values + start;
    // The digits first, each on its own: no call and no text in between, so
    // the processor works on several at once.
    for (int k = 0; k < n; ++k)
      fast[k] = ScientificDigits<6>(std::fabs(static_cast<double>(v[k])), digits[k], exponents[k]);
    for (int k = 0; k < n; ++k) {
      *out++ = ' ';
      out = fast[k] ? WriteExpDigits<6>(out, v[k], digits[k], exponents[k], 0) : WriteExpNumber(out, 13, v[k]);
    }
  }
  return out;
}

std::string FormatNumber(int width, int spec, double x) {
  std::string s;
  AppendNumber(s, width, spec, x);
  return s;
}

std::string FormatAutoNumber(int width, double x) { return FormatNumber(width, kFlexibleSpec, x); }

std::string FormatExpNumber(int width, double x) { return FormatNumber(width, kScientificSpec, x); }

std::string FormatFixedNumber(int width, int decimals, double x) {
  std::string s;
  if (!std::isfinite(x)) return kNoNumberText;
  AppendFixed(s, width, decimals, x);
  Finish(s, 0);
  return s;
}

}  // namespace zk
