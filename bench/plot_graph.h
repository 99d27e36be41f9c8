// The plotter benchmark's graphs, shared with the tool that checks their dots:
// curve n a damped wave over the whole box, shifted by n, all on one X series;
// and the steep graph of two oscillations that swing across the box's height
// again and again, so that most of their segments are long and steep.
#pragma once

#include <cmath>
#include <cstdint>

#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/page.h"

namespace zk::bench {

constexpr int kPlotPoints = 12401;

// An empty worksheet, graph definitions and page, the page landscape or not.
inline void FreshDrawing(bool landscape) {
  ResetDrawingStateForTests();
  InitWorksheetDeclarations();
  ResetSeriesStore();
  InitGraphDefs();
  CreateDrawingDocument();
  if (landscape) SetLandscape();
}

// mixedSizes gives the curves line sizes 0..4 in turn, else all size 2.
inline void SetUpPlotGraph(int curves, std::uint8_t type, bool landscape, bool mixedSizes = false) {
  FreshDrawing(landscape);
  ColumnRecord& x = ColumnTable[0];
  NewSeries(x, {});
  for (int i = 0; i < kPlotPoints; ++i) PUTVAL(x, static_cast<std::int16_t>(i), i * 0.01);
  for (int n = 1; n <= curves; ++n) {
    ColumnRecord& y = ColumnTable[static_cast<std::size_t>(n)];
    NewSeries(y, {});
    for (int i = 0; i < kPlotPoints; ++i) {
      const double t = i * 0.01;
      PUTVAL(y, static_cast<std::int16_t>(i), n + std::exp(-t / 60) * std::sin(t * 0.3 + n));
    }
    CurveDef& c = GraphDefs.Curve(n);
    c.XColumn = 0;
    c.YColumn = static_cast<std::int16_t>(n);
    c.FirstIndex = 0;
    c.LastIndex = kPlotPoints - 1;
    c.CurveType = type;
    c.SizeCode = static_cast<std::int8_t>(mixedSizes ? n % 5 : 2);
  }
  GraphDefs.CurveCount = static_cast<std::uint8_t>(curves);
  CursorA = {1.0, 1.0};
  CursorB = landscape ? InchPoint{9.5, 7.5} : InchPoint{7.5, 9.5};
}

// The steep graph: the two curves of the peer comparison's steep table, with
// line sizes size1 and size2.
inline void SetUpSteepGraph(std::uint8_t type, bool landscape, std::int8_t size1 = 2, std::int8_t size2 = 2) {
  FreshDrawing(landscape);
  for (int c = 0; c < 3; ++c) NewSeries(ColumnTable[static_cast<std::size_t>(c)], {});
  for (int i = 0; i < kPlotPoints; ++i) {
    const double t = i * 0.01;
    const auto index = static_cast<std::int16_t>(i);
    PUTVAL(ColumnTable[0], index, t);
    PUTVAL(ColumnTable[1], index, std::sin(t * 2.5) * (0.6 + 0.4 * std::cos(t * 0.05)));
    PUTVAL(ColumnTable[2], index, std::cos(t * 3.1) * (0.5 + 0.5 * std::sin(t * 0.031)));
  }
  for (int n = 1; n <= 2; ++n) {
    CurveDef& c = GraphDefs.Curve(n);
    c.XColumn = 0;
    c.YColumn = static_cast<std::int16_t>(n);
    c.FirstIndex = 0;
    c.LastIndex = kPlotPoints - 1;
    c.CurveType = type;
    c.SizeCode = n == 1 ? size1 : size2;
  }
  GraphDefs.CurveCount = 2;
  CursorA = {1.0, 1.0};
  CursorB = landscape ? InchPoint{9.5, 7.5} : InchPoint{7.5, 9.5};
}

}  // namespace zk::bench
