// zkvor-setup's two windows: the start window (TForm0) and the read-me and
// launcher window (TForm1).
#pragma once

#include <filesystem>

class QWidget;

namespace zk::setup {

// Builds both windows and runs until the start window closes; the exit status
// is the one the command line gives.
int RunWithWindows(char* programName, const std::filesystem::path& SetupDir);

// The start window with its folder, for tests (the QApplication exists).
QWidget* MakeStartWindow(const std::filesystem::path& SetupDir, int* status);

}  // namespace zk::setup
