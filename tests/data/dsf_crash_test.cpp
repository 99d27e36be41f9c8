// Saves killed at every write they make, and failed at every write (that write
// alone, or it and every write after it): each series is wholly old or wholly new
// afterwards, a failed command leaves the file byte for byte as it was where the
// failure passes, and killed saves do not grow the file beyond one save's worth
// of records. The same sweep at full size: tools/dsf_crash_sweep.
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
  // Every write k: killed, failed alone, failed with every write after it.
  EXPECT_EQ(r.Kills, r.Writes);
  EXPECT_EQ(r.Failures, r.Writes);
  EXPECT_EQ(r.LastingFailures, r.Writes);
  RecordProperty("writes", r.Writes);
  EXPECT_LE(r.LargestAfterFurtherSave, r.SavedSize + (r.SavedSize - r.OriginalSize));
  // A save's worth of records was free before: a re-save of as many records needs
  // no more.
  if (c.OldValues == c.NewValues) {
    EXPECT_EQ(r.SavedSize, r.OriginalSize);
  }
}

// The same saves recorded, and replayed as a power loss at every point of them
// would leave the disk. The saves of the sweep reuse the records freed before
// (BuildSweep saved every series twice); the saves over a new run reuse what the
// run before freed, whose last switches it never waited for.
TEST_P(DsfCrashSweep, APowerLossLeavesEverySeriesOldOrNew) {
  const auto [older, index] = GetParam();
  const CrashCase& c = kCases[index];
  constexpr int kSeries = 4;
  SweepSetup s = BuildSweep(Dir / "POWER.DSF", older, kSeries, 2, c.OldValues, c.NewValues, Ui);
  InitWorksheetDeclarations();
  TWkFrm w;
  w.FormCreate();
  auto saveAll = [&w] {
    ErrorFlag = false;
    if (!w.RunScriptColumnAction(ActionCode::SaveColumns, 0, kSeries - 1) || ErrorFlag)
      throw std::runtime_error("the save failed");
  };
  if (c.Worksheet) {
    // Saved, then saved again in a new run of the program.
    s.Steps = {saveAll, [&s, saveAll] {
                 DetachDSF();
                 AttachDSF(s.File);
                 saveAll();
               }};
  } else {
    for (int k = 0; k < kSeries; ++k)
      s.Steps.push_back([k] {
        ErrorFlag = false;
        SaveColumnAsSeries(ColumnTable[static_cast<std::size_t>(k)], ".D.S" + std::to_string(k));
        if (ErrorFlag) throw std::runtime_error("the save failed");
      });
  }
  const PowerLossReport r = PowerLossSweep(s, Ui);
  for (const std::string& p : r.Problems) ADD_FAILURE() << p;
  // Each save waits for the disk at least once.
  EXPECT_GE(r.Syncs, c.Worksheet ? 2 : kSeries);
  EXPECT_GT(r.Disks, r.Syncs);
  RecordProperty("disks", r.Disks);
}

class DsfCrashSweepTwo : public DsfWalkTest {
 protected:
  void TearDown() override {
    FileFaults::Clear();
    DsfWalkTest::TearDown();
  }
};

// Records freed by erasing a series and removing a DSDir serve the next series and
// DSDir in the same run; a power loss at any point leaves every series old, new or
// (the erased one) gone, and no other changed. The file has no free record but
// those of the erase; the first step learns that, so that the erase frees its
// records as it is written and the next save takes them in the same run, before
// the erase need be on the disk.
TEST_F(DsfCrashSweepTwo, APowerLossAmidErasesAndReuseLeavesEverySeriesOldOrNew) {
  auto ok = [] {
    if (ErrorFlag) throw std::runtime_error("a step failed");
  };
  for (bool older : {false, true})
    for (const CrashCase& c : kCases) {
      if (c.Worksheet || c.OldValues == 0) continue;
      SweepSetup s = BuildSweep(Dir / "REUSE.DSF", older, 3, 2, c.OldValues, c.NewValues, Ui, 1);
      s.Steps = {[ok] {
                   MakeDSDir(".G");
                   ok();
                 },
                 [ok] {
                   EraseSeries(".D.S0");
                   ok();
                 },
                 [ok] {
                   SaveColumnAsSeries(ColumnTable[0], ".D.N");
                   ok();
                 },
                 [ok] {
                   MakeDSDir(".E");
                   ok();
                 },
                 [ok] {
                   EraseDSDir(".E");
                   ok();
                 },
                 [ok] {
                   MakeDSDir(".F");
                   SaveColumnAsSeries(ColumnTable[1], ".F.S1");
                   ok();
                 }};
      const std::string name = std::string(older ? "older " : "current ") + c.Name;
      // The steps do reuse what was freed: the new series' header is the erased one's.
      MakeFromTemplates(s.Columns);
      PutFile(s.File, s.Original);
      ResetDsfState();
      AttachDSF(s.File);
      const std::int32_t erased = LookUpDsfPath(".D.S0").Entry.Record;
      RunSteps(s);
      EXPECT_EQ(LookUpDsfPath(".D.N").Entry.Record, erased) << name;
      DetachDSF();

      const PowerLossReport r = PowerLossSweep(s, Ui);
      for (const std::string& p : r.Problems) ADD_FAILURE() << name << ": " << p;
      EXPECT_GT(r.Disks, r.Syncs);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DsfCrashSweep,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, static_cast<int>(std::size(kCases)))),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Older_" : "Current_") +
                                  kCases[std::get<1>(info.param)].Name;
                         });

