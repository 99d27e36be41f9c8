// The real file dialogs (Qt's, on the offscreen platform) open in the folder of
// the name they propose, with the bare name selected: after a script saved
// asc/t1.GRL, saving from the menu replaces that file, not ./t1.GRL.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>

#include <unistd.h>

#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"
#include "gui/qt_ui.h"
#include "gui_fixture.h"
#include "platform/file_services.h"
#include "platform/process.h"
#include "shell/batch_window.h"

namespace zk::gui {
namespace {

namespace fs = std::filesystem;

// The test a waiting answer belongs to: one left waiting when its test ended
// must not answer a later test's dialog.
int& TestGeneration() {
  static int generation = 0;
  return generation;
}

// Runs `action` on the next modal widget of class T once it is up; one that
// may not come is not waited for long.
template <class T>
void WhenModalOf(std::function<void(T*)> action, bool mayNotCome = false, int triesLeft = 400) {
  QTimer::singleShot(5, [action = std::move(action), mayNotCome, triesLeft, generation = TestGeneration()]() mutable {
    if (generation != TestGeneration()) return;
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (w && w->isVisible())
      action(w);
    else if (triesLeft > 0)
      WhenModalOf<T>(std::move(action), mayNotCome, mayNotCome ? std::min(triesLeft - 1, 40) : triesLeft - 1);
    else if (!mayNotCome)
      ADD_FAILURE() << "no dialog came";
  });
}

// What a file dialog showed when it came up.
struct Shown {
  QString Folder;
  QString Name;
  QString Title;
};

// Answers the next file dialog: notes where it opened and what it proposed,
// then presses Enter on the proposal (or on `name` typed over it); Qt's own
// question before replacing a file is answered Yes. Cancels instead when
// `cancel`. `next` runs first, to answer what comes after.
void AnswerFileDialog(Shown& shown, bool cancel = false, const QString& name = {},
                      std::function<void()> next = {}) {
  WhenModalOf<QFileDialog>([&shown, cancel, name, next](QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    shown.Folder = dialog->directory().absolutePath();
    shown.Name = edit ? edit->text() : QString();
    shown.Title = dialog->windowTitle();
    if (next) next();
    if (cancel || !edit) {
      dialog->reject();
      return;
    }
    if (QDir::isAbsolutePath(name)) {
      dialog->selectFile(name);  // picked in the list
    } else if (!name.isEmpty()) {
      edit->setText(name);
      // What typing does besides: the file selected in the list is no longer.
      for (auto* view : dialog->findChildren<QAbstractItemView*>())
        if (view->selectionModel()) view->selectionModel()->clearSelection();
    }
    WhenModalOf<QMessageBox>(
        [](QMessageBox* box) {
          if (box->text().contains("already exists")) box->button(QMessageBox::Yes)->click();
        },
        true);
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

class FileDialogs : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("zk_file_dialogs_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "asc");
    fs::current_path(dir_);
    ui.RecordCursor = false;
  }
  void TearDown() override {
    ++TestGeneration();
    fs::current_path(home_);
    SetCommandLine(std::vector<std::string>{});
    ProgramWindows::TearDown();
    fs::remove_all(dir_);
  }

  // `zkvor asc/t1` with a script that draws a line and saves the drawing under
  // its own name.
  void RunAscT1() {
    std::ofstream(dir_ / "asc" / "t1.ZKS", std::ios::binary)
        << "DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE; DWFILESAVE('%1');\r\nEND\r\n";
    SetCommandLine({"asc/t1"});
    ASSERT_EQ(BatFrm->RunCommandLine(), ScriptOutcome::Ended);
    ASSERT_EQ(GRLFileName, fs::path("asc/t1.GRL"));
    ASSERT_EQ(Window("DrFrm")->windowTitle(), "Drawing    asc/t1.GRL");
    saved_ = ReadFileBytes(dir_ / "asc" / "t1.GRL").value_or("");
    ASSERT_FALSE(saved_.empty());
    // A change of the page after the script, for the saves to write.
    SetACursor(1, 5);
    SetBCursor(6, 8);
    DrFrm->Rectangle1Click();
    ASSERT_EQ(DrawingModified, 1);
  }

  // asc/t1.GRL holds the page as it is now, and no t1.GRL came beside it.
  void ExpectAscT1Replaced() {
    const auto now = ReadFileBytes(dir_ / "asc" / "t1.GRL");
    ASSERT_TRUE(now);
    EXPECT_TRUE(*now != saved_) << "asc/t1.GRL was not written again";
    EXPECT_EQ(DrawingModified, 0);
    EXPECT_FALSE(fs::exists(dir_ / "t1.GRL"));
  }

  QString Folder(const fs::path& path) const { return QString::fromStdString(path.string()); }

  fs::path home_, dir_;
  std::string saved_;
  QtUi qt;
  ScopedUi qtScope{qt};
};

TEST_F(FileDialogs, SaveGrlAfterAScriptProposesItsFileAndReplacesIt) {
  RunAscT1();
  Shown shown;
  AnswerFileDialog(shown);
  Window("DrFrm")->findChild<QAction*>("Save1")->trigger();
  EXPECT_EQ(shown.Folder, Folder(dir_ / "asc"));
  EXPECT_EQ(shown.Name, "t1.GRL");
  ExpectAscT1Replaced();
  EXPECT_EQ(Window("DrFrm")->windowTitle(), "Drawing    " + Folder(dir_ / "asc" / "t1.GRL"));
}

TEST_F(FileDialogs, YesToTheCloseQuestionSavesIntoTheDrawingsOwnFile) {
  RunAscT1();
  QString question;
  Shown shown;
  WhenModalOf<QMessageBox>([&](QMessageBox* box) {
    question = box->text();
    AnswerFileDialog(shown);
    box->button(QMessageBox::Yes)->click();
  });
  Window("DrFrm")->close();
  EXPECT_EQ(question, "Closing window --- Image has been changed--SAVE?");
  EXPECT_EQ(shown.Folder, Folder(dir_ / "asc"));
  EXPECT_EQ(shown.Name, "t1.GRL");
  ExpectAscT1Replaced();
  EXPECT_EQ(DrawingWindowClosed, 1);
}

// "&Open GRL" proposes the current file the same way, and so does the save
// that unsaved changes call for before the chosen file is loaded.
TEST_F(FileDialogs, OpenGrlAndTheSaveBeforeItProposeTheCurrentFile) {
  RunAscT1();
  Shown open, save;
  QString question;
  AnswerFileDialog(open, false, {}, [&] {
    WhenModalOf<QMessageBox>([&](QMessageBox* box) {
      question = box->text();
      AnswerFileDialog(save);
      box->button(QMessageBox::Yes)->click();
    });
  });
  Window("DrFrm")->findChild<QAction*>("Open1")->trigger();
  EXPECT_EQ(open.Folder, Folder(dir_ / "asc"));
  EXPECT_EQ(open.Name, "t1.GRL");
  EXPECT_EQ(question, "Image has been changed--SAVE?");
  EXPECT_EQ(save.Folder, Folder(dir_ / "asc"));
  EXPECT_EQ(save.Name, "t1.GRL");
  ExpectAscT1Replaced();
  EXPECT_EQ(GRLFileName, dir_ / "asc" / "t1.GRL");
}

// The graph definitions a script saved as asc/g.GRD: the save dialog opens in
// asc with g.GRD, and Enter replaces that file.
TEST_F(FileDialogs, SaveGrdProposesTheFileAScriptNamed) {
  SaveGRD("asc/g.GRD");
  ASSERT_FALSE(ErrorFlag);
  ASSERT_EQ(GRDFileName, fs::path("asc/g.GRD"));
  GraphDefs.XAxis.NominalTicks = 9;
  Shown shown;
  AnswerFileDialog(shown);
  Window("GrFrm")->findChild<QAction*>("Save1")->trigger();
  EXPECT_EQ(shown.Folder, Folder(dir_ / "asc"));
  EXPECT_EQ(shown.Name, "g.GRD");
  EXPECT_FALSE(fs::exists(dir_ / "g.GRD"));
  GraphDefs.XAxis.NominalTicks = 14;
  LoadGRD(dir_ / "asc" / "g.GRD");
  EXPECT_EQ(GraphDefs.XAxis.NominalTicks, 9);
}

// The script dialogs of the batch window propose the script last opened or
// saved there; a relative name typed in a dialog is its folder's.
TEST_F(FileDialogs, TheBatchWindowProposesItsScriptAndTypedNamesStayInTheFolder) {
  std::ofstream(dir_ / "asc" / "s.ZKS", std::ios::binary) << "END\r\n";
  Shown open, save;
  AnswerFileDialog(open, false, Folder(dir_ / "asc" / "s.ZKS"));
  Window("BatFrm")->findChild<QAction*>("Open1")->trigger();
  ASSERT_EQ(BatFrm->FileName, (dir_ / "asc" / "s.ZKS").string());
  AnswerFileDialog(save, false, "u.ZKS");
  Window("BatFrm")->findChild<QAction*>("Save1")->trigger();
  EXPECT_EQ(save.Folder, Folder(dir_ / "asc"));
  EXPECT_EQ(save.Name, "s.ZKS");
  EXPECT_TRUE(fs::exists(dir_ / "asc" / "u.ZKS"));
  EXPECT_FALSE(fs::exists(dir_ / "u.ZKS"));
}

}  // namespace
}  // namespace zk::gui
