// Starting a program as if some libraries were missing: the env(1) words that
// preload tests/support/library_refusal.cpp (ZK_LIBRARY_REFUSAL) with the
// sonames it refuses and those it hands out hollow (beginnings, ':' between).
#pragma once

#include <string>
#include <string_view>

namespace zk::testing_support {

inline std::string LibraryRefusalEnvironment(std::string_view refused, std::string_view hollow = {}) {
  std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD='";
  env.append(ZK_LIBRARY_REFUSAL).append("' ZK_REFUSE_LIBRARIES='").append(refused);
  env.append("' ZK_HOLLOW_LIBRARIES='").append(hollow).append("'");
  // A sanitized program wants its run time first; the preloaded library is
  // harmless before it.
  env.append(" ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"");
  return env;
}

}  // namespace zk::testing_support
