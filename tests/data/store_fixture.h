// A clean series store and a recording Ui for every test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "data/series_store.h"
#include "platform/scripted_ui.h"

namespace zk {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitWorksheetDeclarations();
    ResetSeriesStore();
  }
  void TearDown() override { ResetSeriesStore(); }

  static ColumnRecord& Col(int n) { return ColumnTable[static_cast<std::size_t>(n)]; }

  // A new series holding values[k] at index first + k.
  static ColumnRecord& MakeSeries(int column, int first, const std::vector<double>& values) {
    ColumnRecord& r = Col(column);
    NewSeries(r, {});
    for (std::size_t k = 0; k < values.size(); ++k) PUTVAL(r, static_cast<std::int16_t>(first + static_cast<int>(k)), values[k]);
    return r;
  }

  // The values at first..last through GETVAL (which warns outside the bounds).
  static std::vector<double> Values(const ColumnRecord& r, int first, int last) {
    std::vector<double> out;
    for (int i = first; i <= last; ++i) out.push_back(GETVAL(r, static_cast<std::int16_t>(i)));
    return out;
  }

  static std::vector<int> UsedColumns() {
    std::vector<int> out;
    for (ColumnRecord* r = UsedListHead; r; r = r->Next) out.push_back(ColumnIndexOf(*r));
    return out;
  }

  static constexpr double M = static_cast<double>(MissingValue);

  ScriptedUi ui;
  ScopedUi scoped{ui};
};

}  // namespace zk
