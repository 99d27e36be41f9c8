// zkvor-setup: installs the delivered program into its program folder.
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console_ui.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "setup/setup_cli.h"

#ifdef ZK_HAVE_GUI
#include "setup/setup_windows.h"
#endif

namespace {

std::atomic<bool> Interrupted{false};

void OnInterrupt(int) { Interrupted.store(true); }

[[maybe_unused]] bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const zk::setup::CommandLine line = zk::setup::ParseCommandLine(args);
  const std::filesystem::path delivery = zk::ExecutableFolder();
#ifdef ZK_HAVE_GUI
  if (!line.Any && DisplayAvailable()) return zk::setup::RunWithWindows(argv[0], delivery);
#endif
  // Ctrl-C cancels between two blocks, so no half-installed folder is left.
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  zk::ConsoleUi console;
  zk::SetCurrentUi(&console);
  int status = zk::setup::RunWithoutWindows(line, delivery, &Interrupted);
  zk::SetCurrentUi(nullptr);
  return status;
}
