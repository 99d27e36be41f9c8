// For tests: answers questions, dialogs and file choices from queues and records
// every interaction in order, so a test can assert the exact sequence.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zk {

class ScriptedUi : public Ui {
 public:
  // Record lines, one per interaction:
  //   "message: <text>"   "error: <text>"   "ask: <text> -> Yes|No|Cancel"
  //   "dialog: <FormName> -> OK|Cancel"   "open: <title> -> <path>|cancel"
  //   "save: <title> -> <path>|cancel"   "beep"   "cursor: hourglass|default"
  //   "help: <description>"   "note: <text>"
  //   a box of several lines: "message: <first line>", then "more: <line>" for each further line
  std::vector<std::string> Record;

  // Answers in order; an empty queue gives the headless answer.
  std::deque<Answer> Answers;
  // Each dialog answer may fill the dialog's fields; it returns OK (true) or not.
  // OK goes through Dialog::Accept; a refusal takes the next answer. An empty
  // queue cancels.
  std::deque<std::function<bool(Dialog&)>> DialogAnswers;
  // File choices in order; nullopt cancels, an empty queue cancels.
  std::deque<std::optional<std::filesystem::path>> FileAnswers;

  // System font choices in order; nullopt cancels, an empty queue cancels.
  // Recorded as "font: <name> <size> <style> -> <name>|cancel".
  std::deque<std::optional<SystemFontChoice>> FontAnswers;

  // The caption of each message box, in the order of the "message: " lines.
  std::vector<std::string> Captions;

  bool RecordCursor = true;

  void ShowMessageBox(std::string_view text, std::string_view caption) override;
  void ShowMessageLines(const std::vector<std::string>& lines) override;
  void ShowError(std::string_view text) override;
  Answer Ask(std::string_view text, bool withCancel, Answer headlessAnswer) override;
  bool RunDialog(Dialog& dialog) override;
  std::optional<std::filesystem::path> ChooseOpenFile(const FileChoice& choice) override;
  std::optional<std::filesystem::path> ChooseSaveFile(const FileChoice& choice) override;
  void Beep() override;
  void SetCursor(Cursor cursor) override;
  void ShowHelp(const HelpRequest& request) override;
  void Note(std::string_view text) override { Record.push_back("note: " + std::string(text)); }
  std::optional<SystemFontChoice> ChooseSystemFont(std::string_view name, int size, int style) override;

  // The texts of the "message: " lines only (a box of several lines by its first).
  std::vector<std::string> Messages() const;
  // The last message box, every line of it; empty when there was none.
  std::vector<std::string> LastMessageLines() const;
  void Clear();

 private:
  std::optional<std::filesystem::path> NextFile(const char* verb, const FileChoice& choice);
};

}  // namespace zk
