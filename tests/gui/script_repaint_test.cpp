// A script that draws thousands of lines from the Drawing window repaints the
// page a few times, not once per statement.
#include <unistd.h>

#include <QEvent>

#include <filesystem>
#include <fstream>

#include "graphics/drawing_window.h"
#include "graphics/page.h"
#include "gui_fixture.h"
#include "shell/main_bar.h"

namespace zk::gui {
namespace {

// This filter counts each paint event reaching the widget it watches. It returns false, so every
// event still goes on to the widget.
class PaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

using ScriptRepaint = ProgramWindows;

TEST_F(ScriptRepaint, ManyLinesFromF8CoalesceIntoFewPaints) {
  const auto dir = std::filesystem::temp_directory_path() / ("zk_gui_paints_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream script(dir / "LINES.ZKS", std::ios::binary);
    // There are 2000 move-and-draw pairs, each moving (i % 50) * 0.1 across and 0.1 down. For
    // example, i = 62 gives DWMARF(1.2,0.1).
    for (int i = 0; i < 2000; ++i)
      script << "DWMARF(" << (i % 50) * 0.1 << ",0.1); DWDRAWLINE;\r\n";
    script << "END\r\n";
  }
  std::ofstream(dir / "IMMZKS.TXT", std::ios::binary) << (dir / "LINES.ZKS").string() << "\r\n";
  ProgramDir = dir.string() + "/";
  ui.DialogAnswers.push_back([](Dialog&) { return true; });

  ASSERT_NE(DrFrm, nullptr);
  SwitchToDrawing();
  QApplication::processEvents();
  QWidget* pb = nullptr;
  // The drawing page is found by its object name; if several widgets share the name, the last one
  // found is used.
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "PB1") pb = w;
  ASSERT_NE(pb, nullptr);
  PaintCounter counter;
  pb->installEventFilter(&counter);

  DrFrm->RunImmediateFile1Click();
  QApplication::processEvents();
  // A second pass delivers paints that were posted while the first pass ran.
  QApplication::processEvents();

  EXPECT_GT(PageRows.CountBlack(), 100u);
  EXPECT_GE(counter.Paints, 1);
  // All 2000 lines must come to at most ten paints.
  EXPECT_LE(counter.Paints, 10);
  pb->removeEventFilter(&counter);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zk::gui
