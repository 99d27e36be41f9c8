/*
 * Tests the WW script commands inside this process, against the real worksheet form, series store,
 * formula and DSF code, in a temporary folder. Each test feeds statement text through a
 * ScriptScanner to RunStatements, then checks the messages the ScriptedUi recorded, the form's
 * label captions, the column table, the DSF entries and the files written. The fixture resets all
 * global state and fixes the clock before each test, and undoes it after, so tests cannot see each
 * other's columns, DSF or command registrations. A statement fails with its own messages first and
 * kFailed last; a failed parameter check shows only kFailed and changes nothing.
 */
#include "shell/worksheet_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "data/batch_state.h"
#include "data/column_formulas.h"
#include "data/column_selection.h"
#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/series_store.h"
#include "data/worksheet.h"
#include "data/worksheet_display_hooks.h"
#include "data/worksheet_extensions.h"
#include "platform/clock.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

// The closing message every failed statement shows after any messages of its own.
constexpr const char* kFailed = "Error...cannot continue:";
// The form's Label4Caption whenever no DSF is attached.
constexpr const char* kNoFile = "Current DSDir path in file <NO FILE>";

// Whole scripts against the real worksheet, series store and DSF code, in a
// temporary folder. %1 is that folder with a trailing "/".
class WorksheetCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and a per-process counter give each test its own folder, and any leftover
    // folder of that name is removed first.
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("zk_ww_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A fixed clock makes every save stamp the same in each run.
    SetClockSource([] { return LocalDateTime{2024, 5, 6, 7, 8, 9}; });
    InitWorksheetDeclarations();
    ResetSeriesStore();
    ResetDsfState();
    ClearColumnFormulas();
    ClearColumnActions();
    WorksheetExtensions() = WorksheetExtensionHooks{};
    RegisterColumnFormulaCommands();
    w.FormCreate();
    RegisterWorksheetCommands();
    // Cleared because the commands read ErrorFlag, and an earlier test may have left it set.
    ErrorFlag = false;
    // %1 expands to the folder with a trailing "/"; the other entries are empty, so %2 gives an
    // empty parameter.
    params = {"", dir.string() + "/", ""};
    ui.RecordCursor = false;
    ui.Clear();
  }
  void TearDown() override {
    // Unregistering the WW family lets the next SetUp register the commands afresh.
    UnregisterCommandFamily("WW");
    ResetDsfState();
    ResetSeriesStore();
    ClearColumnFormulas();
    ClearColumnActions();
    WorksheetExtensions() = WorksheetExtensionHooks{};
    WorksheetDisplay = WorksheetDisplayHooks{};
    SetClockSource({});
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Runs the script as the Run button does; true when no statement failed.
  bool Run(const std::string& script) {
    // The scanner keeps pointers to text and params, so both live in the fixture and outlive the
    // run.
    text = script;
    scan.Attach(&text, &params);
    scan.ResetScript();
    // Only a Failed outcome counts as failure; any other outcome of the run returns true.
    return RunStatements(scan).What != StatementOutcome::Result::Failed;
  }
  // Runs it quietly as a set-up step.
  void Given(const std::string& script) {
    ASSERT_TRUE(Run(script)) << script;
    // Clearing after set-up leaves the test's checks only its own messages.
    ui.Clear();
  }
  std::vector<std::string> Messages() const { return ui.Messages(); }

  static ColumnRecord& Col(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }
  static std::vector<double> Values(int c, int first, int last) {
    std::vector<double> out;
    // Rows are read through a 16-bit index; every row range these tests use, from -398 to 12000,
    // fits.
    for (int i = first; i <= last; ++i) out.push_back(GETVAL(Col(c), static_cast<std::int16_t>(i)));
    return out;
  }
  static std::string Path(int c) { return Col(c).StoreLink ? Col(c).StoreLink->SeriesPath : "<empty>"; }
  // Joins with "/" as %1 does, so the expected captions and messages match what the commands
  // print.
  std::string File(const std::string& name) const { return dir.string() + "/" + name; }
  std::string Bytes(const std::string& name) const { return ReadFileBytes(dir / name).value_or("<missing>"); }

  std::filesystem::path dir;
  std::string text;
  std::vector<std::string> params;
  ScriptScanner scan;
  ScriptedUi ui;
  ScopedUi scope{ui};
  TWkFrm w;
};

