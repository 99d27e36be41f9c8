// Shows the Drawing window with a sample page and saves a screenshot of it in
// portrait, landscape and zoomed out: drawing_screenshot <folder>.
// Run under a virtual display: xvfb-run -a build/tools/drawing_screenshot /tmp
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <string>

#include "graphics/drawing_window.h"
#include "graphics/rasteriser.h"
#include "graphics/shapes.h"
#include "graphics/text_engine.h"
#include "gui/qt_application.h"
#include "gui/qt_ui.h"
#include "shell/startup.h"

namespace {

// Draws onto the current drawing, in inches: a frame from cursor A to B, ticks and a sine curve
// inside it, a circle, a caption, and then parks the cursors where the panels shown at the end
// report them.
void SamplePage() {
  using namespace zk;
  CursorA = {1, 1};
  CursorB = {7, 9};
  DrawRectangleAB();
  // Twenty-one short ticks 0.3 apart on the frame's lower edge, from x 1 to 7, each running from y
  // 1 to 1.1.
  for (int i = 0; i <= 20; ++i) DrawLineSegment(1, 1 + 0.3 * i, 1, 1 + 0.3 * i, 1.1, 0);
  for (int i = 0; i < 300; ++i) {
    const double x0 = 1 + i * 0.02, x1 = x0 + 0.02;
    // 300 steps of 0.02 span x 1 to 7, and y = 5 + 3 sin(1.7x) stays between 2 and 8, inside the
    // frame's 1 to 9.
    DrawLineSegment(1, x0, 5 + 3 * std::sin(x0 * 1.7), x1, 5 + 3 * std::sin(x1 * 1.7), 0.01);
  }
  CursorA = {3, 4};
  CursorB = {4, 5};
  DrawCircle(PointFromInches(3.5, 4.5), 0.6);
  DrawPoint p = PointFromInches(1.5, 9.3);
  DrawTextString(p, "Sample page: a frame, a curve and a circle");
  CursorA = {2, 2};
  CursorB = {6, 8};
  DrFrm->ShowACursorPanel();
  DrFrm->ShowBCursorPanel();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string folder = argc > 1 ? argv[1] : ".";
  zk::gui::QtUi ui;
  // The UI is made current before any window is created, and it is cleared only after the windows
  // are destroyed.
  zk::SetCurrentUi(&ui);
  zk::gui::InstallQtApplication();
  zk::InitialiseUnits();
  zk::CreateProgramWindows();
  if (!zk::DrFrm) return 1;
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "DrFrm") window = w;
  if (!window) return 1;
  SamplePage();
  window->resize(1100, 900);
  window->move(0, 0);
  window->show();
  window->raise();
  // Each shot repaints and then pumps the event loop, so the repaint reaches the widget before
  // grab copies it.
  auto shoot = [&](const char* name) {
    zk::DrFrm->RefreshDrawing();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    const std::string path = folder + "/drawing_" + name + ".png";
    window->grab().save(QString::fromStdString(path));
    std::printf("%s\n", path.c_str());
  };
  // Shots run from inside the event loop, 300 ms after exec starts, once the window has been
  // shown; Zoom1Click is called again before the plain landscape shot and once more before
  // landscape_zoomed.
  QTimer::singleShot(300, [&] {
    shoot("portrait");
    zk::DrFrm->Zoom1Click();
    shoot("zoomed");
    zk::DrFrm->Zoom1Click();
    zk::DrFrm->SetLandscape1Click();
    zk::DrawLineSegment(1, 0.5, 0.5, 9.5, 7.5, 0.02);
    shoot("landscape");
    zk::DrFrm->Zoom1Click();
    shoot("landscape_zoomed");
    QApplication::exit(0);
  });
  const int rc = QApplication::exec();
  zk::DestroyProgramWindows();
  zk::SetCurrentUi(nullptr);
  return rc;
}
