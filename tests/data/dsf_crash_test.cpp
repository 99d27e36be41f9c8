// Saves killed at every write they make, and failed at every write: each series
// is wholly old or wholly new afterwards, a failed command leaves the file byte
// for byte as it was, and killed saves do not grow the file beyond one save's
// worth of records. The same sweep at full size: tools/dsf_crash_sweep.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/column_selection.h"
#include "data/dsf_walk_env.h"
#include "data/worksheet.h"
#include "platform/runtime_error.h"
#include "support/dsf_crash_sweep.h"

namespace zk::test {
namespace {

struct CrashCase {
  const char* Name;
  bool Worksheet;  // the worksheet's save of a column range; else one save a column
  int OldValues;   // 0: the series are new
  int NewValues;
};

const CrashCase kCases[] = {
    {"EqualOneByOne", false, 70, 70},     {"LongerOneByOne", false, 70, 130}, {"ShorterOneByOne", false, 70, 20},
    {"NewOneByOne", false, 0, 70},        {"EqualWorksheet", true, 70, 70},   {"LongerWorksheet", true, 70, 130},
    {"ShorterWorksheet", true, 70, 20},   {"NewWorksheet", true, 0, 70},
};

class DsfCrashSweep : public DsfWalkTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {
 protected:
  void TearDown() override {
    FileFaults::Clear();
    DsfWalkTest::TearDown();
  }
};

TEST_P(DsfCrashSweep, EverySeriesOldOrNewAndFailuresChangeNothing) {
  const auto [older, index] = GetParam();
  const CrashCase& c = kCases[index];
  constexpr int kSeries = 8;
  SweepSetup s = BuildSweep(Dir / "SWEEP.DSF", older, kSeries, 3, c.OldValues, c.NewValues, Ui);
  InitWorksheetDeclarations();
  TWkFrm w;
  w.FormCreate();
  auto noError = [] {
    if (ErrorFlag) throw std::runtime_error("the save set ErrorFlag");
  };
  if (c.Worksheet) {
    s.Steps.push_back([&w, noError] {
      ErrorFlag = false;
      if (!w.RunScriptColumnAction(ActionCode::SaveColumns, 0, kSeries - 1)) throw std::runtime_error("refused");
      noError();
    });
  } else {
    for (int k = 0; k < kSeries; ++k)
      s.Steps.push_back([k, noError] {
        ErrorFlag = false;
        SaveColumnAsSeries(ColumnTable[static_cast<std::size_t>(k)], ".D.S" + std::to_string(k));
        noError();
      });
  }
  const SweepReport r = SweepSave(s, Ui);
  for (const std::string& p : r.Problems) ADD_FAILURE() << p;
  // Appends, free records, record 0 and the links: at least three writes.
  EXPECT_GE(r.Writes, 3);
  EXPECT_EQ(r.Kills, r.Writes);
  RecordProperty("writes", r.Writes);
  EXPECT_LE(r.LargestAfterFurtherSave, r.SavedSize + (r.SavedSize - r.OriginalSize));
  // A save's worth of records was free before: a re-save of as many records needs
  // no more.
  if (c.OldValues == c.NewValues) {
    EXPECT_EQ(r.SavedSize, r.OriginalSize);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DsfCrashSweep,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, static_cast<int>(std::size(kCases)))),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Older_" : "Current_") +
                                  kCases[std::get<1>(info.param)].Name;
                         });

// A real full disk: a small tmpfs of a private mount namespace, filled up. Saves
// that need more room fail with the run time's error, and the DSF is byte for
// byte as it was; the next attach finds nothing to mend.
TEST_F(DsfWalkTest, ASaveOnAFullDiskLeavesTheFileAsItWas) {
  const auto small = Dir / "small";
  std::filesystem::create_directories(small);
  // Said through the pipe, which only a body that returns reaches.
  static constexpr std::string_view kNoTmpfs = "no tmpfs: ";
  const ChildResult r = InChild([&](std::string& out) {
    const char* step = ::unshare(CLONE_NEWNS) != 0                                                 ? "unshare"
                       : ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ? "mount of /"
                       : ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0      ? "mount of the tmpfs"
                                                                                            : nullptr;
    if (step) {
      out = std::string(kNoTmpfs) + step + ": " + std::strerror(errno);
      return;
    }
    const auto file = small / "FULL.DSF";
    CreateDSF(file);
    for (int c = 0; c < 3; ++c) {
      FillColumn(c, ".S" + std::to_string(c), 40, false);
      SaveColumnAsSeries(ColumnTable[static_cast<std::size_t>(c)], ".S" + std::to_string(c));
    }
    // Everything else the disk holds.
    {
      std::ofstream filler(small / "FILLER", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    }
    std::error_code ec;
    std::filesystem::resize_file(small / "FILLER", std::filesystem::file_size(small / "FILLER") / 4096 * 4096, ec);
    const std::string before = FileText(file);
    if (ErrorFlag || before.empty()) out += "no file to begin with\n";
    struct Attempt {
      const char* What;
      std::function<void()> Save;
    };
    const Attempt attempts[] = {
        {"a longer series", [] {
           FillColumn(0, ".S0", 31 * 60, true);
           SaveColumnAsSeries(ColumnTable[0], ".S0");
         }},
        {"new series together", [] {
           std::vector<ColumnSave> saves;
           for (int c = 3; c < 9; ++c) {
             FillColumn(c, ".N" + std::to_string(c), 31 * 10, true);
             saves.push_back({&ColumnTable[static_cast<std::size_t>(c)], ".N" + std::to_string(c)});
           }
           SaveColumnsAsSeries(saves);
         }},
    };
    for (const Attempt& a : attempts) {
      Ui.Clear();
      bool failed = false;
      try {
        a.Save();
      } catch (const RunTimeError& e) {
        failed = std::string(e.what()).find(std::strerror(ENOSPC)) != std::string::npos;
      }
      if (!failed) out += std::string(a.What) + ": no full-disk error\n";
      if (FileText(file) != before) out += std::string(a.What) + ": the file changed\n";
      if (!ColumnTable[0].Modified) out += std::string(a.What) + ": the column counts as saved\n";
    }
    std::string problem;
    AttachListLoad(file, Ui, problem);
    out += problem;
    if (FileText(file) != before) out += "the attach changed the file\n";
  });
  if (r.Status == 0 && r.Output.starts_with(kNoTmpfs))
    GTEST_SKIP() << "no private tmpfs here (" << r.Output.substr(kNoTmpfs.size()) << ")";
  EXPECT_EQ(r.Status, 0) << r.Output;
  EXPECT_EQ(r.Output, "");
}

}  // namespace
}  // namespace zk::test
