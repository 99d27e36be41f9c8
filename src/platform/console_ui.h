// Headless runs: every message is one line on standard error; a question takes
// the answer that loses nothing; dialogs and file choices are cancelled.
#pragma once

#include <cstdio>

#include "platform/ui.h"

namespace zk {

class ConsoleUi : public Ui {
 public:
  explicit ConsoleUi(std::FILE* out = stderr) : out_(out) {}

  void ShowMessageBox(std::string_view text, std::string_view caption) override;
  void ShowMessageLines(const std::vector<std::string>& lines) override;
  void ShowError(std::string_view text) override;
  Answer Ask(std::string_view text, bool withCancel, Answer headlessAnswer) override;
  bool RunDialog(Dialog& dialog) override;
  std::optional<std::filesystem::path> ChooseOpenFile(const FileChoice& choice) override;
  std::optional<std::filesystem::path> ChooseSaveFile(const FileChoice& choice) override;
  void Beep() override {}
  void SetCursor(Cursor) override {}
  void ShowHelp(const HelpRequest& request) override;
  void Note(std::string_view text) override { Line("", text); }

 private:
  void Line(std::string_view prefix, std::string_view text);
  std::FILE* out_;
};

}  // namespace zk
