// The graph plotter: whole graphs of 2 and of 32 curves of 12,401 points each
// (line curves, plus one dashed set), axes and numbers included, into the page
// raster and the screen image; and the steep graph, two curves of 12,401
// points whose segments are mostly long and steep.
#include <benchmark/benchmark.h>

#include "plot_graph.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_plotter.h"
#include "graphics/page.h"

namespace {

void BM_PlotGraph(benchmark::State& state) {
  zk::bench::SetUpPlotGraph(static_cast<int>(state.range(0)), static_cast<std::uint8_t>(state.range(1)),
                            state.range(2) != 0);
  for (auto _ : state) {
    if (zk::PlotGraphOnDrawing() != zk::PlotOutcome::Drawn) state.SkipWithError("not drawn");
    benchmark::DoNotOptimize(zk::PageRows.Data()[0]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * zk::bench::kPlotPoints);
  zk::CloseDrawingDocument();
  zk::ResetSeriesStore();
}
BENCHMARK(BM_PlotGraph)
    ->ArgsProduct({{2, 32}, {zk::CurveTypeLine, zk::CurveTypeDashed}, {0, 1}})
    ->ArgNames({"curves", "type", "landscape"})
    ->Unit(benchmark::kMillisecond);

void BM_PlotSteepGraph(benchmark::State& state) {
  zk::bench::SetUpSteepGraph(static_cast<std::uint8_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    if (zk::PlotGraphOnDrawing() != zk::PlotOutcome::Drawn) state.SkipWithError("not drawn");
    benchmark::DoNotOptimize(zk::PageRows.Data()[0]);
  }
  state.SetItemsProcessed(state.iterations() * 2 * zk::bench::kPlotPoints);
  zk::CloseDrawingDocument();
  zk::ResetSeriesStore();
}
BENCHMARK(BM_PlotSteepGraph)
    ->ArgsProduct({{zk::CurveTypeLine, zk::CurveTypeDashed}, {0, 1}})
    ->ArgNames({"type", "landscape"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
