// The launcher of the installed program: a desktop entry in the user's
// applications folder and, where the user has a desktop folder, a copy there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zk::setup {

// The Exec value for a program path: quoted as desktop entries require, "%"
// doubled. Nullopt when the path is not valid UTF-8 (a desktop entry is UTF-8).
std::optional<std::string> DesktopExecValue(const std::filesystem::path& program);

// The whole zkvor.desktop text for a program folder.
std::optional<std::string> DesktopEntryText(const std::filesystem::path& programFolder);

// The user's desktop folder from user-dirs.dirs (XDG_CONFIG_HOME or ~/.config),
// else ~/Desktop; nullopt without HOME.
std::optional<std::filesystem::path> GetDesktopFolder();

struct LauncherReport {
  bool Ok = false;
  std::vector<std::filesystem::path> Written;
  std::string Problem;  // why nothing or not everything was written
};

// The launcher: writes ~/.local/share/applications/zkvor.desktop (XDG_DATA_HOME)
// and a copy on an existing desktop folder that is not HOME itself, each with
// mode 0755.
LauncherReport CreateShortcut(const std::filesystem::path& ProgramFolder);

}  // namespace zk::setup
