// The Drawing window's hot paths: a full paint of the page at 1:1 and zoomed
// out (the reduction included), and freehand strokes through the controller
// and as Qt mouse events with their paints.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWidget>
#include <cmath>

#include "graphics/drawing_window.h"
#include "graphics/rasteriser.h"
#include "gui/qt_application.h"
#include "platform/scripted_ui.h"
#include "shell/startup.h"

namespace {

// Builds the application once, on the first call, and returns the same instance after that:
// offscreen Qt, a scripted UI, the program windows, and a drawn curve of 200 short segments so
// that the paint benchmarks have something on the page.
QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_drawing_window";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Set before the QApplication is constructed, because Qt picks its platform plugin at
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    static zk::ScriptedUi ui;
    zk::SetCurrentUi(&ui);
    zk::gui::InstallQtApplication();
    zk::InitialiseUnits();
    zk::CreateProgramWindows();
    for (int i = 0; i < 200; ++i) {
      const double t = i * 0.05;
      // With t = i * 0.05 running from 0 to 9.95, x goes from 0.5 to about 7.5 and y stays within
      // 4.5..5.5.
      zk::DrawLineSegment(1, 0.5 + t * 0.7, 1 + std::sin(t) * 0.5 + 4, 0.5 + (t + 0.05) * 0.7,
                          1 + std::sin(t + 0.05) * 0.5 + 4, 0.01);
    }
    return a;
  }();
  return *app;
}

// Looks for the top-level widget named "DrFrm". An empty name returns that window itself; any
// other name returns its descendant with that object name. Returns nullptr if the window is
// missing.
QWidget* Find(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "DrFrm") return name[0] ? w->findChild<QWidget*>(name) : w;
  return nullptr;
}

// args: scroll box height, landscape, zoomed out
void BM_Paint(benchmark::State& state) {
  App();
  QWidget* window = Find("");
  window->resize(1100, static_cast<int>(state.range(0)) + 90);
  window->show();
  if (static_cast<bool>(state.range(1)) != (zk::Landscape != 0)) zk::DrFrm->SetLandscape1Click();
  if (static_cast<bool>(state.range(2)) != (zk::ZoomedOut != 0)) zk::DrFrm->Zoom1Click();
  QApplication::processEvents();
  QWidget* pb = Find("PB1");
  auto* sb = static_cast<QScrollArea*>(Find("SB"));
  zk::DrFrm->ScrollBoxHeight = static_cast<int>(state.range(0));
  zk::DrFrm->RefreshDrawing();
  QApplication::processEvents();
  (void)sb;
  // repaint() paints at once rather than queueing, so each iteration times exactly one full paint.
  for (auto _ : state) pb->repaint();
  if (zk::ZoomedOut) zk::DrFrm->Zoom1Click();
  if (zk::Landscape) zk::DrFrm->SetLandscape1Click();
}
// 3 heights × 2 orientations × 2 zoom states give 12 runs.
BENCHMARK(BM_Paint)->ArgsProduct({{650, 800, 999}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_FreehandStrokeController(benchmark::State& state) {
  App();
  zk::DrFrm->SetFreehandMode();
  for (auto _ : state) {
    zk::DrFrm->PB1MouseDown(zk::MouseButton::Left, false, 100, 100);
    // x wraps every 600 moves while y climbs by one every two. For i = 999 that gives (499, 599).
    for (int i = 0; i < 1000; ++i) zk::DrFrm->PB1MouseMove(true, 100 + (i % 600), 100 + i / 2);
    zk::DrFrm->PB1MouseUp(zk::MouseButton::Left);
  }
  zk::DrFrm->ResetDrawState();
}
BENCHMARK(BM_FreehandStrokeController)->Unit(benchmark::kMillisecond);

void BM_FreehandStrokeQt(benchmark::State& state) {
  App();
  QWidget* pb = Find("PB1");
  Find("")->show();
  zk::DrFrm->SetFreehandMode();
  for (auto _ : state) {
    // Queued as the window system delivers them, so the paints coalesce.
    QCoreApplication::postEvent(pb, new QMouseEvent(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    for (int i = 0; i < 1000; ++i) {
      const QPointF at(100 + (i % 600), 100 + i / 2);
      QCoreApplication::postEvent(pb, new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton,
                                                      Qt::NoModifier));
      if (i % 100 == 99) QApplication::processEvents();  // a paint now and then, as on screen
    }
    QCoreApplication::postEvent(pb, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(100, 600),
                                                    QPointF(100, 600), Qt::LeftButton, Qt::NoButton,
                                                    Qt::NoModifier));
    // Drains the queue, release included, so each stroke finishes inside its own iteration.
    QApplication::processEvents();
  }
  // Runs after the loop, so it is not timed.
  zk::DrFrm->ResetDrawState();
}
BENCHMARK(BM_FreehandStrokeQt)->Unit(benchmark::kMillisecond);

}  // namespace
