// A piece of a test run in a child process: as another user (root dropping to
// nobody), or held to an address-space limit, with its wall time and peak
// resident memory measured.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>

namespace zk::testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

struct ChildLimits {
  bool AsNobody = false;              // root drops to the user nobody first
  std::uint64_t AddressSpace = 0;     // RLIMIT_AS in bytes; 0: none
};

struct ChildRun {
  int Status = -1;        // exit status; -1 when killed
  std::string Output;     // what the body returned
  double Seconds = 0;     // wall time from the fork to the exit
  long PeakKb = 0;        // the child's peak resident memory
};

// A memory figure of the calling process in KiB, from /proc/self/status:
// "VmRSS:" now, "VmHWM:" its peak. A forked child starts with its parent's
// pages, so what a piece of a child needs is its peak less its start.
inline long StatusKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n);
  std::fclose(f);
  return kb;
}

// Why a child cannot become nobody here; nullopt when it can.
inline std::optional<std::string> CannotBecomeNobody() {
  if (::geteuid() != 0) return "the tests do not run as root, so there is no other user to become";
  if (!::getpwnam("nobody")) return "there is no user nobody";
  return std::nullopt;
}

// Runs body in a forked child and hands back what it returned. A failed
// allocation in the child comes back as "bad_alloc".
inline ChildRun RunInChild(const std::function<std::string()>& body, const ChildLimits& limits = {}) {
  int fds[2];
  ChildRun run;
  if (::pipe(fds) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto say = [&](const std::string& s) {
      std::size_t done = 0;
      while (done < s.size()) {
        const ssize_t w = ::write(fds[1], s.data() + done, s.size() - done);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
      }
    };
    if (limits.AsNobody) {
      const passwd* pw = ::getpwnam("nobody");
      if (!pw || ::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) {
        say("cannot become nobody");
        ::_exit(3);
      }
    }
    if (limits.AddressSpace) {
      const rlimit r{limits.AddressSpace, limits.AddressSpace};
      if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(4);
    }
    std::string out;
    try {
      out = body();
    } catch (const std::bad_alloc&) {
      out = "bad_alloc";
    }
    say(out);
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return run;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t r = ::read(fds[0], buffer, sizeof buffer);
    if (r <= 0) break;
    run.Output.append(buffer, static_cast<std::size_t>(r));
  }
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.PeakKb = usage.ru_maxrss;
  return run;
}

}  // namespace zk::testing_support
