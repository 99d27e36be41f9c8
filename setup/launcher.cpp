/*
 * Writes a desktop-entry launcher for the installed program. DesktopExecValue quotes and escapes
 * the program path for the Exec key, and DesktopEntryText builds the whole entry from it.
 * CreateShortcut writes the entry atomically into the applications folder under XDG_DATA_HOME or
 * ~/.local/share, then writes a second copy in the desktop folder that GetDesktopFolder reads from
 * user-dirs.dirs, if that folder exists and is not home. The desktop copy is then handed to gio to
 * be marked trusted. A path that is not valid UTF-8 or holds control characters gives no launcher.
 */
#include "setup/launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/file_services.h"

extern char** environ;

namespace fs = std::filesystem;

namespace zk::setup {

namespace {

// Checks each lead byte and that each continuation byte has the form 10xxxxxx; C0, C1 and F5 and
// above are refused as lead bytes. E.g. C3 A9 passes with extra 1, while a lone C3 at the end
// fails the length check.
bool ValidUtf8(std::string_view s) {
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    if (c < 0x80)
      extra = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      extra = 1;
    else if ((c & 0xF0) == 0xE0)
      extra = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3;
    else
      return false;
    // The bytes i+1 through i+extra must all exist, i.e. i+extra must be below n.
    if (i + extra >= n && extra > 0) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

bool HasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// A string value of a desktop entry: the backslash is the escape character.
std::string EscapeString(std::string_view s) {
  // Each backslash becomes two; no other character changes.
  std::string out;
  for (char c : s) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset and an empty variable are treated alike, as nullopt.
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// On failure the message goes to problem and false is returned; a launcher written but not made
// executable stays on disk.
bool WriteLauncher(const fs::path& file, const std::string& text, std::string& problem) {
  AtomicFileWriter out;
  if (!out.Open(file) || !out.Write(text) || !out.Commit()) {
    problem = "The launcher " + ShownPath(file) + " could not be written";
    return false;
  }
  if (::chmod(file.c_str(), 0755) != 0) {
    problem = "The launcher " + ShownPath(file) + " could not be made executable";
    return false;
  }
  return true;
}

// Desktops that show launchers as icons want them marked as trusted; where the
// tool for that is missing the launcher still works from the menu.
void MarkTrusted(const fs::path& file) {
  // gio's output and errors go to /dev/null; its exit status is waited for but not used, and a
  // failed spawn is skipped.
  const char* argv[] = {"gio", "set", file.c_str(), "metadata::trusted", "true", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "gio", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

std::optional<std::string> DesktopExecValue(const fs::path& program) {
  const std::string path = program.string();
  if (!ValidUtf8(path) || HasControl(path)) return std::nullopt;
  static constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
  std::string arg;
  // A path without reserved characters is used as is, others are double-quoted with ", `, $ and
  // backslash escaped; then backslashes are doubled and each % doubled. E.g. /opt/50%/zkvor has no
  // reserved character and becomes /opt/50%%/zkvor.
  if (path.find_first_of(kReserved) == std::string::npos) {
    arg = path;
  } else {
    arg = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
      arg += c;
    }
    arg += '"';
  }
  std::string out;
  for (char c : EscapeString(arg)) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

std::optional<std::string> DesktopEntryText(const fs::path& programFolder) {
  const std::string folder = programFolder.string();
  auto exec = DesktopExecValue(programFolder / "zkvor");
  if (!exec) return std::nullopt;
  std::string text = "[Desktop Entry]\nType=Application\nName=ZKVOR\nComment=ZELKOP\n";
  text += "Exec=" + *exec + "\n";
  // Path and Icon get only string escaping, with no quoting or % doubling.
  text += "Path=" + EscapeString(folder) + "\n";
  text += "Icon=" + EscapeString((programFolder / "brakic.png").string()) + "\n";
  // One main category, or menus list the program twice.
  text += "Terminal=false\nCategories=Science;DataVisualization;\n";
  return text;
}

std::optional<fs::path> GetDesktopFolder() {
  auto home = Env("HOME");
  if (!home) return std::nullopt;
  // Falls back to $HOME/Desktop when the file is missing or holds no usable line; e.g.
  // XDG_DESKTOP_DIR="$HOME/Desk" with HOME /home/u gives /home/u/Desk.
  fs::path config = Env("XDG_CONFIG_HOME") ? fs::path(*Env("XDG_CONFIG_HOME")) : fs::path(*home) / ".config";
  std::ifstream dirs(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(dirs, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    auto at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
    std::string value = line.substr(at + key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is expanded; a value still not absolute is skipped and the search goes
    // on.
    if (value.rfind("$HOME", 0) == 0) value = *home + value.substr(5);
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return fs::path(*home) / "Desktop";
}

LauncherReport CreateShortcut(const fs::path& ProgramFolder) {
  LauncherReport report;
  auto home = Env("HOME");
  if (!home) {
    report.Problem = "HOME is not set: no launcher was written";
    return report;
  }
  auto text = DesktopEntryText(ProgramFolder);
  if (!text) {
    report.Problem = "The program folder's name is not valid UTF-8: no launcher was written";
    return report;
  }
  std::error_code ec;
  fs::path apps = (Env("XDG_DATA_HOME") ? fs::path(*Env("XDG_DATA_HOME")) : fs::path(*home) / ".local" / "share") /
                  "applications";
  // An error here is not reported directly; writing the file then fails and sets the problem.
  fs::create_directories(apps, ec);
  if (!WriteLauncher(apps / "zkvor.desktop", *text, report.Problem)) return report;
  report.Written.push_back(apps / "zkvor.desktop");
  // The desktop copy is written only when that folder exists and is not the home folder itself.
  if (auto desktop = GetDesktopFolder(); desktop && fs::is_directory(*desktop, ec) &&
                                      !fs::equivalent(*desktop, fs::path(*home), ec)) {
    const fs::path onDesktop = *desktop / "zkvor.desktop";
    // A failure here returns with Ok false, although the menu launcher is already written and
    // listed in Written.
    if (!WriteLauncher(onDesktop, *text, report.Problem)) return report;
    MarkTrusted(onDesktop);
    report.Written.push_back(onDesktop);
  }
  report.Ok = true;
  return report;
}

}  // namespace zk::setup