// ---- the DSF and its labels ----

TEST_F(WorksheetCommandsTest, DsfCommandsSetBothLabels) {
  const std::string file = File("run1");
  struct Step {
    std::string statement;
    bool ok;
    std::vector<std::string> messages;
    std::string label4, dsdirLabel;
  };
  // Steps run in order on one DSF, each checking its outcome, its messages and both captions; a
  // failing step leaves the captions as they were.
  const Step steps[] = {
      {"WWCREATE('%1run1');", true, {}, "Current DSDir path in file " + file, ""},
      {"WWCREATE('%1run1');", false, {"DSF already exists", kFailed}, "Current DSDir path in file " + file, ""},
      {"WWMKDSDIR('.A');", true, {}, "Current DSDir path in file " + file, ""},
      {"WWMKDSDIR('.A.B');", true, {}, "Current DSDir path in file " + file, ""},
      {"WWSETDSDIR('.A');", true, {}, "Current DSDir path in file " + file, ".A"},
      {"WWSETDSDIR('B');", true, {}, "Current DSDir path in file " + file, ".A.B"},
      {"WWSETDSDIR('.NONE');", false, {kFailed}, "Current DSDir path in file " + file, ".A.B"},
      {"WWMKDSDIR('.A');", false, {"Directory already exists", kFailed}, "Current DSDir path in file " + file, ".A.B"},
      {"WWDETACH;", true, {}, kNoFile, ""},
      {"WWSETDSDIR('.A');", false, {"No DSF attached", kFailed}, kNoFile, ""},
      {"WWATTACH('%1none');", false, {file.substr(0, file.size() - 4) + "none.DSF not found", kFailed}, kNoFile, ""},
      {"WWATTACH('%1run1');", true, {}, "Current DSDir path in file " + file, ""},
  };
  for (const Step& s : steps) {
    ui.Clear();
    EXPECT_EQ(Run(s.statement), s.ok) << s.statement;
    EXPECT_EQ(Messages(), s.messages) << s.statement;
    EXPECT_EQ(w.Label4Caption, s.label4) << s.statement;
    EXPECT_EQ(w.DSDirLblCaption, s.dsdirLabel) << s.statement;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "run1.DSF"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.DSF"));

  // A backslash is a folder separator; the label shows the name as written.
  std::filesystem::create_directory(dir / "sub");
  EXPECT_TRUE(Run("WWCREATE('%1sub\\run2');"));
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "run2.DSF"));
  EXPECT_EQ(w.Label4Caption, "Current DSDir path in file " + file.substr(0, file.size() - 4) + "sub\\run2");
}

TEST_F(WorksheetCommandsTest, DeleteDSDirFailsOnlyOnMatchesThatStay) {
  // .A holds .A.B, so .A is the only DSDir here that is not empty.
  Given("WWCREATE('%1d');WWMKDSDIR('.A');WWMKDSDIR('.A.B');WWMKDSDIR('.RUN1');WWMKDSDIR('.RUN2');"
        "WWMKDSDIR('.C');WWSETDSDIR('.C');");
  EXPECT_EQ(w.DSDirLblCaption, ".C");

  EXPECT_FALSE(Run("WWDELDSDIR('.A');"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"DSDir .A not empty", kFailed}));
  // A negative Record means no entry was found, so .A is still present.
  EXPECT_FALSE(LookUpDsfPath(".A").Entry.Record < 0);

  // The empty matches go, the one that stays fails the statement.
  ui.Clear();
  // .* matches the four top-level DSDirs: the three empty ones are deleted, .A stays, and that
  // alone fails the statement.
  EXPECT_FALSE(Run("WWDELDSDIR('.*');"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"DSDir .A not empty", kFailed}));
  EXPECT_LT(LookUpDsfPath(".RUN1").Entry.Record, 0);
  // The current DSDir went with them: the label follows the root.
  EXPECT_EQ(CurrentDSDirPath, "");
  EXPECT_EQ(w.DSDirLblCaption, "");

  // A sweep offers only the empty DSDirs; nothing matched is no failure.
  ui.Clear();
  // & matches every DSDir; the sweep deletes .A.B before .A, and a pattern that matches nothing
  // succeeds.
  EXPECT_TRUE(Run("WWDELDSDIR('&');WWDELDSDIR('.NOTHERE*');"));
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  // Bottom-up: .A is empty once .A.B is gone.
  EXPECT_LT(LookUpDsfPath(".A.B").Entry.Record, 0);
  EXPECT_LT(LookUpDsfPath(".A").Entry.Record, 0);
}

