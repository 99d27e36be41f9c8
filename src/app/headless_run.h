// The run without windows that both programs end in when no display answers.
#pragma once

#include "platform/console_ui.h"
#include "platform/runtime_error.h"
#include "platform/ui.h"
#include "shell/startup.h"

namespace zk {

inline int RunWithoutWindows() {
  ConsoleUi console;
  SetCurrentUi(&console);
  int status = 2;  // a failure that escapes the start: nothing could be run
  RunGuarded([&status] { status = RunHeadless(); });
  SetCurrentUi(nullptr);
  return status;
}

}  // namespace zk
