// zkvor-setup's command line: with any option, or without a display, the
// installer runs without windows and answers through its exit status.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zk::setup {

struct CommandLine {
  bool Any = false;  // an option was given: no windows
  bool Install = false;
  std::optional<std::filesystem::path> Folder;
  bool Launcher = false;
  bool Replace = false;
  bool Help = false;  // --help: the usage alone, and nothing done
  std::string Error;  // not empty: the usage is shown
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

inline constexpr const char* kUsage =
    "Usage: zkvor-setup [--install] [--folder DIR] [--launcher|--no-launcher] [--replace]";

// Exit statuses: 0 installed, 1 failed (nothing changed), 2 cancelled or usage.
int RunWithoutWindows(const CommandLine& line, const std::filesystem::path& SetupDir,
                      const std::atomic<bool>* interrupted);

}  // namespace zk::setup
