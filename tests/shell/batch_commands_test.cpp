/*
 * Tests the executor that runs batch scripts. The Executor fixture registers a "WW" command family
 * whose handlers only record what they were called with. It passes script text through a
 * ScriptScanner into RunStatements or ExecuteStatement, then counts the kStatementFailed messages
 * that the scripted UI shows. TearDown unregisters the family and clears the hooks,
 * DrawingWindowClosed and ErrorFlag, because these are globals every test shares. Further tests
 * cover run, step and reset after a failure or END, run-time errors, running out of memory, family
 * tables built on first use, and how PositionOf counts line ends.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "data/batch_state.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "platform/form.h"
#include "platform/runtime_error.h"
#include "platform/scripted_ui.h"
#include "shell/batch_commands.h"
#include "shell/window_hooks.h"
#include "support/line_ends.h"

namespace zk {
namespace {

// A family that only records what it was asked to do.
class Executor : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandFamily ww;
    ww.Prefix = "WW";
    // The cases below show that Text(5) cuts a longer text to 5 characters, while Text(25, false)
    // refuses a longer one. WWFILE is the only entry with the third field set, and the EfCommands
    // test shows that such a command starts with ErrorFlag clear.
    ww.Commands = {
        {"WWDETACH", {}, false, [this](const std::vector<ParamValue>&) { ran.push_back("DETACH"); return true; }},
        {"WWTWO", {param::Column(), param::Text(5)}, false,
         [this](const std::vector<ParamValue>& v) {
           // Columns count from 0, so "B" arrives as 1.
           ran.push_back("TWO " + std::to_string(v[0].Column) + " " + v[1].Text);
           return true;
         }},
        {"WWFILE", {param::FileName(".DSF")}, true,
         [this](const std::vector<ParamValue>& v) {
           ran.push_back("FILE " + v[0].Text + (ErrorFlag ? " flagged" : ""));
           // Returning false after recording makes "BAD.DSF" both appear in ran and count as a
           // failed statement.
           return v[0].Text != "BAD.DSF";
         }},
        {"WWTHROW", {}, false,
         [this](const std::vector<ParamValue>&) -> bool {
           // Records whether BatchStatementRunning is set while a handler runs; the test then
           // checks that the throw leaves it cleared.
           runningInside = BatchStatementRunning;
           ThrowIoError("Disk full", "/x/y.DSF");
         }},
        {"WWNOMEM", {}, false, [](const std::vector<ParamValue>&) -> bool { throw std::bad_alloc(); }},
        {"WWNAME", {param::Text(25, false)}, false,
         [this](const std::vector<ParamValue>& v) { ran.push_back("NAME " + v[0].Text); return true; }},
    };
    RegisterCommandFamily(std::move(ww));
    // Row 0 is the header row, so %1 and %2 substitute the two empty rows after it.
    params = {"Value", "", ""};
  }
  void TearDown() override {
    UnregisterCommandFamily("WW");
    ClearHooks();
    // Reset so a later test does not start with the drawing window marked closed.
    DrawingWindowClosed = 0;
    ErrorFlag = false;
  }

  // Runs like the Run button; returns the number of failure messages.
  int Run(const std::string& script) {
    text = script;
    scan.Attach(&text, &params);
    // Rewinding after Attach lets the run start at the top even when an earlier failure or END
    // left the scan stopped.
    scan.ResetScript();
    RunStatements(scan);
    int failures = 0;
    // Only messages equal to kStatementFailed count; "error:" and "more:" records do not.
    for (const auto& m : ui.Messages()) failures += m == kStatementFailed;
    return failures;
  }

  std::vector<std::string> ran;
  bool runningInside = false;
  std::string text;
  std::vector<std::string> params;
  ScriptScanner scan;
  ScriptedUi ui;
  ScopedUi scope{ui};
};

TEST_F(Executor, StatementForms) {
  struct Case {
    std::string script;
    std::vector<std::string> ran;
    int failures;
  };
  // Unquoted text is upper-cased and cut, so "WWTWO(B,toolong)" records "TWO 1 TOOLO". A tab is
  // not a separator: "WWDETACH\t;" reads as one unknown word and fails.
  const Case cases[] = {
      {"WWDETACH;", {"DETACH"}, 0},
      {"wwdetach\r\n;\r\n", {"DETACH"}, 0},
      {"WWDETACH ;WWDETACH;", {"DETACH", "DETACH"}, 0},
      {"WWTWO (B,'x y');", {"TWO 1 x y"}, 0},
      {"WWTWO(B,x)\r\nWWDETACH;", {"TWO 1 X", "DETACH"}, 0},
      {"WWDETACH\r\nEND\r\nWWDETACH;", {"DETACH"}, 0},
      {"WWDETACH", {"DETACH"}, 0},
      {"WWDETACH;\r\n;\r\n", {"DETACH"}, 0},
      {"\r\n", {}, 0},
      {"(* nothing *)", {}, 0},
      {"END;WWDETACH;", {}, 0},
      // A bare word followed by another word: fails before acting.
      {"WWDETACH WWDETACH;", {}, 1},
      {"BEGIN;WWDETACH;", {}, 1},
      {"XXFOO;", {}, 1},
      {"WWNOPE;", {}, 1},
      {"'END';", {}, 1},
      {"WWDETACH\t;", {}, 1},
      // Commands with parameters need their "(".
      {"WWTWO;", {}, 1},
      {"WWTWO", {}, 1},
      {"WWTWO(B);", {}, 1},
      {"WWTWO(B,x", {}, 1},
      {"WWTWO(B,END);", {}, 1},
      {"WWTWO(%2,x);", {}, 1},
      {"WWTWO(B,toolong);", {"TWO 1 TOOLO"}, 0},
      {"WWNAME('" + std::string(26, 'n') + "');", {}, 1},
      {"WWFILE('a\x01');", {}, 1},
      {"WWFILE('a\x7f');", {}, 1},
      // A name is the file system's bytes: a UTF-8 letter passes whole.
      {"WWFILE('\xd0\x81\xe4\xb8\x8d');", {"FILE \xd0\x81\xe4\xb8\x8d.DSF"}, 0},
      {"WWFILE('');", {}, 1},
      {"WWFILE(bad);", {"FILE BAD.DSF"}, 1},
  };
  // Clearing ran and the UI for each case lets it compare only its own records and failures.
  for (const auto& c : cases) {
    ran.clear();
    ui.Clear();
    SCOPED_TRACE(testing::PrintToString(c.script));
    EXPECT_EQ(Run(c.script), c.failures);
    EXPECT_EQ(ran, c.ran);
  }
}

TEST_F(Executor, EfCommandsStartWithErrorFlagClear) {
  // The record has no " flagged" suffix, which proves that the flag set here was cleared before
  // the handler ran.
  ErrorFlag = true;
  EXPECT_EQ(Run("WWFILE(a);"), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"FILE A.DSF"}));
}

TEST_F(Executor, AFileNameIsNeverCut) {
  // A folder of 120 characters goes into row 1. It comes back whole through %1 with ".DSF"
  // appended, so no length limit cuts a file name.
  params[1] = "/tmp/" + std::string(120, 'd') + "/run";
  EXPECT_EQ(Run("WWFILE(%1);"), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"FILE " + params[1] + ".DSF"}));
}

TEST_F(Executor, RunStepAndResetThroughFailuresAndEnd) {
  text = "WWDETACH;\r\nWWNOPE(A);\r\nWWDETACH;\r\nEND\r\nWWDETACH;";
  scan.Attach(&text, &params);
  scan.ResetScript();
  auto last = RunStatements(scan);
  EXPECT_EQ(last.What, StatementOutcome::Result::Failed);
  EXPECT_EQ(last.Where.Line, 2);
  EXPECT_EQ(last.Where.Column, 1);
  EXPECT_EQ(last.Statement, "WWNOPE(");
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{kStatementFailed}));
  // Run again does nothing until Step or Reset.
  RunStatements(scan);
  EXPECT_EQ(ran.size(), 1u);
  // Step goes on with the unread rest "A);", which fails as a statement.
  EXPECT_EQ(ExecuteStatement(scan).What, StatementOutcome::Result::Failed);
  EXPECT_EQ(ExecuteStatement(scan).What, StatementOutcome::Result::Done);
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(ExecuteStatement(scan).What, StatementOutcome::Result::Ended);
  EXPECT_TRUE(scan.ScriptEnded);
  RunStatements(scan);
  EXPECT_EQ(ran.size(), 2u);
  // After the rewind, the run executes the first WWDETACH and stops again at WWNOPE, so the count
  // goes from 2 to 3.
  scan.ResetScript();
  RunStatements(scan);
  EXPECT_EQ(ran.size(), 3u);
}

TEST_F(Executor, ARunTimeErrorFailsItsStatement) {
  text = "WWTHROW;WWDETACH;";
  scan.Attach(&text, &params);
  scan.ResetScript();
  auto last = RunStatements(scan);
  EXPECT_TRUE(runningInside);
  EXPECT_FALSE(BatchStatementRunning);
  EXPECT_EQ(last.What, StatementOutcome::Result::Failed);
  EXPECT_TRUE(ran.empty());
  // There are four records: the error, the failure message, the position with the statement text,
  // and the error again. substr(7) drops the 7 characters of "error: ".
  ASSERT_EQ(ui.Record.size(), 4u);
  EXPECT_EQ(ui.Record[0].rfind("error: Disk full", 0), 0u) << ui.Record[0];
  EXPECT_EQ(ui.Record[1], std::string("message: ") + kStatementFailed);
  EXPECT_EQ(ui.Record[2], "more: line 1, column 1: WWTHROW;");
  EXPECT_EQ(ui.Record[3], "more: " + ui.Record[0].substr(7));
}

TEST_F(Executor, OutOfMemoryIsSaidAsEverywhere) {
  EXPECT_EQ(Run("WWNOMEM;"), 1);
  EXPECT_EQ(ui.Record.at(0), "error: Out of memory");
  ui.Clear();
  // RunGuarded returns false when its callable throws bad_alloc, and reports it the same way a
  // failed statement does.
  EXPECT_FALSE(RunGuarded([] { throw std::bad_alloc(); }));
  EXPECT_EQ(ui.Record, std::vector<std::string>{"error: Out of memory"});
}

TEST_F(Executor, AClosedDrawingWindowIsCreatedBeforeTheStatement) {
  int created = 0;
  // The hook clears DrawingWindowClosed, so only the first of the two statements finds the window
  // closed and created ends at 1.
  Hooks().DrawingWindow = [&created]() -> Form* {
    ++created;
    DrawingWindowClosed = 0;
    return nullptr;
  };
  DrawingWindowClosed = 1;
  EXPECT_EQ(Run("WWDETACH;WWDETACH;"), 0);
  EXPECT_EQ(created, 1);
}

TEST_F(Executor, TheRunStopsWhenTheProgramIsEnded) {
  CommandFamily at;
  at.Prefix = "@";
  at.Commands = {{"@QUIT", {}, false, [](const std::vector<ParamValue>&) {
                    // Terminate stops the run after @QUIT, so the third statement never runs.
                    // ResetForTests undoes the termination for later tests.
                    App().Terminate();
                    return true;
                  }}};
  RegisterCommandFamily(std::move(at));
  EXPECT_EQ(Run("WWDETACH;@QUIT;WWDETACH;"), 0);
  EXPECT_EQ(ran.size(), 1u);
  UnregisterCommandFamily("@");
  App().ResetForTests();
}

// A family given by its table maker is built at the first statement naming one
// of its words, once; a table registered afterwards replaces the maker.
int tablesMade = 0;
// Counts the calls, so the test can tell when and how often the maker builds its table.
std::vector<ScriptCommand> MadeDrawingTable() {
  ++tablesMade;
  return {{"DWMADE", {}, false, [](const std::vector<ParamValue>&) { return true; }}};
}

TEST_F(Executor, AFamilyIsBuiltWhenFirstNamed) {
  tablesMade = 0;
  RegisterCommandFamily("DW", &MadeDrawingTable);
  EXPECT_EQ(Run("WWDETACH;"), 0);
  // A statement naming only WW words leaves the DW table unbuilt.
  EXPECT_EQ(tablesMade, 0);
  EXPECT_EQ(Run("DWMADE;DWMADE;WWDETACH;DWMADE;"), 0);
  EXPECT_EQ(tablesMade, 1);
  // DWOTHER is not in the made table, so this statement fails.
  EXPECT_EQ(Run("DWOTHER;"), 1);

  // The maker is registered again and a table is registered after it. The table wins: DWMADE then
  // fails and the maker is not called a second time.
  RegisterCommandFamily("DW", &MadeDrawingTable);
  CommandFamily dw{"DW", {{"DWOTHER", {}, false, [](const std::vector<ParamValue>&) { return true; }}}};
  RegisterCommandFamily(std::move(dw));
  ui.Clear();
  EXPECT_EQ(Run("DWOTHER;"), 0);
  EXPECT_EQ(Run("DWMADE;"), 1);
  EXPECT_EQ(tablesMade, 1);
  UnregisterCommandFamily("DW");
}

// Offsets count every line end as CR LF, whatever the text holds there.
TEST(ScriptPosition, LinesEndWithCrLfCrOrLf) {
  const std::string text = "a\r\nb\nc\rd";  // a CR LF b CR LF c CR LF d, as read
  EXPECT_EQ(PositionOf(text, 0).Line, 1);
  EXPECT_EQ(PositionOf(text, 3).Line, 2);
  EXPECT_EQ(PositionOf(text, 6).Line, 3);
  EXPECT_EQ(PositionOf(text, 9).Line, 4);
  EXPECT_EQ(PositionOf(text, 9).Column, 1);
  EXPECT_EQ(PositionOf(text, 1).Column, 2);
  EXPECT_EQ(PositionOf(text, 5).Column, 3);  // the LF that the lone LF stands for

  const std::string crlf = "WW\xC3\xA4X;\r\n\r\n  Y\xE2\x82\xAC;\r\nZ";
  for (test::LineEnds ends : test::kEveryLineEnds) {
    const std::string other = test::WithLineEnds(crlf, ends);
    SCOPED_TRACE(test::LineEndsName(ends));
    // Offsets run two past the size, so positions beyond the end are compared too, both with utf8
    // off and on.
    for (std::int32_t offset = 0; offset <= static_cast<std::int32_t>(crlf.size()) + 1; ++offset) {
      for (bool utf8 : {false, true}) {
        const ScriptPosition expected = PositionOf(crlf, offset, utf8), got = PositionOf(other, offset, utf8);
        EXPECT_EQ(got.Line, expected.Line) << offset;
        EXPECT_EQ(got.Column, expected.Column) << offset;
        EXPECT_EQ(got.Offset, offset);
      }
    }
  }
}

}  // namespace
}  // namespace zk