// ---- columns ----

TEST_F(WorksheetCommandsTest, GenerateNameSaveAndLoadBack) {
  // A runs from 1 in steps of 0.5 over rows 0 to 4; B runs from 0 to 1 across the five rows, a
  // step of 1 / 4 = 0.25.
  ASSERT_TRUE(Run("WWCREATE('%1s');WWMKDSDIR('.RUN');WWUSELIMS(0,4);"
                  "WWNEWDIFFSPECDIFF(A,1,0.5);WWNEWDIFFSPECEND(B,0,1);"
                  "WWCOLNAME(A,'.RUN.X','Inlet','m3/s');WWCOLNAME(b,.run.y,'','');"
                  "WWCOLSAVE(A..B);WWDETACH;WWCOLERASE(A..B);"
                  "WWATTACH('%1s');"))
      << Messages()[0];
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(Col(0).StoreLink);
  // The pattern loads every series under .RUN into consecutive columns from D (index 3), X first
  // and then Y.
  LoadSeriesToColumns(3, ".RUN.&");
  EXPECT_EQ(Path(3), ".RUN.X");
  EXPECT_EQ(Col(3).Header->Description, "Inlet\\m3/s");
  EXPECT_EQ(Values(3, 0, 4), (std::vector<double>{1, 1.5, 2, 2.5, 3}));
  EXPECT_EQ(Path(4), ".RUN.Y");
  EXPECT_EQ(Col(4).Header->Description, "\\");
  EXPECT_EQ(Values(4, 0, 4), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
}

TEST_F(WorksheetCommandsTest, ColumnSaveStopsAtTheFirstColumnItCannotSave) {
  // Rows 0 and 1 are in use; B has values but no name.
  Given("WWCREATE('%1s');WWUSELIMS(0,1);WWNEWDIFFSPECDIFF(A,1,1);WWNEWDIFFSPECDIFF(B,2,1);"
        "WWNEWDIFFSPECDIFF(C,3,1);WWCOLNAME(A,'.P','','');WWCOLNAME(C,'.R','','');");
  // B is unnamed: no dialog waits for a name, the statement fails naming B.
  EXPECT_FALSE(Run("WWCOLSAVE(A..C);"));
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"message: Column B has no valid series name",
                                                 std::string("message: ") + kFailed,
                                                 "more: line 1, column 1: WWCOLSAVE(A..C)",
                                                 "more: parameter 1: column B has no valid series name"}));
  // A was stored before B stopped the save, and C, which comes after B, was never reached.
  EXPECT_GE(FindSeriesEntry(".P").Entry.Record, 0);
  EXPECT_LT(FindSeriesEntry(".R").Entry.Record, 0);

  // The operation's own failure on the second column fails it too.
  ui.Clear();
  Given("WWCOLNAME(B,'.NODIR.Q','','');");
  EXPECT_FALSE(Run("WWCOLSAVE(B..C);"));
  // Only the operation's own message appears here, since the name has a valid form but its DSDir
  // .NODIR does not exist.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Path does not exist", kFailed}));
  EXPECT_LT(FindSeriesEntry(".R").Entry.Record, 0);

  ui.Clear();
  Given("WWDETACH;");
  EXPECT_FALSE(Run("WWCOLSAVE(A);"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"No DSF attached", kFailed}));
}

