#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/column_formulas.h"
#include "platform/file_services.h"
#include "platform/process.h"
#include "platform/runtime_error.h"
#include "platform/scripted_ui.h"
#include "platform/text.h"
#include "shell/batch_window.h"
#include "shell/main_bar.h"
#include "support/line_ends.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

class BatchWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zkbatXXXXXX";
    dir = fs::path(mkdtemp(pattern));
    home = fs::current_path();
    fs::current_path(dir);
    CommandFamily ww;
    ww.Prefix = "WW";
    ww.Commands = {
        {"WWWHERE", {}, false,
         [this](const std::vector<ParamValue>&) {
           ran.push_back(fs::current_path().string());
           return true;
         }},
        {"WWSAY", {param::Text()}, false,
         [this](const std::vector<ParamValue>& v) {
           ran.push_back(v[0].Text);
           return true;
         }},
    };
    RegisterCommandFamily(std::move(ww));
    bat.FormCreate();
  }
  void TearDown() override {
    UnregisterCommandFamily("WW");
    ClearColumnFormulas();
    ProgramDir.clear();
    SetCommandLine(std::vector<std::string>{});
    fs::current_path(home);
    fs::remove_all(dir);
  }
  void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& path) { return ReadFileBytes(path).value_or("<missing>"); }

  fs::path dir, home;
  std::vector<std::string> ran;
  ScriptedUi ui;
  ScopedUi scope{ui};
  TBatFrm bat;
};

TEST_F(BatchWindow, StartsWithBlankLineAndCommandLineParameters) {
  SetCommandLine({"JOB", "A7", "", "4", "5", "6", "7", "8", "NINE"});
  TBatFrm fresh;
  fresh.FormCreate();
  EXPECT_EQ(fresh.Caption(), "Run ZKS");
  EXPECT_EQ(fresh.Memo1Text, "\r\n");
  EXPECT_FALSE(fresh.RunButtonEnabled);
  EXPECT_FALSE(fresh.StepButtonEnabled);
  EXPECT_EQ(fresh.Parameters[1], "JOB");
  EXPECT_EQ(fresh.Parameters[2], "A7");
  EXPECT_EQ(fresh.Parameters[3], "");
  EXPECT_EQ(fresh.Parameters[9], "NINE");
}

TEST_F(BatchWindow, EditsOfTheScriptAndOfTheParameters) {
  bat.Commands1Click();
  EXPECT_EQ(bat.Caption(), "Edit Commands");
  EXPECT_TRUE(bat.EditingActive && bat.EditingMemo && bat.EditOKEnabled && bat.CanButtonEnabled);
  EXPECT_FALSE(bat.RunButtonEnabled || bat.StepButtonEnabled || bat.Edit1Enabled || bat.Memo1ReadOnly);
  bat.SetMemoText("WWSAY(one);");
  bat.CanButtonClick();
  EXPECT_EQ(bat.Memo1Text, "\r\n");
  EXPECT_EQ(bat.Caption(), "Run ZKS");
  EXPECT_TRUE(bat.RunButtonEnabled && bat.StepButtonEnabled && bat.Edit1Enabled && bat.Memo1ReadOnly);
  EXPECT_FALSE(bat.ScriptModified);
  // Run after Cancel starts from the rewound scan: the first word runs whole.
  bat.Commands1Click();
  bat.SetMemoText("WWSAY(one);\nWWSAY(two);");
  bat.EditOKClick();
  EXPECT_EQ(bat.Memo1Text, "WWSAY(one);\r\nWWSAY(two);\r\n");
  EXPECT_TRUE(bat.ScriptModified);
  EXPECT_FALSE(bat.EditingActive || bat.EditOKEnabled || bat.CanButtonEnabled);
  bat.RunButtonClick();
  EXPECT_EQ(ran, (std::vector<std::string>{"ONE", "TWO"}));

  bat.Parameters[2] = "old";
  bat.Parameters1Click();
  EXPECT_EQ(bat.Caption(), "Edit Command-line Parameters");
  EXPECT_TRUE(bat.StringGrid1Visible);
  EXPECT_FALSE(bat.Memo1Visible || bat.EditingMemo);
  bat.Parameters[2] = "new";
  bat.CanButtonClick();
  EXPECT_EQ(bat.Parameters[2], "old");
  EXPECT_FALSE(bat.StringGrid1Visible);
  EXPECT_TRUE(bat.Memo1Visible && bat.EditingMemo);
  bat.Parameters1Click();
  bat.Parameters[2] = "new";
  bat.EditOKClick();
  EXPECT_EQ(bat.Parameters[2], "new");
  EXPECT_TRUE(Scanner().ScanPos == 0 && !Scanner().ScriptEnded);
}

