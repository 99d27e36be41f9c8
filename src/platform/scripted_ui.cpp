/*
 * A test Ui that answers from its queues and appends one Record line for each interaction. Each
 * answering method pops the front of its own queue, falls back to a fixed answer when that queue
 * is empty, and records what it returned. Messages and LastMessageLines read the Record back by
 * prefix. Clear empties the record and every queue but leaves RecordCursor as set.
 */
#include "platform/scripted_ui.h"

namespace zk {

namespace {
// Any answer other than Yes or No is written as Cancel.
const char* Word(Answer a) { return a == Answer::Yes ? "Yes" : a == Answer::No ? "No" : "Cancel"; }
}  // namespace

void ScriptedUi::ShowMessageBox(std::string_view text, std::string_view caption) {
  Record.push_back("message: " + std::string(text));
  Captions.emplace_back(caption);
}
void ScriptedUi::ShowMessageLines(const std::vector<std::string>& lines) {
  // An empty list still records one empty box, so Messages and Captions keep one entry for each
  // box.
  if (lines.empty()) return ShowMessageBox("", {});
  ShowMessageBox(lines.front(), {});
  // Further lines are recorded as "more:" so that Messages counts the box once and
  // LastMessageLines can put it back together.
  for (std::size_t i = 1; i < lines.size(); ++i) Record.push_back("more: " + lines[i]);
}
void ScriptedUi::ShowError(std::string_view text) { Record.push_back("error: " + std::string(text)); }

// withCancel is ignored: a queued answer is returned as it is, even a Cancel for a Yes/No
// question.
Answer ScriptedUi::Ask(std::string_view text, bool, Answer headlessAnswer) {
  Answer a = headlessAnswer;
  if (!Answers.empty()) {
    a = Answers.front();
    Answers.pop_front();
  }
  Record.push_back("ask: " + std::string(text) + " -> " + Word(a));
  return a;
}

bool ScriptedUi::RunDialog(Dialog& dialog) {
  // Each answer presses OK (true) or Cancel; a refused OK keeps the dialog open
  // for the next answer, as a person would type again.
  bool ok = false;
  while (!DialogAnswers.empty()) {
    auto answer = std::move(DialogAnswers.front());
    DialogAnswers.pop_front();
    // A null answer or one that returns false presses Cancel. Only one line is recorded however
    // many answers were tried: two refused OKs followed by an accepted one give a single "-> OK".
    if (!answer || !answer(dialog)) break;
    if (dialog.Accept()) {
      ok = true;
      break;
    }
  }
  Record.push_back(std::string("dialog: ") + dialog.FormName() + (ok ? " -> OK" : " -> Cancel"));
  return ok;
}

std::optional<std::filesystem::path> ScriptedUi::NextFile(const char* verb, const FileChoice& choice) {
  std::optional<std::filesystem::path> p;
  if (!FileAnswers.empty()) {
    p = FileAnswers.front();
    FileAnswers.pop_front();
  }
  Record.push_back(std::string(verb) + ": " + choice.Title + " -> " + (p ? p->string() : std::string("cancel")));
  return p;
}

std::optional<std::filesystem::path> ScriptedUi::ChooseOpenFile(const FileChoice& choice) {
  return NextFile("open", choice);
}
std::optional<std::filesystem::path> ScriptedUi::ChooseSaveFile(const FileChoice& choice) {
  return NextFile("save", choice);
}

void ScriptedUi::Beep() { Record.push_back("beep"); }

void ScriptedUi::SetCursor(Cursor cursor) {
  if (RecordCursor) Record.push_back(cursor == Cursor::Hourglass ? "cursor: hourglass" : "cursor: default");
}

void ScriptedUi::ShowHelp(const HelpRequest& request) { Record.push_back("help: " + DescribeHelpRequest(request)); }

std::vector<std::string> ScriptedUi::Messages() const {
  std::vector<std::string> out;
  const std::string prefix = "message: ";
  for (const auto& line : Record)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

std::vector<std::string> ScriptedUi::LastMessageLines() const {
  const std::string message = "message: ", more = "more: ";
  std::vector<std::string> lines;
  for (const auto& line : Record) {
    // Each message line restarts the collection, so only the last box remains. More lines attach
    // only after a message has been seen, and other lines between them do not end the box.
    if (line.compare(0, message.size(), message) == 0) lines = {line.substr(message.size())};
    else if (!lines.empty() && line.compare(0, more.size(), more) == 0) lines.push_back(line.substr(more.size()));
  }
  return lines;
}

void ScriptedUi::Clear() {
  Record.clear();
  Captions.clear();
  Answers.clear();
  DialogAnswers.clear();
  FileAnswers.clear();
  FontAnswers.clear();
}

std::optional<SystemFontChoice> ScriptedUi::ChooseSystemFont(std::string_view name, int size, int style) {
  std::optional<SystemFontChoice> c;
  if (!FontAnswers.empty()) {
    c = FontAnswers.front();
    FontAnswers.pop_front();
  }
  Record.push_back("font: " + std::string(name) + " " + std::to_string(size) + " " + std::to_string(style) +
                   " -> " + (c ? c->Name : std::string("cancel")));
  return c;
}

}  // namespace zk
