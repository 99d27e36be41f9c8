// The surroundings of the walk and transfer tests: a temporary folder, a scripted
// Ui (cursor changes not recorded), a fixed clock, a log window, a clean store and
// DSF state; and the small tree that most tests walk, in either generation.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/dsf_file.h"
#include "data/dsf_fixture.h"
#include "data/dsf_format.h"
#include "data/dsf_test_env.h"
#include "data/log.h"
#include "data/series_store.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"

namespace zk::test {

// The tree (record numbers in brackets):
//   root [1] -> [12]: A (dir [2]), S1 [9], B (dir [11], empty), a freed slot "OLD";
//                     then Pressure [13]
//   .A [2]:  X [3] (values 1, 2, 3 at 0..2), C (dir [5])
//   .A.C [5]: Y [6] (indices 0..40, two data records, X link to X [3])
//   .S1: no values; .Pressure: -5..1, saved 2003/4/5 6:07, two-line description.
struct WalkTree {
  DsfFixture F;
  int Root = 1, A = 2, X = 3, C = 5, Y = 6, S1 = 9, B = 11, Root2 = 12, Pressure = 13;

  explicit WalkTree(bool older) : F(older) {
    F.Header(older ? "\\W.DSF" : "\\WALK.DSF", {2024, 1, 2, 3, 4});
    Root = F.Dir(0);
    A = F.Dir(0);
    X = F.Series({0, 2, 0, "x values", {2024, 1, 2, 3, 5}, 0}, {{1, 2, 3}});
    C = F.Dir(0);
    std::vector<float> y0(31), y1(10);
    for (int i = 0; i < 31; ++i) y0[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.5f;
    for (int i = 0; i < 10; ++i) y1[static_cast<std::size_t>(i)] = -static_cast<float>(i);
    Y = F.Series({0, 40, 0, "y\\second", {2024, 1, 2, 3, 6}, X}, {y0, y1});
    S1 = F.Series({0, 0, -1, "", {}, 0}, {});
    B = F.Dir(0);
    Root2 = F.Dir(0);
    Pressure = F.Series({-31, 1, 26, "line one\\line two", {2003, 4, 5, 6, 7}, 0}, {{}, {7, 8}});
    F.SetDir(Root, Root2, {{A, "A", 1}, {S1, "S1", 0}, {B, "B", 1}, {-1, "OLD", 0}});
    F.SetDir(Root2, 0, {{Pressure, "Pressure", 0}});
    F.SetDir(A, 0, {{X, "X", 0}, {C, "C", 1}});
    F.SetDir(C, 0, {{Y, "Y", 0}});
  }
};

class DsfWalkTest : public DsfTest {
 protected:
  void SetUp() override {
    DsfTest::SetUp();
    Ui.RecordCursor = false;
    LogFrm = &Log;
    Log.ClearLog();
  }

  void TearDown() override {
    LogFrm = nullptr;
    ResetSeriesStore();
    DsfTest::TearDown();
  }

  // Writes the fixture and attaches it; the test fails when the attach does.
  std::filesystem::path Attach(const DsfFixture& f, const std::string& name = "T.DSF") {
    Path = Dir / name;
    f.WriteTo(Path);
    AttachDSF(Path);
    EXPECT_FALSE(ErrorFlag) << "attach";
    EXPECT_TRUE(Ui.Messages().empty()) << (Ui.Messages().empty() ? "" : Ui.Messages()[0]);
    Ui.Clear();
    return Path;
  }

  std::string FileBytes() const { return DsfFixture::ReadBytes(Path); }

  // The log's lines after the empty first one that ClearLog leaves (the log is
  // cleared at the start of each test).
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines = Log.Lines();
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  std::filesystem::path Path;
  TLogFrm Log;
};

class DsfWalkBothTest : public DsfWalkTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool Older() const { return GetParam(); }
};

inline std::string GenerationName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Older" : "Current";
}

}  // namespace zk::test
