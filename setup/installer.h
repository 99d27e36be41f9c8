// zkvor-setup's core: installs the delivered program files into the program
// folder. Every file goes to a staging folder beside the target first and the
// installation is committed by renames, so a failure or a cancel leaves the
// target and the delivery as they were.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::setup {

struct ManifestEntry {
  const char* Name;
  bool Move;      // moved out of the delivery, else copied
  bool Optional;  // may be missing from the delivery
  // The settings and the run-immediate list, which the user and other programs
  // change: a differing installed copy is kept and the new one put beside it.
  bool UserFile;
};

// The installed files, in the order they are installed.
std::span<const ManifestEntry> Manifest();

inline constexpr std::string_view kStartSentence =
    "You have already chosen a directory for ZELKOP when it was uncompressed";
inline constexpr std::string_view kProgramFolderName = "PGM";

// Told after each file and each block; returning false cancels the install.
struct Progress {
  std::string_view File;
  std::uint64_t Done = 0, Total = 0;  // bytes over all files
};
using ProgressFn = std::function<bool(const Progress&)>;

struct InstallOptions {
  std::filesystem::path SetupDir;       // the installer's own folder, the unpacked delivery
  std::filesystem::path ProgramFolder;  // where the program is installed
  bool Replace = false;                 // headless answer to "replace the installed files?"
  ProgressFn OnProgress;
};

enum class InstallResult { Installed, Failed, Cancelled };

struct InstallReport {
  InstallResult Result = InstallResult::Failed;
  std::vector<std::string> Notes;  // what the user should know afterwards
};

// The default program folder: PGM beside the installer.
std::filesystem::path DefaultProgramFolder(const std::filesystem::path& SetupDir);

// Makes the program folder and installs every manifest file into it, asking
// through the current Ui where a person must decide; messages are shown
// through it too.
InstallReport CopyProgramFiles(const InstallOptions& options);

// Test hook (test builds only): an error number to inject at a stage of writing
// a file (0 = none).
enum class WriteStage { Block, Sync, Close };
#ifdef ZK_TEST_HOOKS
void SetWriteFaultForTests(std::function<int(WriteStage, std::string_view file)> fault);
#endif

}  // namespace zk::setup
