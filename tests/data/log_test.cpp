/*
 * Tests that warnings are cut to 87 characters, and covers the log window's line editing, hiding
 * and saving, including saves that fail. Each LogTest gets its own temporary folder, removed
 * afterwards. A scripted UI records the messages and supplies the file answers in place of a user.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "data/log.h"
#include "data/report.h"
#include "data/series_store.h"
#include "platform/runtime_error.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

TEST(ReportWarning, CutsTo87AndLeavesErrorFlag) {
  ScriptedUi ui;
  ScopedUi scoped(ui);
  // The text is 100 characters long, so a cut to 87 shows.
  const std::string text = std::string(60, 'a') + std::string(40, 'b');
  for (bool flag : {false, true}) {
    ErrorFlag = flag;
    ReportWarning(text);
    EXPECT_EQ(ErrorFlag, flag);
  }
  ShowPlainMessage(text);
  // Both warnings arrive cut, while the plain message arrives whole.
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{text.substr(0, 87), text.substr(0, 87), text}));
  ErrorFlag = false;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps each run in its own folder.
    dir = fs::temp_directory_path() / ("zk_log_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  using Lines = std::vector<std::string>;
  TLogFrm log;
  ScriptedUi ui;
  // Declared after ui, so the scripted UI is installed once it exists and is removed before it is
  // destroyed.
  ScopedUi scoped{ui};
  fs::path dir;
};

TEST_F(LogTest, LineOperations) {
  EXPECT_EQ(log.Caption(), "Log");
  EXPECT_FALSE(log.Visible());
  log.AppendToLine("before any clear");  // starts a line rather than writing nowhere
  EXPECT_EQ(log.Lines(), Lines{"before any clear"});
  log.ClearLog();
  // A cleared log holds one empty line, not none.
  EXPECT_EQ(log.Lines(), Lines{""});
  log.AppendToLine("Series ");
  log.AppendToLine("list");
  log.AddLine("A");
  log.AppendToLine(" 1.5");
  log.AppendToLine(" \xB5m");
  EXPECT_EQ(log.Lines(), (Lines{"Series list", "A 1.5 \xB5m"}));
  log.Show();
  log.Close1Click();
  EXPECT_FALSE(log.Visible());
  EXPECT_EQ(log.Lines().size(), 2u);  // hidden, not emptied
}

TEST_F(LogTest, SaveWritesEveryLineWithALineEnd) {
  const FileChoice dialog = TLogFrm::SaveDialog1();
  EXPECT_EQ(dialog.Filter, "Log text file|*.TXT");
  EXPECT_EQ(dialog.DefaultExt, "TXT");
  EXPECT_TRUE(dialog.OverwritePrompt);

  log.ClearLog();
  ui.FileAnswers = {dir / "EMPTY.TXT"};
  log.File1Click();
  // That single empty line saves as a lone line end.
  EXPECT_EQ(Read(dir / "EMPTY.TXT"), "\n");

  log.AddLine("x\t1");
  ui.FileAnswers = {dir / "EMPTY.TXT"};  // replaced
  log.File1Click();
  // The second save replaces the file's content instead of appending to it.
  EXPECT_EQ(Read(dir / "EMPTY.TXT"), "\nx\t1\n");

  ui.Clear();
  log.File1Click();  // cancelled: nothing written
  EXPECT_EQ(ui.Record, std::vector<std::string>{"save: Save log -> cancel"});
  // The folder's first entry is still the one file.
  EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "EMPTY.TXT");
}

TEST_F(LogTest, AFailedSaveRaisesTheRunTimeErrorAndKeepsTheLines) {
  log.ClearLog();
  log.AddLine("kept");
  EXPECT_THROW(log.SaveToFile(dir / "no-folder" / "LOG.TXT"), RunTimeError);
  if (fs::exists("/dev/full")) {
    // Runs only on systems where /dev/full exists.
    EXPECT_THROW(log.SaveToFile("/dev/full"), RunTimeError);  // fails on write or close
  }
  ui.FileAnswers = {dir};  // a folder cannot be created as a file
  // RunGuarded reports false here because the save raised an error.
  EXPECT_FALSE(RunGuarded([&] { log.File1Click(); }));
  ASSERT_EQ(ui.Record.size(), 2u);
  // rfind starting at position 0 is a prefix test.
  EXPECT_EQ(ui.Record[1].rfind("error: Cannot create file", 0), 0u) << ui.Record[1];
  EXPECT_EQ(log.Lines(), (Lines{"", "kept"}));
}

}  // namespace
}  // namespace zk
