// Saving and loading a full worksheet (510 columns of 12,401 values, rows
// -400..12000) to and from a DSF, beside a plain write and read of as many bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "data/series_store.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

constexpr int kFirstRow = -400;
constexpr int kLastRow = 12000;

struct Folder {
  std::filesystem::path Dir;
  Folder() {
    Dir = std::filesystem::temp_directory_path() / ("zk_bench_dsf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

Folder& TheFolder() {
  static Folder f;
  return f;
}

void FillWorksheet() {
  ResetSeriesStore();
  for (int c = 0; c < kColumnCount; ++c) {
    ColumnRecord& col = ColumnTable[static_cast<std::size_t>(c)];
    NewSeries(col, "bench");
    for (int i = kFirstRow; i <= kLastRow; ++i)
      PUTVAL(col, static_cast<std::int16_t>(i), static_cast<double>(c) * 0.25 + i);
  }
}

std::string DsfFixtureBytes(const std::filesystem::path& path) { return ReadFileBytes(path).value_or(""); }

std::string ColumnPath(int c) { return ".C" + std::to_string(c); }

// A save of all columns in one command, as the worksheet's save of a selection.
void SaveAll(const std::filesystem::path& path) {
  static const std::vector<ColumnSave> saves = [] {
    std::vector<ColumnSave> s;
    for (int c = 0; c < kColumnCount; ++c) s.push_back({&ColumnTable[static_cast<std::size_t>(c)], ColumnPath(c)});
    return s;
  }();
  std::filesystem::remove(path);
  CreateDSF(path);
  SaveColumnsAsSeries(saves);
  DetachDSF();
}

// The same, a command for each column.
void SaveAllOneByOne(const std::filesystem::path& path) {
  std::filesystem::remove(path);
  CreateDSF(path);
  for (int c = 0; c < kColumnCount; ++c) SaveColumnAsSeries(ColumnTable[static_cast<std::size_t>(c)], ColumnPath(c));
  DetachDSF();
}

std::size_t DsfDataBytes() {
  std::size_t records = 0;
  for (int c = 0; c < kColumnCount; ++c) records += ColumnTable[static_cast<std::size_t>(c)].Chunks.Count() + 1;
  return records * kDsfRecordSize;
}

void BM_DsfSaveAll(benchmark::State& state) {
  ScriptedUi ui;
  ScopedUi scope(ui);
  FillWorksheet();
  const auto path = TheFolder().Dir / "SAVE.DSF";
  for (auto _ : state) SaveAll(path);
  if (ErrorFlag || !ui.Messages().empty()) state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DsfDataBytes()));
}
BENCHMARK(BM_DsfSaveAll)->Unit(benchmark::kMillisecond);

void BM_DsfSaveAllOneByOne(benchmark::State& state) {
  ScriptedUi ui;
  ScopedUi scope(ui);
  FillWorksheet();
  const auto path = TheFolder().Dir / "SAVE1.DSF";
  for (auto _ : state) SaveAllOneByOne(path);
  if (ErrorFlag || !ui.Messages().empty()) state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DsfDataBytes()));
}
BENCHMARK(BM_DsfSaveAllOneByOne)->Unit(benchmark::kMillisecond);

// All columns saved again over their own series in an attached DSF, as a
// worksheet is saved again and again while it is worked on.
void BM_DsfResaveAll(benchmark::State& state) {
  ScriptedUi ui;
  ScopedUi scope(ui);
  FillWorksheet();
  const auto path = TheFolder().Dir / "RESAVE.DSF";
  SaveAll(path);
  std::vector<ColumnSave> saves;
  for (int c = 0; c < kColumnCount; ++c) saves.push_back({&ColumnTable[static_cast<std::size_t>(c)], ColumnPath(c)});
  AttachDSF(path);
  for (auto _ : state) SaveColumnsAsSeries(saves);
  if (ErrorFlag || !ui.Messages().empty()) state.SkipWithError("save failed");
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  DetachDSF();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DsfDataBytes()));
}
BENCHMARK(BM_DsfResaveAll)->Unit(benchmark::kMillisecond);