// A script is UTF-8 when its bytes are well-formed UTF-8, and Windows-1252
// otherwise; a byte order mark is no part of its text either way. A script
// that seems to be UTF-8 (the mark, or letters of several bytes) but is not
// says which line is not. Its texts run as the program's text, and Save
// writes the memo back as it stands, each line ended by CR LF.
TEST_F(BatchWindow, AScriptIsUtf8WhenItsBytesAreAndWindows1252Otherwise) {
  const std::string piece((1 << 20) - 1, 'x');  // a byte short of a piece the reader reads at once
  const struct {
    const char* Name;
    std::string Bytes;
    bool Utf8;
    std::string Memo;
    std::string Said;  // what WWSAY says, when the script is run
    int NotUtf8Line;   // the line the notice names, 0 for none
  } cases[] = {
      {"ASCII", "WWSAY(a);\n", true, "WWSAY(a);\r\n", "A", 0},
      {"UTF-8 letters", "WWSAY('\xC3\xA4\xD0\x96');", true, "WWSAY('\xC3\xA4\xD0\x96');\r\n", "\xE4?", 0},
      {"a byte order mark", "\xEF\xBB\xBFWWSAY('\xC3\xA4');\r", true, "WWSAY('\xC3\xA4');\r\n", "\xE4", 0},
      {"Windows-1252", "WWSAY('\xE4\x80');\r\n", false, "WWSAY('\xE4\x80');\r\n", "\xE4\x80", 0},
      {"UTF-8 and a byte of none", "WWSAY('\xC3\xA4\xE4');", false, "WWSAY('\xC3\xA4\xE4');\r\n", "\xC3\xA4\xE4", 1},
      {"UTF-8 cut in a comment", "WWSAY('X\xC3\xA9');\n\r{ \xC3}", false, "WWSAY('X\xC3\xA9');\r\n\r\n{ \xC3}\r\n",
       "X\xC3\xA9", 3},
      {"an overlong form", "WWSAY('\xC0\xAF');", false, "WWSAY('\xC0\xAF');\r\n", "\xC0\xAF", 0},
      {"a surrogate", "WWSAY('\xED\xA0\x80');", false, "WWSAY('\xED\xA0\x80');\r\n", "\xED\xA0\x80", 0},
      {"a sequence cut at the end", "WWSAY(a);\xC3", false, "WWSAY(a);\xC3\r\n", "A", 0},
      {"a mark before Windows-1252", "\xEF\xBB\xBFWWSAY('\xE4');", false, "WWSAY('\xE4');\r\n", "\xE4", 1},
      {"a mark and nothing else", "\xEF\xBB\xBF", true, "\r\n", "", 0},
      {"a line end across two pieces", piece + "\r\nWWSAY(a);\n\r", true, piece + "\r\nWWSAY(a);\r\n\r\n", "", 0},
      {"a letter across two pieces", piece + "\xC3\xA4\r", true, piece + "\xC3\xA4\r\n", "", 0},
      {"Windows-1252 two pieces on", piece + piece + "\xE4", false, piece + piece + "\xE4\r\n", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write(dir / "s.zks", c.Bytes);
    ui.Clear();
    ui.FileAnswers = {dir / "s.zks", dir / "saved.zks"};
    bat.Open1Click();
    EXPECT_EQ(bat.ScriptUtf8, c.Utf8);
    std::vector<std::string> notes;
    for (const std::string& line : ui.Record)
      if (line.rfind("note: ", 0) == 0) notes.push_back(line);
    if (c.NotUtf8Line == 0)
      EXPECT_TRUE(notes.empty()) << notes.front();
    else
      EXPECT_EQ(notes, std::vector<std::string>{"note: " + (dir / "s.zks").string() + " is marked as UTF-8 but line " +
                                                std::to_string(c.NotUtf8Line) + " is not UTF-8: read as Windows-1252"});
    EXPECT_TRUE(CrLfLines(bat.Memo1Text) == c.Memo);
    bat.Save1Click();
    EXPECT_TRUE(Read(dir / "saved.zks") == c.Memo);
    if (c.Said.empty()) continue;
    ran.clear();
    bat.RunButtonClick();
    EXPECT_EQ(ran, std::vector<std::string>{c.Said});
  }
}

// Lines ended by LF (as Linux writes them), by CR, or by all three run alike:
// the same statements, the same failure at the same line and column, the
// same marks in the memo; Save writes CR LF, and an edit that changes nothing
// leaves the script unchanged.
TEST_F(BatchWindow, AScriptRunsAlikeWhateverEndsItsLines) {
  const std::string crlf = "WWSAY('a\r\nb');\r\n{\r\n}\r\n  WWSAY(x,y);\r\nWWSAY(c);\r\n";
  auto run = [&](const std::string& bytes) {
    Write(dir / "s.zks", bytes);
    ran.clear();
    ui.Clear();
    ui.FileAnswers = {dir / "s.zks"};
    bat.Open1Click();
    std::vector<std::string> seen;
    auto look = [&] {
      seen.push_back(std::to_string(bat.Memo1SelStart) + "+" + std::to_string(bat.Memo1SelLength) + " " +
                     std::to_string(Scanner().ScanPos));
    };
    look();
    bat.RunButtonClick();
    look();
    for (int step = 0; step < 3; ++step) {
      bat.StepButtonClick();
      look();
    }
    seen.insert(seen.end(), ran.begin(), ran.end());
    seen.insert(seen.end(), ui.Record.begin(), ui.Record.end());
    return seen;
  };
  const std::vector<std::string> expected = run(crlf);
  const std::string name = (dir / "s.zks").string();
  EXPECT_EQ(expected, (std::vector<std::string>{"1+2 0", "24+9 34", "32+4 37", "44+2 47", "47+2 50", "a\r\nb", "C",
                                                "open:  -> " + name, std::string("message: ") + kStatementFailed,
                                                "more: " + name + ": line 5, column 3: WWSAY(x,",
                                                "more: parameter 1: \")\" expected after X, \",\" found",
                                                std::string("message: ") + kStatementFailed,
                                                "more: " + name + ": line 5, column 11: y);",
                                                "more: \";\" expected after Y"}));
  for (test::LineEnds ends : test::kEveryLineEnds) {
    SCOPED_TRACE(test::LineEndsName(ends));
    const std::string bytes = test::WithLineEnds(crlf, ends);
    EXPECT_EQ(run(bytes), expected);
    ui.FileAnswers = {dir / "saved.zks"};
    bat.Save1Click();
    EXPECT_EQ(Read(dir / "saved.zks"), crlf);

    Write(dir / "s.zks", bytes);
    ui.FileAnswers = {dir / "s.zks"};
    bat.Open1Click();
    bat.Commands1Click();
    bat.SetMemoText("WWSAY('a\nb');\n{\n}\n  WWSAY(x,y);\nWWSAY(c);");  // what the memo shows
    bat.EditOKClick();
    EXPECT_FALSE(bat.ScriptModified);
  }
}

TEST_F(BatchWindow, DuringAnEditNothingElseRuns) {
  Write(dir / "a.zks", "WWSAY(x);\r\n");
  ProgramDir = dir / "";
  bat.Commands1Click();
  ui.FileAnswers = {dir / "a.zks", dir / "b.zks"};
  bat.Open1Click();
  bat.Save1Click();
  bat.Reset1Click();
  bat.GetFormulas1Click();
  bat.RunImmediate();
  EXPECT_EQ(bat.RunFile((dir / "a.zks").string()), ScriptOutcome::Failed);
  EXPECT_EQ(ui.Record, std::vector<std::string>(6, "beep"));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(bat.Caption(), "Edit Commands");
}

TEST_F(BatchWindow, OneRunAtATime) {
  // A statement whose message box runs a nested event loop in which the user
  // presses Run again.
  CommandFamily again;
  again.Prefix = "DW";
  again.Commands = {{"DWAGAIN", {}, false, [this](const std::vector<ParamValue>&) {
                       bat.RunButtonClick();
                       bat.StepButtonClick();
                       ran.push_back("again");
                       return true;
                     }}};
  RegisterCommandFamily(std::move(again));
  bat.Commands1Click();
  bat.SetMemoText("DWAGAIN;WWSAY(x);");
  bat.EditOKClick();
  bat.RunButtonClick();
  EXPECT_EQ(ran, (std::vector<std::string>{"again", "X"}));
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"beep", "beep"}));
  UnregisterCommandFamily("DW");
}

