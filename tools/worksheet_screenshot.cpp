// Shows the Worksheet window with a filled sheet, writes a screenshot as PNG and
// prints how long a repaint of the whole grid takes, at the start and after
// scrolling to column SP, row 12000. Needs a display; run it under Xvfb:
//
//   xvfb-run -s "-screen 0 1280x1024x24" build/tools/worksheet_screenshot [out.png]

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QScreen>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/series_store.h"
#include "data/worksheet.h"
#include "gui/qt_application.h"
#include "shell/startup.h"

namespace {

using namespace zk;

// Every column holds a series over the whole grid; a few are named, one has
// an X column, one shows a fixed format and one a missing value.
void FillSheet() {
  for (int c = 0; c < kColumnCount; ++c) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    NewSeries(r, "");
    for (int i = -400; i <= 12000; ++i)
      PUTVAL(r, static_cast<std::int16_t>(i), std::sin(i * 0.01 + c) * std::pow(10.0, c % 9 - 3));
    r.Modified = c % 3 == 0;
  }
  ColumnTable[0].StoreLink->SeriesPath = ".RUN1.TIME";
  ColumnTable[1].StoreLink->SeriesPath = ".RUN1.PRESSURE";
  ColumnTable[2].StoreLink->SeriesPath = ".RUN1.TEMPERATURE";
  ColumnTable[1].XSeries = &ColumnTable[0];
  ColumnTable[2].XSeries = &ColumnTable[0];
  PUTVAL(ColumnTable[1], 3, MissingValue);
  ColumnDecimalSpec[3] = 2;
  ColumnDecimalSpec[4] = -1;
}

double RepaintMs(QTableView* grid, int rounds) {
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < rounds; ++i) grid->viewport()->repaint();
  return static_cast<double>(t.nsecsElapsed()) / 1e6 / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string out = argc > 1 ? argv[1] : "worksheet.png";
  gui::InstallQtApplication();
  StartProgram();
  FillSheet();
  for (int c = 0; c < kColumnCount; ++c) WkFrm->RefreshColumn(c);
  WkFrm->RefreshColumnList();
  WkFrm->YofXCheckBClick(true);
  WkFrm->XautCheckBClick(true);
  WkFrm->SetCurrentColumnIndex(1);
  WkFrm->SetCurrentRowIndex(2);

  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "WkFrm") window = w;
  if (!window) {
    std::fprintf(stderr, "no Worksheet window\n");
    return 1;
  }
  // No window manager under Xvfb: the maximized size is set by hand.
  window->setGeometry(QApplication::primaryScreen()->availableGeometry());
  window->show();
  window->raise();
  for (int i = 0; i < 20; ++i) app.processEvents();
  auto* grid = window->findChild<QTableView*>("SG1");
  std::printf("grid %dx%d pixels; repaint %.2f ms", grid->viewport()->width(), grid->viewport()->height(),
              RepaintMs(grid, 20));
  if (!window->grab().save(QString::fromStdString(out))) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }

  {
    QElapsedTimer m;
    m.start();
    int cells = 0;
    for (int r = grid->rowAt(0); r <= grid->rowAt(grid->viewport()->height() - 1); ++r)
      for (int c = grid->columnAt(0); c <= grid->columnAt(grid->viewport()->width() - 1); ++c, ++cells)
        (void)grid->model()->index(r, c).data();
    std::printf("; cell texts %.2f ms for %d cells", static_cast<double>(m.nsecsElapsed()) / 1e6, cells);
  }
  QElapsedTimer t;
  t.start();
  auto lap = [&t](const char* what) {
    std::printf("; %s %.2f", what, static_cast<double>(t.nsecsElapsed()) / 1e6);
  };
  WkFrm->SetLeftColumnIndex(kColumnCount - 8);
  lap("left");
  WkFrm->SetTopRowIndex(12000 - 30);
  lap("top");
  WkFrm->SetCurrentColumnIndex(kColumnCount - 1);
  lap("col");
  WkFrm->SetCurrentRowIndex(12000);
  lap("row");
  grid->viewport()->repaint();
  const double jump = static_cast<double>(t.nsecsElapsed()) / 1e6;
  std::printf("; scroll to SP/12000 and repaint %.2f ms; repaint there %.2f ms\n", jump, RepaintMs(grid, 20));
  // Further jumps between the two ends, each with its repaint.
  double worst = 0;
  for (int i = 0; i < 10; ++i) {
    QElapsedTimer j;
    j.start();
    const bool far = i % 2 == 1;
    WkFrm->SetLeftColumnIndex(far ? kColumnCount - 8 : 0);
    WkFrm->SetTopRowIndex(far ? 12000 - 30 : 0);
    WkFrm->SetCurrentColumnIndex(far ? kColumnCount - 1 : 0);
    WkFrm->SetCurrentRowIndex(far ? 12000 : 0);
    app.processEvents();
    grid->viewport()->repaint();
    worst = std::max(worst, static_cast<double>(j.nsecsElapsed()) / 1e6);
  }
  std::printf("worst of 10 further jumps with repaint %.2f ms\n", worst);
  const std::string end = out.substr(0, out.rfind('.')) + "-end.png";
  window->grab().save(QString::fromStdString(end));
  std::printf("wrote %s and %s\n", out.c_str(), end.c_str());
  return 0;
}
