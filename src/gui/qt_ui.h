// The Ui with a display: Qt message boxes and file dialogs, the beep, the
// override cursor; help is answered with a message naming the topic and the file.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "platform/ui.h"

class QWidget;

namespace zk::gui {

class QtUi : public Ui {
 public:
  void ShowMessageBox(std::string_view text, std::string_view caption) override;
  void ShowError(std::string_view text) override;
  Answer Ask(std::string_view text, bool withCancel, Answer headlessAnswer) override;
  bool RunDialog(Dialog& dialog) override;
  std::optional<std::filesystem::path> ChooseOpenFile(const FileChoice& choice) override;
  std::optional<std::filesystem::path> ChooseSaveFile(const FileChoice& choice) override;
  void Beep() override;
  void SetCursor(Cursor cursor) override;
  void ShowHelp(const HelpRequest& request) override;
  std::optional<SystemFontChoice> ChooseSystemFont(std::string_view name, int size, int style) override;

 private:
  std::optional<std::filesystem::path> ChooseFile(const FileChoice& choice, bool save);
  bool hourglass_ = false;
};

// The Qt form of a modal dialog, found by the dialog's FormName; true on OK.
using DialogRunner = std::function<bool(Dialog&)>;
void RegisterDialog(const std::string& formName, DialogRunner runner);

// "Desc|*.EXT|Desc2|*.A;*.B" as Qt's name filters "Desc (*.EXT *.ext);;...": the
// lower-case form too, as files named on a case-insensitive system may be either.
QString QtNameFilters(const std::string& filter);

// The caption of the program's message boxes.
inline const char* const kBoxTitle = "Zelkop";

}  // namespace zk::gui
