// The one interface through which the cores talk to a person: message boxes,
// questions, modal dialogs, file choices, the beep, the cursor and help.
// main() installs QtUi (with a display) or ConsoleUi (headless); tests install
// ScriptedUi.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

enum class Answer { Yes, No, Cancel };
enum class Cursor { Default, Hourglass };

// A file choice as the windows' open and save dialogs describe it.
struct FileChoice {
  std::string Title;
  std::string Filter;      // "Log text file|*.TXT", further pairs joined by '|'
  std::string DefaultExt;  // without the dot ("TXT"); appended when the name has none
  std::filesystem::path InitialDir;
  std::string FileName;    // proposed name: the file system's bytes
  bool OverwritePrompt = false;
  bool MustExist = false;
};

// Where the dialog of a choice opens and the name it proposes. A proposed name
// with a folder opens in that folder with the bare name selected; a relative
// folder (the name's or InitialDir) is taken from `current`, as the file
// operations take it. A folder that is not there (gone since) gives `current`.
// No name and no folder: Folder is empty and the dialog opens where it likes.
struct FileDialogStart {
  std::filesystem::path Folder;
  std::string Name;  // the bare name, the file system's bytes
};
FileDialogStart StartOfFileChoice(const FileChoice& choice, const std::filesystem::path& current);

// The core-side model of a modal dialog: its fields are the dialog's state, its
// input rules are core functions. Ui::RunDialog shows it and returns true on OK.
class Dialog {
 public:
  virtual ~Dialog() = default;
  virtual const char* FormName() const = 0;  // the form class, e.g. "TRealEntry"
  // The OK button: checks the fields and returns whether the dialog may close.
  // A refusal has told the user why; the dialog stays open as typed.
  virtual bool Accept() { return true; }
};

// What the system font dialog returned: the family as the slot stores it.
struct SystemFontChoice {
  std::string Name;           // Windows-1252
  bool NameStorable = true;   // false when the family name has no Windows-1252 form
  int PointSize = 12;
  bool Bold = false;
  bool Italic = false;
};

struct HelpRequest {
  enum class Kind { Context, Contents, Finder };
  Kind What = Kind::Contents;
  int Context = 0;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // The plain message box: the text and one OK button; a caption where the box
  // has its own title.
  void ShowMessage(std::string_view text, std::string_view caption = {}) { ShowMessageBox(text, caption); }
  virtual void ShowMessageBox(std::string_view text, std::string_view caption) = 0;
  // A plain message box of several lines: the first is the message, the others
  // say more. One box of lines with a display; headless one line each.
  virtual void ShowMessageLines(const std::vector<std::string>& lines);
  // The run time's error box for an untested input/output failure.
  virtual void ShowError(std::string_view text) = 0;
  // A Yes/No (or Yes/No/Cancel) question. headlessAnswer is the answer that loses
  // nothing, taken when no person can answer.
  virtual Answer Ask(std::string_view text, bool withCancel, Answer headlessAnswer) = 0;
  // A modal dialog; true on OK.
  virtual bool RunDialog(Dialog& dialog) = 0;
  virtual std::optional<std::filesystem::path> ChooseOpenFile(const FileChoice& choice) = 0;
  virtual std::optional<std::filesystem::path> ChooseSaveFile(const FileChoice& choice) = 0;
  virtual void Beep() = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  virtual void ShowHelp(const HelpRequest& request) = 0;
  // A line for the record that waits for no answer (what a script gave up, say):
  // headless it goes to standard error; the windows keep such lines in their log.
  virtual void Note(std::string_view /*text*/) {}
  // The system font dialog preset with a family, size and style (0 regular,
  // 1 italic, 2 bold, 3 both), scalable fonts only; nullopt on Cancel.
  virtual std::optional<SystemFontChoice> ChooseSystemFont(std::string_view /*name*/, int /*size*/,
                                                           int /*style*/) {
    return std::nullopt;
  }
};

// The process-wide current Ui; ConsoleUi until main or a test installs another.
Ui& CurrentUi();
void SetCurrentUi(Ui* ui);  // nullptr restores the console

// Installs a Ui for a scope (tests).
class ScopedUi {
 public:
  explicit ScopedUi(Ui& ui);
  ~ScopedUi();
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Ui* previous_;
};

// Hourglass for the guard's lifetime, then the default cursor.
class HourglassCursor {
 public:
  HourglassCursor();
  ~HourglassCursor();
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

// Shorthands.
inline bool AskYesNo(std::string_view text, Answer headlessAnswer = Answer::No) {
  return CurrentUi().Ask(text, false, headlessAnswer) == Answer::Yes;
}
inline Answer AskYesNoCancel(std::string_view text, Answer headlessAnswer = Answer::Cancel) {
  return CurrentUi().Ask(text, true, headlessAnswer);
}

// The help file the application opens topics of (zkvor.hlp beside the executable).
const std::filesystem::path& ApplicationHelpFile();
void SetApplicationHelpFile(const std::filesystem::path& path);

// The text a help request is answered with where no help viewer exists.
std::string DescribeHelpRequest(const HelpRequest& request);

}  // namespace zk
