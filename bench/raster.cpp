// The line rasteriser: a curve of 12,401 short segments at each line code into
// the page raster and the screen image, in both orientations, and clearing the page.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/page.h"
#include "graphics/rasteriser.h"
#include "graphics/shapes.h"

namespace {

constexpr int kSegments = 12401;

struct Pt {
  double x, y;
};

// A damped wave across the page: every segment well under a tenth of an inch.
std::vector<Pt> Curve(double width, double height) {
  std::vector<Pt> p(kSegments + 1);
  for (int i = 0; i <= kSegments; ++i) {
    const double t = static_cast<double>(i) / kSegments;
    p[i] = {0.5 + t * (width - 1),
            height / 2 + (height / 2 - 1) * std::exp(-2 * t) * std::sin(t * 60)};
  }
  return p;
}

void Setup(bool landscape) {
  zk::ResetDrawingStateForTests();
  zk::InitGraphDefs();
  zk::CreateDrawingDocument();
  if (landscape) zk::SetLandscape();
}

void BM_CurveAtLineCode(benchmark::State& state) {
  const bool landscape = state.range(1) != 0;
  Setup(landscape);
  zk::SetLineCode(static_cast<int>(state.range(0)));
  const auto curve = landscape ? Curve(10, 8) : Curve(8, 10);
  for (auto _ : state) {
    for (int i = 0; i < kSegments; ++i)
      zk::DrawLineSegment(1, curve[i].x, curve[i].y, curve[i + 1].x, curve[i + 1].y,
                          zk::LineThickness);
    benchmark::DoNotOptimize(zk::PageRows.Data()[0]);
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_CurveAtLineCode)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"code", "landscape"})
    ->Unit(benchmark::kMillisecond);

// The same curve cut into dashes, as dashed curves are drawn.
void BM_DashedCurve(benchmark::State& state) {
  Setup(false);
  const auto curve = Curve(8, 10);
  for (auto _ : state) {
    for (int i = 0; i < kSegments; ++i)
      zk::DrawDashedSegment(zk::PointFromInches(curve[i].x, curve[i].y),
                            zk::PointFromInches(curve[i + 1].x, curve[i + 1].y), 0.06f);
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_DashedCurve)->Unit(benchmark::kMillisecond);

// One long thick line across the page: whole-byte row spans.
void BM_LongThickLines(benchmark::State& state) {
  Setup(false);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i)
      zk::DrawLineSegment(1, 0, 0.1 * i, 8, 0.1 * i + 0.5, 0.1);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_LongThickLines)->Unit(benchmark::kMicrosecond);

void BM_SymbolsAtEachSize(benchmark::State& state) {
  Setup(false);
  for (auto _ : state) {
    for (int code = -2; code <= 9; ++code)
      for (int shape = 0; shape < 12; ++shape)
        zk::DrawSymbol(zk::PointFromInches(0.5 + 0.6 * shape, 0.5 + 0.8 * (code + 2)),
                       static_cast<std::uint8_t>(shape), code);
  }
  state.SetItemsProcessed(state.iterations() * 144);
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_SymbolsAtEachSize)->Unit(benchmark::kMicrosecond);

void BM_ClearDrawing(benchmark::State& state) {
  Setup(false);
  for (auto _ : state) {
    zk::ClearDrawing();
    benchmark::DoNotOptimize(zk::PageRows.Data()[0]);
  }
  zk::CloseDrawingDocument();
}
BENCHMARK(BM_ClearDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace
