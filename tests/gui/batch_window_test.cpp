/*
 * Drives the Qt batch window, which edits, steps and runs scripts, through its real widgets found
 * by object name. The fixture registers a test command family whose one command, WWSAY, records
 * its text argument, so each test can see which statements ran and with what text. The memo's
 * selection is read after each step or failure to check which characters are marked. Other tests
 * cover cancelling command and parameter edits, the run-immediate list dialog, scripts in UTF-8,
 * Windows-1252 and any line-end style, and MemoPosition, which turns script byte offsets into memo
 * positions. The family is unregistered in TearDown so that it does not outlive the fixture.
 */
#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/log.h"
#include "gui/qt_ui.h"
#include "gui/shell/batch_window.h"
#include "gui_fixture.h"
#include "platform/file_services.h"
#include "platform/text.h"
#include "shell/batch_window.h"
#include "shell/window_hooks.h"
#include "support/line_ends.h"

namespace zk::gui {
namespace {

class BatchWindowView : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    CommandFamily ww;
    ww.Prefix = "WW";
    // The handler returns true so that the statement counts as done; unquoted arguments reach it
    // upper-cased, as 'a' arriving as "A" shows below.
    ww.Commands = {{"WWSAY", {param::Text()}, false, [this](const std::vector<ParamValue>& v) {
                      said.push_back(v[0].Text);
                      return true;
                    }}};
    RegisterCommandFamily(std::move(ww));
    window = qobject_cast<QMainWindow*>(Window("BatFrm"));
    ASSERT_NE(window, nullptr);
    memo = window->findChild<QPlainTextEdit*>("Memo1");
    grid = window->findChild<QTableWidget*>("StringGrid1");
  }
  void TearDown() override {
    UnregisterCommandFamily("WW");
    ProgramWindows::TearDown();
  }
  QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(name); }
  QAction* Action(const char* name) { return window->findChild<QAction*>(name); }
  // Commands1 makes the memo editable, and EditOK commits its text as the script, which is what
  // enables the Run and Step buttons.
  void TypeScript(const QString& text) {
    Action("Commands1")->trigger();
    memo->setPlainText(text);
    Button("EditOK")->click();
  }

  QMainWindow* window = nullptr;
  QPlainTextEdit* memo = nullptr;
  QTableWidget* grid = nullptr;
  std::vector<std::string> said;
};

TEST_F(BatchWindowView, Inventory) {
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Run ZKS");
  struct ButtonCase {
    const char* name;
    const char* caption;
  };
  // Before any script is loaded, every button, OK and Cancel included, is disabled.
  for (auto [name, caption] : {ButtonCase{"RunButton", "Run"}, {"StepButton", "Step"}, {"EditOK", "OK"}, {"CanButton", "Cancel"}}) {
    ASSERT_NE(Button(name), nullptr) << name;
    EXPECT_EQ(Button(name)->text(), caption);
    EXPECT_FALSE(Button(name)->isEnabled()) << name;
  }
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isReadOnly());
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->isHidden());
  // The header row plus rows "%1" to "%8", one for each command-line parameter.
  EXPECT_EQ(grid->rowCount(), 9);
  EXPECT_EQ(grid->item(0, 0)->text(), "Parameter");
  EXPECT_EQ(grid->item(0, 1)->text(), "Value");
  EXPECT_EQ(grid->item(8, 0)->text(), "%8");
  QStringList bar;
  for (QAction* a : window->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"File", "Edit", "Reset", "HideRunZKS", "GetFormulas", "Help"}));
  QStringList file;
  for (QAction* a : window->findChild<QMenu*>("File1")->actions()) file << a->text();
  EXPECT_EQ(file, (QStringList{"Open", "Save", "Run Immediate"}));
  EXPECT_EQ(Action("RunImmediate1")->shortcut(), QKeySequence(Qt::Key_F8));
  QStringList edit;
  for (QAction* a : window->findChild<QMenu*>("Edit1")->actions()) edit << a->text();
  EXPECT_EQ(edit, (QStringList{"Commands", "Parameters"}));

  // The window starts hidden; ShowBatchWindow shows it and the HideRunZKS1 action hides it again.
  ShowBatchWindow();
  EXPECT_TRUE(window->isVisible());
  Action("HideRunZKS1")->trigger();
  EXPECT_FALSE(window->isVisible());
}

