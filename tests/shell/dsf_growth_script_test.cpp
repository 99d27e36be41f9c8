// WWMKDSDIR and WWDELDSDIR a thousand times, in one run and over several runs of
// zkvor: the DSF stays within one round's records of its size after the first
// round, since a removed DSDir's record serves the next one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/dsf_format.h"
#include "platform/file_services.h"
#include "script_fixture.h"

namespace zk {
namespace {

constexpr const char* kRound = "WWMKDSDIR('.T'); WWDELDSDIR('.T');\r\n";

std::string Rounds(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kRound;
  return s;
}

class DsfGrowthScript : public ScriptFixture {
 protected:
  // zkvor started by another program, without a display, in the folder.
  int RunZkvor(const std::string& script, std::string& err) {
    std::ofstream(dir / "ROUNDS.ZKS", std::ios::binary) << script << "END\r\n";
    const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + ZK_ZKVOR +
                                "' ROUNDS </dev/null >/dev/null 2>'" + (dir / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    err = ReadFileBytes(dir / "stderr").value_or("");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

TEST_F(DsfGrowthScript, DSDirsMadeAndRemovedUseTheSameRecords) {
  const auto file = dir / "ONE.DSF";
  Given("WWCREATE('" + (dir / "ONE").string() + "');" + kRound);
  const std::uintmax_t first = std::filesystem::file_size(file);
  Given(Rounds(999));
  EXPECT_LE(std::filesystem::file_size(file), first + kDsfRecordSize);
}

TEST_F(DsfGrowthScript, OverRunsOfTheProgramToo) {
  std::string err;
  ASSERT_EQ(RunZkvor(std::string("WWCREATE('RUNS');") + kRound, err), 0) << err;
  const std::uintmax_t first = std::filesystem::file_size(dir / "RUNS.DSF");
  for (int run = 0; run < 5; ++run) {
    ASSERT_EQ(RunZkvor("WWATTACH('RUNS');" + Rounds(200), err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_LE(std::filesystem::file_size(dir / "RUNS.DSF"), first + kDsfRecordSize) << "run " << run;
  }
}

}  // namespace
}  // namespace zk
