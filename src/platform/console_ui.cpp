#include "platform/console_ui.h"

#include <string>

#include "platform/text.h"

namespace zk {

void ConsoleUi::Line(std::string_view prefix, std::string_view text) {
  // One message, one line, in the terminal's encoding: a line break inside a
  // series path or a file name must not start a line of its own.
  std::string line(prefix);
  line += Cp1252ToUtf8(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void ConsoleUi::ShowMessageBox(std::string_view text, std::string_view caption) {
  Line(caption.empty() ? std::string() : std::string(caption) + ": ", text);
}
void ConsoleUi::ShowMessageLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) Line("", line);
}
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
