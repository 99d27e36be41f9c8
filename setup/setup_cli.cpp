/*
 * Turns zkvor-setup's arguments into a CommandLine and carries out the run without windows.
 * Parsing stops at the first --help or the first bad argument. RunWithoutWindows copies the
 * program files and, only when asked, then writes the launcher. The interrupt flag from the caller
 * is read by the copy's progress callback, so an interrupt cancels the copy at its next progress
 * call.
 */
#include "setup/setup_cli.h"

#include "platform/file_services.h"
#include "platform/ui.h"
#include "setup/installer.h"
#include "setup/launcher.h"

namespace zk::setup {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Any is set before the argument is checked, so even an unknown argument keeps the setup away
    // from its windows.
    line.Any = true;
    if (a == "--help") {
      line.Help = true;
      return line;
    } else if (a == "--install") {
      line.Install = true;
    } else if (a == "--folder") {
      // A missing or empty value is refused: "--folder" as the last argument gives this error, not
      // an empty path.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        line.Error = "--folder needs a folder";
        return line;
      }
      line.Folder = std::filesystem::path(args[++i]);
    } else if (a == "--launcher") {
      // When both --launcher and --no-launcher are given, the later one wins; without either, no
      // launcher is written.
      line.Launcher = true;
    } else if (a == "--no-launcher") {
      line.Launcher = false;
    } else if (a == "--replace") {
      line.Replace = true;
    } else {
      line.Error = "Unknown argument: " + a;
      return line;
    }
  }
  return line;
}

int RunWithoutWindows(const CommandLine& line, const std::filesystem::path& SetupDir,
                      const std::atomic<bool>* interrupted) {
  Ui& ui = CurrentUi();
  const std::filesystem::path ProgramFolder = line.Folder ? *line.Folder : DefaultProgramFolder(SetupDir);
  // Without --install, or after a parse error, nothing is installed: the usage and the folder that
  // would be used are shown, with status 2.
  if (!line.Error.empty() || !line.Install) {
    if (!line.Error.empty()) ui.ShowMessage(line.Error);
    ui.ShowMessage(std::string(kStartSentence));
    ui.ShowMessage("Program folder: " + ShownPath(ProgramFolder));
    ui.ShowMessage(kUsage);
    return 2;
  }
  InstallOptions options;
  options.SetupDir = SetupDir;
  options.ProgramFolder = ProgramFolder;
  options.Replace = line.Replace;
  // Returning false asks the copy to stop; with a null flag the callback always answers true.
  options.OnProgress = [interrupted](const Progress&) { return !(interrupted && interrupted->load()); };
  InstallReport report = CopyProgramFiles(options);
  for (const std::string& note : report.Notes) ui.ShowMessage(note);
  if (report.Result == InstallResult::Failed) return 1;
  if (report.Result == InstallResult::Cancelled) return 2;
  // A launcher problem is only shown; the status stays 0 because the program files are in place.
  if (line.Launcher) {
    LauncherReport launcher = CreateShortcut(ProgramFolder);
    if (launcher.Ok) {
      std::string text = "Icon created";
      for (const auto& p : launcher.Written) text.append(1, '\n').append(ShownPath(p));
      ui.ShowMessage(text);
    } else {
      ui.ShowMessage(launcher.Problem);
    }
  }
  ui.ShowMessage("Finished");
  return 0;
}

}  // namespace zk::setup