TEST_F(BatchWindow, OpenAndSaveNameTheScriptAndRewind) {
  Write(dir / "jobs" / "PLOT1.ZKS", "WWSAY(a);\nWWSAY(b);");
  bat.Parameters[2] = "keep";
  ui.FileAnswers = {dir / "jobs" / "PLOT1.ZKS"};
  bat.Open1Click();
  const std::string name = (dir / "jobs" / "PLOT1.ZKS").string();
  EXPECT_EQ(bat.FileName, name);
  EXPECT_EQ(bat.Caption(), "Run --- " + name);
  EXPECT_EQ(bat.Parameters[1], (dir / "jobs" / "PLOT1").string());
  EXPECT_EQ(bat.Parameters[2], "keep");
  EXPECT_EQ(CrLfLines(bat.Memo1Text), "WWSAY(a);\r\nWWSAY(b);\r\n");
  EXPECT_TRUE(bat.RunButtonEnabled);

  ui.FileAnswers = {dir / "out.zks"};
  bat.Save1Click();
  EXPECT_EQ(Read(dir / "out.zks"), "WWSAY(a);\r\nWWSAY(b);\r\n");
  EXPECT_EQ(bat.Parameters[1], (dir / "out").string());  // ".zks" in any case, nothing more
  EXPECT_EQ(bat.FileName, (dir / "out.zks").string());

  // A cancelled dialog changes nothing.
  bat.Open1Click();
  EXPECT_EQ(bat.FileName, (dir / "out.zks").string());
}

