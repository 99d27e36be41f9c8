// RecalcAll over every column with a formula, and a regression on 10 regressors,
// both over the worksheet's full 12,401 rows.
#include <benchmark/benchmark.h>

#include <string>

#include "data/column_formulas.h"
#include "data/log_access.h"
#include "data/regression.h"
#include "data/series_store.h"
#include "data/worksheet_columns.h"
#include "platform/scripted_ui.h"

namespace {

struct Rows {
  Rows() {
    zk::SetCurrentUi(&ui);
    zk::InitWorksheetDeclarations();
    zk::ResetSeriesStore();
    zk::ClearColumnFormulas();
    zk::RowUseLow = -400;
    zk::RowUseHigh = 12000;
  }
  ~Rows() {
    zk::ClearColumnFormulas();
    zk::ResetSeriesStore();
    zk::SetCurrentUi(nullptr);
  }
  static void Fill(int column, double scale) {
    zk::ColumnRecord& r = zk::ColumnTable[column];
    zk::NewSeries(r, {});
    for (int i = -400; i <= 12000; ++i) zk::PUTVAL(r, static_cast<std::int16_t>(i), scale * i + (i * 7919 % 13));
  }
  zk::ScriptedUi ui;
};

// Column c computes (c-2)*2+(c-1): a chain through all 510 columns.
void BM_RecalcAll510(benchmark::State& state) {
  Rows rows;
  Rows::Fill(0, 0.5);
  Rows::Fill(1, 0.25);
  for (int c = 2; c < zk::kColumnCount; ++c)
    zk::SetColumnFormula(c, zk::ColumnLetters(c - 2) + "*2+" + zk::ColumnLetters(c - 1));
  for (auto _ : state) zk::RecalcAll();
  state.SetItemsProcessed(state.iterations() * 508 * 12401);
}
BENCHMARK(BM_RecalcAll510)->Unit(benchmark::kMillisecond);

// The same into columns that hold no series yet, so every chain grows as it fills.
void BM_RecalcAll510IntoEmptyColumns(benchmark::State& state) {
  Rows rows;
  Rows::Fill(0, 0.5);
  Rows::Fill(1, 0.25);
  for (int c = 2; c < zk::kColumnCount; ++c)
    zk::SetColumnFormula(c, zk::ColumnLetters(c - 2) + "*2+" + zk::ColumnLetters(c - 1));
  for (auto _ : state) {
    state.PauseTiming();
    for (int c = 2; c < zk::kColumnCount; ++c) zk::FreeSeries(zk::ColumnTable[c]);
    state.ResumeTiming();
    zk::RecalcAll();
  }
}
BENCHMARK(BM_RecalcAll510IntoEmptyColumns)->Unit(benchmark::kMillisecond);

void BM_Regression10(benchmark::State& state) {
  Rows rows;
  zk::EnsureLogFrm();
  zk::ResetRegressionModel();
  Rows::Fill(0, 3);
  zk::SetDependentVariable(0);
  for (int c = 1; c <= 10; ++c) {
    Rows::Fill(c, c * 0.1);
    zk::AddIndependentVariable(c);
  }
  for (auto _ : state) zk::CalculateRegression();
}
BENCHMARK(BM_Regression10)->Unit(benchmark::kMillisecond);

}  // namespace
