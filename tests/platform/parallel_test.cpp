/*
 * Checks RunParts: for 0, 1, 2 and 5 parts, each index runs exactly once. A part that throws still
 * lets every other part finish before the exception reaches the caller.
 */
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace zk {
namespace {

TEST(ParallelTest, EveryPartRunsOnceAndAFailureComesAfterAllHaveEnded) {
  for (int parts : {0, 1, 2, 5}) {
    // The counters are atomic because parts may run on several threads at once.
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
    RunParts(parts, [&](int k) { ++runs[static_cast<std::size_t>(k)]; });
    for (int k = 0; k < parts; ++k) EXPECT_EQ(runs[static_cast<std::size_t>(k)], 1) << parts << " parts, part " << k;
  }
  std::atomic<int> ended{0};
  EXPECT_THROW(RunParts(4,
                        [&](int k) {
                          ++ended;
                          if (k == 2) throw std::runtime_error("part 2");
                        }),
               std::runtime_error);
  // The count reaches 4 only if the throw waited for every part to end.
  EXPECT_EQ(ended, 4);
  EXPECT_GE(ParallelParts(), 1);
  EXPECT_LE(ParallelParts(), 4);
}

}  // namespace
}  // namespace zk
