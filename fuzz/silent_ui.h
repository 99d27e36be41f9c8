// A Ui that shows nothing and records nothing, for fuzz runs of millions of
// inputs: questions take the answer that loses nothing, dialogs are cancelled.
#pragma once

#include "platform/ui.h"

namespace zk {

class SilentUi : public Ui {
 public:
  void ShowMessageBox(std::string_view, std::string_view) override {}
  void ShowError(std::string_view) override {}
  Answer Ask(std::string_view, bool, Answer headlessAnswer) override { return headlessAnswer; }
  bool RunDialog(Dialog&) override { return false; }
  std::optional<std::filesystem::path> ChooseOpenFile(const FileChoice&) override { return std::nullopt; }
  std::optional<std::filesystem::path> ChooseSaveFile(const FileChoice&) override { return std::nullopt; }
  void Beep() override {}
  void SetCursor(Cursor) override {}
  void ShowHelp(const HelpRequest&) override {}
};

}  // namespace zk
