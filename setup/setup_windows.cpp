/*
 * Builds zkvor-setup's two Qt windows and runs them. The start window lets the program folder be
 * changed and copies the program files under a progress dialog. After a successful copy it opens
 * the modal read-me window, whose first button writes the launcher. The exit status goes through a
 * pointer to a local in RunWithWindows; it starts at 2, so closing the start window without
 * finishing counts as cancelled. Both windows report through the current Ui, which RunWithWindows
 * sets to a Qt one for the event loop's lifetime.
 */
#include "setup/setup_windows.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "platform/file_services.h"
#include "platform/ui.h"
#include "setup/installer.h"
#include "setup/launcher.h"

namespace zk::setup {

namespace {

// QString::fromStdString reads the path's narrow bytes as UTF-8.
QString Path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// TForm1: the read-me and the launcher. Accepted after "Create Icon", rejected
// by "Skip step" or its close box.
class TForm1 : public QDialog {
 public:
  explicit TForm1(const std::filesystem::path& programFolder, QWidget* parent)
      : QDialog(parent), ProgramFolder(programFolder) {
    setObjectName("Form1");
    setWindowTitle("ZELKOP");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("ReadMe.txt :", this);
    label->setObjectName("Label1");
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont serif("Times New Roman");
    serif.setStyleHint(QFont::Serif);
    memo_->setFont(serif);
    auto* create = new QPushButton("Create Icon", this);
    create->setObjectName("Button1");
    auto* skip = new QPushButton("Skip step", this);
    skip->setObjectName("Button2");
    layout->addWidget(label);
    layout->addWidget(memo_);
    layout->addWidget(create);
    layout->addWidget(skip);
    resize(520, 420);
    connect(create, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(skip, &QPushButton::clicked, this, [this] { Button2Click(); });
    // The read-me is the one the manifest installed, by its own name.
    if (auto text = ReadFileBytes(ProgramFolder / "README.TXT"))
      memo_->setPlainText(QString::fromLocal8Bit(text->data(), static_cast<qsizetype>(text->size())));
    else
      CurrentUi().ShowError("File not found: " + ShownPath(ProgramFolder / "README.TXT"));
  }

 private:
  void Button1Click() {
    LauncherReport report = CreateShortcut(ProgramFolder);
    if (report.Ok) {
      std::string text = "Icon created";
      for (const auto& p : report.Written) text.append(1, '\n').append(ShownPath(p));
      CurrentUi().ShowMessage(text);
    } else {
      CurrentUi().ShowMessage(report.Problem);
    }
    // The window is accepted whether or not the launcher was written, so a launcher problem does
    // not stop the setup.
    accept();
  }
  void Button2Click() { reject(); }

  std::filesystem::path ProgramFolder;
  QPlainTextEdit* memo_ = nullptr;
};

// TForm0: the sentence, the program folder (which may be changed) and the two
// buttons.
class TForm0 : public QWidget {
 public:
  // status points at RunWithWindows' local, which outlives this window.
  TForm0(const std::filesystem::path& setupDir, int* status)
      : SetupDir(setupDir), ProgramFolder(DefaultProgramFolder(setupDir)), status_(status) {
    setObjectName("Form0");
    setWindowTitle("Setup");
    auto* layout = new QVBoxLayout(this);
    auto* sentence = new QLabel(QString::fromLatin1(kStartSentence.data(), static_cast<qsizetype>(kStartSentence.size())), this);
    sentence->setObjectName("Label1");
    folderLabel_ = new QLabel(Path(ProgramFolder), this);
    folderLabel_->setObjectName("Label2");
    auto* folder = new QPushButton("Folder...", this);
    folder->setObjectName("Button3");
    auto* cont = new QPushButton("Continue with Installation", this);
    cont->setObjectName("Button1");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Button2");
    layout->addWidget(sentence);
    layout->addWidget(folderLabel_);
    layout->addWidget(folder);
    layout->addWidget(cont);
    layout->addWidget(cancel);
    connect(folder, &QPushButton::clicked, this, [this] {
      // The dialog opens in the parent of the current folder. A cancelled dialog returns an empty
      // string and leaves the folder as it was. A chosen folder gets kProgramFolderName appended,
      // so the program is always installed in a subfolder of the folder picked.
      QString chosen = QFileDialog::getExistingDirectory(this, "Program folder", Path(ProgramFolder.parent_path()));
      if (chosen.isEmpty()) return;
      ProgramFolder = std::filesystem::path(chosen.toStdString()) / std::string(kProgramFolderName);
      folderLabel_->setText(Path(ProgramFolder));
    });
    connect(cancel, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(cont, &QPushButton::clicked, this, [this] { Button1Click(); });
  }

 private:
  void Button1Click() {
    // The bar runs from 0 to 1000 and appears only after 300 ms. It is window-modal, so the start
    // window's buttons cannot be clicked during the copy.
    QProgressDialog progress("Installing...", "Cancel", 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    InstallOptions options;
    options.SetupDir = SetupDir;
    options.ProgramFolder = ProgramFolder;
    options.OnProgress = [&progress](const Progress& p) {
      // With Done 3 of Total 8 this gives 3*1000/8 = 375; a Total of 0 shows the bar full.
      // processEvents lets the Cancel button be seen, and its state is the callback's answer.
      progress.setValue(p.Total ? static_cast<int>(p.Done * 1000 / p.Total) : 1000);
      QApplication::processEvents();
      return !progress.wasCanceled();
    };
    InstallReport report = CopyProgramFiles(options);
    progress.reset();
    for (const std::string& note : report.Notes) CurrentUi().ShowMessage(note);
    // Failed maps to 1 and Cancelled to 2, the statuses the command line gives.
    if (report.Result != InstallResult::Installed) {
      *status_ = report.Result == InstallResult::Failed ? 1 : 2;
      close();
      return;
    }
    // The read-me window runs modally and its outcome is ignored: "Finished" and status 0 follow
    // either of its buttons.
    TForm1 shortcut(ProgramFolder, this);
    shortcut.exec();
    CurrentUi().ShowMessage("Finished");
    *status_ = 0;
    close();
  }
  void Button2Click() {
    *status_ = 2;
    close();
  }

  std::filesystem::path SetupDir, ProgramFolder;
  int* status_;
  QLabel* folderLabel_ = nullptr;
};

}  // namespace

QWidget* MakeStartWindow(const std::filesystem::path& SetupDir, int* status) {
  auto* w = new TForm0(SetupDir, status);
  // The window is not deleted on close: RunWithWindows deletes it after the event loop returns,
  // and tests get a window they own.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  return w;
}

int RunWithWindows(char* programName, const std::filesystem::path& SetupDir) {
  // Qt sees only the program name, so no user argument is read as a Qt option.
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  QApplication app(qtArgc, qtArgv);
  QApplication::setApplicationName("zkvor-setup");
  gui::QtUi ui;
  SetCurrentUi(&ui);
  int status = 2;
  QWidget* start = MakeStartWindow(SetupDir, &status);
  start->show();
  start->raise();
  start->activateWindow();
  // Returns once the last window is closed; by then a button has set status, or it is still 2.
  QApplication::exec();
  delete start;
  SetCurrentUi(nullptr);
  return status;
}

}  // namespace zk::setup
