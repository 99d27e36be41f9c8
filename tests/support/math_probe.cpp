// Linked as zkvor is linked, with the math functions loaded on demand: prints
// each argument's line of results, for the platform tests to compare with the
// math library linked as usual.
#include <cfenv>
#include <cstdio>

#include "support/math_probe_cases.h"

int main() {
  const std::vector<double> xs = zk::test::MathProbeArguments();
  for (std::size_t i = 0; i < xs.size(); ++i) std::printf("%s\n", zk::test::MathProbeLine(xs, i).c_str());
  return fesetround(FE_TONEAREST);
}
