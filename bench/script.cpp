// Scripts: statements through the scanner and a family table (the text is read
// in place, so twice the statements take about twice the time), and a whole
// headless zkvor from start to exit.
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

void Statements(benchmark::State& state) {
  RegisterWorksheetCommands();
  std::string text;
  for (long i = 0; i < state.range(0); ++i) text += "WWUSELIMS(0,400);\r\n";
  text += "END\r\n";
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
}
BENCHMARK(Statements)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// zkvor without a display, running a three-statement script.
void WholeHeadlessRun(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zk_bench_script";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "three.zks", std::ios::binary) << "{ one }\r\n(* two *)\r\nEND\r\n";
  const std::string script = (dir / "three").string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0) env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ZK_ZKVOR;
  char* argv[] = {program.data(), const_cast<char*>(script.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("cannot start zkvor");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("zkvor failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(WholeHeadlessRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
