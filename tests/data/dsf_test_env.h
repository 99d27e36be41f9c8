// A test's DSF surroundings: a temporary folder, a scripted Ui, a fixed clock and
// a clean store and DSF state before and after.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "data/dsf_format.h"
#include "data/series_store.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "data/dsf_fixture.h"
#include "support/scratch_dir.h"

namespace zk::test {

class DsfTest : public ::testing::Test {
 protected:
  static constexpr FxStamp kNow{2024, 5, 6, 7, 8};

  void SetUp() override {
    static std::atomic<int> serial{0};
    Dir = ScratchRoot() /
          ("zk_dsf_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    SetClockSource([] { return LocalDateTime{kNow.Year, kNow.Month, kNow.Day, kNow.Hour, kNow.Minute, 42}; });
    ResetSeriesStore();
    ResetDsfState();
    ErrorFlag = false;
  }

  void TearDown() override {
    ResetDsfState();
    SetClockSource({});
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }

  std::filesystem::path PathOf(const std::string& name) const { return Dir / name; }

  // Writes the fixture to a file of the folder and returns its path.
  std::filesystem::path Put(const std::string& name, const DsfFixture& f) const {
    const auto p = PathOf(name);
    f.WriteTo(p);
    return p;
  }
  std::filesystem::path PutBytes(const std::string& name, const std::string& bytes) const {
    const auto p = PathOf(name);
    DsfFixture::WriteBytes(p, bytes);
    return p;
  }
  static std::string Bytes(const std::filesystem::path& p) { return DsfFixture::ReadBytes(p); }

  std::filesystem::path Dir;
  ScriptedUi Ui;
  ScopedUi UiScope{Ui};
};

}  // namespace zk::test
