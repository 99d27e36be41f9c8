// Scripts run against the program's real windows, built headless as the main
// block builds them, in a scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/series_store.h"
#include "graphics/rasteriser.h"
#include "platform/scripted_ui.h"
#include "shell/batch_commands.h"
#include "shell/startup.h"

namespace zk {

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("zk_gwdw_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ResetProgramState();
    CreateProgramWindows();
    params = {"", dir.string() + "/", ""};
    ui.RecordCursor = false;
    ErrorFlag = false;
    ui.Clear();
  }
  void TearDown() override {
    SetLineSegmentTap({});
    ResetProgramState();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Runs the script as the Run button does; true when no statement failed. A
  // failed statement must say why.
  bool Run(const std::string& script) {
    text = script;
    scan.Attach(&text, &params);
    scan.ResetScript();
    const StatementOutcome outcome = RunStatements(scan);
    if (outcome.What != StatementOutcome::Result::Failed) return true;
    EXPECT_EQ(outcome.Reason.find("did not say why"), std::string::npos) << script;
    EXPECT_FALSE(outcome.Reason.empty()) << script;
    return false;
  }
  void Given(const std::string& script) {
    ASSERT_TRUE(Run(script)) << script << "\n" << Joined(ui.Messages());
    ui.Clear();
  }

  // A series over rows first..last with value f(row), under a path.
  static void Series(int column, const std::string& path, int first, int last,
                     const std::function<double(int)>& f = [](int i) { return i; }) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(column)];
    if (r.StoreLink) FreeSeries(r);
    NewSeries(r, "");
    r.StoreLink->SeriesPath = path;
    for (int i = first; i <= last; ++i) PUTVAL(r, static_cast<std::int16_t>(i), f(i));
  }
  static ColumnRecord& Col(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }
  static double Val(int c, int i) { return GETVAL(Col(c), static_cast<std::int16_t>(i)); }

  // Segments that reach the page: pen and end points.
  struct Segment {
    int Pen;
    double X1, Y1, X2, Y2;
  };
  void TapSegments() {
    segments.clear();
    SetLineSegmentTap([this](std::uint8_t pen, double x1, double y1, double x2, double y2, double) {
      segments.push_back({pen, x1, y1, x2, y2});
    });
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir;
  std::string text;
  std::vector<std::string> params;
  ScriptScanner scan;
  ScriptedUi ui;
  ScopedUi scope{ui};
  std::vector<Segment> segments;
};

inline constexpr const char* kFailedLine = "Error...cannot continue:";

}  // namespace zk
