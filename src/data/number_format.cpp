#include "data/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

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

// Sign character, d.ddd with `fraction` digits, "E", sign and `exponentDigits`
// digits (at least) of the exponent.
void AppendExpLayout(std::string& out, double x, int fraction, int exponentDigits) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, fraction);
  const char* e = std::find(buf, res.ptr, 'e');
  out += std::signbit(x) && x != 0 ? '-' : ' ';
  out.append(buf, static_cast<std::size_t>(e - buf));
  out += 'E';
  const char* p = e + 1;
  out += *p++;  // to_chars always writes the exponent's sign
  const int have = static_cast<int>(res.ptr - p);
  if (have < exponentDigits) out.append(static_cast<std::size_t>(exponentDigits - have), '0');
  out.append(p, static_cast<std::size_t>(have));
}

void AppendExp(std::string& out, int width, double x) {
  const std::size_t start = out.size();
  AppendExpLayout(out, x, std::max(0, width - 7), 4);
  // "E+00dd" loses its two leading zeros.
  const std::size_t ePos = out.find('E', start);
  if (out.size() - ePos == 6 && out[ePos + 2] == '0' && out[ePos + 3] == '0') out.erase(ePos + 2, 2);
}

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
