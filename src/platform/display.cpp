/*
 * Probes whether a display server accepts a connection. ProbeDisplay tries WAYLAND_DISPLAY first
 * and returns at once when it connects, then DISPLAY, naming each variable it found;
 * DisplayAnswers prints why windows are skipped. Each check connects a socket and closes it again.
 */
#include "platform/display.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zk {

namespace {

bool ConnectUnix(const std::string& path, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An abstract name starts with a zero byte, already there from the zeroed address, and its
  // length counts no terminator; a file path's length counts its terminating zero.
  const std::size_t offset = abstract ? 1 : 0;
  // A path too long for sun_path counts as unreachable.
  if (path.size() + offset >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
  ::close(fd);
  return ok;
}

bool ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  // Tries each resolved address in turn and stops at the first that connects.
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return ok;
}

bool WaylandReachable(std::string_view name) {
  std::string path(name);
  // The name is never empty here, since ProbeDisplay passes only a non-empty variable; a relative
  // name is taken under XDG_RUNTIME_DIR.
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    path = std::string(runtime) + "/" + path;
  }
  return ConnectUnix(path, false);
}

// ":N", ":N.S", "unix:N", "host:N", or a socket path (launchd style).
bool XReachable(std::string_view display) {
  if (!display.empty() && display.front() == '/') {
    // The text after the last colon is the display number and is dropped; without a colon the
    // whole value is the path.
    std::string path(display.substr(0, display.rfind(':')));
    return ConnectUnix(path, false);
  }
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string host(display.substr(0, colon));
  std::string_view rest = display.substr(colon + 1);
  int number = 0;
  std::size_t i = 0;
  // Reads the display number and ignores any ".S" screen part; the cap stops growth before
  // overflow. For example "localhost:10.0" gives TCP port 6010, and ":0" the socket X0.
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && number < 100000; ++i) number = number * 10 + (rest[i] - '0');
  if (i == 0) return false;
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    // The abstract socket is tried first, then the file of the same name.
    return ConnectUnix(socket, true) || ConnectUnix(socket, false);
  }
  return ConnectTcp(host, 6000 + number);
}

}  // namespace

DisplayProbe ProbeDisplay() {
  DisplayProbe probe;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  if (wayland && *wayland) {
    probe.Named = true;
    probe.Name = std::string("WAYLAND_DISPLAY=") + wayland;
    if (WaylandReachable(wayland)) {
      probe.Reachable = true;
      return probe;
    }
  }
  if (x && *x) {
    const bool first = !probe.Named;
    probe.Named = true;
    probe.Name = first ? std::string("DISPLAY=") + x : probe.Name + ", DISPLAY=" + x;
    probe.Reachable = XReachable(x);
  }
  return probe;
}

bool DisplayAnswers() {
  const DisplayProbe display = ProbeDisplay();
  // Silent when neither variable was set.
  if (!display.Reachable && display.Named)
    std::fprintf(stderr, "The display cannot be reached (%s): running without windows\n", display.Name.c_str());
  return display.Reachable;
}

}  // namespace zk