TEST_F(BatchWindow, AChangedScriptIsNotReplacedWithoutTheQuestion) {
  Write(dir / "other.zks", "WWSAY(other);");
  bat.Commands1Click();
  bat.SetMemoText("WWSAY(mine);");
  bat.EditOKClick();
  ui.FileAnswers = {dir / "other.zks"};
  ui.Answers = {Answer::Cancel};
  bat.Open1Click();
  EXPECT_EQ(bat.Memo1Text, "WWSAY(mine);\r\n");
  EXPECT_EQ(bat.RunFile((dir / "other.zks").string()), ScriptOutcome::Failed);  // headless answer: Cancel
  EXPECT_EQ(bat.Memo1Text, "WWSAY(mine);\r\n");
  // Yes saves it first (a dialog, as it has no file yet), then replaces it.
  ui.Answers = {Answer::Yes};
  ui.FileAnswers = {dir / "mine.zks"};
  EXPECT_EQ(bat.RunFile((dir / "other.zks").string()), ScriptOutcome::Ended);
  EXPECT_EQ(Read(dir / "mine.zks"), "WWSAY(mine);\r\n");
  EXPECT_EQ(ran, (std::vector<std::string>{"OTHER"}));
  EXPECT_EQ(ui.Record[1], std::string("ask: ") + kScriptChanged + " -> Cancel");
}

TEST_F(BatchWindow, GetFormulasInsertsQuotedLinesAndKeepsTheScanPosition) {
  SetColumnFormula(2, "A*2");
  SetColumnFormula(27, "IF(A>0,'x')");
  bat.Commands1Click();
  bat.SetMemoText("WWSAY(one);WWSAY(two);");
  bat.EditOKClick();
  const std::string lines = "wwFormula(C ,'A*2');\r\nwwFormula(AB,'IF(A>0,''x'')');\r\n";

  // A scan that has read nothing yet takes the new lines first.
  bat.GetFormulas1Click();
  EXPECT_EQ(bat.Memo1Text, lines + "WWSAY(one);WWSAY(two);\r\n");
  EXPECT_EQ(Scanner().ScanPos, 0);
  std::string word = Scanner().GetNonEmptyToken(';', '(', ')', ',', ',').Text;
  EXPECT_EQ(word, "WWFORMULA");
  EXPECT_EQ(Scanner().ReadParam(','), "C");
  EXPECT_EQ(Scanner().ReadParam(')'), "A*2");
  // The doubled quotes keep the formula one parameter.
  Scanner().GetNonEmptyToken(';', '(', ')', ',', ',');
  Scanner().ReadParam(',');
  EXPECT_EQ(Scanner().ReadParam(')'), "IF(A>0,'x')");

  // One in the middle of the script stays at its statement: Step goes on
  // with the second WWSAY, not with the inserted lines.
  bat.Commands1Click();
  bat.SetMemoText("WWSAY(one);WWSAY(two);");
  bat.EditOKClick();
  bat.StepButtonClick();
  const std::int32_t at = Scanner().ScanPos;
  bat.GetFormulas1Click();
  EXPECT_EQ(Scanner().ScanPos, at + static_cast<std::int32_t>(lines.size()));
  EXPECT_EQ(bat.Memo1SelStart, Scanner().SelectionStart());
  bat.StepButtonClick();
  EXPECT_EQ(ran, (std::vector<std::string>{"ONE", "TWO"}));
}

