// Linked as zkvor is linked, with the math functions loaded on demand: prints
// each function's result for each argument as bits, one line each, for the
// platform tests to compare with the math library linked as usual.
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/math_probe_cases.h"

namespace {

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace

int main() {
  const std::vector<double> xs = zk::test::MathProbeArguments();
  for (std::size_t i = 0; i < xs.size(); ++i) {
    volatile double v = xs[i], w = xs[(i * 7 + 3) % xs.size()];  // kept from the compiler
    // Each call reads its argument afresh, so that the compiler cannot merge sin
    // and cos of one value into a call of sincos.
    auto X = [&] { return static_cast<double>(v); };
    const double y = w;
    double s = 0, c = 0;
    sincos(X(), &s, &c);
    const long double root = sqrtl(static_cast<long double>(X()));
    std::printf("%" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %ld %" PRIx64
                " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %d\n",
                Bits(std::atan(X())), Bits(std::cos(X())), Bits(std::exp(X())), Bits(std::fmod(X(), y)),
                Bits(std::hypot(X(), y)), Bits(std::log(X())), Bits(std::log10(X())),
                std::isfinite(X()) && std::fabs(X()) < 1e18 ? std::lround(X()) : 0L, Bits(std::nearbyint(X())),
                Bits(std::pow(X(), y)), Bits(std::sin(X())), Bits(s), Bits(c), Bits(std::sqrt(X())),
                Bits(static_cast<double>(root)), fegetround());
  }
  return fesetround(FE_TONEAREST);
}