// Two series replaced in one batch on a disk that stays full: the write that
// fails and every write after it, the putting back included. No header may be
// left naming records that the file no longer has.
TEST_F(DsfCrashSweepTwo, ABatchWhoseUndoFailsLeavesEachSeriesOldOrNew) {
  for (bool older : {false, true}) {
    SweepSetup s = BuildSweep(Dir / "TWO.DSF", older, 2, 0, 70, 130, Ui);
    s.Steps.push_back([] {
      ErrorFlag = false;
      const std::vector<ColumnSave> saves{{&ColumnTable[0], ".D.S0"}, {&ColumnTable[1], ".D.S1"}};
      SaveColumnsAsSeries(saves);
      if (ErrorFlag) throw std::runtime_error("the save set ErrorFlag");
    });
    const SweepReport r = SweepSave(s, Ui);
    for (const std::string& p : r.Problems) ADD_FAILURE() << (older ? "older: " : "current: ") << p;
    EXPECT_GE(r.LastingFailures, 6);
    // A power loss while the failed save is put back.
    for (int k = 1; k <= r.Writes; ++k)
      for (bool lasting : {false, true}) {
        const PowerLossReport p = PowerLossSweep(s, Ui, [k, lasting] {
          if (lasting) FileFaults::FailFrom(k, ENOSPC);
          else FileFaults::FailAt(k, ENOSPC);
        });
        for (const std::string& q : p.Problems)
          ADD_FAILURE() << (older ? "older, " : "current, ") << (lasting ? "from " : "at ") << k << ": " << q;
      }
  }
}

// The n-th write and every write after it fail as on a full disk; syncs and
// truncations work.
void FailWritesFrom(int n) {
  SetFileFaultForTests([n, writes = 0](FileOp op, std::size_t) mutable {
    FileFault f;
    if (op == FileOp::Write && ++writes >= n) f.Error = ENOSPC;
    return f;
  });
}

// A save that fails from its second write on leaves the file longer than its
// RecordCount. While every write still fails (a full copy-on-write file system,
// where even an overwrite in place needs room) the attach cannot mend record 0:
// it attaches the file read-only, with every series whole, and the first attach
// that can write mends it.
TEST_F(DsfCrashSweepTwo, AFileLeftLongerIsAttachedReadOnlyUntilItCanBeMended) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "current");
    // Saved once: no record is free, so the longer series are appended.
    SweepSetup s = BuildSweep(Dir / "LONGER.DSF", older, 2, 1, 70, 130, Ui, 1);
    const std::vector<ColumnSave> saves{{&ColumnTable[0], ".D.S0"}, {&ColumnTable[1], ".D.S1"}};
    auto saveAll = [&] {
      MakeFromTemplates(s.Columns);
      ResetDsfState();
      AttachDSF(s.File);
      SaveColumnsAsSeries(saves);
    };
    std::string problem;
    const SeriesDump before = AttachListLoad(s.File, Ui, problem);
    PutFile(s.File, s.Original);
    saveAll();
    ASSERT_FALSE(ErrorFlag);
    const SeriesDump after = AttachListLoad(s.File, Ui, problem);
    ASSERT_EQ(problem, "");

    PutFile(s.File, s.Original);
    FailWritesFrom(2);
    EXPECT_THROW(saveAll(), RunTimeError);
    DetachDSF();
    const std::string left = FileText(s.File);
    ASSERT_GT(left.size(), s.Original.size());

    FailWritesFrom(1);
    ResetSeriesStore();
    Ui.Clear();
    AttachDSF(s.File);
    EXPECT_FALSE(ErrorFlag);
    EXPECT_TRUE(DsfReadOnly);
    EXPECT_EQ(Ui.Messages(), (std::vector<std::string>{std::string(kDsfDamageFixMessage),
                                                       ShownPath(s.File) + " cannot be written: attached read-only"}));
    Ui.Clear();
    LoadSeriesToColumns(0, "&");
    EXPECT_FALSE(ErrorFlag);
    EXPECT_TRUE(Ui.Messages().empty()) << Joined(Ui.Messages());
    const SeriesDump got = DumpLoaded();
    EXPECT_EQ(got.size(), before.size());
    EXPECT_EQ(OldOrNew(got, before, after), "");
    MakeDSDir(".E");
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(Ui.Messages(), std::vector<std::string>{std::string(kDsfReadOnlyMessage)});
    EXPECT_EQ(FileText(s.File), left);

    FileFaults::Clear();
    DetachDSF();
    Ui.Clear();
    AttachDSF(s.File);
    EXPECT_FALSE(DsfReadOnly);
    EXPECT_EQ(Ui.Messages(), std::vector<std::string>{std::string(kDsfDamageFixMessage)});
    EXPECT_EQ(FileText(s.File).substr(kDsfRecordSize), left.substr(kDsfRecordSize)) << "only record 0 changes";
    DetachDSF();
    Ui.Clear();
    AttachDSF(s.File);
    EXPECT_TRUE(Ui.Messages().empty()) << "mended, yet: " << Joined(Ui.Messages());
    EXPECT_EQ(AttachListLoad(s.File, Ui, problem), got);
    EXPECT_EQ(problem, "");
  }
}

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
