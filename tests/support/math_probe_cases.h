// Arguments for the math functions zkvor loads on demand: ordinary values,
// the ends of each function's range, and values where the functions fail.
#pragma once

#include <limits>
#include <vector>

namespace zk::test {

inline std::vector<double> MathProbeArguments() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> xs{0.0,
                         -0.0,
                         0.37,
                         -0.37,
                         1.0,
                         2.5,
                         -2.5,
                         3.5,
                         10.0,
                         0.1,
                         1e-300,
                         5e-324,
                         1e300,
                         -1e300,
                         709.78,
                         745.2,
                         -745.2,
                         1e22,
                         3.141592653589793,
                         6.2831853071795862,
                         inf,
                         -inf,
                         std::numeric_limits<double>::quiet_NaN()};
  for (int i = 1; i <= 400; ++i) xs.push_back(0.37 + i * 0.731);
  return xs;
}

}  // namespace zk::test