void BM_DsfLoadAll(benchmark::State& state) {
  ScriptedUi ui;
  ScopedUi scope(ui);
  FillWorksheet();
  const auto path = TheFolder().Dir / "LOAD.DSF";
  SaveAll(path);
  const std::size_t bytes = DsfDataBytes();
  for (auto _ : state) {
    state.PauseTiming();
    ResetSeriesStore();
    state.ResumeTiming();
    AttachDSF(path);
    LoadSeriesToColumns(0, "&");
    DetachDSF();
  }
  if (ErrorFlag || !ui.Messages().empty() || !ColumnTable[509].StoreLink) state.SkipWithError("load failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DsfLoadAll)->Unit(benchmark::kMillisecond);

// The first allocation after an attach scans every reachable link once (a link
// past the end must not name the records allocated next): attach, make a DSDir.
void BM_DsfAttachAndFirstAllocation(benchmark::State& state) {
  ScriptedUi ui;
  ScopedUi scope(ui);
  FillWorksheet();
  const auto path = TheFolder().Dir / "SCAN.DSF";
  SaveAll(path);
  ResetSeriesStore();
  const std::string saved = DsfFixtureBytes(path);
  for (auto _ : state) {
    state.PauseTiming();
    WriteFileAtomically(path, saved);
    state.ResumeTiming();
    AttachDSF(path);
    MakeDSDir(".D");
    DetachDSF();
  }
  if (ErrorFlag || !ui.Messages().empty()) state.SkipWithError("scan failed");
}
BENCHMARK(BM_DsfAttachAndFirstAllocation)->Unit(benchmark::kMillisecond);

// The yardsticks: the same number of bytes written and read in one go.
std::size_t PlainBytes() {
  static const std::size_t bytes = [] {
    FillWorksheet();
    const std::size_t b = DsfDataBytes();
    ResetSeriesStore();
    return b;
  }();
  return bytes;
}

void BM_PlainWrite(benchmark::State& state) {
  const std::string data(PlainBytes(), 'x');
  const auto path = TheFolder().Dir / "PLAIN.BIN";
  for (auto _ : state) {
    std::filesystem::remove(path);
    BinaryFile f;
    f.OpenOrThrow(path, BinaryFile::Mode::CreateNew);
    f.WriteAt(0, data.data(), data.size());
    f.Close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

// The yardstick of a save that must reach the disk: the same bytes into a new
// file, then one fdatasync, with the system's calls alone.
void BM_PlainWriteAndSync(benchmark::State& state) {
  const std::string data(PlainBytes(), 'x');
  const auto path = TheFolder().Dir / "SYNCED.BIN";
  for (auto _ : state) {
    std::filesystem::remove(path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (std::size_t at = 0; ok && at < data.size();) {
      const ssize_t w = ::pwrite(fd, data.data() + at, data.size() - at, static_cast<off_t>(at));
      ok = w > 0;
      if (ok) at += static_cast<std::size_t>(w);
    }
    ok = ok && ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PlainWriteAndSync)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state) {
  const std::string data(PlainBytes(), 'x');
  const auto path = TheFolder().Dir / "PLAIN.BIN";
  WriteFileAtomically(path, data);
  std::string buffer(data.size(), '\0');
  for (auto _ : state) {
    BinaryFile f;
    f.OpenOrThrow(path, BinaryFile::Mode::Read);
    f.ReadAt(0, buffer.data(), buffer.size());
    f.Close();
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// Not yardsticks: what the file system makes of the same bytes when they go out
// a series at a time, as saves write them. The page cache keeps a file written in
// pieces in smaller pages than one written at once, and every later read of it
// pays for that: the floor under the DSF rows above.
void BM_PlainWriteBySeries(benchmark::State& state) {
  const std::size_t perSeries = PlainBytes() / kColumnCount;
  const std::string data(perSeries * kColumnCount, 'x');
  const auto path = TheFolder().Dir / "PIECES.BIN";
  for (auto _ : state) {
    std::filesystem::remove(path);
    BinaryFile f;
    f.OpenOrThrow(path, BinaryFile::Mode::CreateNew);
    for (std::size_t at = 0; at < data.size(); at += perSeries) f.WriteAt(at, data.data() + at, perSeries);
    f.Close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PlainWriteBySeries)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfSavedDsf(benchmark::State& state) {
  ScriptedUi ui;
  ScopedUi scope(ui);
  FillWorksheet();
  const auto path = TheFolder().Dir / "READ.DSF";
  SaveAll(path);
  ResetSeriesStore();
  BinaryFile f;
  f.OpenOrThrow(path, BinaryFile::Mode::Read);
  std::string buffer(f.Size(), '\0');
  f.Close();
  for (auto _ : state) {
    f.OpenOrThrow(path, BinaryFile::Mode::Read);
    f.ReadAt(0, buffer.data(), buffer.size());
    f.Close();
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_PlainReadOfSavedDsf)->Unit(benchmark::kMillisecond);


}  // namespace
}  // namespace zk
