// Value access and whole-series arithmetic over the worksheet's full row range.
#include <benchmark/benchmark.h>

#include "data/series_calculus.h"
#include "data/series_store.h"
#include "platform/scripted_ui.h"

namespace {

constexpr int kLow = -400;
constexpr int kHigh = 12000;
// 12000 - (-400) + 1 = 12,401 rows.
constexpr int kRows = kHigh - kLow + 1;

// NewSeries starts the series anew, then every row gets i * 0.5, so row -400 holds -200 and row
// 12000 holds 6000.
void FillFull(zk::ColumnRecord& r) {
  zk::NewSeries(r, {});
  for (int i = kLow; i <= kHigh; ++i) zk::PUTVAL(r, static_cast<std::int16_t>(i), i * 0.5);
}

void BM_GetvalSequential(benchmark::State& state) {
  zk::InitWorksheetDeclarations();
  zk::ResetSeriesStore();
  zk::ColumnRecord& r = zk::ColumnTable[0];
  FillFull(r);
  for (auto _ : state) {
    float sum = 0;
    // The float sum is kept alive by DoNotOptimize, so the reads cannot be dropped.
    for (int i = kLow; i <= kHigh; ++i) sum += zk::GETVAL(r, static_cast<std::int16_t>(i));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  zk::ResetSeriesStore();
}
BENCHMARK(BM_GetvalSequential);

void BM_PutvalOverwrite(benchmark::State& state) {
  zk::InitWorksheetDeclarations();
  zk::ResetSeriesStore();
  zk::ColumnRecord& r = zk::ColumnTable[0];
  FillFull(r);
  // x grows by one each pass, so every pass writes values different from the last.
  double x = 0;
  for (auto _ : state) {
    for (int i = kLow; i <= kHigh; ++i) zk::PUTVAL(r, static_cast<std::int16_t>(i), x + i);
    x += 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  zk::ResetSeriesStore();
}
BENCHMARK(BM_PutvalOverwrite);

// Builds the series from nothing, so the chain grows chunk by chunk.
void BM_PutvalGrowing(benchmark::State& state) {
  zk::InitWorksheetDeclarations();
  zk::ResetSeriesStore();
  zk::ColumnRecord& r = zk::ColumnTable[0];
  for (auto _ : state) {
    // FillFull starts with NewSeries, so each iteration rebuilds the series from an empty chain.
    FillFull(r);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  zk::ResetSeriesStore();
}
BENCHMARK(BM_PutvalGrowing);

// Builds downwards from the top, so every chunk is put in front.
void BM_PutvalGrowingDownwards(benchmark::State& state) {
  zk::InitWorksheetDeclarations();
  zk::ResetSeriesStore();
  zk::ColumnRecord& r = zk::ColumnTable[0];
  for (auto _ : state) {
    zk::NewSeries(r, {});
    // Rows are written from 12000 down to -400.
    for (int i = kHigh; i >= kLow; --i) zk::PUTVAL(r, static_cast<std::int16_t>(i), i);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  zk::ResetSeriesStore();
}
BENCHMARK(BM_PutvalGrowingDownwards);

// "*" by a constant into the next column, over all 510 columns. The constant -1
// keeps the values bounded however many iterations run, so no row turns missing.
void BM_ConstCalcsAllColumns(benchmark::State& state) {
  zk::ScriptedUi ui;
  ui.RecordCursor = false;
  zk::ScopedUi scoped(ui);
  zk::InitWorksheetDeclarations();
  zk::ResetSeriesStore();
  // The row range is set to the full 12,401 rows, so the whole-series operations cover every
  // filled row.
  zk::RowUseLow = kLow;
  zk::RowUseHigh = kHigh;
  for (auto& r : zk::ColumnTable) FillFull(r);
  for (auto _ : state) {
    for (int c = 0; c < zk::kColumnCount; ++c)
      zk::CONSTCALCS('*', zk::ColumnTable[(c + 1) % zk::kColumnCount], zk::ColumnTable[c], -1.0);
    benchmark::ClobberMemory();
  }
  // Each iteration counts one item per row of each column: 12,401 times kColumnCount.
  state.SetItemsProcessed(state.iterations() * kRows * zk::kColumnCount);
  zk::ResetSeriesStore();
}
BENCHMARK(BM_ConstCalcsAllColumns)->Unit(benchmark::kMillisecond);

void BM_ModifyUnAllColumns(benchmark::State& state) {
  zk::InitWorksheetDeclarations();
  zk::ResetSeriesStore();
  zk::RowUseLow = kLow;
  zk::RowUseHigh = kHigh;
  for (auto& r : zk::ColumnTable) FillFull(r);
  for (auto _ : state) {
    // The operation is applied to every column in place, each iteration working on the previous
    // iteration's results.
    for (auto& r : zk::ColumnTable) zk::MODIFYUN('N', r);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows * zk::kColumnCount);
  zk::ResetSeriesStore();
}
BENCHMARK(BM_ModifyUnAllColumns)->Unit(benchmark::kMillisecond);

}  // namespace
