#include "platform/numbers.h"

#include <charconv>
#include <climits>
#include <string>

namespace zk {

std::optional<double> ParseNumber(std::string_view text) {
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
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; ++expDigits; }
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // from_chars takes no '+' and no bare leading '.', so hand it a tidied copy.
  std::string_view rest = text.substr(start);
  bool negative = false;
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  std::string body;
  body.reserve(rest.size() + 1);
  if (rest[0] == '.') body += '0';
  body += rest;
  double value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as 0, overflow as infinity; callers check finiteness.
    bool expNegative = body.find("e-") != std::string::npos || body.find("E-") != std::string::npos;
    value = expNegative ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<int> RoundToInt(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  double r = RoundHalfEven(x);
  if (r < static_cast<double>(INT_MIN) || r > static_cast<double>(INT_MAX)) return std::nullopt;
  return static_cast<int>(r);
}

}  // namespace zk
