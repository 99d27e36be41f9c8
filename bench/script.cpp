// Scripts: statements through the scanner and a family table (the text is read
// in place, so twice the statements take about twice the time), and a whole
// headless zkvor from start to exit. Each script comes with its lines ended as
// Windows writes them (CR LF), as Linux does (LF) and by CR alone: the three
// should take about the same time.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/series_store.h"
#include "platform/ui.h"
#include "shell/batch_commands.h"
#include "shell/worksheet_commands.h"

extern char** environ;

namespace {

using namespace zk;

// Line ends by the benchmarks' second argument.
constexpr const char* kLineEnds[] = {"\r\n", "\n", "\r"};
constexpr const char* kLineEndNames[] = {"CR LF", "LF", "CR"};

const char* LineEnd(const benchmark::State& state) { return kLineEnds[state.range(1)]; }

void Statements(benchmark::State& state) {
  RegisterWorksheetCommands();
  const std::string end = LineEnd(state);
  std::string text;
  for (long i = 0; i < state.range(0); ++i) text += "WWUSELIMS(0,400);" + end;
  text += "END" + end;
  const std::vector<std::string> rows(10);
  for (auto _ : state) {
    ScriptScanner scan;
    scan.Attach(&text, &rows);
    scan.ResetScript();
    StatementOutcome last = RunStatements(scan);
    if (last.What != StatementOutcome::Result::Ended) state.SkipWithError("the script failed");
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel(kLineEndNames[state.range(1)]);
}
BENCHMARK(Statements)
    ->ArgsProduct({{200000, 1000000}, {0, 1, 2}})
    ->ArgNames({"statements", "ends"})
    ->Unit(benchmark::kMillisecond);

// The program the process benchmarks start: ZK_BENCH_ZKVOR names another build's
// (to compare two builds run by run), else this build's.
std::string ProgramUnderTest() {
  const char* other = std::getenv("ZK_BENCH_ZKVOR");
  return other && *other ? other : ZK_ZKVOR;
}

// The environment of the process benchmarks: this one's without a display.
std::vector<std::string> HeadlessEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0) env.push_back(entry);
  }
  return env;
}

// Runs zkvor on the script (its name without ".zks") until it exits; false
// when it cannot start or does not end well.
bool RunHeadless(const std::string& script, std::vector<std::string>& env) {
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ProgramUnderTest();
  char* argv[] = {program.data(), const_cast<char*>(script.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// zkvor run on a script file holding the text, once for each iteration.
void TimeScriptFile(benchmark::State& state, const std::string& text) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zk_bench_script_file";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "lines.zks", std::ios::binary) << text;
  const std::string script = (dir / "lines").string();
  std::vector<std::string> env = HeadlessEnvironment();
  for (auto _ : state)
    if (!RunHeadless(script, env)) {
      state.SkipWithError("zkvor failed");
      break;
    }
  std::filesystem::remove_all(dir);
}

// A script file loaded and run by zkvor: its statements, each on its own line.
void ScriptFile(benchmark::State& state) {
  const std::string end = LineEnd(state);
  std::string text;
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "WWUSELIMS(1,10);" + end;
  text += "END" + end;
  TimeScriptFile(state, text);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel(kLineEndNames[state.range(1)]);
}
BENCHMARK(ScriptFile)
    ->ArgsProduct({{200000, 1000000}, {0, 1, 2}})
    ->ArgNames({"statements", "ends"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// END and then 4 MB of lines that zkvor only loads.
void ScriptFileOnlyLoaded(benchmark::State& state) {
  const std::string end = kLineEnds[state.range(0)];
  std::string text = "END" + end;
  while (text.size() < 4000000) text += "WWUSELIMS(1,10);" + end;
  TimeScriptFile(state, text);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetLabel(kLineEndNames[state.range(0)]);
}
BENCHMARK(ScriptFileOnlyLoaded)->DenseRange(0, 2)->ArgName("ends")->Unit(benchmark::kMillisecond)->UseRealTime();

// zkvor without a display, running a three-statement script.
void WholeHeadlessRun(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zk_bench_script";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "three.zks", std::ios::binary) << "{ one }\r\n(* two *)\r\nEND\r\n";
  const std::string script = (dir / "three").string();
  std::vector<std::string> env = HeadlessEnvironment();
  for (auto _ : state) {
    if (!RunHeadless(script, env)) {
      state.SkipWithError("zkvor failed");
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(WholeHeadlessRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
