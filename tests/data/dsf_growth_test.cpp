// A DSF does not grow without bound: DSDirs made and removed, series saved and
// erased, and series saved again and again, a thousand rounds in one run and
// over several runs (the state a new run of the program starts with), leave the
// file within one round's records of its size after the first round. What was
// freed serves again: an erased series' header as another series' header, a
// removed DSDir's record as another's, except where something may still name it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/dsf_file.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/dsf_walk_env.h"

namespace zk::test {
namespace {

constexpr int kRounds = 1000;
constexpr int kSeriesRecords = 100;

void Fill(int column, int records, float scale) {
  ColumnRecord& c = ColumnTable[static_cast<std::size_t>(column)];
  if (c.StoreLink) FreeSeries(c);
  NewSeries(c, "round");
  for (int i = 0; i < records * kDsfValuesPerRecord; ++i)
    PUTVAL(c, static_cast<std::int16_t>(i - 400), scale + static_cast<float>(i));
}

struct Pattern {
  const char* Name;
  int RoundRecords;  // what one round writes
  std::function<void(int round)> Round;
};

const Pattern kPatterns[] = {
    {"DSDirMadeAndRemoved", 1,
     [](int) {
       MakeDSDir(".T");
       EraseDSDir(".T");
     }},
    {"SeriesSavedAndErased", kSeriesRecords + 1,
     [](int round) {
       Fill(0, kSeriesRecords, static_cast<float>(round));
       SaveColumnAsSeries(ColumnTable[0], ".D.S");
       EraseSeries(".D.S");
     }},
    {"SeriesSavedAgain", kSeriesRecords,
     [](int round) {
       Fill(0, kSeriesRecords, static_cast<float>(round));
       SaveColumnAsSeries(ColumnTable[0], ".D.S");
     }},
};

class DsfGrowthTest : public DsfWalkTest, public ::testing::WithParamInterface<std::tuple<bool, int, int>> {};

TEST_P(DsfGrowthTest, StaysWithinOneRoundOfTheFirst) {
  const auto [older, index, runs] = GetParam();
  const Pattern& p = kPatterns[index];
  const auto file = PathOf("GROW.DSF");
  if (older) {
    DsfFixture::Empty(true, "\\GROW.DSF").WriteTo(file);
    AttachDSF(file);
  } else {
    CreateDSF(file);
  }
  MakeDSDir(".D");
  // Another series, which the rounds must leave as it is.
  Fill(1, 3, -1.0f);
  SaveColumnAsSeries(ColumnTable[1], ".D.KEEP");
  ASSERT_FALSE(ErrorFlag);
  std::uintmax_t afterFirst = 0, largest = 0, last = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round % (kRounds / runs) == 0 && round > 0) {
      // A new run of the program.
      ResetSeriesStore();
      ResetDsfState();
      AttachDSF(file);
    }
    p.Round(round);
    ASSERT_FALSE(ErrorFlag) << "round " << round;
    const std::uintmax_t size = std::filesystem::file_size(file);
    if (round == 0) afterFirst = size;
    largest = std::max(largest, size);
    last = size;
  }
  EXPECT_TRUE(Ui.Messages().empty()) << Ui.Messages().front();
  RecordProperty("after_first_round", static_cast<int>(afterFirst));
  RecordProperty("largest", static_cast<int>(largest));
  RecordProperty("after_last_round", static_cast<int>(last));
  EXPECT_LE(largest, afterFirst + static_cast<std::uintmax_t>(p.RoundRecords) * kDsfRecordSize)
      << "after the first round " << afterFirst << " bytes";
  // What the rounds left reads back.
  ResetSeriesStore();
  ResetDsfState();
  AttachDSF(file);
  LoadSeriesToColumns(0, ".D.KEEP");
  ASSERT_FALSE(ErrorFlag);
  ASSERT_NE(UsedListHead, nullptr);
  EXPECT_EQ(GETVAL(*UsedListHead, -400), -1.0f);
  EXPECT_TRUE(Ui.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Patterns, DsfGrowthTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, 3), ::testing::Values(1, 5)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Older_" : "Current_") +
                                  kPatterns[std::get<1>(info.param)].Name +
                                  (std::get<2>(info.param) == 1 ? "_OneRun" : "_FiveRuns");
                         });

}  // namespace
}  // namespace zk::test
