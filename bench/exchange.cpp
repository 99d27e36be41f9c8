// TXT and WKS files of 32 columns over the worksheet's full 12,401 rows, beside
// a plain write and read of the same bytes; and the 3-column table a simulation
// hands over (rows -398..12000, and smaller ones), beside a plain read of it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "data/series_store.h"
#include "data/txt_table.h"
#include "data/wks_file.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"

namespace {

constexpr int kColumns = 32;

// An empty worksheet with a scripted UI, and a temporary file removed at the end.
struct BenchFile {
  explicit BenchFile(const std::string& prefix)
      : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    zk::SetCurrentUi(&ui);
    zk::InitWorksheetDeclarations();
    zk::ResetSeriesStore();
  }
  ~BenchFile() {
    zk::ResetSeriesStore();
    zk::SetCurrentUi(nullptr);
    std::filesystem::remove(path);
  }
  zk::ScriptedUi ui;
  std::filesystem::path path;
};

struct Sheet : BenchFile {
  Sheet() : BenchFile("zk_bench_") {
    zk::RowUseLow = -400;
    zk::RowUseHigh = 12000;
    for (int c = 0; c < kColumns; ++c) {
      zk::ColumnRecord& r = zk::ColumnTable[c];
      zk::NewSeries(r, {});
      r.StoreLink->SeriesPath = ".B.C" + std::to_string(c);
      for (int i = -400; i <= 12000; ++i) zk::PUTVAL(r, static_cast<std::int16_t>(i), i * 0.37 + c);
    }
  }
};

void BM_WriteTxt(benchmark::State& state) {
  Sheet s;
  for (auto _ : state) zk::WriteTXTPath(s.path, true, 0, kColumns - 1);
}
BENCHMARK(BM_WriteTxt)->Unit(benchmark::kMillisecond);

void BM_ReadTxt(benchmark::State& state) {
  Sheet s;
  zk::WriteTXTPath(s.path, true, 0, kColumns - 1);
  for (auto _ : state) {
    zk::RowUseLow = -400;
    zk::ReadTXTPath(s.path, 0);
  }
}
BENCHMARK(BM_ReadTxt)->Unit(benchmark::kMillisecond);

void BM_WriteWks(benchmark::State& state) {
  Sheet s;
  for (auto _ : state) zk::WriteWKSPath(s.path);
}
BENCHMARK(BM_WriteWks)->Unit(benchmark::kMillisecond);

void BM_ReadWks(benchmark::State& state) {
  Sheet s;
  zk::WriteWKSPath(s.path);
  for (auto _ : state) zk::ReadWKSPath(s.path);
}
BENCHMARK(BM_ReadWks)->Unit(benchmark::kMillisecond);

// The file machinery alone, for comparison: the bytes of the same files written
// to a temporary, flushed to the disk and renamed over, as the writers do.
void BM_PlainWriteOfTxtBytes(benchmark::State& state) {
  Sheet s;
  zk::WriteTXTPath(s.path, true, 0, kColumns - 1);
  const std::string bytes = zk::ReadFileBytes(s.path).value_or("");
  for (auto _ : state) zk::WriteFileAtomically(s.path, bytes);
}
BENCHMARK(BM_PlainWriteOfTxtBytes)->Unit(benchmark::kMillisecond);

void BM_PlainWriteOfWksBytes(benchmark::State& state) {
  Sheet s;
  zk::WriteWKSPath(s.path);
  const std::string bytes = zk::ReadFileBytes(s.path).value_or("");
  for (auto _ : state) zk::WriteFileAtomically(s.path, bytes);
}
BENCHMARK(BM_PlainWriteOfWksBytes)->Unit(benchmark::kMillisecond);

// Reading the same files whole, as both readers begin.
void BM_PlainReadOfTxtFile(benchmark::State& state) {
  Sheet s;
  zk::WriteTXTPath(s.path, true, 0, kColumns - 1);
  for (auto _ : state) benchmark::DoNotOptimize(zk::ReadFileBytes(s.path));
}
BENCHMARK(BM_PlainReadOfTxtFile)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfWksFile(benchmark::State& state) {
  Sheet s;
  zk::WriteWKSPath(s.path);
  for (auto _ : state) benchmark::DoNotOptimize(zk::ReadFileBytes(s.path));
}
BENCHMARK(BM_PlainReadOfWksFile)->Unit(benchmark::kMillisecond);

// A table of 3 columns in the TXT writer's fields without header lines, as a
// simulation writes it for a graph script.
struct PeerTable : BenchFile {
  explicit PeerTable(int rows) : BenchFile("zk_bench_peer_") {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int i = 0; i < rows; ++i) {
      const double t = i * 0.01;
      std::fprintf(f, " % .6E % .6E % .6E\r\n", t, std::exp(-t / 60) * std::sin(t * 0.3),
                   std::exp(-t / 60) * std::cos(t * 0.7));
    }
    std::fclose(f);
  }
};

void BM_ReadPeerTxt(benchmark::State& state) {
  PeerTable t(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    zk::RowUseLow = -398;
    zk::ReadTXTPath(t.path, 0);
  }
}
BENCHMARK(BM_ReadPeerTxt)->Arg(12399)->Arg(6000)->Arg(3000)->Arg(1500)->Arg(500)->Unit(benchmark::kMicrosecond);

// The peer comparison's steep table: an oscillating simulation's output in its
// own layout (the time, tabs, values of nine digits, line feeds).
struct SteepTable : BenchFile {
  SteepTable() : BenchFile("zk_bench_steep_") {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int i = 0; i < 12399; ++i) {
      const double t = i * 0.01;
      std::fprintf(f, "%.2f\t% .8e\t% .8e\n", t, std::sin(t * 2.5) * (0.6 + 0.4 * std::cos(t * 0.05)),
                   std::cos(t * 3.1) * (0.5 + 0.5 * std::sin(t * 0.031)));
    }
    std::fclose(f);
  }
};

void BM_ReadSteepTxt(benchmark::State& state) {
  SteepTable t;
  for (auto _ : state) {
    zk::RowUseLow = -398;
    zk::ReadTXTPath(t.path, 0);
  }
}
BENCHMARK(BM_ReadSteepTxt)->Unit(benchmark::kMicrosecond);

void BM_PlainReadOfPeerTxt(benchmark::State& state) {
  PeerTable t(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zk::ReadFileBytes(t.path));
}
BENCHMARK(BM_PlainReadOfPeerTxt)->Arg(12399)->Unit(benchmark::kMicrosecond);

}  // namespace
