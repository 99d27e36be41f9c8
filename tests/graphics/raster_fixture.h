// A fresh portrait page with the default codes, and a recorder of the line
// segments a routine draws.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/page.h"
#include "graphics/rasteriser.h"

namespace zk::test {

struct Segment {
  std::uint8_t Pen;
  double X1, Y1, X2, Y2, Thickness;
  int ScreenPenWidth;  // of the image in use when the segment was drawn
  double Length() const { return std::hypot(X2 - X1, Y2 - Y1); }
};

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDrawingStateForTests();
    MmUnits = 0;
    InitGraphDefs();
    CreateDrawingDocument();
  }
  void TearDown() override {
    SetLineSegmentTap(nullptr);
    ResetDrawingStateForTests();
  }

  // From now on every DrawLineSegment call is recorded in Drawn.
  void Record() {
    Drawn.clear();
    SetLineSegmentTap([this](std::uint8_t pen, double x1, double y1, double x2, double y2,
                             double t) {
      Drawn.push_back({pen, x1, y1, x2, y2, t, DrawDoc.CurrentScreen().PenWidth});
    });
  }

  static bool PageDot(int column, int row) { return PageRows.IsBlack(column, row); }
  static bool ScreenBlack(int x, int y) { return DrawDoc.CurrentScreen().IsBlack(x, y); }

  std::vector<Segment> Drawn;
};

inline double Single(float f) { return static_cast<double>(f); }

}  // namespace zk::test
