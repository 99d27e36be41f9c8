/*
 * Implements the Ui for a display with Qt: message boxes, yes/no questions, file and font
 * choosers, the wait cursor and help, each parented to the active window. Modal dialogs of the
 * core run through runners registered by form name in a function-static map, and RunDialog looks
 * them up there. Text crosses from the cores' Windows-1252 bytes to Qt strings on the way in and
 * back on the way out. Chosen paths instead go through Qt's file-name encoding.
 */
#include "gui/qt_ui.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMessageBox>
#include <QStringList>
#include <map>

#include "gui/qt_text.h"

namespace zk::gui {

namespace {

// The map is built on first call, so registering from any install function never meets an
// unconstructed map.
std::map<std::string, DialogRunner>& Dialogs() {
  static std::map<std::string, DialogRunner> dialogs;
  return dialogs;
}

// This is null when no window of the program is active, and the box then has no parent.
QWidget* BoxParent() { return QApplication::activeWindow(); }

void PlainBox(QMessageBox::Icon icon, const QString& title, std::string_view text) {
  QMessageBox box(icon, title, FromCp1252(text), QMessageBox::Ok, BoxParent());
  // Plain text, so that a message that looks like markup is not rendered as rich text by Qt's
  // automatic detection.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

QString QtNameFilters(const std::string& filter) {
  const QStringList parts = FromCp1252(filter).split('|');
  QStringList filters;
  // Parts come in description and pattern pairs, and an odd trailing description is dropped. For
  // example "Data|*.DAT;*.TXT" gives "Data (*.DAT *.dat *.TXT *.txt)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      patterns << pattern;
      // A pattern that is already lower case is added once, so "*.dat" stays one entry.
      if (pattern.toLower() != pattern) patterns << pattern.toLower();
    }
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters.join(";;");
}

void RegisterDialog(const std::string& formName, DialogRunner runner) { Dialogs()[formName] = std::move(runner); }

void QtUi::ShowMessageBox(std::string_view text, std::string_view caption) {
  // An empty caption falls back to kBoxTitle; any other caption loses its accelerator marks.
  PlainBox(QMessageBox::NoIcon, caption.empty() ? QString(kBoxTitle) : CaptionText(caption), text);
}

void QtUi::ShowError(std::string_view text) { PlainBox(QMessageBox::Critical, "Error", text); }

// The headless answer is ignored: with a display the person is always asked.
Answer QtUi::Ask(std::string_view text, bool withCancel, Answer) {
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (withCancel) buttons |= QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Warning, kBoxTitle, FromCp1252(text), buttons, BoxParent());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  // Escape gives Cancel when it is offered, else No.
  box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Any result other than Yes or No, such as Cancel, counts as Cancel when it was offered and as
    // No otherwise.
    default: return withCancel ? Answer::Cancel : Answer::No;
  }
}

bool QtUi::RunDialog(Dialog& dialog) {
  auto it = Dialogs().find(dialog.FormName());
  // An unregistered name or an empty runner returns false, as a cancelled dialog would.
  if (it == Dialogs().end() || !it->second) return false;
  return it->second(dialog);
}

std::optional<std::filesystem::path> QtUi::ChooseFile(const FileChoice& choice, bool save) {
  QFileDialog dialog(BoxParent());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving always accepts any name; opening demands an existing file only when MustExist is set.
  dialog.setFileMode(!save && choice.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (save && !choice.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!choice.Title.empty()) dialog.setWindowTitle(CaptionText(choice.Title));
  if (!choice.Filter.empty()) dialog.setNameFilter(QtNameFilters(choice.Filter));
  if (!choice.DefaultExt.empty()) dialog.setDefaultSuffix(FromCp1252(choice.DefaultExt));
  std::error_code ec;
  // The error_code form means an unreadable current folder gives an empty path and no exception.
  const FileDialogStart start = StartOfFileChoice(choice, std::filesystem::current_path(ec));
  if (!start.Folder.empty()) {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(start.Folder.native()));
    dialog.setDirectory(folder);
    // Whole, so that Qt does not take the bare name from its own working folder.
    if (!start.Name.empty()) dialog.selectFile(QDir(folder).filePath(FromFileName(start.Name)));
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // Only the first selection is returned, turned back into bytes by the same encoding that decoded
  // the folder.
  if (files.isEmpty()) return std::nullopt;
  return std::filesystem::path(QFile::encodeName(files.first()).toStdString());
}

std::optional<std::filesystem::path> QtUi::ChooseOpenFile(const FileChoice& choice) { return ChooseFile(choice, false); }
std::optional<std::filesystem::path> QtUi::ChooseSaveFile(const FileChoice& choice) { return ChooseFile(choice, true); }

void QtUi::Beep() { QApplication::beep(); }

void QtUi::SetCursor(Cursor cursor) {
  // One level only: a nested guard's end restores the default cursor, as the
  // cores expect.
  if (cursor == Cursor::Hourglass && !hourglass_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Set only after the override is pushed, so Default later pops exactly this one and repeated
    // calls leave the override stack balanced.
    hourglass_ = true;
  } else if (cursor == Cursor::Default && hourglass_) {
    QApplication::restoreOverrideCursor();
    hourglass_ = false;
  }
}

void QtUi::ShowHelp(const HelpRequest& request) {
  PlainBox(QMessageBox::Information, "Help", DescribeHelpRequest(request));
}

std::optional<SystemFontChoice> QtUi::ChooseSystemFont(std::string_view name, int size, int style) {
  QFont initial(FromCp1252(name));
  // A size of 0 or less starts the chooser at 12 points.
  initial.setPointSize(size > 0 ? size : 12);
  // Style 1 is italic, 2 bold and 3 both; any other value starts plain.
  initial.setItalic(style == 1 || style == 3);
  initial.setBold(style == 2 || style == 3);
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, initial, BoxParent(), QString(),
                                       QFontDialog::ScalableFonts | QFontDialog::DontUseNativeDialog);
  if (!ok) return std::nullopt;
  SystemFontChoice c;
  const QString family = f.family();
  c.Name = ToCp1252(family);
  // A family that has no Windows-1252 form would be stored as another name.
  c.NameStorable = FromCp1252(c.Name) == family;
  c.PointSize = f.pointSize();
  c.Bold = f.bold();
  c.Italic = f.italic();
  return c;
}

}  // namespace zk::gui
