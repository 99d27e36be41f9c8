// Shows the Graph definitions window with three sample curves and its five
// dialogs, and saves a screenshot of each: graph_window_screenshot <folder>.
// Run under a virtual display: xvfb-run -a build/tools/graph_window_screenshot /tmp
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "data/series_store.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_dialogs.h"
#include "graphics/graph_window.h"
#include "gui/qt_application.h"
#include "gui/qt_ui.h"
#include "shell/startup.h"

namespace {

// Fills columns 0 to 2 with 101 values each, i times 1, 2 and 3 (so up to 100, 200 and 300). It
// names their series, plots columns 1 and 2 against column 0, and defines three curves.
void SampleCurves() {
  using namespace zk;
  const char* paths[3] = {"RUN1.TIME", "RUN1.SPEED", "RUN1.FORCE"};
  for (int c = 0; c < 3; ++c) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    NewSeries(r, {});
    for (int i = 0; i <= 100; ++i) PUTVAL(r, static_cast<std::int16_t>(i), i * (c + 1));
    r.StoreLink->SeriesPath = paths[c];
  }
  ColumnTable[1].XSeries = &ColumnTable[0];
  ColumnTable[2].XSeries = &ColumnTable[0];
  GraphDefs.CurveCount = 3;
  GraphDefs.Curve(1) = {0, 1, 0, 100, CurveTypeLine, 4, 2, 0};
  GraphDefs.Curve(2) = {0, 2, 10, 90, CurveTypeConnectedPoints, 6, 5, 1};
  GraphDefs.Curve(3) = {-1, 2, 0, 200, CurveTypePoints, 8, 3, 0};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string folder = argc > 1 ? argv[1] : ".";
  zk::gui::QtUi ui;
  zk::SetCurrentUi(&ui);
  zk::gui::InstallQtApplication();
  zk::InitialiseUnits();
  zk::CreateProgramWindows();
  // GrFrm must exist and must be found among the top-level widgets under that object name, or the
  // tool exits with status 1.
  if (!zk::GrFrm) return 1;
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "GrFrm") window = w;
  if (!window) return 1;
  SampleCurves();
  window->resize(700, 400);
  window->move(0, 0);
  window->show();
  window->raise();
  zk::GrFrm->PaintCurveList();
  // Twenty passes of the event loop let pending paints land before grab copies the widget.
  auto save = [&](QWidget* w, const char* name) {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    const std::string path = folder + "/graph_" + name + ".png";
    w->grab().save(QString::fromStdString(path));
    std::printf("%s\n", path.c_str());
  };
  // Each dialog is shot once it is up, then cancelled.
  auto shootDialog = [&](const char* name) {
    // The timer is armed before each blocking dialog call, so it fires inside that dialog's modal
    // loop. The reject is queued, so the dialog closes after the shot, the call returns, and the
    // next shootDialog can arm.
    QTimer::singleShot(200, [&save, name] {
      if (QWidget* d = QApplication::activeModalWidget()) {
        save(d, name);
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
      }
    });
  };
  // Runs once the window has been shown; the five dialogs open strictly one after another, each
  // returning before the next is armed.
  QTimer::singleShot(300, [&] {
    save(window, "window");
    shootDialog("range");
    zk::ExecuteRangeDialog(0, 0, 100, 1, 0, 100);
    shootDialog("curve_number");
    int n = 0;
    zk::SelectCurveNumber(n);
    shootDialog("curve_style");
    zk::EditCurveStyle(2);
    shootDialog("axis");
    zk::EditAxisAttributes(zk::GraphDefs.XAxis);
    shootDialog("graph");
    zk::EditGraphAttributes();
    // The event loop is left only after the last dialog has returned.
    QApplication::exit(0);
  });
  const int status = QApplication::exec();
  zk::DestroyProgramWindows();
  return status;
}
