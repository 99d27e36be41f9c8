// GRL coding: the page and screen image of a drawn graph (two curves of 12,401
// points, axes and numbers) encoded and decoded, the same for the steep graph
// (its page dense with steep lines, its file about half a megabyte), and the
// blank page; and the steep graph's whole save into a file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "plot_graph.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_plotter.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"

namespace {

constexpr int kPoints = 12401;

void BlankPage() {
  zk::ResetDrawingStateForTests();
  zk::InitGraphDefs();
  zk::CreateDrawingDocument();
}

// Two damped waves over most of the page, as the plotter draws them.
void GraphPage() {
  BlankPage();
  zk::InitWorksheetDeclarations();
  zk::ResetSeriesStore();
  zk::ColumnRecord& x = zk::ColumnTable[0];
  zk::NewSeries(x, {});
  for (int i = 0; i < kPoints; ++i) zk::PUTVAL(x, static_cast<std::int16_t>(i), i * 0.01);
  for (int n = 1; n <= 2; ++n) {
    zk::ColumnRecord& y = zk::ColumnTable[static_cast<std::size_t>(n)];
    zk::NewSeries(y, {});
    for (int i = 0; i < kPoints; ++i) {
      const double t = i * 0.01;
      zk::PUTVAL(y, static_cast<std::int16_t>(i), std::exp(-t / 60) * (n == 1 ? std::sin(t * 0.3) : std::cos(t * 0.7)));
    }
    zk::CurveDef& c = zk::GraphDefs.Curve(n);
    c.XColumn = 0;
    c.YColumn = static_cast<std::int16_t>(n);
    c.FirstIndex = 0;
    c.LastIndex = kPoints - 1;
    c.CurveType = zk::CurveTypeLine;
    c.SizeCode = 2;
  }
  zk::GraphDefs.CurveCount = 2;
  zk::CursorA = {1.0, 1.0};
  zk::CursorB = {7.5, 9.5};
  zk::PlotGraphOnDrawing();
  zk::ResetSeriesStore();
}

void SteepPage() {
  zk::bench::SetUpSteepGraph(zk::CurveTypeLine, false);
  zk::PlotGraphOnDrawing();
  zk::ResetSeriesStore();
}

// The page of the damped waves (0) or of the steep graph (1).
void DrawnPage(std::int64_t which) {
  if (which)
    SteepPage();
  else
    GraphPage();
}

void BM_EncodeGraphPage(benchmark::State& state) {
  DrawnPage(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = zk::EncodeGrl(zk::PageRows, zk::ScreenImage);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_EncodeGraphPage)->ArgName("steep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EncodeBlankPage(benchmark::State& state) {
  BlankPage();
  for (auto _ : state) {
    const std::string file = zk::EncodeGrl(zk::PageRows, zk::ScreenImage);
    benchmark::DoNotOptimize(file.data());
  }
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_EncodeBlankPage)->Unit(benchmark::kMillisecond);

void BM_DecodeGraphPage(benchmark::State& state) {
  DrawnPage(state.range(0));
  const std::string file = zk::EncodeGrl(zk::PageRows, zk::ScreenImage);
  for (auto _ : state) {
    const zk::GrlDecodeResult r = zk::DecodeGrl(file);
    benchmark::DoNotOptimize(r.Page.data());
  }
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_DecodeGraphPage)->ArgName("steep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// SaveGRL of the steep graph's page into a file of a scratch folder (on
// tmpfs where /dev/shm is, so that the disk's sync does not swamp the coding).
void BM_SaveSteepPage(benchmark::State& state) {
  SteepPage();
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  const std::filesystem::path dir = base / ("zk_bench_grl_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  zk::GRLFileName = dir / "STEEP.GRL";
  for (auto _ : state) {
    zk::SaveGRL();
    if (zk::ErrorFlag) state.SkipWithError("not saved");
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(zk::GRLFileName));
  std::filesystem::remove_all(dir);
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_SaveSteepPage)->Unit(benchmark::kMillisecond);

}  // namespace