TEST_F(WorksheetCommandsTest, ColumnNameCreatesRenamesOrRefuses) {
  // Naming an empty column creates it, with the texts joined by a backslash into its description,
  // and the name shows in its list entry.
  EXPECT_TRUE(Run("WWCOLNAME(B,'Flow','Inlet','m3/s');"));
  EXPECT_EQ(Path(1), "Flow");
  EXPECT_EQ(Col(1).Header->Description, "Inlet\\m3/s");
  EXPECT_NE(w.ListBox1Items[1].find("Flow"), std::string::npos) << w.ListBox1Items[1];

  Given("WWUSELIMS(0,2);WWNEWDIFFSPECDIFF(C,5,1);");
  // Unquoted, the name and the texts are taken in capitals; naming leaves the column's values as
  // they were.
  EXPECT_TRUE(Run("WWCOLNAME(C,myname,line,'');"));
  EXPECT_EQ(Path(2), "MYNAME");
  EXPECT_EQ(Col(2).Header->Description, "LINE\\");
  EXPECT_EQ(Values(2, 0, 2), (std::vector<double>{5, 6, 7}));

  // Four quotes are three quotes in the text, '' is an empty one.
  EXPECT_TRUE(Run("WWCOLNAME(D,'Q','''','x');WWCOLNAME(E,'R','','it''s');"));
  EXPECT_EQ(Col(3).Header->Description, "'''\\x");
  EXPECT_EQ(Col(4).Header->Description, "\\it's");

  // Each name here is refused, and the column keeps its earlier name MYNAME.
  for (const char* bad : {"'A B'", "'X&'", "'*'", "'Q?'", "'.ABCDEFGHIJKLMNOPQRSTUVWXYZ'"}) {
    ui.Clear();
    EXPECT_FALSE(Run(std::string("WWCOLNAME(C,") + bad + ",'','');")) << bad;
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Name has illegal form", kFailed})) << bad;
    EXPECT_EQ(Path(2), "MYNAME") << bad;
  }
}

