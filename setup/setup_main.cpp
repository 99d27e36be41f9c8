// zkvor-setup: installs the delivered program into its program folder.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console_ui.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "setup/setup_cli.h"

#ifdef ZK_HAVE_GUI
#include "setup/setup_windows.h"
#endif

namespace {

std::atomic<bool> Interrupted{false};

void OnInterrupt(int) { Interrupted.store(true); }

}  // namespace

namespace zk::setup {

// The program start: the windows with a display that answers and no option,
// else the command line's run. The display is probed before Qt is started,
// which would abort the process on one that does not answer.
int SetupMain(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine line = ParseCommandLine(args);
  if (line.Help) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  const std::filesystem::path SetupDir = ExecutableFolder();
#ifdef ZK_HAVE_GUI
  if (!line.Any && DisplayAnswers()) return RunWithWindows(argv[0], SetupDir);
#endif
  // Ctrl-C cancels between two blocks, so no half-installed folder is left.
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  ConsoleUi console;
  SetCurrentUi(&console);
  int status = RunWithoutWindows(line, SetupDir, &Interrupted);
  SetCurrentUi(nullptr);
  return status;
}

}  // namespace zk::setup

int main(int argc, char** argv) { return zk::setup::SetupMain(argc, argv); }
