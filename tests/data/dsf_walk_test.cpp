/*
 * Tests the DSF walk: listing series and DSDirs by pattern to the log, the DSDir tree list and
 * choice lists, series details, path lookup, moving the current DSDir, erasing empty DSDirs, and
 * how damaged trees are reported. Each suite runs once per file generation through the Bool
 * parameter. A test builds a fixture, attaches it through the environment's Attach, calls one walk
 * entry point and compares the log lines, Ui messages, ErrorFlag or the file's bytes with fixed
 * expectations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/dsf_walk_env.h"

namespace zk::test {
namespace {

using Lines = std::vector<std::string>;

// Walks over well-formed trees.
class WalkListing : public DsfWalkBothTest {};

// Per the expected lines, "&" matches at any depth, "*" and "?" match within one name, and
// matching ignores case (".a.*" finds A's entries). A DSDir is listed with the prefix "(dir)" and
// a series with five blanks. "." and "" list only the root.
TEST_P(WalkListing, ListsEachPatternForm) {
  WalkTree t(Older());
  Attach(t.F);
  // current is copied into CurrentDSDirPath before listing, so a pattern without a leading dot is
  // read relative to it.
  struct Case { const char* pattern; const char* current; Lines lines; };
  const Case cases[] = {
      {"&", "", {"     .A.X", "     .A.C.Y", "     .S1", "(dir).B", "     .Pressure"}},
      {"&.", "", {"     .A.X", "     .A.C.Y", "     .S1", "(dir).B", "     .Pressure"}},
      {".", "", {"(dir)"}},
      {"", "", {"(dir)"}},
      {".A", "", {"(dir).A"}},
      {".a.*", "", {"     .A.X", "(dir).A.C"}},
      {".A&", "", {"     .A.X", "     .A.C.Y"}},
      {".A.&", "", {"     .A.X", "     .A.C.Y"}},
      {"&.Y", "", {"     .A.C.Y"}},
      {"&.C.Y", "", {"     .A.C.Y"}},
      {"&.A.Y", "", {}},
      {".*1", "", {"     .S1"}},
      {".*E", "", {"     .Pressure"}},
      {".P?ESSURE", "", {"     .Pressure"}},
      {".?", "", {"(dir).A", "(dir).B"}},
      {".A.&.Y", "", {}},
      {"C&", ".A", {"     .A.C.Y"}},   // relative: .A.C&
      {"X", ".A", {"     .A.X"}},
      {"&.A&", "", {"     .A.X", "     .A.C.Y"}},
      {".NOPE", "", {}},
  };
  // Clearing per case keeps each comparison to this pattern's output alone; a case with no
  // matches, such as ".NOPE", must still raise no message and no error.
  for (const auto& c : cases) {
    Log.ClearLog();
    CurrentDSDirPath = c.current;
    ListSeriesToLog(c.pattern);
    EXPECT_EQ(LogLines(), c.lines) << '"' << c.pattern << '"';
    EXPECT_TRUE(Ui.Messages().empty()) << c.pattern;
    EXPECT_FALSE(ErrorFlag) << c.pattern;
  }
}

TEST_P(WalkListing, TreeListAndDSDirChoices) {
  WalkTree t(Older());
  Attach(t.F);
  ListDSFTree();
  // .A once for its run of series; the root's later series after the deeper
  // DSDirs get no line of their own.
  const Lines expected{".A", ".A.C", ".B"};
  EXPECT_EQ(LogLines(), expected);
  // Filled twice to show that a second walk over the same file yields the same list.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> items;
    FillDSDirChoices("&", items);
    EXPECT_EQ(items, expected);
  }
  std::vector<std::string> items;
  // Series choices hold only series, each with its full path.
  FillSeriesChoices(".A&", items);
  EXPECT_EQ(items, (Lines{".A.X", ".A.C.Y"}));
}

TEST_P(WalkListing, TreeListWritesADSDirOnceForARunOfSeries) {
  DsfFixture f(Older());
  f.Header("\\R.DSF", {2024, 1, 1, 0, 0});
  const int root = f.Dir(0);
  const int d = f.Dir(0);
  // s1 is linked both from the root (as R1) and from D (as P), so one record is reached by two
  // paths.
  const int s1 = f.Series({}, {}), s2 = f.Series({}, {}), s3 = f.Series({}, {});
  // R2 follows D in the root, so per the expected lines it adds nothing after D's line.
  f.SetDir(root, 0, {{s1, "R1", 0}, {d, "D", 1}, {s3, "R2", 0}});
  f.SetDir(d, 0, {{s1, "P", 0}, {s2, "Q", 0}});
  Attach(f);
  ListDSFTree();
  // R1 in the root gives the empty line; D's run gives one line.
  EXPECT_EQ(LogLines(), (Lines{"", ".D"}));
}

// The save year is printed less 1900: 2024 prints 124, and S1's unset date prints -1900/0/0. Each
// backslash in a description starts a new line, indented four blanks.
TEST_P(WalkListing, DetailsLines) {
  WalkTree t(Older());
  Attach(t.F);
  ShowSeriesDetails(".A.C.Y");
  EXPECT_EQ(LogLines(), (Lines{"Series:", " .A.C.Y", " ", " Last Save on 124/1/2 at 3:6", " ",
                               " Indices: Lowest=0         Highest=40", " ", "    y", "    second", " ",
                               "  X specified as .A.X", " ", " "}));
  Log.ClearLog();
  // A whole-tree pattern is accepted here and shows its single match, unlike FindSeriesEntry
  // below.
  ShowSeriesDetails("&.*E");
  EXPECT_EQ(LogLines(), (Lines{"Series:", " .Pressure", " ", " Last Save on 103/4/5 at 6:7", " ",
                               " Indices: Lowest=-5         Highest=1", " ", "    line one", "    line two", " ",
                               "  No X specified", " ", " "}));
  Log.ClearLog();
  ShowSeriesDetails(".S1");
  EXPECT_EQ(LogLines(), (Lines{"Series:", " .S1", " ", " Last Save on -1900/0/0 at 0:0", " ", " No data present",
                               " ", "    ", "    ", " ", "  No X specified", " ", " "}));
  Log.ClearLog();
  ShowSeriesDetails(".B");  // a DSDir: nothing
  EXPECT_EQ(LogLines(), Lines{});
}

TEST_P(WalkListing, DetailsOfABadXLinkAndLongDescriptions) {
  WalkTree t(Older());
  // The first description line of 80 characters is shown cut to 67; the second, of 20, is kept
  // whole. The X link is pointed at C, a DSDir record.
  t.F.SetSeriesHeader(t.Y, t.Y + 1, {0, 40, 0, std::string(80, 'a') + "\\" + std::string(20, 'b'), {}, t.C});
  Attach(t.F);
  ShowSeriesDetails(".A.C.Y");
  const Lines lines = LogLines();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[7], "    " + std::string(67, 'a'));
  EXPECT_EQ(lines[8], "    " + std::string(20, 'b'));
  // A link to a directory record is no X series.
  EXPECT_EQ(lines[10], "Error in X specification");
}

// Lookup ignores case and returns the stored names and the canonical path. "." gives RootDirEntry.
// "?" takes the first match in stored order, X before C. A path with no match is no failure, only
// Record -1.
TEST_P(WalkListing, FindResolvesPathsAndRefusesWholeTreePatterns) {
  WalkTree t(Older());
  Attach(t.F);
  FoundSeriesEntry f = FindSeriesEntry(".a.c.y");
  EXPECT_FALSE(f.Failed);
  EXPECT_EQ(f.Entry, (DsfDirEntry{t.Y, "Y", 0}));
  EXPECT_EQ(f.Path, ".A.C.Y");
  f = FindSeriesEntry(".");
  EXPECT_EQ(f.Entry, RootDirEntry);
  f = FindSeriesEntry(".A.?");  // the first match
  EXPECT_EQ(f.Entry.Record, t.X);
  f = FindSeriesEntry(".NONE");
  EXPECT_FALSE(f.Failed);
  EXPECT_EQ(f.Entry.Record, -1);
  // A leading "&" or a name beginning with "*" fails silently, with no Ui message. A syntax error
  // such as ".A..X" fails and does report.
  for (const char* p : {"&.Y", ".*1", ".A.*X"}) {
    f = FindSeriesEntry(p);
    EXPECT_TRUE(f.Failed) << p;
    EXPECT_EQ(f.Entry.Record, -1) << p;
  }
  EXPECT_TRUE(Ui.Messages().empty());
  f = FindSeriesEntry(".A..X");
  EXPECT_TRUE(f.Failed);
  EXPECT_EQ(Ui.Messages(), Lines{"Name syntax err"});
}

TEST_P(WalkListing, FindRecordFindsAnEntryByRecordAndKind) {
  WalkTree t(Older());
  Attach(t.F);
  DsfDirEntry target{t.Y, "", 0};
  std::string path;
  // A false return means the record was found, and path then holds its location.
  EXPECT_FALSE(RunSeriesWalk("&", WalkAction::FindRecord, target, path, ColumnTable));
  EXPECT_EQ(path, ".A.C.Y");
  DsfDirEntry missing{t.C, "", 0};  // a DSDir's record, asked for as a series
  // C is stored with kind 1, so asking for its record with kind 0 finds nothing and returns true.
  EXPECT_TRUE(RunSeriesWalk("&", WalkAction::FindRecord, missing, path, ColumnTable));
}

// Nothing is attached: listing raises ErrorFlag and a message and writes no lines.
TEST_P(WalkListing, NoDsfAttached) {
  ListSeriesToLog("&");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Lines{"No DSF attached"});
  EXPECT_TRUE(LogLines().empty());
}

TEST_P(WalkListing, AnEmptyDsfGivesAnEmptyListing) {
  Attach(DsfFixture::Empty(Older()));
  ListSeriesToLog("&");
  EXPECT_TRUE(LogLines().empty());
  ListSeriesToLog(".");
  // Even an empty DSF lists its root for ".".
  EXPECT_EQ(LogLines(), Lines{"(dir)"});
}

TEST_P(WalkListing, TreeViewModel) {
  WalkTree t(Older());
  Attach(t.F);
  DsfTreeNode tree;
  FillDSFTreeView(true, tree);
  auto names = [](const DsfTreeNode& n) {
    std::vector<std::string> out;
    for (const auto& c : n.Children) out.push_back(c.Name);
    return out;
  };
  EXPECT_EQ(tree.Name, "Root");
  // The freed slot "OLD" is left out. Pressure, held in the root's continuation record Root2,
  // follows the root's own entries.
  EXPECT_EQ(names(tree), (Lines{"A", "S1", "B", "Pressure"}));
  EXPECT_EQ(names(tree.Children[0]), (Lines{"X", "C"}));
  EXPECT_EQ(names(tree.Children[0].Children[1]), Lines{"Y"});
  // With false, only DSDirs are kept. Refilling replaces the children rather than appending to
  // them.
  FillDSFTreeView(false, tree);
  EXPECT_EQ(names(tree), (Lines{"A", "B"}));
  EXPECT_EQ(names(tree.Children[0]), Lines{"C"});
  EXPECT_TRUE(tree.Children[0].Children[0].Children.empty());
  // Without a DSF the tree keeps its nodes.
  DetachDSF();
  // Filling with no DSF reports and leaves the previous tree as it was.
  FillDSFTreeView(true, tree);
  EXPECT_EQ(names(tree), (Lines{"A", "B"}));
  EXPECT_EQ(Ui.Messages(), Lines{"No DSF attached"});
}

TEST_P(WalkListing, SetCurrentDSDir) {
  WalkTree t(Older());
  Attach(t.F);
  // Names ignore case. Surrounding blanks and a trailing dot are dropped: " c. " taken relative to
  // .A gives .A.C.
  SetCurrentDSDir("a");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(CurrentDSDirPath, ".A");
  EXPECT_EQ(CurrentDSDirEntry.Record, t.A);
  SetCurrentDSDir(" c. ");
  EXPECT_EQ(CurrentDSDirPath, ".A.C");
  EXPECT_EQ(CurrentDSDirEntry.Record, t.C);
  // Missing paths and series fail silently and keep the current DSDir.
  for (const char* p : {".NOPE", ".S1", "Y"}) {
    SetCurrentDSDir(p);
    EXPECT_TRUE(ErrorFlag) << p;
    EXPECT_EQ(CurrentDSDirPath, ".A.C") << p;
  }
  EXPECT_TRUE(Ui.Messages().empty());
  // A path to one DSDir takes no leading "&" nor a name that begins with "*":
  // refused silently.
  for (const char* p : {"&", "&.A", "*", ".*C"}) {
    SetCurrentDSDir(p);
    EXPECT_TRUE(ErrorFlag) << p;
    EXPECT_EQ(CurrentDSDirPath, ".A.C") << p;
  }
  EXPECT_TRUE(Ui.Messages().empty());
  // Other wildcards take the first match, kept by its stored names; a blank
  // ends the path.
  for (const char* p : {".?", ".a*", ".A B"}) {
    // Resetting to .A.C before each case keeps the earlier match from carrying into the next one.
    SetCurrentDSDir(".A.C");
    SetCurrentDSDir(p);
    EXPECT_FALSE(ErrorFlag) << p;
    EXPECT_EQ(CurrentDSDirPath, ".A") << p;
    EXPECT_EQ(CurrentDSDirEntry.Record, t.A) << p;
  }
  // Relative: .A.C.? matches the series Y first.
  SetCurrentDSDir(".A.C");
  SetCurrentDSDir("?");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(CurrentDSDirPath, ".A.C");
  EXPECT_TRUE(Ui.Messages().empty());
  // From .A.C, ".." leads to the root, not to the parent .A.
  SetCurrentDSDir("..");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(CurrentDSDirPath, "");
  EXPECT_EQ(CurrentDSDirEntry, RootDirEntry);
  SetCurrentDSDir(".b");
  EXPECT_EQ(CurrentDSDirPath, ".B");
  SetCurrentDSDir(".");
  EXPECT_EQ(CurrentDSDirPath, "");
  // The root needs no DSF.
  DetachDSF();
  SetCurrentDSDir("");
  EXPECT_FALSE(ErrorFlag);
}

TEST_P(WalkListing, EraseDSDirRemovesEmptyOnesAndReportsTheRest) {
  WalkTree t(Older());
  Attach(t.F);
  // Only B is empty. Its slot keeps its name and kind but gets record -1, and the rest of the file
  // is left byte-for-byte the same.
  EraseDSDir("&");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  WalkTree expected(Older());
  expected.F.SetDir(expected.Root, expected.Root2,
                    {{expected.A, "A", 1}, {expected.S1, "S1", 0}, {-1, "B", 1}, {-1, "OLD", 0}});
  EXPECT_EQ(FileBytes(), expected.F.Bytes());

  EraseDSDir(".A");
  EXPECT_TRUE(ErrorFlag);  // nothing was erased
  EXPECT_EQ(Ui.Messages(), Lines{"DSDir .A not empty"});
  Ui.Clear();
  // The root's path is empty, so the message has two blanks between "DSDir" and "not empty".
  // Refusals leave the file unchanged.
  EraseDSDir(".");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Lines{"DSDir  not empty"});
  EXPECT_EQ(FileBytes(), expected.F.Bytes());
}

TEST_P(WalkListing, EraseDSDirTakesNestedEmptyDSDirsBottomUp) {
  DsfFixture f(Older());
  f.Header("\\E.DSF", {2024, 1, 1, 0, 0});
  const int root = f.Dir(0);
  const int e = f.Dir(0), g = f.Dir(0), h = f.Dir(0);
  const int s = f.Series({}, {});
  // F is empty, and E holds only F and a freed slot, so both can go. H holds a series and stays.
  f.SetDir(root, 0, {{e, "E", 1}, {h, "H", 1}});
  f.SetDir(e, 0, {{g, "F", 1}, {-1, "GONE", 0}});
  f.SetDir(h, 0, {{s, "S", 0}});
  Attach(f);
  SetCurrentDSDir(".E.F");
  // Bottom up: F is erased first, and then E, holding only freed slots, counts as empty.
  EraseDSDir("&");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  DsfFixture expected = f;
  expected.SetDir(root, 0, {{-1, "E", 1}, {h, "H", 1}});
  expected.SetDir(e, 0, {{-1, "F", 1}, {-1, "GONE", 0}});
  EXPECT_EQ(FileBytes(), expected.Bytes());
  // The current DSDir was erased: relative paths must not lead into it.
  EXPECT_EQ(CurrentDSDirPath, "");
  EXPECT_EQ(CurrentDSDirEntry, RootDirEntry);
}

TEST_P(WalkListing, ErasedDSDirSlotIsReused) {
  DsfFixture f = DsfFixture::Empty(Older());
  Attach(f);
  // In the expected file, two directory records are added and the root keeps a single slot, naming
  // record 3: the freed slot is taken again rather than a second one added.
  MakeDSDir(".D");
  EraseDSDir(".D");
  EXPECT_FALSE(ErrorFlag);
  MakeDSDir(".D");
  EXPECT_FALSE(ErrorFlag);
  DsfFixture expected = DsfFixture::Empty(Older());
  expected.Dir(0);
  expected.Dir(0);
  expected.SetDir(1, 0, {{3, "D", 1}});
  EXPECT_EQ(FileBytes(), expected.Bytes());
}

// GenerationName suffixes each test name with Older or Current.
INSTANTIATE_TEST_SUITE_P(Generations, WalkListing, ::testing::Bool(), GenerationName);

// ---- damage ----

class WalkDamage : public DsfWalkBothTest {};

// Each pattern, including an explicit path through the loop, raises one "DSF file has been
// damaged" message.
TEST_P(WalkDamage, CyclesAreCutWithOneReport) {
  WalkTree t(Older());
  // C contains the root, A and itself.
  t.F.SetDir(t.C, 0, {{t.Y, "Y", 0}, {t.Root, "UP", 1}, {t.A, "A2", 1}, {t.C, "SELF", 1}});
  Attach(t.F);
  for (const char* p : {"&", ".A.C.UP.A.C.UP", "&.A&"}) {
    Ui.Clear();
    Log.ClearLog();
    ListSeriesToLog(p);
    EXPECT_TRUE(ErrorFlag) << p;
    EXPECT_EQ(Ui.Messages(), Lines{"DSF file has been damaged"}) << p;
  }
  Log.ClearLog();
  ListSeriesToLog("&");
  // The cycle is cut rather than ending the walk: the listing equals that of the undamaged tree.
  EXPECT_EQ(LogLines(), (Lines{"     .A.X", "     .A.C.Y", "     .S1", "(dir).B", "     .Pressure"}));
  DsfTreeNode tree;
  Ui.Clear();
  FillDSFTreeView(true, tree);
  EXPECT_EQ(Ui.Messages(), Lines{"DSF file has been damaged"});
}

TEST_P(WalkDamage, OutOfRangeLinksAndDeepTrees) {
  WalkTree t(Older());
  // Record 0 and record 5000 lie outside the file, and the root's continuation is pointed at 4000;
  // together they give one damage report.
  t.F.SetDir(t.B, 0, {{0, "ZERO", 1}, {5000, "FAR", 1}, {5000, "FARS", 0}});
  t.F.Link(t.Root2, 4000);
  Attach(t.F);
  ShowSeriesDetails("&");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Lines{"DSF file has been damaged"});
  Ui.Clear();

  // 70 nested DSDirs: the walk stops descending at its depth limit.
  DsfFixture f(Older());
  f.Header("\\D.DSF", {2024, 1, 1, 0, 0});
  int prev = f.Dir(0);
  for (int i = 0; i < 70; ++i) {
    const int d = f.Dir(0);
    f.SetDir(prev, 0, {{d, "N", 1}});
    prev = d;
  }
  Attach(f, "D.DSF");
  ListSeriesToLog("&");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Lines{"DSF file has been damaged"});
}

// FillDSDirChoices and FillDSFTreeView carry no expectations: the test passes if they return,
// which needs each DSDir to be scanned once.
TEST_P(WalkDamage, CrossLinkedDSDirsAreScannedOnce) {
  // Every slot of every DSDir names the next DSDir: 4^30 paths if followed blindly.
  DsfFixture f(Older());
  f.Header("\\X.DSF", {2024, 1, 1, 0, 0});
  std::vector<int> dirs;
  for (int i = 0; i < 31; ++i) dirs.push_back(f.Dir(0));
  for (int i = 0; i < 30; ++i) {
    const std::int64_t n = dirs[static_cast<std::size_t>(i) + 1];
    f.SetDir(dirs[static_cast<std::size_t>(i)], 0, {{n, "A", 1}, {n, "B", 1}, {n, "C", 1}, {n, "D", 1}});
  }
  Attach(f);
  ListSeriesToLog("&");
  EXPECT_TRUE(ErrorFlag);
  std::vector<std::string> items;
  FillDSDirChoices("&.A&", items);
  DsfTreeNode tree;
  FillDSFTreeView(true, tree);
}

// The damage cases run for both generations as well.
INSTANTIATE_TEST_SUITE_P(Generations, WalkDamage, ::testing::Bool(), GenerationName);

}  // namespace
}  // namespace zk::test