// A file run (F8) sets no parameter and leaves FileName, the file dialogs'
// name, as it was: %1 is still the script the window opened.
TEST_F(BatchWindow, RunFileTakesTheWholeNameThenItsFolder) {
  Write(dir / "jobs" / "b.zks", "WWWHERE;WWSAY(%1);");
  Write(dir / "mine.zks", "WWSAY(mine);");
  ui.FileAnswers = {dir / "mine.zks"};
  bat.Open1Click();
  const std::string expectedRow1 = (dir / "mine").string();
  ASSERT_EQ(bat.Parameters[1], expectedRow1);
  struct Case {
    std::string name;
    fs::path startIn;
  };
  const Case cases[] = {
      {(dir / "jobs" / "b.zks").string(), dir},
      {"jobs/b.zks", dir},
      {"jobs\\B.ZKS", dir},
      {"b.zks", dir / "jobs"},
  };
  for (const auto& c : cases) {
    ran.clear();
    fs::current_path(c.startIn);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bat.RunFile(c.name), ScriptOutcome::Ended);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(fs::path(ran[0]), dir / "jobs");
    EXPECT_EQ(ran[1], expectedRow1);
    EXPECT_EQ(bat.Parameters[1], expectedRow1);
    EXPECT_EQ(bat.FileName, (dir / "mine.zks").string());
    EXPECT_TRUE(EqualsIgnoreAsciiCase(bat.Caption(), "Run --- " + (dir / "jobs" / "b.zks").string()));
  }
  EXPECT_THROW(bat.RunFile("nosuch.zks"), RunTimeError);

  // The run script changed in the memo is saved back into its own file, not
  // over the one FileName names.
  bat.Commands1Click();
  bat.SetMemoText("WWSAY(edited);");
  bat.EditOKClick();
  ui.Answers = {Answer::Yes};
  ui.FileAnswers = {dir / "mine.zks"};
  bat.Open1Click();
  EXPECT_EQ(Read(dir / "mine.zks"), "WWSAY(mine);");
  EXPECT_TRUE(EqualsIgnoreAsciiCase(Read(dir / "jobs" / "b.zks"), "WWSAY(EDITED);\r\n")) << Read(dir / "jobs" / "b.zks");
}

TEST_F(BatchWindow, TheRunImmediateList) {
  struct Case {
    std::string file;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"* old C:\\X\\A.ZKS\r\nc:\\jobs\\b.zks\r\nREADME\r\n", {"c:\\jobs\\b.zks"}},
      {"/data/run.zks  \r\n/data/two.ZKS\n\n*x.zks\n", {"/data/run.zks", "/data/two.ZKS"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(RunImmediateEntries(c.file), c.entries) << c.file;

  ProgramDir = dir / "";
  bat.RunImmediate();
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{kRunImmediateProblem}));

  Write(dir / "jobs" / "c.zks", "WWWHERE;WWSAY(%1);");
  Write(dir / "immzks.txt", "README\r\n" + (dir / "jobs" / "c.zks").string() + " \r\n");
  std::vector<std::string> offered;
  ui.DialogAnswers = {[&offered](Dialog& d) {
    auto& imm = dynamic_cast<TRunImmFrm&>(d);
    offered = imm.ComboBox1Items;
    return true;
  }};
  // The run leaves %1 and FileName as they were.
  bat.Parameters[1] = "PLOT1";
  bat.FileName = "PLOT1.ZKS";
  bat.RunImmediate();
  EXPECT_EQ(offered, (std::vector<std::string>{(dir / "jobs" / "c.zks").string()}));
  EXPECT_EQ(ran, (std::vector<std::string>{(dir / "jobs").string(), "PLOT1"}));
  EXPECT_EQ(bat.Parameters[1], "PLOT1");
  EXPECT_EQ(bat.FileName, "PLOT1.ZKS");
  // Cancel runs nothing.
  bat.RunImmediate();
  EXPECT_EQ(ran.size(), 2u);
}

