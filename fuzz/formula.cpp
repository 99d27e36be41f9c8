// Formula compiler and evaluator: each input line is the formula of one column;
// every text either compiles within the operation limit or is refused, and
// computing and recalculating never leave the store unsound.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/column_formulas.h"
#include "data/series_store.h"
#include "platform/scripted_ui.h"

using namespace zk;

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScriptedUi ui;
  static ScopedUi scope(ui);
  ui.Clear();
  ResetSeriesStore();
  ClearColumnFormulas();
  RowUseLow = -2;
  RowUseHigh = 12;
  for (int c = 0; c < 3; ++c) {
    NewSeries(ColumnTable[c], {});
    for (int i = -1; i < 10; ++i) PUTVAL(ColumnTable[c], static_cast<std::int16_t>(i), (i + 1) * (c - 0.5));
  }
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int c = 0; c < 6 && !rest.empty(); ++c) {
    const std::size_t end = rest.find('\n');
    SetColumnFormula(c, rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  for (int c = 0; c < 6; ++c) {
    if (ColumnFormulas[c].empty()) continue;
    FormulaColumn = static_cast<std::int16_t>(c);
    const FormulaOutcome out = CompileFormula(ColumnFormulas[c]);
    Check(OpCount <= kMaxFormulaOps && TempCount == OpCount);
    if (out) ComputeColumn(c);
  }
  RecalcAll();
  for (const ColumnRecord& r : ColumnTable)
    if (r.StoreLink) Check(SeriesLayoutValid(r));
  return 0;
}
