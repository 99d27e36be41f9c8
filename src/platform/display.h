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

}  // namespace zk
