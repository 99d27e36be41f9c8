// F8 with the run-immediate list as delivered, the program started from another
// folder: Enter on the first entry runs the sample from the list's folder.
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/page.h"
#include "gui/qt_ui.h"
#include "gui_fixture.h"
#include "modal_driver.h"
#include "shell/main_bar.h"

namespace zk::gui {
namespace {

namespace fs = std::filesystem;

class RunImmediateFromElsewhere : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    // The starting folder is kept so TearDown can move back into it before the temporary tree,
    // which the test makes the working folder, is removed.
    home = fs::current_path();
    // The process ID in the folder name keeps concurrent test processes apart.
    root = fs::temp_directory_path() / ("zk_gui_imm_" + std::to_string(::getpid()));
    // This clears a tree left by an earlier run with the same process ID, so copy_file, which by
    // default fails when the target exists, can copy both examples.
    fs::remove_all(root);
    fs::create_directories(root / "PGM");
    fs::create_directories(root / "elsewhere");
    const fs::path examples = fs::path(ZK_FIXTURES) / "../../examples";
    for (const char* name : {"IMMZKS.TXT", "SinASQ.ZKS"}) fs::copy_file(examples / name, root / "PGM" / name);
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(root);
    ProgramWindows::TearDown();
  }
  fs::path home, root;
};

TEST_F(RunImmediateFromElsewhere, F8AndEnterRunTheDeliveredSample) {
  // The trailing empty part adds a separator, so ProgramDir ends in a slash, as the other tests
  // build it with "/".
  ProgramDir = root / "PGM" / "";
  fs::current_path(root / "elsewhere");
  QtUi qt;
  ScopedUi real(qt);

  QString offered;
  // The handler reads the combo's text before pressing Return, so the check below sees what the
  // dialog first offered.
  WhenModal("RunImmFrm", [&offered](QWidget* dialog) {
    offered = dialog->findChild<QWidget*>("ComboBox1")->property("text").toString();
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  // Any box the run shows is noted and closed, so that a fault cannot hang the test.
  std::vector<QString> boxes;
  QTimer sweeper;
  QObject::connect(&sweeper, &QTimer::timeout, [&boxes] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text());
      box->accept();
    }
  });
  // The sweeper checks every 20 ms while the F8 events are processed.
  sweeper.start(20);

  QWidget* bar = Window("Form1");
  ASSERT_NE(bar, nullptr);
  bar->activateWindow();
  // The bar must be the active window for the F8 key click to reach its shortcut.
  ASSERT_TRUE(QTest::qWaitForWindowActive(bar));
  QTest::keyClick(bar, Qt::Key_F8);
  QApplication::processEvents();
  sweeper.stop();

  EXPECT_EQ(offered, "SinASQ.ZKS");
  // The streamed message is evaluated only on failure, so front() is called only when the vector
  // is not empty.
  EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
  // The run left the working folder at the list's folder, not at the folder the program started
  // from.
  EXPECT_EQ(fs::current_path(), root / "PGM");
  EXPECT_EQ(GraphDefs.CurveCount, 2);
  EXPECT_EQ(DrawingWindowClosed, 0);
  EXPECT_GT(PageRows.CountBlack(), 1000u);
}

}  // namespace
}  // namespace zk::gui
