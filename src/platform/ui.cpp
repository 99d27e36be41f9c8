/*
 * Keeps the process-wide Ui pointer and falls back to a ConsoleUi built when first needed. Scope
 * guards swap that pointer or set the cursor, and helpers work out where file dialogs start and
 * what a help request says.
 */
#include "platform/ui.h"

#include "platform/console_ui.h"
#include "platform/file_services.h"

namespace zk {

namespace {
Ui* current = nullptr;
std::filesystem::path helpFile;

Ui& Console() {
  static ConsoleUi console;
  return console;
}
}  // namespace

void Ui::ShowMessageLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    // The default joins the lines with newlines into one box without a caption.
    if (!text.empty()) text += '\n';
    text += line;
  }
  ShowMessageBox(text, {});
}

FileDialogStart StartOfFileChoice(const FileChoice& choice, const std::filesystem::path& current) {
  namespace fs = std::filesystem;
  const fs::path name(choice.FileName);
  fs::path folder = choice.InitialDir;
  // FileName "docs/a.txt" with InitialDir "/data" gives the folder "/data/docs" and the name
  // "a.txt". An absolute name's own folder replaces InitialDir.
  if (name.has_parent_path()) folder = name.is_absolute() ? name.parent_path() : folder / name.parent_path();
  FileDialogStart start;
  start.Name = name.filename().native();
  if (folder.empty() && start.Name.empty()) return start;
  if (folder.empty())
    folder = current;
  else if (folder.is_relative())
    folder = current / folder;
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable folder from throwing, and such a folder
  // falls back to current.
  start.Folder = fs::is_directory(folder, ec) ? folder : current;
  return start;
}

Ui& CurrentUi() { return current ? *current : Console(); }
void SetCurrentUi(Ui* ui) { current = ui; }

// The previous pointer, possibly null, is restored on destruction, so nested scopes must end in
// reverse order.
ScopedUi::ScopedUi(Ui& ui) : previous_(current) { current = &ui; }
ScopedUi::~ScopedUi() { current = previous_; }

HourglassCursor::HourglassCursor() { CurrentUi().SetCursor(Cursor::Hourglass); }
// The cursor is reset on whichever Ui is current at destruction, which need not be the one that
// got the hourglass.
HourglassCursor::~HourglassCursor() { CurrentUi().SetCursor(Cursor::Default); }

const std::filesystem::path& ApplicationHelpFile() { return helpFile; }
void SetApplicationHelpFile(const std::filesystem::path& path) { helpFile = path; }

std::string DescribeHelpRequest(const HelpRequest& request) {
  std::string topic;
  switch (request.What) {
    case HelpRequest::Kind::Context: topic = "topic " + std::to_string(request.Context); break;
    case HelpRequest::Kind::Contents: topic = "contents"; break;
    case HelpRequest::Kind::Finder: topic = "finder"; break;
  }
  return "Help " + topic + " asked for; no help viewer is available (help file: " +
         ShownPath(helpFile) + ")";
}

}  // namespace zk
