// zkvor: without a display, the headless run of the command-line script, with no
// GUI library loaded at all (a script run starts in milliseconds); with one, the
// windows, which live in zkvor-gui beside this program and take over the process
// with the same arguments.
#include <unistd.h>

#include <cstdio>

#include "app/headless_run.h"
#include "platform/display.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  zk::SetCommandLine(argc, argv);
  if (zk::DisplayAnswers()) {
    const std::string windows = (zk::ExecutableFolder() / "zkvor-gui").string();
    ::execv(windows.c_str(), argv);
    std::fprintf(stderr, "The windows cannot be started (%s is missing): running without them\n", windows.c_str());
  }
  return zk::RunWithoutWindows();
}