TEST_F(WorksheetCommandsTest, ColumnCopyAndErase) {
  Given("WWUSELIMS(0,1);WWNEWDIFFSPECDIFF(A,1,1);WWNEWDIFFSPECDIFF(B,3,1);WWNEWDIFFSPECDIFF(C,5,1);");
  // A..C copied to D fills D, E and F (indexes 3 to 5), so F holds C's values 5 and 6.
  EXPECT_TRUE(Run("WWCOLCOPY(A..C,D);"));
  EXPECT_EQ(Values(3, 0, 1), (std::vector<double>{1, 2}));
  EXPECT_EQ(Values(5, 0, 1), (std::vector<double>{5, 6}));
  EXPECT_EQ(w.SavedColA, 0);
  EXPECT_EQ(w.SelCol1, 3);
  EXPECT_EQ(w.SelCol2, 2);

  struct Case {
    const char* statement;
    const char* message;
  };
  // Columns are lettered A..Z then AA onward, so SO is index (18 + 1) * 26 + 14 = 508; a
  // three-column block from there passes SP, index 509, the last column.
  for (const Case& c : {Case{"WWCOLCOPY(A..C,B);", "Dest. may not overlap source"},
                        Case{"WWCOLCOPY(A..C,SO);", "Dest. block beyond column SP"}}) {
    ui.Clear();
    EXPECT_FALSE(Run(c.statement)) << c.statement;
    EXPECT_EQ(Messages(), (std::vector<std::string>{c.message, kFailed})) << c.statement;
  }
  // The refused copy wrote nothing at SO.
  EXPECT_FALSE(Col(508).StoreLink);

  ui.Clear();
  // B, C and D are erased; A and E, which holds the copy of B, stay.
  EXPECT_TRUE(Run("WWCOLERASE(B..D);"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Col(0).StoreLink);
  EXPECT_FALSE(Col(1).StoreLink || Col(2).StoreLink || Col(3).StoreLink);
  EXPECT_TRUE(Col(4).StoreLink);
}

TEST_F(WorksheetCommandsTest, ColumnCommandEndsAShownSelection) {
  // A range selection the user started on the form, still open when a script command runs.
  w.BeginRangeSelect("Range of columns to ERASE", ActionCode::Erase);
  ASSERT_TRUE(w.SelectionShown());
  EXPECT_TRUE(Run("WWCOLERASE(A);"));
  EXPECT_FALSE(w.SelectionShown());
  EXPECT_FALSE(w.CSelGroupVisible);
}

TEST_F(WorksheetCommandsTest, ParameterFailuresActOnNothing) {
  Given("WWUSELIMS(0,1);WWNEWDIFFSPECDIFF(A,1,1);");
  // Each statement has a bad parameter or bad syntax, or names no command: %2 is empty, the range
  // is reversed, 1 is no column, and the rest lack parentheses, a closing parenthesis, a parameter
  // or a known name.
  for (const char* statement : {"WWCOLERASE(%2);", "WWCOLERASE(B..A);", "WWCOLERASE(1);", "WWCOLERASE A;",
                                "WWCOLERASE(A;", "WWCOLCOPY(A,);", "WWNOSUCH;"}) {
    ui.Clear();
    EXPECT_FALSE(Run(statement)) << statement;
    EXPECT_EQ(Messages(), (std::vector<std::string>{kFailed})) << statement;
    EXPECT_TRUE(Col(0).StoreLink) << statement;
    EXPECT_FALSE(Col(1).StoreLink) << statement;
  }
  // Command names and column letters are accepted in lower case.
  EXPECT_TRUE(Run("wwcolerase(a);"));
  EXPECT_FALSE(Col(0).StoreLink);
}

TEST_F(WorksheetCommandsTest, EveryCommandChecksItsParametersBeforeActing) {
  // The set-up names A .S but never saves it, and stores B's formula without computing it.
  Given("WWCREATE('%1p');WWUSELIMS(0,1);WWNEWDIFFSPECDIFF(A,1,1);WWCOLNAME(A,'.S','','');WWFORMULA(B,'A+1');");
  const std::string label = w.Label4Caption;
  // Each statement has a parameter too many, too few or in the wrong form.
  for (const char* statement : {
           "WWATTACH('%3');",          "WWCREATE('%1q',A);",        "WWCOLSAVE(A..);",
           "WWCOLNAME(A,'.T','');",    "WWCOLCOPY(A..B);",          "WWCOLERASE(SQ..);",
           "WWSETDSDIR;",              "WWMKDSDIR('.A','.B');",     "WWDELDSDIR(;",
           "WWUSELIMS(0);",            "WWFILEREADTXT('%1t');",     "WWFILEWRITEHTXT('%1t',B..A);",
           "WWFILEWRITENOHTXT(,A);",   "WWFILEREADWKS('%3');",      "WWFILEWRITEWKS('%1t',A);",
           "WWFORMULA(B);",            "WWCOLRECALC('');",          "WWNEWDIFFSPECDIFF(A,1);",
           "WWNEWDIFFSPECEND(A,x,1);", "WWCOLSAVE A;",
       }) {
    ui.Clear();
    EXPECT_FALSE(Run(statement)) << statement;
    EXPECT_EQ(Messages(), (std::vector<std::string>{kFailed})) << statement;
  }
  // Nothing was written, made, named or computed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(Path(0), ".S");
  EXPECT_EQ(Values(0, 0, 1), (std::vector<double>{1, 2}));
  EXPECT_FALSE(Col(1).StoreLink);
  EXPECT_EQ(ColumnFormulas[1], "A+1");
  EXPECT_EQ(RowUseHigh, 1);
  EXPECT_LT(FindSeriesEntry(".S").Entry.Record, 0);
  EXPECT_EQ(w.Label4Caption, label);
}

TEST_F(WorksheetCommandsTest, UseLimits) {
  struct Case {
    const char* statement;
    bool ok;
    int low, high;
  };
  // Cases run in order, and a refused one keeps the limits as they were, so the first leaves the
  // starting range 0 to 400. Both %NI names keep the bound they stand in for: 0 stays the low
  // bound and 7 the high one. Low bounds from -398 and high bounds to 12000 are accepted;
  // fractions are refused.
  const Case cases[] = {
      {"WWUSELIMS(10,5);", false, 0, 400},       {"WWUSELIMS(%NILOLIM,100);", true, 0, 100},
      {"WWUSELIMS(-399,0);", false, 0, 100},     {"WWUSELIMS(-398,12000);", true, -398, 12000},
      {"WWUSELIMS(7,7);", true, 7, 7},           {"WWUSELIMS(0,12001);", false, 7, 7},
      {"WWUSELIMS(1,%NIUPLIM);", true, 1, 7},    {"WWUSELIMS(1.5,2);", false, 1, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.statement), c.ok) << c.statement;
    EXPECT_EQ(RowUseLow, c.low) << c.statement;
    EXPECT_EQ(RowUseHigh, c.high) << c.statement;
  }
  EXPECT_NE(w.RowUseLblCaption.find("7"), std::string::npos) << w.RowUseLblCaption;
}

