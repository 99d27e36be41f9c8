// Writing the page out: a dense page (random dots, every row full) as PCX, BMP,
// EMF, JPEG and PCL into memory, and a whole-page block move by one cursor step
// in each diagonal direction.
#include <benchmark/benchmark.h>

#include <random>

#include "graphics/blocks.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/image_export.h"
#include "graphics/page.h"
#include "graphics/printing.h"
#include "graphics/rasteriser.h"
#include "graphics/text_engine.h"

namespace {

void DensePage() {
  zk::ResetDrawingStateForTests();
  zk::InitGraphDefs();
  zk::CreateDrawingDocument();
  std::mt19937 rng(1);
  for (int r = 0; r < zk::kPageDotsY; ++r)
    for (int b = 0; b < zk::kPageBytesPerRow; ++b) zk::PageRows[r][b] = static_cast<std::uint8_t>(rng());
  for (int i = 0; i < zk::ScreenImage.BytesPerRow() * zk::ScreenImage.Height(); ++i)
    zk::ScreenImage.Data()[i] = static_cast<std::uint8_t>(rng());
}

template <bool (*Encode)(const zk::PageRaster&, const zk::ExportArea&, zk::ByteSink&)>
void BM_Encode(benchmark::State& state) {
  DensePage();
  for (auto _ : state) {
    zk::StringSink sink;
    sink.Bytes.reserve(2 << 20);
    Encode(zk::PageRows, zk::kWholePage, sink);
    benchmark::DoNotOptimize(sink.Bytes.data());
  }
}
BENCHMARK(BM_Encode<zk::EncodePcx>)->Name("BM_EncodePcx")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode<zk::EncodeBmp>)->Name("BM_EncodeBmp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode<zk::EncodeEmf>)->Name("BM_EncodeEmf")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode<zk::EncodeJpeg>)->Name("BM_EncodeJpeg")->Unit(benchmark::kMillisecond);

// JPEG time follows its output: random dots code to some 13 MB at quality 100,
// almost all of it in libjpeg's entropy coder; a white page is the floor.
void BM_EncodeJpegWhitePage(benchmark::State& state) {
  DensePage();
  zk::PageRows.Clear();
  for (auto _ : state) {
    zk::StringSink sink;
    zk::EncodeJpeg(zk::PageRows, zk::kWholePage, sink);
    benchmark::DoNotOptimize(sink.Bytes.data());
  }
}
BENCHMARK(BM_EncodeJpegWhitePage)->Unit(benchmark::kMillisecond);

// A drawn page as a user makes one: the whole page covered with lines of text.
void BM_EncodeJpegTextPage(benchmark::State& state) {
  DensePage();
  zk::PageRows.Clear();
  const std::string line = "The quick brown fox jumps over the lazy dog 0123456789 (x+y)/z=1.5e-3 ok";
  for (double y = 10 - 1.2 * zk::CharSize; y > 0.05; y -= zk::CharSize * 1.6) {
    zk::DrawPoint p = zk::PointFromInches(0.05, y);
    zk::DrawTextString(p, line);
  }
  for (auto _ : state) {
    zk::StringSink sink;
    zk::EncodeJpeg(zk::PageRows, zk::kWholePage, sink);
    benchmark::DoNotOptimize(sink.Bytes.data());
  }
}
BENCHMARK(BM_EncodeJpegTextPage)->Unit(benchmark::kMillisecond);

void BM_EncodePcl(benchmark::State& state) {
  DensePage();
  for (auto _ : state) {
    zk::StringSink sink;
    sink.Bytes.reserve(1 << 20);
    zk::EncodePcl(zk::PageRows, sink);
    benchmark::DoNotOptimize(sink.Bytes.data());
  }
}
BENCHMARK(BM_EncodePcl)->Unit(benchmark::kMillisecond);

// The whole page taken as a block and moved by (+-0.05, +-0.05) in.
void BM_MoveWholePage(benchmark::State& state) {
  DensePage();
  const double dx = state.range(0) * 0.05, dy = state.range(1) * 0.05;
  zk::CursorA = {0, 0.0056};
  zk::CursorB = {7.994, 10};
  zk::ComputeBlockBounds();
  zk::BlockMoveMode = 1;
  for (auto _ : state) {
    zk::CursorA = {zk::BlockOrigin.x + dx, zk::BlockOrigin.y + dy};
    zk::CopyMoveBlock(false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MoveWholePage)->Args({1, 1})->Args({-1, -1})->Args({1, -1})->Args({-1, 1})->Unit(benchmark::kMillisecond);

}  // namespace