// What the memo shows while a message box waits for its OK.
struct BoxWatchingUi : ScriptedUi {
  // AtBox runs before the base class records the lines, so it sees the memo as it is while the box
  // is still waiting for its OK.
  std::function<void()> AtBox;
  void ShowMessageLines(const std::vector<std::string>& lines) override {
    if (AtBox) AtBox();
    ScriptedUi::ShowMessageLines(lines);
  }
};

TEST_F(BatchWindowView, TheMemoShowsTheScanAfterAStepAndTheFailedStatementBeforeItsBox) {
  BoxWatchingUi watching;
  ScopedUi scoped(watching);
  QString markedAtBox;
  watching.AtBox = [&] { markedAtBox = memo->textCursor().selectedText(); };
  TypeScript("WWSAY(a);\nXX;\nWWSAY(b);");
  EXPECT_TRUE(Button("RunButton")->isEnabled());
  Button("StepButton")->click();
  EXPECT_EQ(said, std::vector<std::string>{"A"});
  // The ";" after the statement is the current character; the selection starts before it.
  EXPECT_EQ(memo->textCursor().selectionStart(), 7);
  EXPECT_EQ(memo->textCursor().selectedText(), ");");
  // Run goes on from the scan and stops at the failing XX; the said count staying at 1 shows
  // WWSAY(b) did not run.
  Button("RunButton")->click();
  EXPECT_EQ(watching.LastMessageLines(),
            (std::vector<std::string>{kStatementFailed, "line 2, column 1: XX;", "XX is not a command"}));
  // Marked from its first character to the scan, already when the box showed, and after its OK.
  EXPECT_EQ(markedAtBox.left(3), "XX;");
  // 10 is the length of the first line with its newline, so the mark starts at XX.
  EXPECT_EQ(memo->textCursor().selectionStart(), 10);
  EXPECT_EQ(memo->textCursor().selectedText(), markedAtBox);
  EXPECT_EQ(said.size(), 1u);
  // After a failure, Step resumes after the failed statement and runs WWSAY(b).
  Button("StepButton")->click();
  EXPECT_EQ(said, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(memo->textCursor().selectedText().size(), 2);
}

TEST_F(BatchWindowView, CancelPutsTheScriptBackInTheMemo) {
  TypeScript("WWSAY(a);");
  Action("Commands1")->trigger();
  // Reopening the editor makes the memo writable; Cancel discards what was typed there and
  // restores the committed script.
  EXPECT_FALSE(memo->isReadOnly());
  memo->setPlainText("typed over");
  Button("CanButton")->click();
  EXPECT_EQ(memo->toPlainText(), "WWSAY(a);");
  EXPECT_TRUE(memo->isReadOnly());
  // The stored script has CR LF line ends even though the memo text has none.
  EXPECT_EQ(BatFrm->Memo1Text, "WWSAY(a);\r\n");
}

TEST_F(BatchWindowView, ParameterEditWithOkAndCancel) {
  Action("Parameters1")->trigger();
  // isVisible is false whenever the window itself is hidden, so only isHidden is a firm check of
  // the grid.
  EXPECT_TRUE(grid->isVisible() || !window->isVisible());
  EXPECT_FALSE(grid->isHidden());
  EXPECT_TRUE(memo->isHidden());
  EXPECT_EQ(window->windowTitle(), "Edit Command-line Parameters");
  // The Edit menu is disabled while parameters are being edited, so the two editors cannot be open
  // at once.
  EXPECT_FALSE(window->findChild<QMenu*>("Edit1")->isEnabled());
  grid->item(2, 1)->setText("B7");
  Button("EditOK")->click();
  EXPECT_EQ(BatFrm->Parameters[2], "B7");
  EXPECT_TRUE(grid->isHidden());
  EXPECT_FALSE(memo->isHidden());
  EXPECT_EQ(window->windowTitle(), "Run ZKS");

  Action("Parameters1")->trigger();
  grid->item(2, 1)->setText("ZZ");
  Button("CanButton")->click();
  // Cancel leaves the stored parameter alone and writes it back into the grid cell.
  EXPECT_EQ(BatFrm->Parameters[2], "B7");
  EXPECT_EQ(grid->item(2, 1)->text(), "B7");
}

TEST_F(BatchWindowView, ADoubleClickInTheRunImmediateListChoosesTheEntry) {
  TRunImmFrm imm;
  imm.ComboBox1Items = {"/jobs/a.zks", "/jobs/b.zks"};
  imm.ComboBox1ItemIndex = 0;
  imm.ComboBox1Text = "/jobs/a.zks";
  bool seen = false;
  // The zero-delay timer fires inside the dialog's own event loop, once RunDialog is blocking. A
  // single click and then a double click go to the second entry; if the dialog is still open,
  // reject keeps the test from hanging.
  QTimer::singleShot(0, [&seen] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (!dialog || dialog->objectName() != "RunImmFrm") continue;
      seen = dialog->windowTitle() == "Run Immediately-created ZKS";
      auto* list = dialog->findChild<QListWidget*>("ComboBox1List");
      QListWidgetItem* item = list->item(1);
      const QPoint at = list->visualItemRect(item).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      if (dialog->isVisible()) dialog->reject();
    }
  });
  QtUi qt;
  // Only the double click accepts the dialog, so a true result with the second path shows that it
  // chose the entry.
  EXPECT_TRUE(qt.RunDialog(imm));
  EXPECT_TRUE(seen);
  EXPECT_EQ(imm.ComboBox1Text, "/jobs/b.zks");
}