TEST_F(WorksheetCommandsTest, DifferenceSeries) {
  // Over the starting rows 0 to 400, 0 to 1 steps by 1 / 400 = 0.0025.
  EXPECT_TRUE(Run("WWNEWDIFFSPECEND(A,0,1);"));
  EXPECT_DOUBLE_EQ(GETVAL(Col(0), 0), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(GETVAL(Col(0), 1)), 0.0025f);
  EXPECT_FLOAT_EQ(static_cast<float>(GETVAL(Col(0), 400)), 1.0f);
  EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 400);

  // With one row in use no series is made, and B stays empty.
  EXPECT_TRUE(Run("WWUSELIMS(5,5);WWNEWDIFFSPECEND(B,0,1);"));
  EXPECT_FALSE(Col(1).StoreLink);

  // -1E1 is -10; stepping by 2.5 over rows -2 to 0 gives -10, -7.5 and -5, and A now ends at row
  // 0.
  EXPECT_TRUE(Run("WWUSELIMS(-2,0);WWNEWDIFFSPECDIFF(A,-1E1,2.5);"));
  EXPECT_EQ(Values(0, -2, 0), (std::vector<double>{-10, -7.5, -5}));
  EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 0);
  // A start of 4E38 is refused.
  EXPECT_FALSE(Run("WWNEWDIFFSPECDIFF(A,4E38,1);"));
}

// ---- TXT and WKS ----

TEST_F(WorksheetCommandsTest, TxtAndWksExchange) {
  // A starts at 1.5 and steps by -3.75, so its rows are 1.5 and -2.25; B holds 3 and 4.
  Given("WWUSELIMS(0,1);WWNEWDIFFSPECDIFF(A,1.5,-3.75);WWCOLNAME(A,'.S.A','','');WWNEWDIFFSPECDIFF(B,3,1);");
  ASSERT_TRUE(Run("WWFILEWRITEHTXT('%1h',A..B);WWFILEWRITENOHTXT('%1p',A..C);WWFILEWRITEWKS('%1w');"))
      << Messages()[0];
  // An unnamed column is headed ***noname*** and each value takes 14 characters.
  EXPECT_EQ(Bytes("h.TXT"),
            "*    .S.A\r\n"
            "*    ***noname***\r\n"
            "  1.500000E+00  3.000000E+00\r\n"
            " -2.250000E+00  4.000000E+00\r\n");
  // C has no values, so nothing is written for it.
  EXPECT_EQ(Bytes("p.TXT"), "  1.500000E+00  3.000000E+00\r\n -2.250000E+00  4.000000E+00\r\n");
  EXPECT_EQ(Bytes("w.WKS").substr(0, 4), std::string("\0\0\x02\0", 4));

  // A headed file gives its names to the columns it fills from D, so D takes .S.A and E holds B's
  // values.
  ASSERT_TRUE(Run("WWFILEREADTXT('%1h',D);")) << Messages()[0];
  EXPECT_EQ(Path(3), ".S.A");
  EXPECT_EQ(Values(4, 0, 1), (std::vector<double>{3, 4}));

  // The WKS read replaces the whole worksheet, without a question.
  ASSERT_TRUE(Run("WWFILEREADWKS('%1w');")) << Messages()[0];
  EXPECT_TRUE(ui.Record.empty()) << ui.Record[0];
  EXPECT_EQ(Path(0), ".S.A");
  // The file's first value row is row 1, read back as index 2.
  EXPECT_EQ(Values(1, 2, 3), (std::vector<double>{3, 4}));
  // D was filled before the WKS read, so it is empty only because the read replaced the whole
  // worksheet.
  EXPECT_FALSE(Col(3).StoreLink);
}

