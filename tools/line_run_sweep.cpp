// The curves' line road against the plain rasterisers, dot for dot, at full
// page size: random dense walks of every width, pen and writable row band
// through DotLineRun against the reference rasteriser (every other walk steep:
// mostly long steps across many rows), then the bench's graphs (2 and 32
// curves, and the steep graph in every line size; line and dashed, both
// orientations) drawn by the run and again segment by segment through
// RasterizeDots.
//
//   line_run_sweep [TRIALS [LINES]]   (defaults 400 trials of 20000 lines)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../bench/plot_graph.h"
#include "../tests/support/reference_line_dots.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_plotter.h"
#include "graphics/line_dots.h"
#include "graphics/page.h"
#include "graphics/rasteriser.h"

namespace {

struct Image {
  int Width, Height;
  std::ptrdiff_t Stride;
  std::vector<std::uint8_t> Bytes;
  Image(int w, int h) : Width(w), Height(h), Stride((w + 7) / 8), Bytes(static_cast<std::size_t>(Stride) * h) {}
  zk::DotRowsView View() { return {Bytes.data(), Stride, Width, Height}; }
};

// Mostly the sub-dot steps of a dense curve (or, steep, steps of a dot or two
// across and up to a hundred rows up or down), with longer steps, ties on half
// dots, jumps to the band's edges and the page's, and ends off the page.
class Walk {
 public:
  Walk(unsigned seed, double width, double height, double edge1, double edge2, bool steep)
      : rng_(seed), width_(width), height_(height), edge1_(edge1), edge2_(edge2), steep_(steep) {
    x_ = U(0, width_);
    y_ = U(0, height_);
  }
  void Next(double& x1, double& y1, double& x2, double& y2) {
    x1 = x_;
    y1 = y_;
    const int kind = static_cast<int>(rng_() % 100);
    if (kind < 55 && steep_) {
      x_ += U(-2, 2);
      y_ += U(-1, 1) * U(0, 100);
    } else if (kind < 55) {
      x_ += U(-0.3, 0.3);
      y_ += U(-3, 3);
    } else if (kind < 70) {
      x_ += U(-0.8, 0.8);
      y_ += U(-0.8, 0.8);
    } else if (kind < 78) {
      x_ += U(-6, 6);
      y_ += U(-12, 12);
    } else if (kind < 82) {
      x_ = std::round(x_ * 2) / 2;
      y_ = std::round(y_ * 2) / 2;
    } else if (kind < 90) {
      y_ = (rng_() % 2 ? edge1_ : edge2_) + U(-5, 5);
    } else if (kind < 94) {
      x_ = rng_() % 2 ? U(-8, 8) : width_ + U(-8, 8);
    } else if (kind < 96) {
      x_ = U(-40000, 40000);
    } else {
      x_ = U(0, width_);
      y_ = U(0, height_);
    }
    x2 = x_;
    y2 = y_;
    if (std::fabs(x_) > width_ + 100) x_ = U(0, width_);
  }
  double U(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  std::mt19937& Rng() { return rng_; }

 private:
  std::mt19937 rng_;
  double width_, height_, edge1_, edge2_, x_, y_;
  bool steep_;
};

bool SweepLines(unsigned trials, int lines) {
  const int width = zk::kPageDotsX, height = zk::kPageDotsY;
  for (unsigned trial = 0; trial < trials; ++trial) {
    std::mt19937 pick(trial);
    const bool band = trial % 3 == 0;
    const int rowFirst = band ? static_cast<int>(pick() % height) - 5 : 0;
    const int rowLast = band ? rowFirst + static_cast<int>(pick() % 400) : height;
    Walk walk(trial, width, height, rowFirst, rowLast, trial % 2 == 1);
    // Widths of the line codes and between, in dots.
    const double w = trial % 4 == 0 ? walk.U(0, 12) : std::round(walk.U(0, 24)) / 2;
    const bool pen = trial % 5 != 0;
    Image got(width, height);
    if (!pen)
      for (auto& b : got.Bytes) b = static_cast<std::uint8_t>(walk.Rng()());
    Image want = got;
    {
      zk::DotLineRun run(got.View(), rowFirst, rowLast, pen, w);
      for (int i = 0; i < lines; ++i) {
        double x1, y1, x2, y2;
        walk.Next(x1, y1, x2, y2);
        run.Line(x1, y1, x2, y2);
        zk::test::reference::RasterizeDots(want.View(), rowFirst, rowLast, pen, x1, y1, x2, y2, w);
      }
    }
    if (got.Bytes != want.Bytes) {
      std::printf("lines: trial %u (w %g, pen %d, rows %d..%d) differs\n", trial, w, pen, rowFirst, rowLast);
      return false;
    }
  }
  std::printf("lines: %u trials of %d lines, every dot the reference's\n", trials, lines);
  return true;
}

std::vector<std::uint8_t> PageBytes() {
  const std::uint8_t* p = zk::PageRows.Data();
  return {p, p + static_cast<std::size_t>(zk::kPageBytesPerRow) * zk::kPageDotsY};
}

std::vector<std::uint8_t> ScreenBytes() {
  zk::MonoImage& image = zk::DrawDoc.CurrentScreen();
  const std::uint8_t* p = image.Data();
  return {p, p + static_cast<std::size_t>(image.BytesPerRow()) * static_cast<std::size_t>(image.Height())};
}

// The graph that setUp makes, drawn by the run and through the tap.
template <typename SetUp>
bool SameBothWays(const char* name, std::uint8_t type, bool landscape, SetUp setUp) {
  setUp();
  zk::PlotGraphOnDrawing();
  const std::vector<std::uint8_t> byRun = PageBytes(), screenByRun = ScreenBytes();
  setUp();
  // A tap sends every segment through DrawLineSegment and RasterizeDots.
  zk::SetLineSegmentTap([](std::uint8_t, double, double, double, double, double) {});
  zk::PlotGraphOnDrawing();
  zk::SetLineSegmentTap({});
  const bool same = PageBytes() == byRun && ScreenBytes() == screenByRun;
  zk::CloseDrawingDocument();
  zk::ResetSeriesStore();
  std::printf("%s, type %d, %s: %s\n", name, type, landscape ? "landscape" : "portrait",
              same ? "same dots and screen pixels" : "DIFFERENT DOTS OR PIXELS");
  return same;
}

bool SweepGraphs() {
  for (std::uint8_t type : {zk::CurveTypeLine, zk::CurveTypeDashed})
    for (bool landscape : {false, true}) {
      for (int curves : {2, 32}) {
        const std::string name = "graph of " + std::to_string(curves) + " curves";
        if (!SameBothWays(name.c_str(), type, landscape,
                          [&] { zk::bench::SetUpPlotGraph(curves, type, landscape, true); }))
          return false;
      }
      for (std::int8_t size = 0; size <= 4; ++size) {
        const std::string name = "steep graph of line size " + std::to_string(size);
        if (!SameBothWays(name.c_str(), type, landscape, [&] {
              zk::bench::SetUpSteepGraph(type, landscape, size, static_cast<std::int8_t>((size + 2) % 5));
            }))
          return false;
      }
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned trials = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 400;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 20000;
  // The flush as this processor allows it, then as any x86-64 processor has it.
  bool ok = true;
  for (bool baseline : {false, true}) {
    zk::UseBaselineLineFlushForTests(baseline);
    std::printf("%s:\n", baseline ? "the baseline flush" : "the processor's flush");
    ok = SweepLines(trials, lines) && SweepGraphs() && ok;
  }
  return ok ? 0 : 1;
}