// A UTF-8 script and its Windows-1252 twin show the same text and mark the
// same characters; what is typed into a UTF-8 script stays in it, every
// letter, and is saved as typed.
TEST_F(BatchWindowView, AUtf8ScriptShowsWhatItsWindows1252TwinShows) {
  // mkdtemp rewrites the X characters in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/zkbatvXXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string cp1252 = "WWSAY('D\xE4t\xE4'); WWSAY(\xFC\xFC);\r\n";
  std::ofstream(dir / "w.zks", std::ios::binary) << cp1252;
  std::ofstream(dir / "u.zks", std::ios::binary) << Cp1252ToUtf8(cp1252);
  QString shown[2], marked[2];
  for (int k = 0; k < 2; ++k) {
    // The UTF-8 file is opened first, so ScriptUtf8 is expected to be true only at k == 0.
    ui.FileAnswers = {dir / (k == 0 ? "u.zks" : "w.zks")};
    Action("Open1")->trigger();
    EXPECT_EQ(BatFrm->ScriptUtf8, k == 0);
    shown[k] = memo->toPlainText();
    Button("StepButton")->click();
    Button("StepButton")->click();
    marked[k] = memo->textCursor().selectedText();
  }
  EXPECT_EQ(shown[0], QString::fromUtf8("WWSAY('D\xC3\xA4t\xC3\xA4'); WWSAY(\xC3\xBC\xC3\xBC);"));
  EXPECT_EQ(shown[1], shown[0]);
  EXPECT_EQ(marked[0], ");");
  EXPECT_EQ(marked[1], marked[0]);
  // Both files deliver the same Windows-1252 bytes to the command, so handlers see one encoding
  // whatever the file's encoding.
  EXPECT_EQ(said, (std::vector<std::string>{"D\xE4t\xE4", "\xFC\xFC", "D\xE4t\xE4", "\xFC\xFC"}));

  ui.FileAnswers = {dir / "u.zks"};
  Action("Open1")->trigger();
  // Text typed into a script opened as UTF-8 stays UTF-8 in Memo1Text and in the saved file, each
  // with a CR LF end.
  TypeScript(QString::fromUtf8("WWSAY('\xD0\x96\xC3\xA4');"));
  EXPECT_EQ(BatFrm->Memo1Text, "WWSAY('\xD0\x96\xC3\xA4');\r\n");
  ui.FileAnswers = {dir / "saved.zks"};
  Action("Save1")->trigger();
  EXPECT_EQ(ReadFileBytes(dir / "saved.zks").value_or(""), "WWSAY('\xD0\x96\xC3\xA4');\r\n");
  std::filesystem::remove_all(dir);
}

