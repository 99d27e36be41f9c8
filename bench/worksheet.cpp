// The Worksheet grid's texts: a full screen of cells with all 510 columns
// filled over the whole row range, at the top left and after scrolling to SP/12000.
#include <benchmark/benchmark.h>

#include <string>

#include "data/series_store.h"
#include "data/worksheet.h"
#include "platform/scripted_ui.h"

namespace {

// A 1920 x 1080 screen: 24 columns of 79 pixels, 45 rows of 18 pixels.
constexpr int kScreenColumns = 24;
constexpr int kScreenRows = 45;

struct FilledSheet {
  zk::ScriptedUi ui;
  zk::ScopedUi scoped{ui};
  zk::TWkFrm w;
  FilledSheet() {
    zk::InitWorksheetDeclarations();
    zk::ResetSeriesStore();
    w.FormCreate();
    for (int c = 0; c < zk::kColumnCount; ++c) {
      zk::ColumnRecord& r = zk::ColumnTable[static_cast<std::size_t>(c)];
      zk::NewSeries(r, {});
      for (int i = -400; i <= 12000; ++i) zk::PUTVAL(r, static_cast<std::int16_t>(i), (i + c) * 1.25);
      zk::ColumnDecimalSpec[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c % 12 - 2);
    }
  }
  ~FilledSheet() { zk::ResetSeriesStore(); }
};

FilledSheet& Sheet() {
  static FilledSheet sheet;
  return sheet;
}

// What a repaint asks: every visible cell's text, the fixed columns and the
// header row included.
std::size_t PaintScreen(const zk::TWkFrm& w, std::string& text) {
  std::size_t bytes = 0;
  auto paintRow = [&](int row) {
    auto cell = [&](int col) {
      text.clear();
      w.AppendCellText(text, col, row);
      bytes += text.size();
    };
    cell(0);
    cell(1);
    for (int col = w.GridLeftCol(); col < w.GridLeftCol() + kScreenColumns - 2 && col < zk::TWkFrm::kGridColumns; ++col)
      cell(col);
  };
  paintRow(0);
  for (int row = w.GridTopRow(); row < w.GridTopRow() + kScreenRows && row < zk::TWkFrm::kGridRows; ++row) paintRow(row);
  return bytes;
}

void BM_PaintFullScreen(benchmark::State& state) {
  zk::TWkFrm& w = Sheet().w;
  w.SG1TopLeftChanged(2, w.GridRowOf(0));
  std::string text;
  for (auto _ : state) benchmark::DoNotOptimize(PaintScreen(w, text));
  state.SetItemsProcessed(state.iterations() * kScreenColumns * (kScreenRows + 1));
}
BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMicrosecond);

// A jump from the top left to the last column and row, then back: each step
// refreshes the column list and paints the screen.
void BM_ScrollToSP12000(benchmark::State& state) {
  zk::TWkFrm& w = Sheet().w;
  std::string text;
  const int lastLeft = zk::TWkFrm::kGridColumns - (kScreenColumns - 2);
  const int lastTop = zk::TWkFrm::kGridRows - kScreenRows;
  bool atEnd = false;
  for (auto _ : state) {
    atEnd = !atEnd;
    w.SG1TopLeftChanged(atEnd ? lastLeft : 2, atEnd ? lastTop : w.GridRowOf(0));
    benchmark::DoNotOptimize(PaintScreen(w, text));
  }
}
BENCHMARK(BM_ScrollToSP12000)->Unit(benchmark::kMicrosecond);

}  // namespace