// Started from any folder, an entry without a folder of its own is taken from
// the folder that holds IMMZKS.TXT; the script then runs in its own folder.
TEST_F(BatchWindow, RunImmediateEntriesWithoutAFolderComeFromTheListsFolder) {
  const fs::path program = dir / "pgm";
  Write(program / "IMMZKS.TXT", "SinASQ.ZKS\r\nsub\\deep.zks\r\n");
  Write(program / "SinASQ.ZKS", "WWWHERE;");
  Write(program / "sub" / "deep.zks", "WWWHERE;");
  Write(dir / "elsewhere" / "abs.zks", "WWWHERE;");
  Write(dir / "elsewhere" / "SinASQ.ZKS", "WWSAY(wrong);");
  ProgramDir = program / "";
  struct Case {
    std::string typed;  // empty: the entry offered first
    fs::path ranIn;
  };
  const Case cases[] = {
      {"", program},
      {"sub\\deep.zks", program / "sub"},
      {"sinasq.zks", program},  // found whatever its case
      {(dir / "elsewhere" / "abs.zks").string(), dir / "elsewhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    fs::current_path(dir / "elsewhere");
    ran.clear();
    ui.Clear();
    ui.DialogAnswers = {[&c](Dialog& d) {
      if (!c.typed.empty()) dynamic_cast<TRunImmFrm&>(d).ComboBox1Text = c.typed;
      return true;
    }};
    bat.RunImmediate();
    EXPECT_EQ(ran, (std::vector<std::string>{c.ranIn.string()}));
    EXPECT_EQ(fs::current_path(), c.ranIn);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
  }
  // A relative entry that is not in the list's folder is not looked for elsewhere.
  fs::current_path(dir / "elsewhere");
  ui.DialogAnswers = {[](Dialog& d) {
    dynamic_cast<TRunImmFrm&>(d).ComboBox1Text = "abs.zks";
    return true;
  }};
  EXPECT_THROW(bat.RunImmediate(), RunTimeError);
}

TEST_F(BatchWindow, TheCommandLineRunSaysWhereItStopped) {
  Write(dir / "plot1.zks", "WWSAY(%2);\r\n  WWSAY(x,y);\r\nWWSAY(never);");
  SetCommandLine({"PLOT1", "A7"});
  EXPECT_EQ(bat.RunCommandLine(), ScriptOutcome::Failed);
  EXPECT_EQ(ran, (std::vector<std::string>{"A7"}));
  EXPECT_EQ(bat.Parameters[1], "PLOT1");
  EXPECT_EQ(fs::current_path(), dir);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{kStatementFailed}));
  EXPECT_EQ(ui.LastMessageLines(), (std::vector<std::string>{kStatementFailed, "PLOT1.ZKS: line 2, column 3: WWSAY(x,",
                                                             "parameter 1: \")\" expected after X, \",\" found"}));
  SetCommandLine({"NOSUCH"});
  EXPECT_THROW(bat.RunCommandLine(), RunTimeError);
}

// ".ZKS" is appended; a name given with it runs as it stands only when the
// appended name finds no file.
TEST_F(BatchWindow, TheCommandLineScriptIsNameZksElseANameEndingInZks) {
  Write(dir / "ONE.ZKS", "WWSAY(one);");
  Write(dir / "sub" / "two.zks", "WWSAY(two);");
  Write(dir / "BOTH.ZKS", "WWSAY(plain);");
  Write(dir / "BOTH.ZKS.ZKS", "WWSAY(doubled);");
  Write(dir / "X.ZKS.txt", "WWSAY(never);");
  fs::create_directories(dir / "F.ZKS");
  const struct {
    const char* Argument;
    const char* Runs;  // nullptr: no script is found
  } cases[] = {
      {"ONE", "ONE"},
      {"ONE.ZKS", "ONE"},
      {"one.zks", "ONE"},
      {"sub/Two.Zks", "TWO"},
      {"BOTH.ZKS", "DOUBLED"},
      {"ONE.ZK", nullptr},
      {"X.ZKS.txt", nullptr},
      {"F.ZKS", nullptr},  // a folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Argument);
    ran.clear();
    SetCommandLine({c.Argument, "P2"});
    if (!c.Runs) {
      EXPECT_THROW(bat.RunCommandLine(), RunTimeError);
      continue;
    }
    EXPECT_EQ(bat.RunCommandLine(), ScriptOutcome::Ended);
    EXPECT_EQ(ran, std::vector<std::string>{c.Runs});
    EXPECT_EQ(bat.Parameters[1], c.Argument);
  }
}

}  // namespace
}  // namespace zk
