// The number formatter and parser as they were before their fast paths, through
// to_chars and from_chars alone: what differential tests compare the program's
// own against.
#pragma once

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace zk::reference {

namespace detail {

// Fixed text longer than this falls back to the exponent layout, and every formatted result is cut
// to this many characters.
constexpr int kMaxText = 27;

// Right-aligns text in width by padding spaces on the left; text longer than width is kept whole.
inline void AppendPadded(std::string& out, int width, const char* text, int length) {
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(text, static_cast<std::size_t>(length));
}

// Writes a sign column ('-' or a space, so -0 gets a space), the mantissa with fraction decimals,
// 'E', the exponent sign, and at least exponentDigits exponent digits. Example: -1234.5 with
// fraction 2 and 4 digits gives -1.23E+0003.
inline void AppendExpLayout(std::string& out, double x, int fraction, int exponentDigits) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, fraction);
  const char* e = std::find(buf, res.ptr, 'e');
  out += std::signbit(x) && x != 0 ? '-' : ' ';
  out.append(buf, static_cast<std::size_t>(e - buf));
  out += 'E';
  const char* p = e + 1;
  out += *p++;
  const int have = static_cast<int>(res.ptr - p);
  if (have < exponentDigits) out.append(static_cast<std::size_t>(exponentDigits - have), '0');
  out.append(p, static_cast<std::size_t>(have));
}

// The fraction takes width minus 7 characters. A four-digit exponent starting with 00 is cut to
// two digits: E+0003 becomes E+03, while E+0300 stays as it is.
inline void AppendExp(std::string& out, int width, double x) {
  const std::size_t start = out.size();
  AppendExpLayout(out, x, std::max(0, width - 7), 4);
  const std::size_t ePos = out.find('E', start);
  if (out.size() - ePos == 6 && out[ePos + 2] == '0' && out[ePos + 3] == '0') out.erase(ePos + 2, 2);
}

inline void AppendFixed(std::string& out, int width, int decimals, double x) {
  // Magnitudes of 1E36 and above, failed conversions, and text over kMaxText take the exponent
  // layout. Its fraction is width minus 9, and the exponent keeps four digits with no trimming.
  decimals = std::clamp(decimals, 0, kMaxText);
  if (std::fabs(x) < 1E36) {
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    const int length = static_cast<int>(res.ptr - buf);
    if (res.ec == std::errc() && length <= kMaxText) {
      AppendPadded(out, width, buf, length);
      return;
    }
  }
  AppendExpLayout(out, x, std::max(0, width - 9), 4);
}

// Returns the decimal exponent of the first nonzero digit. For 0.00123e5 this is -3 + 5 = 2, and
// for 123.4 it is 2. A body with no nonzero digit returns LLONG_MIN.
inline long long LeadingDigitExponent(std::string_view body) {
  const std::size_t e = body.find_first_of("eE");
  const std::string_view mantissa = body.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::size_t i = e + 1;
    const bool negative = i < body.size() && body[i] == '-';
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    // The exponent saturates at 10^9 so that very long exponent strings cannot overflow.
    for (; i < body.size(); ++i) exponent = std::min(exponent * 10 + (body[i] - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  // Without a dot, the dot position is the end of the mantissa.
  const std::size_t dot = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return LLONG_MIN;
  const long long lead = first < dot ? static_cast<long long>(dot - first - 1) : -static_cast<long long>(first - dot);
  return lead + exponent;
}

}  // namespace detail

// AppendNumber as the worksheet, the dialogs and the TXT writer used it.
inline void AppendNumber(std::string& out, int width, int spec, double x) {
  const std::size_t start = out.size();
  if (!std::isfinite(x)) {
    out += "----";
    return;
  }
  if (spec == -1) {
    detail::AppendExp(out, width, x);
  } else if (spec == -2) {
    // This gives about log10|x|, rounded. For 1234.5 at width 12, e = 3, and |3-1| = 2 is not over
    // 5, so the result is fixed with 3 decimals: "    1234.500".
    const int e = x == 0 ? 0 : static_cast<int>(std::nearbyint(std::log(std::fabs(x)) * 0.43429));
    if (std::abs(e - 1) > width - 7)
      detail::AppendExp(out, width, x);
    else
      detail::AppendFixed(out, width, std::max(0, 6 - e), x);
  } else {
    detail::AppendFixed(out, width, spec, x);
  }
  // The result is capped at 27 characters counted from where this call began, whatever was already
  // in out.
  if (out.size() - start > 27) out.resize(start + 27);
}

inline std::string FormatNumber(int width, int spec, double x) {
  std::string s;
  AppendNumber(s, width, spec, x);
  return s;
}

inline std::string FormatFixedNumber(int width, int decimals, double x) {
  std::string s;
  // Not-finite input gives the bare "----" with no padding.
  if (!std::isfinite(x)) return "----";
  detail::AppendFixed(s, width, decimals, x);
  if (s.size() > 27) s.resize(27);
  return s;
}

// ParseNumber as the grid, the dialogs, TXT files and scripts used it.
inline std::optional<double> ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; ++digits; }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; ++digits; }
  }
  // At least one mantissa digit is required, so "." and "+" are refused.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; ++expDigits; }
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  std::string_view rest = text.substr(start);
  bool negative = false;
  // The sign is taken off here and put back on the result, so "-0" yields -0.0. The body then has
  // no sign for from_chars.
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  std::string body;
  body.reserve(rest.size() + 1);
  // A body such as .5 reaches from_chars as 0.5.
  if (rest[0] == '.') body += '0';
  body += rest;
  double value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // When the magnitude is out of range, a leading digit above 10^0 gives HUGE_VAL; anything else
  // gives 0, as with 1e-400. The sign is applied afterwards.
  if (ec == std::errc::result_out_of_range) {
    value = detail::LeadingDigitExponent(body) > 0 ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace zk::reference