// The values of a short last line stay in their columns past the rows read:
// a wider row-use range writes them, and a save stores them.
TEST_F(WorksheetCommandsTest, AShortLastTxtLineKeepsItsValues) {
  // The same table with bare "\n" endings and with "\r\n" endings and a final line end.
  for (const char* table : {"1 2\n3 4\n5", "1 2\r\n3 4\r\n5\r\n"}) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(WriteFileAtomically(dir / "D.TXT", table));
    ui.Clear();
    ASSERT_TRUE(Run("WWUSELIMS(0,9);WWFILEREADTXT('%1D',A);"));
    EXPECT_TRUE(Messages().empty());
    // Only the two complete lines set the rows in use, 0 to 1, yet A also keeps the 5 at row 2.
    EXPECT_EQ(RowUseHigh, 1);
    EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 2);
    EXPECT_EQ(Values(0, 0, 2), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(GetSeriesBounds(Col(1)).Last, 1);
    EXPECT_EQ(Values(1, 0, 1), (std::vector<double>{2, 4}));
  }
  // Widening the range to rows 0 to 2 brings the 5 into the write and into the save of A.
  Given("WWUSELIMS(0,2);WWFILEWRITENOHTXT('%1w',A..B);WWCREATE('%1d');WWCOLNAME(A,'.A','','');WWCOLSAVE(A);");
  EXPECT_EQ(Bytes("w.TXT"),
            "  1.000000E+00  2.000000E+00\r\n"
            "  3.000000E+00  4.000000E+00\r\n"
            "  5.000000E+00              \r\n");
  ASSERT_EQ(LoadSeriesToColumn(Col(5), ".A"), SeriesLoad::Loaded);
  EXPECT_EQ(GetSeriesBounds(Col(5)).Last, 2);
  EXPECT_EQ(Values(5, 0, 2), (std::vector<double>{1, 3, 5}));
}

