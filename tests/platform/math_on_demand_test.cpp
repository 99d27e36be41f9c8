// zkvor loads its math library at the first call of a math function: each
// function must still be that library's own, giving its results to the bit.
#include <gtest/gtest.h>

#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/math_probe_cases.h"

namespace zk {
namespace {

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The line the probe prints for argument i, worked out here with the library
// linked as usual.
std::string Expected(const std::vector<double>& xs, std::size_t i) {
  volatile double v = xs[i], w = xs[(i * 7 + 3) % xs.size()];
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
                Bits(std::atan(X())), Bits(std::cos(X())), Bits(std::exp(X())), Bits(std::fmod(X(), y)),
                Bits(std::hypot(X(), y)), Bits(std::log(X())), Bits(std::log10(X())),
                std::isfinite(X()) && std::fabs(X()) < 1e18 ? std::lround(X()) : 0L, Bits(std::nearbyint(X())),
                Bits(std::pow(X(), y)), Bits(std::sin(X())), Bits(s), Bits(c), Bits(std::sqrt(X())),
                Bits(static_cast<double>(root)), fegetround());
  return line;
}

TEST(MathOnDemand, EachFunctionIsTheLibrarysOwn) {
#ifndef ZK_MATH_PROBE
  GTEST_SKIP() << "the sanitizer and fuzzing builds link the math library as usual";
#else
  FILE* probe = ::popen(ZK_MATH_PROBE, "r");
  ASSERT_NE(probe, nullptr);
  std::vector<std::string> lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, probe)) lines.emplace_back(buffer, std::strcspn(buffer, "\n"));
  ASSERT_EQ(::pclose(probe), 0);
  const std::vector<double> xs = test::MathProbeArguments();
  ASSERT_EQ(lines.size(), xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(lines[i], Expected(xs, i)) << "argument " << xs[i];
#endif
}

}  // namespace
}  // namespace zk
