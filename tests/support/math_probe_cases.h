// Arguments for the math functions zkvor loads on demand (ordinary values, the
// ends of each function's range, values where the functions fail), and the
// line of results for one of them. The probe, linked as zkvor is, prints the
// lines; the platform tests make them with the library linked as usual.
#pragma once

#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zk::test {

inline std::vector<double> MathProbeArguments() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> xs{0.0, -0.0, 0.37, -0.37, 1.0, 2.5, -2.5, 3.5, 10.0, 0.1, 1e-300, 5e-324, 1e300, -1e300,
                         709.78, 745.2, -745.2, 1e22, 3.141592653589793, 6.2831853071795862, inf, -inf,
                         std::numeric_limits<double>::quiet_NaN()};
  for (int i = 1; i <= 400; ++i) xs.push_back(0.37 + i * 0.731);
  return xs;
}

inline std::uint64_t MathBits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Every function's result for argument i (and a second argument from the
// list), as bits.
inline std::string MathProbeLine(const std::vector<double>& xs, std::size_t i) {
  volatile double v = xs[i], w = xs[(i * 7 + 3) % xs.size()];  // kept from the compiler
  // Each call reads its argument afresh, so that the compiler cannot merge sin
  // and cos of one value into a call of sincos.
  auto X = [&] { return static_cast<double>(v); };
  const double y = w;
  double s = 0, c = 0;
  sincos(X(), &s, &c);
  const long double root = sqrtl(static_cast<long double>(X()));
  char line[512];
  std::snprintf(line, sizeof line,
                "%" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %ld %" PRIx64
                " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %d",
                MathBits(std::atan(X())), MathBits(std::cos(X())), MathBits(std::exp(X())),
                MathBits(std::fmod(X(), y)), MathBits(std::hypot(X(), y)), MathBits(std::log(X())),
                MathBits(std::log10(X())), std::isfinite(X()) && std::fabs(X()) < 1e18 ? std::lround(X()) : 0L,
                MathBits(std::nearbyint(X())), MathBits(std::pow(X(), y)), MathBits(std::sin(X())), MathBits(s),
                MathBits(c), MathBits(std::sqrt(X())), MathBits(static_cast<double>(root)), fegetround());
  return line;
}

}  // namespace zk::test
