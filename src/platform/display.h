// Whether a display can be reached, found out without any GUI library: Qt
// aborts the process when DISPLAY names a server that is not there.
#pragma once

#include <string>

namespace zk {

struct DisplayProbe {
  bool Named = false;      // DISPLAY or WAYLAND_DISPLAY is set
  bool Reachable = false;  // its server accepts a connection
  std::string Name;        // what was named ("DISPLAY=:0")
};

// Tries the Wayland socket first, then the X server (local socket, or TCP for
// "host:N").
DisplayProbe ProbeDisplay();

// Whether the windows can open. A display that is named but does not answer
// (an ssh session without forwarding) is said in one line on standard error,
// and the caller goes on without windows.
bool DisplayAnswers();

}  // namespace zk
