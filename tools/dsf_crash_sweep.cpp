// Kills DSF saves at every write they make, at full size, and fails them at every
// write, as the tests do on small files: 510 series saved over themselves with
// equal, longer and shorter lengths and 510 new series; one save a column, the
// worksheet's save of all columns and the script's WWCOLSAVE; both generations.
// After each kill the file must attach, list and load with every series wholly
// old or new, and a further save must leave it no larger than one uninterrupted
// save and one save's worth of records more; after each failed write the file
// must be byte for byte as the command found it; after a write that fails with
// every write after it, the file must attach with every series old or new, and
// the same save must then work. Prints a line a sweep, and every
// problem found; exit status 1 when there was one.
//
//   build/tools/dsf_crash_sweep [--stride N] [--only TEXT] [--skip TEXT] [--series N] [--power] [folder]
//
// --stride N kills and fails at every N-th write only; --only runs the sweeps
// whose name contains TEXT, --skip leaves out those whose name does; --series
// saves fewer than 510 columns. --power replays each sweep's saves as a power
// loss at every N-th file operation would leave the disk (tests/support), instead
// of killing and failing them. The folder is a memory file system where there is
// one, since the saves wait for the disk. The current generation's series hold 11,000
// values from row -400 (12,401 when longer), the older generation's 1,240
// (1,364), since its files hold 65,535 records.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/dsf_crash_sweep.h"
#include "../tests/support/scratch_dir.h"
#include "data/column_selection.h"
#include "data/worksheet.h"
#include "data/worksheet_columns.h"
#include "platform/clock.h"
#include "shell/batch_commands.h"
#include "shell/batch_scanner.h"
#include "shell/startup.h"

using namespace zk;
using namespace zk::test;

namespace {

enum class How { OneByOne, Worksheet, Script };

struct Sweep {
  std::string Name;
  bool Older;
  How Saves;
  int OldValues, NewValues;  // OldValues 0: new series
};

std::string text;
std::vector<std::string> params;
ScriptScanner scan;

bool RunScript(const std::string& script) {
  text = script;
  scan.Attach(&text, &params);
  scan.ResetScript();
  return RunStatements(scan).What != StatementOutcome::Result::Failed;
}

}  // namespace

int main(int argc, char** argv) {
  int stride = 1, series = kColumnCount;
  bool power = false;
  std::string only, skip;
  std::filesystem::path folder = ScratchRoot() / ("zk_crash_sweep_" + std::to_string(::getpid()));
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--stride" && i + 1 < argc) stride = std::max(1, std::atoi(argv[++i]));
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--skip" && i + 1 < argc) skip = argv[++i];
    else if (a == "--series" && i + 1 < argc) series = std::clamp(std::atoi(argv[++i]), 1, kColumnCount);
    else if (a == "--power") power = true;
    else folder = a;
  }
  std::filesystem::create_directories(folder);
  SetClockSource([] { return LocalDateTime{2024, 5, 6, 7, 8, 9}; });
  ScriptedUi ui;
  ScopedUi scope(ui);
  ResetProgramState();
  CreateProgramWindows();
  ui.RecordCursor = false;

  std::vector<Sweep> sweeps;
  for (bool older : {false, true}) {
    // The worksheet has 12,401 rows; an older file holds 65,535 records.
    const int n = older ? 1240 : 11000, most = older ? 1364 : 12401;
    const char* gen = older ? "older" : "current";
    for (How how : {How::OneByOne, How::Worksheet, How::Script}) {
      const char* mode = how == How::OneByOne ? "one-by-one" : how == How::Worksheet ? "worksheet" : "WWCOLSAVE";
      const struct {
        const char* What;
        int Old, New;
      } lengths[] = {{"equal", n, n}, {"longer", n, most}, {"shorter", n, n / 2}, {"new", 0, n}};
      for (const auto& l : lengths)
        sweeps.push_back({std::string(gen) + " " + mode + " " + l.What, older, how, l.Old, l.New});
    }
  }

  bool anyProblem = false;
  if (power)
    std::printf("%-32s %9s %7s %9s %9s\n", "sweep", "file ops", "syncs", "disks", "seconds");
  else
    std::printf("%-32s %7s %7s %9s %9s %12s %12s %12s %9s\n", "sweep", "writes", "kills", "failures", "lasting",
                "before", "saved", "largest", "seconds");
  for (const Sweep& w : sweeps) {
    if (!only.empty() && w.Name.find(only) == std::string::npos) continue;
    if (!skip.empty() && w.Name.find(skip) != std::string::npos) continue;
    SweepSetup s = BuildSweep(folder / "SWEEP.DSF", w.Older, series, 3, w.OldValues, w.NewValues, ui);
    s.Stride = stride;
    s.LoadPatterns = {".D.S*", ".O*", ".D.O*"};
    switch (w.Saves) {
      case How::OneByOne:
        for (int k = 0; k < series; ++k)
          s.Steps.push_back([k] {
            ErrorFlag = false;
            SaveColumnAsSeries(ColumnTable[static_cast<std::size_t>(k)], ".D.S" + std::to_string(k));
            if (ErrorFlag) throw std::runtime_error("save refused");
          });
        break;
      case How::Worksheet:
        s.Steps.push_back([series] {
          ErrorFlag = false;
          if (!WkFrm->RunScriptColumnAction(ActionCode::SaveColumns, 0, series - 1) || ErrorFlag)
            throw std::runtime_error("save refused");
        });
        break;
      case How::Script:
        s.Steps.push_back([series, &ui] {
          const std::string statement = "WWCOLSAVE(A.." + ColumnLetters(series - 1) + ");";
          if (!RunScript(statement)) throw std::runtime_error(statement + ": " + Joined(ui.Messages()));
        });
        break;
    }
    if (power) {
      const PowerLossReport p = PowerLossSweep(s, ui);
      std::printf("%-32s %9d %7d %9d %9.1f\n", w.Name.c_str(), p.Events, p.Syncs, p.Disks, p.Seconds);
      std::fflush(stdout);
      for (const std::string& q : p.Problems) {
        std::printf("  %s", q.c_str());
        if (q.empty() || q.back() != '\n') std::printf("\n");
        anyProblem = true;
      }
      continue;
    }
    const SweepReport r = SweepSave(s, ui);
    std::printf("%-32s %7d %7d %9d %9d %12llu %12llu %12llu %9.1f\n", w.Name.c_str(), r.Writes, r.Kills, r.Failures,
                r.LastingFailures,
                static_cast<unsigned long long>(r.OriginalSize), static_cast<unsigned long long>(r.SavedSize),
                static_cast<unsigned long long>(r.LargestAfterFurtherSave), r.Seconds);
    std::fflush(stdout);
    for (const std::string& p : r.Problems) {
      std::printf("  %s", p.c_str());
      if (p.empty() || p.back() != '\n') std::printf("\n");
      anyProblem = true;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return anyProblem ? 1 : 0;
}
