// Every Qt handler runs through the event boundary: a run-time error ends the
// command with its message box, never the program.
#pragma once

#include <utility>

#include "platform/runtime_error.h"

namespace zk::gui {

template <class F>
auto Guarded(F command) {
  return [command = std::move(command)]() mutable { RunGuarded([&command] { command(); }); };
}

}  // namespace zk::gui