// A script's lines show alike whatever ends them in its file, and the scan
// and a failed statement are marked on the same characters.
TEST_F(BatchWindowView, AScriptShowsAndMarksAlikeWhateverEndsItsLines) {
  char pattern[] = "/tmp/zkbatlXXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string crlf = "WWSAY('a\r\nb');\r\n\r\n  XX;\r\nWWSAY(c);\r\n";
  struct Seen {
    QString Shown;
    // The selection start and text after each step, so that both the scan mark and the failed
    // statement's mark are compared.
    std::vector<std::pair<int, QString>> Marked;  // after each step
    bool operator==(const Seen&) const = default;
  };
  auto seen = [&](const std::string& bytes) {
    // trunc makes each line-end variant replace the previous file completely.
    std::ofstream(dir / "s.zks", std::ios::binary | std::ios::trunc) << bytes;
    ui.FileAnswers = {dir / "s.zks"};
    Action("Open1")->trigger();
    Seen s;
    s.Shown = memo->toPlainText();
    for (int step = 0; step < 3; ++step) {
      Button("StepButton")->click();
      s.Marked.emplace_back(memo->textCursor().selectionStart(), memo->textCursor().selectedText());
    }
    return s;
  };
  const Seen expected = seen(crlf);
  // The memo shows a single newline for each line end and drops the final one; the second step
  // marks the indented XX that fails.
  EXPECT_EQ(expected.Shown, "WWSAY('a\nb');\n\n  XX;\nWWSAY(c);");
  EXPECT_EQ(expected.Marked[1].second.left(3), "XX;");
  for (test::LineEnds ends : test::kEveryLineEnds) {
    SCOPED_TRACE(test::LineEndsName(ends));
    EXPECT_TRUE(seen(test::WithLineEnds(crlf, ends)) == expected);
  }
  std::filesystem::remove_all(dir);
}

// With a display, a script that is not the UTF-8 it seems to be says so in
// the log window.
TEST_F(BatchWindowView, AScriptMarkedAsUtf8ButNotSaysSoInTheLog) {
  char pattern[] = "/tmp/zkbatmXXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  // The file starts with a UTF-8 mark, but the byte after "M" is not valid UTF-8, so the script is
  // read as Windows-1252.
  std::ofstream(dir / "old.zks", std::ios::binary) << "\xEF\xBB\xBFWWSAY('M\xFCller');\r\n";
  ASSERT_NE(LogFrm, nullptr);
  ASSERT_NE(LogFrm->View(), nullptr);
  // The log's length is taken first so that only lines added by this run are compared.
  const std::size_t logged = LogFrm->Lines().size();
  ui.FileAnswers = {dir / "old.zks"};
  Action("Open1")->trigger();
  Button("RunButton")->click();
  EXPECT_EQ(said, std::vector<std::string>{"M\xFCller"});
  const std::vector<std::string> lines(LogFrm->Lines().begin() + static_cast<std::ptrdiff_t>(logged),
                                       LogFrm->Lines().end());
  EXPECT_EQ(lines, std::vector<std::string>{(dir / "old.zks").string() +
                                            " is marked as UTF-8 but line 1 is not UTF-8: read as Windows-1252"});
  // With a display the problem goes to the log window only, and no message box is raised.
  EXPECT_TRUE(ui.Messages().empty());
  std::filesystem::remove_all(dir);
}

// Offsets count every line end as CR LF; the memo has one newline for each.
TEST(MemoPosition, EveryLineEndCountsOnce) {
  const std::string crlf = "ab\r\n\r\n\xC3\xA4\r\n\xF0\x9F\x98\x80x\r\n";
  for (test::LineEnds ends : test::kEveryLineEnds) {
    const std::string text = test::WithLineEnds(crlf, ends);
    SCOPED_TRACE(test::LineEndsName(ends));
    // Offsets go one past the end of the text, so positions at and beyond the last character must
    // agree too.
    for (int offset = 0; offset <= static_cast<int>(crlf.size()) + 1; ++offset)
      for (bool utf8 : {false, true}) EXPECT_EQ(MemoPosition(text, offset, utf8), MemoPosition(crlf, offset, utf8)) << offset;
  }
}

TEST(MemoPosition, CrLfCountsOnce) {
  const std::string text = "ab\r\ncd\r\nef";
  EXPECT_EQ(MemoPosition(text, 0), 0);
  // Offset 4 comes just after "ab\r\n", and the two bytes of CR LF count as one position, giving
  // 3; offset 9 gives 7.
  EXPECT_EQ(MemoPosition(text, 4), 3);
  EXPECT_EQ(MemoPosition(text, 9), 7);
  // In UTF-8 a character each, two for one beyond 16 bits (as Qt counts).
  const std::string utf8 = "\xC3\xA4\r\n\xF0\x9F\x98\x80x";
  EXPECT_EQ(MemoPosition(utf8, 2, true), 1);
  EXPECT_EQ(MemoPosition(utf8, 4, true), 2);
  // The two-byte character and the newline give 2, and the four-byte character then counts as two
  // positions, giving 4 at offset 8 and 5 after the "x".
  EXPECT_EQ(MemoPosition(utf8, 8, true), 4);
  EXPECT_EQ(MemoPosition(utf8, 9, true), 5);
}

}  // namespace
}  // namespace zk::gui
