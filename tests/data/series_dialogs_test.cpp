#include <gtest/gtest.h>

#include <string>

#include "data/series_dialogs.h"

namespace zk {
namespace {

TEST(IsValidSeriesName, PartsOfUpTo27AndNoPatternCharacters) {
  const std::string p27(27, 'P'), p28(28, 'P');
  struct Case { std::string name; bool valid; };
  const Case cases[] = {{".A.B.PRESSURE", true}, {"." + p27, true},  {p27 + ".X", true}, {"", true},
                        {"..A", true},           {"." + p28, false}, {p28, false},       {".A*", false},
                        {"A?", false},           {".A&", false},     {std::string(90, 'A'), false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidSeriesName(c.name), c.valid) << c.name;
  // Cut to 87 first: what lies beyond does not count.
  EXPECT_TRUE(IsValidSeriesName(std::string(".") + std::string(20, 'A') + "." + std::string(20, 'B') + "." +
                                std::string(20, 'C') + "." + std::string(24, 'D') + "*"));
}

}  // namespace
}  // namespace zk
