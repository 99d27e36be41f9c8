// A store test with a temporary folder for TXT and WKS files.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_services.h"
#include "store_fixture.h"

namespace zk {

// Gives each test an empty folder of its own under the system temporary directory, with helpers
// that read and write files there by name, and removes the folder again at teardown.
class ExchangeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    static std::atomic<int> serial{0};
    // Joining the process id with a counter shared by every test in the process keeps the folder
    // name distinct between tests of one run and between runs going at the same time; remove_all
    // first clears any folder left behind under the same name.
    Dir = std::filesystem::temp_directory_path() / ("zk_exchange_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    ui.RecordCursor = false;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form of remove_all reports a failed removal there instead of throwing during
    // teardown.
    std::filesystem::remove_all(Dir, ec);
    StoreTest::TearDown();
  }

  std::string File(const std::string& name) const { return (Dir / name).string(); }
  void WriteBytes(const std::string& name, std::string_view bytes) const {
    std::ofstream(Dir / name, std::ios::binary) << bytes;
  }
  // A file that cannot be read comes back as the text "<missing>", so a byte comparison between
  // two passes still runs and reports the difference.
  std::string ReadBytes(const std::string& name) const { return ReadFileBytes(Dir / name).value_or("<missing>"); }

  // What a later comparison needs to see that a refused read changed nothing.
  std::string Snapshot() const {
    std::ostringstream s;
    s << RowUseLow << ".." << RowUseHigh << ";";
    for (int c = 0; c < kColumnCount; ++c) {
      const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
      if (!r.StoreLink) continue;
      const SeriesBounds b = GetSeriesBounds(r);
      s << c << ":" << r.StoreLink->SeriesPath << "[" << b.First << "," << b.Last << "]";
      // Chunks are indexed from the header's BaseIndex, so series index i is looked up at i -
      // BaseIndex.
      for (int i = b.First; i <= b.Last; ++i) s << " " << r.Chunks.At(i - r.Header->BaseIndex);
      s << ";";
    }
    return s.str();
  }

  // A named series holding values[k] at index first + k.
  static ColumnRecord& NewNamedSeriesAt(int column, std::string_view path, const std::vector<double>& values, int first = 0) {
    ColumnRecord& r = MakeSeries(column, first, values);
    r.StoreLink->SeriesPath = std::string(path);
    return r;
  }

  std::filesystem::path Dir;
};

}  // namespace zk
