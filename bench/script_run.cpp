// Whole graph scripts in process: 33 series loaded from a DSF, 32 curves, the
// graph, the GRL and GRD saves; and long runs of cursor moves and lines (twice
// the statements should take twice the time).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/dsf_file.h"
#include "data/dsf_transfer.h"
#include "data/series_store.h"
#include "data/worksheet_columns.h"
#include "platform/scripted_ui.h"
#include "shell/batch_commands.h"
#include "shell/startup.h"

extern char** environ;

namespace {

using namespace zk;

// The directory is made once per process on the first call and reused afterwards; the process id
// in its name keeps two benchmark runs at the same time from sharing files.
std::filesystem::path Scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("zk_bench_run_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// X and 32 Y series of 12,401 values (rows -400..12000), built once.
void BuildDsf() {
  // The static initialiser runs the build only once per process, so every benchmark that calls
  // BuildDsf shares the same BIG.DSF; the program state is reset before and after, so the columns
  // used to build it are left empty.
  static bool done = [] {
    ResetProgramState();
    CreateDSF(Scratch() / "BIG.DSF");
    // c runs from 0 to 32 inclusive, giving 33 series: column 0 holds the row number as X, and
    // column c holds sin(i * 0.001 * c), so column 2 at row 500 holds sin(1.0).
    for (int c = 0; c <= 32; ++c) {
      ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
      NewSeries(r, "");
      // Rows -400 to 12000 give 12,401 values, all within the int16 range of the row argument.
      for (int i = -400; i <= 12000; ++i)
        PUTVAL(r, static_cast<std::int16_t>(i), c == 0 ? i : std::sin(i * 0.001 * c));
      SaveColumnAsSeries(r, "s" + std::to_string(c));
    }
    ResetProgramState();
    return true;
  }();
  (void)done;
}

// Only a Failed outcome counts as failure, so statement lists without END, such as the loads and
// the curves, still pass.
bool RunScript(const std::string& text) {
  static const std::vector<std::string> rows(10);
  ScriptScanner scan;
  scan.Attach(&text, &rows);
  scan.ResetScript();
  return RunStatements(scan).What != StatementOutcome::Result::Failed;
}

void GraphOf32Curves(benchmark::State& state) {
  BuildDsf();
  std::string loads, curves;
  for (int c = 0; c <= 32; ++c) loads += "@LOAD(" + ColumnLetters(c) + ",s" + std::to_string(c) + ");\r\n";
  for (int c = 1; c <= 32; ++c) curves += "GWCURVENEWDEF(" + ColumnLetters(c) + ",A,-400,12000);\r\n";
  const std::string saves = "DWFILESAVE('" + (Scratch() / "BIG").string() + "'); GWFILESAVE('" +
                            (Scratch() / "BIG").string() + "');\r\n";
  ScriptedUi ui;
  ScopedUi scope{ui};
  for (auto _ : state) {
    // Resetting the program, making its windows and attaching the DSF happen untimed in every
    // iteration, so each timed run starts from the same empty program.
    state.PauseTiming();
    ResetProgramState();
    CreateProgramWindows();
    AttachDSF(Scratch() / "BIG.DSF");
    state.ResumeTiming();
    // The && chain skips every later script once one fails.
    bool ok = RunScript(loads);
    ok = ok && RunScript(curves);
    ok = ok && RunScript("GWGODODRAWGRAPH;");
    ok = ok && RunScript(saves);
    if (!ok) state.SkipWithError("the script failed");
  }
  // Leaves no program state behind for the benchmarks that run after this one.
  ResetProgramState();
}
BENCHMARK(GraphOf32Curves)->Unit(benchmark::kMillisecond);

// The steps of the graph script one by one.
void GraphScriptStep(benchmark::State& state) {
  BuildDsf();
  std::string loads, curves;
  for (int c = 0; c <= 32; ++c) loads += "@LOAD(" + ColumnLetters(c) + ",s" + std::to_string(c) + ");";
  for (int c = 1; c <= 32; ++c) curves += "GWCURVENEWDEF(" + ColumnLetters(c) + ",A,-400,12000);";
  const std::string grl = "DWFILESAVE('" + (Scratch() / "BIG").string() + "');";
  // The null slot stands for the plot statement, which is held separately in plot; the index is
  // the benchmark argument.
  const std::string* steps[] = {&loads, &curves, nullptr, &grl};
  const std::string plot = "GWGODODRAWGRAPH;";
  const int step = static_cast<int>(state.range(0));
  ScriptedUi ui;
  ScopedUi scope{ui};
  for (auto _ : state) {
    state.PauseTiming();
    ResetProgramState();
    CreateProgramWindows();
    AttachDSF(Scratch() / "BIG.DSF");
    // The earlier steps run untimed, so the timed step finds the state it needs; for step 3, the
    // GRL save, the loads, the curves and the plot run first. Their outcomes are not checked.
    for (int s = 0; s < step; ++s) RunScript(steps[s] ? *steps[s] : plot);
    state.ResumeTiming();
    if (!RunScript(steps[step] ? *steps[step] : plot)) state.SkipWithError("the step failed");
  }
  ResetProgramState();
}
// 0 loads, 1 curve definitions, 2 plot, 3 GRL save.
BENCHMARK(GraphScriptStep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void MovesAndLines(benchmark::State& state) {
  // Each repeated line holds two statements, so range(0) / 2 lines give range(0) statements:
  // Arg(10000) builds 5,000 lines.
  std::string text = "DWMAAF(1,1); DWMBAF(1.5,1);\r\n";
  for (long i = 0; i < state.range(0) / 2; ++i) text += "DWMARF(0.0001,0.0001); DWDRAWLINE;\r\n";
  text += "END\r\n";
  ScriptedUi ui;
  ScopedUi scope{ui};
  // The program is set up once, outside the loop, and is not reset between iterations.
  ResetProgramState();
  CreateProgramWindows();
  for (auto _ : state) {
    if (!RunScript(text)) state.SkipWithError("the script failed");
  }
  ResetProgramState();
}
BENCHMARK(MovesAndLines)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same script in a zkvor process without a display, from start to exit.
void GraphOf32CurvesProcess(benchmark::State& state) {
  BuildDsf();
  // The child process attaches the DSF itself, and its saves go under BIGP, apart from the BIG
  // files written by the in-process benchmark.
  std::string text = "WWATTACH('" + (Scratch() / "BIG").string() + "');\r\n";
  for (int c = 0; c <= 32; ++c) text += "@LOAD(" + ColumnLetters(c) + ",s" + std::to_string(c) + ");\r\n";
  for (int c = 1; c <= 32; ++c) text += "GWCURVENEWDEF(" + ColumnLetters(c) + ",A,-400,12000);\r\n";
  text += "GWGODODRAWGRAPH;\r\nDWFILESAVE('" + (Scratch() / "BIGP").string() + "');\r\nGWFILESAVE('" +
          (Scratch() / "BIGP").string() + "');\r\n@QUIT;\r\nEND\r\n";
  std::ofstream(Scratch() / "big.zks", std::ios::binary) << text;
  const std::string script = (Scratch() / "big").string();
  std::vector<std::string> env;
  // DISPLAY and WAYLAND_DISPLAY are dropped from the copied environment, so the child runs without
  // a display.
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0) env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Always this build's program, never the one named by an environment variable.
  std::string program = ZK_ZKVOR;
  char* argv[] = {program.data(), const_cast<char*>(script.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    // A failed spawn ends the loop, while a bad exit status only marks the error.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("cannot start zkvor");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("zkvor failed");
  }
}
BENCHMARK(GraphOf32CurvesProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
