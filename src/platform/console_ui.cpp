#include "platform/console_ui.h"

#include <string>

namespace zk {

void ConsoleUi::Line(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void ConsoleUi::ShowMessage(std::string_view text) { Line("", text); }
void ConsoleUi::ShowError(std::string_view text) { Line("Error: ", text); }

Answer ConsoleUi::Ask(std::string_view text, bool, Answer headlessAnswer) {
  const char* word = headlessAnswer == Answer::Yes ? "Yes" : headlessAnswer == Answer::No ? "No" : "Cancel";
  Line("", std::string(text) + " [" + word + "]");
  return headlessAnswer;
}

bool ConsoleUi::RunDialog(Dialog&) { return false; }
std::optional<std::filesystem::path> ConsoleUi::ChooseOpenFile(const FileChoice&) { return std::nullopt; }
std::optional<std::filesystem::path> ConsoleUi::ChooseSaveFile(const FileChoice&) { return std::nullopt; }
void ConsoleUi::ShowHelp(const HelpRequest& request) { Line("", DescribeHelpRequest(request)); }

}  // namespace zk
