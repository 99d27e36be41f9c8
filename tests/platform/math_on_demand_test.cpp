// zkvor loads its math library at the first call of a math function: each
// function must still be that library's own, giving its results to the bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/math_probe_cases.h"

namespace zk {
namespace {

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
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(lines[i], test::MathProbeLine(xs, i)) << "argument " << xs[i];
#endif
}

}  // namespace
}  // namespace zk
