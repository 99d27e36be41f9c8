/*
 * Checks ProbeDisplay against the environment. With neither DISPLAY nor WAYLAND_DISPLAY set,
 * nothing is named. A DISPLAY that names no server, or is malformed, is named but not reachable. A
 * Unix socket listening in a temporary folder makes a Wayland name reachable, whether it is given
 * bare under XDG_RUNTIME_DIR or as a full path. EnvVar puts each variable back when its scope
 * ends, so each block sees only its own settings.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/display.h"

namespace zk {
namespace {

// Sets or clears an environment variable for the scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is read before setenv overwrites it; an unset variable leaves old_ empty, so
    // the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DisplayProbe, NamedReachableOrNot) {
  {
    EnvVar x("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr);
    DisplayProbe p = ProbeDisplay();
    EXPECT_FALSE(p.Named);
    EXPECT_FALSE(p.Reachable);
  }
  {
    // A server that is not there (an ssh session without forwarding).
    EnvVar x("DISPLAY", ":9731"), w("WAYLAND_DISPLAY", nullptr);
    DisplayProbe p = ProbeDisplay();
    EXPECT_TRUE(p.Named);
    EXPECT_FALSE(p.Reachable);
    EXPECT_EQ(p.Name, "DISPLAY=:9731");
  }
  for (const char* bad : {"garbage", ":", "host:"}) {
    EnvVar x("DISPLAY", bad), w("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(ProbeDisplay().Reachable) << bad;
  }
  // A listening socket stands in for a compositor.
  char dir[] = "/tmp/zkdispXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/wayland-0";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr{} zeroes sun_path and the copy stops one byte short, so the path stays terminated.
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  {
    // With both variables set and only the socket answering, Name reports the Wayland one.
    EnvVar x("DISPLAY", ":9731"), w("WAYLAND_DISPLAY", "wayland-0"), r("XDG_RUNTIME_DIR", dir);
    DisplayProbe p = ProbeDisplay();
    EXPECT_TRUE(p.Reachable);
    EXPECT_EQ(p.Name, "WAYLAND_DISPLAY=wayland-0");
  }
  {
    // A WAYLAND_DISPLAY that holds a full path is reached through that path itself.
    EnvVar x("DISPLAY", nullptr), w("WAYLAND_DISPLAY", path.c_str());
    EXPECT_TRUE(ProbeDisplay().Reachable);
  }
  ::close(fd);
  ::unlink(path.c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace zk