TEST_F(WorksheetCommandsTest, ExchangeFailuresFailTheStatement) {
  Given("WWUSELIMS(0,1);WWNEWDIFFSPECDIFF(A,1,1);");
  struct Case {
    std::string statement;
    std::string message;
  };
  // A failed read reports "File error" and a failed write "File ERR"; the missing nodir folder
  // makes each write fail.
  const Case cases[] = {
      {"WWFILEREADTXT('%1none',B);", "File error"},
      {"WWFILEWRITEHTXT('%1nodir/x',A);", "File ERR"},
      {"WWFILEWRITENOHTXT('%1nodir/x',A);", "File ERR"},
      {"WWFILEREADWKS('%1none');", "File error"},
      {"WWFILEWRITEWKS('%1nodir/x');", "File ERR"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    EXPECT_FALSE(Run(c.statement)) << c.statement;
    EXPECT_EQ(Messages(), (std::vector<std::string>{c.message, kFailed})) << c.statement;
  }
  EXPECT_TRUE(Col(0).StoreLink);
  EXPECT_FALSE(Col(1).StoreLink);
}

// ---- formulas ----

// WWFORMULA stores the text as read and compiles nothing: the errors come where
// the formula is computed, and only there fail the statement.
TEST_F(WorksheetCommandsTest, FormulaStoresTheTextAsRead) {
  Given("WWUSELIMS(0,2);WWNEWDIFFSPECDIFF(A,1,1);");
  struct Case {
    const char* statement;
    std::string stored;
  };
  const Case cases[] = {
      {"WWFORMULA(C,'A*2');", "A*2"},
      {"WWFORMULA(C,a*2);", "A*2"},
      {"WWFORMULA(C,'(A');", "(A"},
      {"WWFORMULA(C,'A*');", "A*"},
      {"WWFORMULA(C,A^2);", std::string("A") + static_cast<char>(('2' - 64) & 0xFF)},  // the caret's code
      {"WWFORMULA(C,'@SIN(A)');", "@SIN(A)"},
      {"WWFORMULA(C,'');", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    ui.Clear();
    EXPECT_TRUE(Run(c.statement));
    EXPECT_EQ(ColumnFormulas[2], c.stored);
    EXPECT_TRUE(ui.Record.empty()) << ui.Record.front();
    EXPECT_FALSE(Col(2).StoreLink);  // nothing computed
  }
  // Unquoted, @LN(A) ends at its first ")": that much is stored, the second
  // ")" stands between statements.
  EXPECT_TRUE(Run("WWFORMULA(E,@LN(A));"));
  EXPECT_EQ(ColumnFormulas[4], "@LN(A");
  // 86 ones and "+1" are 88 characters; the statement is refused and E keeps its formula.
  EXPECT_FALSE(Run("WWFORMULA(E,'" + std::string(86, '1') + "+1');"));
  EXPECT_EQ(ColumnFormulas[4], "@LN(A");
  Given("WWFORMULA(E,'');");

  // Stored, a formula that does not compile fails where it is computed, with
  // the compiler's message first.
  Given("WWFORMULA(B,'(A');");
  EXPECT_FALSE(Run("WWCOLRECALC(B);"));
  // The compiler's message comes first and repeats the formula text.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"B : Unbalanced parens at 1:((A)", kFailed}));
  ui.Clear();
  EXPECT_FALSE(Run("WWRECALCALL;"));
  // A full recalculation also names the failing column before kFailed.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"B : Unbalanced parens at 1:((A)", "Error, Column B ", kFailed}));
  ui.Clear();
  Given("WWFORMULA(B,'A*2');WWRECALCALL;");
  EXPECT_EQ(Values(1, 0, 2), (std::vector<double>{2, 4, 6}));
}

TEST_F(WorksheetCommandsTest, RecalculationFailsOnFormulasThatCannotRun) {
  Given("WWUSELIMS(0,2);WWNEWDIFFSPECDIFF(A,1,1);WWFORMULA(B,'A*2');WWFORMULA(C,'B+1');");
  // D has no formula, so recalculating it does nothing and still succeeds.
  EXPECT_TRUE(Run("WWCOLRECALC(B);WWCOLRECALC(D);"));
  EXPECT_EQ(Values(1, 0, 2), (std::vector<double>{2, 4, 6}));
  EXPECT_FALSE(Col(3).StoreLink);
  // C depends on B, and the full recalculation computes it: 2 + 1, 4 + 1, 6 + 1.
  EXPECT_TRUE(Run("WWRECALCALL;"));
  EXPECT_EQ(Values(2, 0, 2), (std::vector<double>{3, 5, 7}));
  EXPECT_TRUE(Messages().empty());

  // A formula that no longer compiles (stored by the worksheet's own dialog).
  SetColumnFormula(3, "A+");
  EXPECT_FALSE(Run("WWCOLRECALC(D);"));
  EXPECT_EQ(Messages().back(), kFailed);
  ui.Clear();
  EXPECT_FALSE(Run("WWRECALCALL;"));
  EXPECT_EQ(Messages().back(), kFailed);

  ui.Clear();
  SetColumnFormula(3, "");
  // A now depends on C, which depends on B, which depends on A: a loop.
  Given("WWFORMULA(A,'C-1');");
  EXPECT_FALSE(Run("WWRECALCALL;"));
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[0].find("loop"), std::string::npos) << Messages()[0];
}

// ---- EF ----

TEST_F(WorksheetCommandsTest, EFCommandsReadOnlyTheirOwnOperation) {
  // A flag left by earlier work does not fail an EF command.
  ErrorFlag = true;
  EXPECT_TRUE(Run("WWCREATE('%1e');"));
  ErrorFlag = true;
  EXPECT_TRUE(Run("WWUSELIMS(0,1);"));
  // A command without EF succeeds whatever its operation reported.
  EXPECT_TRUE(Run("WWDETACH;WWDETACH;"));
  EXPECT_EQ(w.Label4Caption, kNoFile);
}

}  // namespace
}  // namespace zk
