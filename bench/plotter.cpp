// The graph plotter: whole graphs of 2 and of 32 curves of 12,401 points each
// (line curves, plus one dashed set), axes and numbers included, into the page
// raster and the screen image.
#include <benchmark/benchmark.h>

#include <cmath>

#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_plotter.h"
#include "graphics/page.h"

namespace {

constexpr int kPoints = 12401;

// Curve n: a damped wave over the whole box, shifted by n.
void Setup(int curves, std::uint8_t type, bool landscape) {
  zk::ResetDrawingStateForTests();
  zk::InitWorksheetDeclarations();
  zk::ResetSeriesStore();
  zk::InitGraphDefs();
  zk::CreateDrawingDocument();
  if (landscape) zk::SetLandscape();
  zk::ColumnRecord& x = zk::ColumnTable[0];
  zk::NewSeries(x, {});
  for (int i = 0; i < kPoints; ++i) zk::PUTVAL(x, static_cast<std::int16_t>(i), i * 0.01);
  for (int n = 1; n <= curves; ++n) {
    zk::ColumnRecord& y = zk::ColumnTable[static_cast<std::size_t>(n)];
    zk::NewSeries(y, {});
    for (int i = 0; i < kPoints; ++i) {
      const double t = i * 0.01;
      zk::PUTVAL(y, static_cast<std::int16_t>(i), n + std::exp(-t / 60) * std::sin(t * 0.3 + n));
    }
    zk::CurveDef& c = zk::GraphDefs.Curve(n);
    c.XColumn = 0;
    c.YColumn = static_cast<std::int16_t>(n);
    c.FirstIndex = 0;
    c.LastIndex = kPoints - 1;
    c.CurveType = type;
    c.SizeCode = 2;
  }
  zk::GraphDefs.CurveCount = static_cast<std::uint8_t>(curves);
  zk::CursorA = {1.0, 1.0};
  zk::CursorB = landscape ? zk::InchPoint{9.5, 7.5} : zk::InchPoint{7.5, 9.5};
}

void BM_PlotGraph(benchmark::State& state) {
  Setup(static_cast<int>(state.range(0)), static_cast<std::uint8_t>(state.range(1)),
        state.range(2) != 0);
  for (auto _ : state) {
    if (zk::PlotGraphOnDrawing() != zk::PlotOutcome::Drawn) state.SkipWithError("not drawn");
    benchmark::DoNotOptimize(zk::PageRows.Data()[0]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * kPoints);
  zk::CloseDrawingDocument();
  zk::ResetSeriesStore();
}
BENCHMARK(BM_PlotGraph)
    ->ArgsProduct({{2, 32}, {zk::CurveTypeLine, zk::CurveTypeDashed}, {0, 1}})
    ->ArgNames({"curves", "type", "landscape"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
