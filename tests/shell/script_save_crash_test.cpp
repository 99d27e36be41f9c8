// The script saves killed at every write they make, and failed at every write:
// WWCOLSAVE of a column range and @SERIESCOPY leave each series old or new, and a
// failed statement leaves the DSF as it was.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/clock.h"
#include "script_fixture.h"
#include "support/dsf_crash_sweep.h"

namespace zk {
namespace {

class ScriptSaveCrash : public ScriptFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    SetClockSource([] { return LocalDateTime{2024, 5, 6, 7, 8, 9}; });
  }
  void TearDown() override {
    test::FileFaults::Clear();
    SetClockSource({});
    ScriptFixture::TearDown();
  }
  // One statement as a step of the sweep: a failed statement throws.
  std::function<void()> Statement(const std::string& s) {
    return [this, s] {
      if (!Run(s)) throw std::runtime_error(s + ": " + Joined(ui.Messages()));
    };
  }
};

TEST_P(ScriptSaveCrash, ColumnSaveAndSeriesCopy) {
  test::SweepSetup s = test::BuildSweep(dir / "SCRIPT.DSF", GetParam(), 6, 2, 70, 100, ui);
  s.Steps = {Statement("WWCOLSAVE(A..F);"), Statement("@SERIESCOPY(.D.S0,.D.COPY);")};
  const test::SweepReport r = test::SweepSave(s, ui);
  for (const std::string& p : r.Problems) ADD_FAILURE() << p;
  EXPECT_EQ(r.Kills, r.Writes);
  EXPECT_GE(r.Writes, 6);
  RecordProperty("writes", r.Writes);
}

INSTANTIATE_TEST_SUITE_P(Generations, ScriptSaveCrash, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Older" : "Current"); });

}  // namespace
}  // namespace zk
