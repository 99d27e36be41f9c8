// A blank page, a clean series store and graph definition, a recording Ui, and
// helpers to put series into columns and define curves over them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/series_store.h"
#include "graphics/graph_defs.h"
#include "platform/scripted_ui.h"
#include "raster_fixture.h"

namespace zk::test {

class PlotTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    InitWorksheetDeclarations();
    ResetSeriesStore();
    ResetGraphDefsForTests();
    InitGraphDefs();
  }
  void TearDown() override {
    ResetSeriesStore();
    ResetGraphDefsForTests();
    RasterTest::TearDown();
  }

  static constexpr double M = static_cast<double>(MissingValue);

  static ColumnRecord& Col(int n) { return ColumnTable[static_cast<std::size_t>(n)]; }
  // values[k] at index first + k.
  static void MakeSeries(int column, int first, const std::vector<double>& values) {
    ColumnRecord& r = Col(column);
    NewSeries(r, {});
    for (std::size_t k = 0; k < values.size(); ++k)
      PUTVAL(r, static_cast<std::int16_t>(first + static_cast<int>(k)), values[k]);
  }
  // Curve n of the given type plots column y against column x over first..last.
  static CurveDef& DefineCurve(int n, int x, int y, int first, int last,
                               std::uint8_t type = CurveTypeLine, int sizeCode = 2) {
    CurveDef& c = GraphDefs.Curve(n);
    c.XColumn = static_cast<std::int16_t>(x);
    c.YColumn = static_cast<std::int16_t>(y);
    c.FirstIndex = static_cast<std::int16_t>(first);
    c.LastIndex = static_cast<std::int16_t>(last);
    c.CurveType = type;
    c.SizeCode = static_cast<std::int8_t>(sizeCode);
    if (GraphDefs.CurveCount < n) GraphDefs.CurveCount = static_cast<std::uint8_t>(n);
    return c;
  }

  // Runs of recorded segments that join end to start, as their lengths.
  std::vector<double> RunLengths() const {
    std::vector<double> runs;
    for (std::size_t i = 0; i < Drawn.size(); ++i) {
      const bool joins = i > 0 && std::abs(Drawn[i].X1 - Drawn[i - 1].X2) < 1e-9 &&
                         std::abs(Drawn[i].Y1 - Drawn[i - 1].Y2) < 1e-9;
      if (joins)
        runs.back() += Drawn[i].Length();
      else
        runs.push_back(Drawn[i].Length());
    }
    return runs;
  }

  ScriptedUi ui_;
  ScopedUi scope_{ui_};
};

}  // namespace zk::test
