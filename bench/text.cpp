// A full page of text into the page raster and the screen image: stroke fonts
// at their common sizes and a Windows font (Liberation Sans for Arial).

#include <benchmark/benchmark.h>

#include <string>

#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/page.h"
#include "graphics/rasteriser.h"
#include "graphics/text_engine.h"

namespace {

using namespace zk;

// Lines of printable text, each within the 87 characters of a string.
std::string LineOfText(int k) {
  static const std::string sample =
      "The quick brown fox jumps over the lazy dog 0123456789 (x+y)^U2^N/z=1.5e-3 ^Gabgd^R ok";
  return sample.substr(static_cast<std::size_t>(k % 7), 80);
}

// Fills the page with lines in the current font; returns the characters drawn.
std::size_t DrawPageOfText() {
  std::size_t chars = 0;
  const double step = CharSize * 1.6;
  int k = 0;
  for (double y = 10 - 1.2 * CharSize; y > 0.05; y -= step, ++k) {
    const std::string line = LineOfText(k);
    DrawPoint p = PointFromInches(0.05, y);
    DrawTextString(p, line);
    chars += line.size();
  }
  return chars;
}

void RunPage(benchmark::State& state, int fontCode) {
  CreateDrawingDocument();
  GraphDefs.Slot(1).FontName.Set("Arial");
  GraphDefs.Slot(1).PointSize = 10;
  std::size_t chars = 0;
  for (auto _ : state) {
    SetFontCode(fontCode);
    PageRows.Clear();
    chars = DrawPageOfText();
    benchmark::DoNotOptimize(PageRows.Data());
  }
  state.counters["chars"] = static_cast<double>(chars);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * chars));
  CloseDrawingDocument();
}

void BM_PageOfStrokeText_Code3(benchmark::State& state) { RunPage(state, 3); }
void BM_PageOfStrokeText_Code0(benchmark::State& state) { RunPage(state, 0); }
void BM_PageOfStrokeText_Code9(benchmark::State& state) { RunPage(state, 9); }
void BM_PageOfWindowsFontText_Arial10(benchmark::State& state) { RunPage(state, 101); }

BENCHMARK(BM_PageOfStrokeText_Code3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOfStrokeText_Code0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOfStrokeText_Code9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOfWindowsFontText_Arial10)->Unit(benchmark::kMillisecond);

}  // namespace
