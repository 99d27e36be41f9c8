/*
 * Tests the log window: it is created hidden with a two-item menu, report lines are appended,
 * joined and cleared, Close hides it without losing lines, and it saves through the file dialog,
 * including the overwrite question, a cancel and a failed write. The later tests cover QtUi
 * helpers: turning Windows filter strings into Qt name filters, message and question boxes, and
 * dialogs run by a registered form name. Modal dialogs are driven by zero-delay timers that fire
 * inside the dialog's own loop, so each timer is queued before the call that opens the dialog.
 */
#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "data/log.h"
#include "data/series_store.h"
#include "platform/process.h"
#include "shell/batch_window.h"
#include "gui/qt_ui.h"
#include "gui_fixture.h"

namespace zk::gui {
namespace {

namespace fs = std::filesystem;

// Adds a per-process temporary folder, made after the program windows are created and removed
// before they are torn down.
class LogWindowTest : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    dir = fs::temp_directory_path() / ("zk_log_window_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ProgramWindows::TearDown();
  }
  QListWidget* List() { return Window("LogFrm")->findChild<QListWidget*>("ListBox1"); }
  // The texts of all rows of the log list, in order.
  QStringList Shown() {
    QStringList out;
    for (int i = 0; i < List()->count(); ++i) out << List()->item(i)->text();
    return out;
  }
  // Reads in binary mode, so the line endings are compared exactly.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
};

TEST_F(LogWindowTest, ListAndMenuAsDesigned) {
  auto* log = qobject_cast<QMainWindow*>(Window("LogFrm"));
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(log->isVisible());  // created hidden
  EXPECT_EQ(log->windowTitle(), "Log");
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(List()->font().family(), "Courier New");
  QList<QAction*> menu = log->menuBar()->actions();
  ASSERT_EQ(menu.size(), 2);
  EXPECT_EQ(menu[0]->objectName(), "File1");
  EXPECT_EQ(menu[0]->text(), "&File");
  EXPECT_EQ(menu[1]->objectName(), "Close1");
  EXPECT_EQ(menu[1]->text(), "&Close");
}

// A script run that gives up a modified column names it in the log window,
// which is shown with the lines it held (the menu ways to it clear them).
TEST_F(LogWindowTest, AScriptThatDiscardsAColumnShowsTheLogWithTheLine) {
  // ClearLog leaves one empty line, so the list starts with an empty row before "earlier".
  LogFrm->ClearLog();
  LogFrm->AddLine("earlier");
  // Column A gets one value and is marked modified, so erasing it discards unsaved data.
  ColumnRecord& a = ColumnTable[0];
  NewSeries(a, "");
  PUTVAL(a, 0, 1);
  a.Modified = true;
  // A script that erases column A and ends; the file is named E.ZKS, but the command line gives it
  // without the extension.
  std::ofstream(dir / "E.ZKS", std::ios::binary) << "WWCOLERASE(A);\r\nEND\r\n";
  SetCommandLine({(dir / "E").string()});
  EXPECT_EQ(BatFrm->RunCommandLine(), ScriptOutcome::Ended);
  // The command line is emptied so that no later step runs the script again.
  SetCommandLine(std::vector<std::string>{});
  // A null store link shows that the column was erased.
  EXPECT_EQ(a.StoreLink, nullptr);
  EXPECT_TRUE(Window("LogFrm")->isVisible());
  EXPECT_EQ(Shown(), (QStringList{"", "earlier", "Script discarded unsaved data: column A"}));
}

TEST_F(LogWindowTest, ShowsTheLinesAsReportsWriteThem) {
  LogFrm->ClearLog();
  // A cleared log is one empty line; AppendToLine fills that line rather than following it, and
  // AddLine starts a new one, so " 12" joins the micro-sign line.
  EXPECT_EQ(Shown(), QStringList{""});
  LogFrm->AppendToLine("Series list");
  LogFrm->AddLine("A  \xB5m");  // Windows-1252 micro sign
  LogFrm->AppendToLine(" 12");
  LogFrm->AddLine("B");
  // The Windows-1252 micro byte is shown as the Unicode micro sign.
  EXPECT_EQ(Shown(), (QStringList{"Series list", QString::fromUtf8("A  \xC2\xB5m 12"), "B"}));
  LogFrm->ClearLog();
  EXPECT_EQ(Shown(), QStringList{""});
}

TEST_F(LogWindowTest, CloseHidesAndKeepsTheLines) {
  LogFrm->AddLine("kept");
  LogFrm->Show();
  ASSERT_TRUE(Window("LogFrm")->isVisible());
  // Close only hides the window; showing it again shows the same lines.
  Window("LogFrm")->findChild<QAction*>("Close1")->trigger();
  EXPECT_FALSE(Window("LogFrm")->isVisible());
  EXPECT_FALSE(LogFrm->Visible());
  LogFrm->Show();
  EXPECT_EQ(Shown(), QStringList{"kept"});
}

TEST_F(LogWindowTest, FileSavesThroughTheSaveDialogWithTheDefaultExtension) {
  QtUi qt;
  ScopedUi real(qt);
  LogFrm->ClearLog();
  LogFrm->AddLine("first");
  LogFrm->AddLine("second");
  QString filter;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    filter = d->nameFilters().join(";;");
    d->setDirectory(QString::fromStdString(dir.string()));
    d->selectFile("report");
    // accept is invoked as a slot through the meta-object system.
    QMetaObject::invokeMethod(d, "accept");
  });
  Window("LogFrm")->findChild<QAction*>("File1")->trigger();
  EXPECT_EQ(filter, "Log text file (*.TXT *.txt)");
  // ".TXT" is added to the name typed, and the leading newline is the empty first line that
  // ClearLog left.
  EXPECT_EQ(Read(dir / "report.TXT"), "\nfirst\nsecond\n");
}

// The name as typed gets ".TXT", and an existing file is replaced only after a Yes.
TEST_F(LogWindowTest, AnExistingFileIsReplacedOnlyAfterTheOverwriteQuestion) {
  QtUi qt;
  ScopedUi real(qt);
  LogFrm->ClearLog();
  LogFrm->AddLine("new");
  // Both answers are tried against a fresh "old" file: No must keep it, and Yes must replace it.
  for (const bool replace : {false, true}) {
    std::ofstream(dir / "report.TXT", std::ios::binary) << "old";
    bool asked = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->setDirectory(QString::fromStdString(dir.string()));
      d->selectFile("report");
      // Queued before accept, this timer fires inside the message box's own loop, which accept
      // opens.
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = true;
        box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
      });
      QMetaObject::invokeMethod(d, "accept");
      if (!replace) d->reject();  // a No leaves the dialog open
    });
    Window("LogFrm")->findChild<QAction*>("File1")->trigger();
    EXPECT_TRUE(asked) << replace;
    EXPECT_EQ(Read(dir / "report.TXT"), replace ? "\nnew\n" : "old") << replace;
  }
}

TEST_F(LogWindowTest, ACancelledSaveWritesNothing) {
  QtUi qt;
  ScopedUi real(qt);
  // Closing the file dialog counts as a cancel.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  Window("LogFrm")->findChild<QAction*>("File1")->trigger();
  EXPECT_TRUE(fs::is_empty(dir));
}

// ScriptedUi gives the save name from FileAnswers; the folder does not exist, so creating the file
// fails.
TEST_F(LogWindowTest, AFailedSaveShowsTheErrorBoxAndTheProgramGoesOn) {
  LogFrm->AddLine("x");
  ui.FileAnswers.push_back(dir / "no-such-folder" / "log.TXT");
  Window("LogFrm")->findChild<QAction*>("File1")->trigger();
  ASSERT_EQ(ui.Record.size(), 2u);
  // rfind from position 0 tests that the second record entry starts with the error text.
  EXPECT_EQ(ui.Record[1].rfind("error: Cannot create file", 0), 0u) << ui.Record[1];
}

// Each "description|patterns" pair becomes one filter; each ';'-separated pattern gains a
// lowercase twin, pairs are joined with ";;", and an empty string gives an empty result.
TEST(QtNameFilters, FromTheWindowsFilterForm) {
  EXPECT_EQ(QtNameFilters("Log text file|*.TXT"), "Log text file (*.TXT *.txt)");
  EXPECT_EQ(QtNameFilters("Spreadsheet files|*.WKS;*.WK1"), "Spreadsheet files (*.WKS *.wks *.WK1 *.wk1)");
  EXPECT_EQ(QtNameFilters("DSF|*.DSF|All|*"), "DSF (*.DSF *.dsf);;All (*)");
  EXPECT_EQ(QtNameFilters(""), "");
}

TEST(QtUiBoxes, MessagesArePlainTextAndQuestionsGiveTheButtonPressed) {
  QtUi qt;
  QString text;
  // The format starts as rich text, so a box that never showed fails the plain-text check.
  Qt::TextFormat format = Qt::RichText;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    format = box->textFormat();
    box->button(QMessageBox::Ok)->click();
  });
  qt.ShowMessage("Current DSDir path in file <NO FILE>");
  EXPECT_EQ(text, "Current DSDir path in file <NO FILE>");
  EXPECT_EQ(format, Qt::PlainText);

  struct Case { QMessageBox::StandardButton press; bool withCancel; Answer answer; };
  const Case cases[] = {{QMessageBox::Yes, false, Answer::Yes},
                        {QMessageBox::No, true, Answer::No},
                        {QMessageBox::Cancel, true, Answer::Cancel}};
  for (const auto& c : cases) {
    bool hasCancel = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // The Cancel button exists only when the question was asked with withCancel.
      hasCancel = box->button(QMessageBox::Cancel) != nullptr;
      box->button(c.press)->click();
    });
    EXPECT_EQ(qt.Ask("Closing window --- Graph defs have been changed--SAVE?", c.withCancel, Answer::No), c.answer);
    EXPECT_EQ(hasCancel, c.withCancel);
  }
}

// A minimal Dialog whose FormName is the key for registered runners; Value lets a runner leave a
// visible mark.
class NamedDialog : public Dialog {
 public:
  explicit NamedDialog(const char* name) : name_(name) {}
  const char* FormName() const override { return name_; }
  int Value = 0;

 private:
  const char* name_;
};

// A registered runner's return value becomes RunDialog's result; a form name with no runner makes
// RunDialog return false.
TEST(QtUiDialogs, RegisteredByFormNameUnknownIsCancelled) {
  QtUi qt;
  RegisterDialog("TTestDlg", [](Dialog& d) {
    static_cast<NamedDialog&>(d).Value = 5;
    return true;
  });
  NamedDialog known("TTestDlg"), unknown("TNoSuchDlg");
  EXPECT_TRUE(qt.RunDialog(known));
  EXPECT_EQ(known.Value, 5);
  EXPECT_FALSE(qt.RunDialog(unknown));
}

}  // namespace
}  // namespace zk::gui
