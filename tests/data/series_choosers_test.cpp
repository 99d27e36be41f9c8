/*
 * Tests the series and DSDir choosers: the text dialog SerFrm with its drop-down list and tree
 * button, and the tree dialog TVfrm, working against a DSF built by WalkTree and attached through
 * the DsfWalkTest fixture. Each dialog is answered by the next function queued in
 * Ui.DialogAnswers, which receives the shown dialog, edits its fields and returns whether OK was
 * pressed. The chooser state (ChooserDirMode, ChooserSingleSelect, SerFrm, TVfrm) is global, so
 * the fixture resets it around every test.
 */
#include "data/series_choosers.h"

#include <gtest/gtest.h>

#include "data/dsf_walk_env.h"

namespace zk::test {
namespace {

using Lines = std::vector<std::string>;

class ChooserTest : public DsfWalkTest {
 protected:
  void SetUp() override {
    DsfWalkTest::SetUp();
    // Resetting on both sides keeps mode flags, dialog text and tree contents from one test out of
    // the next.
    ResetSeriesChoosers();
  }
  void TearDown() override {
    ResetSeriesChoosers();
    DsfWalkTest::TearDown();
  }

  // A chooser answer: types text and presses OK (or Cancel).
  void TypeAndOk(std::string text) {
    Ui.DialogAnswers.push_back([text = std::move(text)](Dialog& d) {
      // The cast holds only when the next dialog shown is the series chooser.
      static_cast<TSerFrm&>(d).ComboText = text;
      return true;
    });
  }
  void Cancel() {
    Ui.DialogAnswers.push_back([](Dialog&) { return false; });
  }
  // A tree answer: picks the node (child indices from "Root") and presses OK.
  void Pick(std::optional<std::vector<std::size_t>> node) {
    Ui.DialogAnswers.push_back([node = std::move(node)](Dialog& d) {
      static_cast<TTVfrm&>(d).SelectedNode = node;
      return true;
    });
  }
};

TEST_F(ChooserTest, AskSeriesPathShowsTheDefaultAndReturnsThePatternTyped) {
  std::string seen, seenCaption, seenLabel;
  // The answer records what the dialog showed before typing over it.
  Ui.DialogAnswers.push_back([&](Dialog& d) {
    auto& f = static_cast<TSerFrm&>(d);
    seen = f.ComboText;
    seenCaption = f.Caption;
    seenLabel = f.Label1;
    f.ComboText = ".A&";
    return true;
  });
  const auto result = AskSeriesPath(".A&", "Series to load and a prompt too long for the label");
  ASSERT_TRUE(result);
  EXPECT_EQ(seen, ".A&");
  // The label is cut to its first 35 characters.
  EXPECT_EQ(seenLabel, "Series to load and a prompt too lon");
  EXPECT_EQ(seenCaption, "Select of series in DSF");
  EXPECT_EQ(*result, ".A&");
  // The chooser's text is emptied once the result has been returned.
  EXPECT_TRUE(SerFrm.ComboText.empty());

  Cancel();
  EXPECT_FALSE(AskSeriesPath(".", "p"));
}

TEST_F(ChooserTest, ChooseRefusesPatternsAndComesBackWithTheDefault) {
  Lines shown;
  auto record = [&](std::string typed, bool ok) {
    Ui.DialogAnswers.push_back([&shown, typed, ok](Dialog& d) {
      auto& f = static_cast<TSerFrm&>(d);
      shown.push_back(f.Caption + "|" + f.ComboText);
      f.ComboText = typed;
      return ok;
    });
  };
  // Each answer records the caption and text the dialog opened with. The answers with '*' and '?'
  // are refused and the dialog reopens showing the default, until a plain series path is accepted.
  record(".A*", true);
  record(".A.?", true);
  record(".A.X", true);
  EXPECT_EQ(ChooseSeriesOrDSDir(false, ".A&", "Select the X series:"), ".A.X");
  EXPECT_EQ(shown, Lines(3, "Select one series in DSF|.A&"));
  EXPECT_TRUE(ChooserSingleSelect);

  shown.clear();
  record("&", true);
  record("", false);
  // In DSDir mode "&" is refused too, and Cancel then gives no result.
  EXPECT_FALSE(ChooseSeriesOrDSDir(true, "&", "Set current DSDir path"));
  EXPECT_EQ(shown, Lines(2, "Select a DSDir in DSF|&"));
  EXPECT_TRUE(ChooserDirMode);

  // The multi-series question after a single one shows the first caption again.
  TypeAndOk(".");
  ASSERT_TRUE(AskSeriesPath(".", "p"));
  EXPECT_EQ(SerFrm.Caption, "Select of series in DSF");
  EXPECT_FALSE(ChooserSingleSelect);
}

TEST_F(ChooserTest, DropDownListsMatchesOfPatternsOnly) {
  WalkTree t(false);
  Attach(t.F);
  struct Case {
    bool dirMode;
    std::string text;
    Lines items;
  };
  const Case cases[] = {
      {false, ".A&", {".A.X", ".A.C.Y"}},
      {true, "&", {".A", ".A.C", ".B"}},
      {false, ".A.X", {}},
  };
  for (const Case& c : cases) {
    // Each drop-down replaces the stale items with the matches of the typed pattern, giving DSDirs
    // only in dir mode and nothing for a plain path.
    ChooserDirMode = c.dirMode;
    SerFrm.ComboItems = {"stale"};
    SerFrm.ComboText = c.text;
    SerFrm.ComboBox1DropDown();
    EXPECT_EQ(SerFrm.ComboItems, c.items) << c.text;
  }
  EXPECT_TRUE(Ui.Messages().empty());

  // A malformed name gives an empty list and a "Name syntax err" message.
  SerFrm.ComboText = ".A..&";
  ChooserDirMode = false;
  SerFrm.ComboBox1DropDown();
  EXPECT_TRUE(SerFrm.ComboItems.empty());
  EXPECT_EQ(Ui.Messages(), Lines{"Name syntax err"});
}

TEST_F(ChooserTest, TreeGivesPatternsForDSDirsWithEntriesUnlessOneIsAsked) {
  WalkTree t(false);
  Attach(t.F);
  // Root's children with series: A, S1, B, Pressure; .A: X, C; .A.C: Y.
  struct Case {
    bool dirMode, single;
    std::vector<std::size_t> node;
    std::optional<std::string> path;
  };
  // A node is a list of child indices below "Root". A DSDir with entries gives its path plus "&"
  // unless single select is asked, while a series or an empty DSDir gives its plain path. Root and
  // no pick fail and leave TreePath unchanged.
  const Case cases[] = {
      {false, false, {0}, ".A&"},           // a DSDir with entries
      {false, false, {0, 1, 0}, ".A.C.Y"},  // a series
      {false, false, {2}, ".B"},            // an empty DSDir
      {true, true, {0}, ".A"},              // single select: the path alone
      {true, true, {0, 0}, ".A.C"},         // the DSDir tree has no series
      {false, false, {}, std::nullopt},     // "Root" cannot be picked
  };
  for (const Case& c : cases) {
    TVfrm.TreePath = "before";
    Pick(c.node);
    const bool ok = TVfrm.SelectTreePath(c.dirMode, c.single);
    EXPECT_EQ(ok, c.path.has_value());
    EXPECT_EQ(TVfrm.TreePath, c.path.value_or("before"));
  }
  Pick(std::nullopt);
  EXPECT_FALSE(TVfrm.SelectTreePath(false, false));
}

TEST_F(ChooserTest, OneSeriesFromTheTreeRefusesDSDirNodes) {
  WalkTree t(false);
  Attach(t.F);
  // In single-series mode, picking a DSDir beeps and reopens the tree, so the second pick, a
  // series, is taken.
  Pick(std::vector<std::size_t>{0});
  Pick(std::vector<std::size_t>{0, 0});
  ASSERT_TRUE(TVfrm.SelectTreePath(false, true));
  EXPECT_EQ(TVfrm.TreePath, ".A.X");
  EXPECT_EQ(Ui.Record, (Lines{"dialog: TTVfrm -> OK", "beep", "dialog: TTVfrm -> OK"}));
}

TEST_F(ChooserTest, TreeButtonFillsTheListAndRootLeavesItAsItWas) {
  WalkTree t(false);
  Attach(t.F);
  ChooserDirMode = false;
  ChooserSingleSelect = false;
  SerFrm.ComboText = ".typed";
  // Picking Root leaves the typed text. In single-series mode, the DSDir pick is refused before
  // index 3 is taken.
  Pick(std::vector<std::size_t>{});
  SerFrm.Button3Click();
  EXPECT_EQ(SerFrm.ComboText, ".typed");
  Pick(std::vector<std::size_t>{0});
  SerFrm.Button3Click();
  EXPECT_EQ(SerFrm.ComboText, ".A&");
  ChooserSingleSelect = true;
  Pick(std::vector<std::size_t>{0});
  Pick(std::vector<std::size_t>{3});
  SerFrm.Button3Click();
  EXPECT_EQ(SerFrm.ComboText, ".Pressure");
}

TEST_F(ChooserTest, NoDSFShowsNoTreeOfAnEarlierFile) {
  WalkTree t(false);
  Attach(t.F);
  Pick(std::vector<std::size_t>{0});
  ASSERT_TRUE(TVfrm.SelectTreePath(false, false));
  // Once the DSF is detached, the tree is not shown: a message is recorded, the tree is emptied
  // and the queued answer is left unused.
  DetachDSF();
  Ui.Clear();
  Pick(std::vector<std::size_t>{0});
  EXPECT_FALSE(TVfrm.SelectTreePath(false, false));
  EXPECT_EQ(Ui.Record, Lines{"message: No DSF attached"});
  EXPECT_TRUE(TVfrm.TV1.Children.empty());
  EXPECT_EQ(Ui.DialogAnswers.size(), 1u);
}

TEST_F(ChooserTest, TreeListingShowsDSDirsAndEmptiesTheTree) {
  WalkTree t(false);
  Attach(t.F);
  Lines top;
  Ui.DialogAnswers.push_back([&](Dialog& d) {
    for (const auto& n : static_cast<TTVfrm&>(d).TV1.Children) top.push_back(n.Name);
    return true;
  });
  // Only DSDirs A and B appear at the top level, and the tree is emptied after the dialog closes.
  TVfrm.ShowDSDirTree();
  EXPECT_EQ(top, (Lines{"A", "B"}));
  EXPECT_TRUE(TVfrm.TV1.Children.empty());
}

}  // namespace
}  // namespace zk::test
