/*
 * Checks block copy and move on the page and screen images against a dot-by-dot model, the block's
 * bounds and their clamping at the page edges, and the two-box command flow. Each copy or move
 * test fills both images, snapshots them, runs CopyMoveBlock, snapshots the result, restores the
 * original and replays the same shift through ModelCopyMove, so both runs start from identical
 * dots. Take must come first: it sets both cursors and requires ComputeBlockBounds to succeed, and
 * the test then moves CursorA to the destination. The command tests drive BlkBox1 and BlkBox2
 * through their buttons and check the landscape switch and the pending-command state on every way
 * out.
 */
#include "graphics/blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "data/series_store.h"
#include "export_fixture.h"

namespace zk::test {
namespace {

// The dots of both images, for comparing whole pictures.
struct Picture {
  // Raw bytes of the page and screen images; the defaulted == compares every byte of both.
  std::vector<std::uint8_t> Page, Screen;
  bool operator==(const Picture&) const = default;
};
Picture Snapshot() {
  // The page is taken as kPageDotsY rows of kPageBytesPerRow bytes, the screen as its own
  // BytesPerRow times Height.
  return {{PageRows.Data(), PageRows.Data() + kPageDotsY * kPageBytesPerRow},
          {ScreenImage.Data(), ScreenImage.Data() + ScreenImage.BytesPerRow() * ScreenImage.Height()}};
}
// std::copy writes back as many bytes as were taken, so the images must still have the sizes they
// had at Snapshot.
void Restore(const Picture& p) {
  std::copy(p.Page.begin(), p.Page.end(), PageRows.Data());
  std::copy(p.Screen.begin(), p.Screen.end(), ScreenImage.Data());
}

// Rounds to nearest in the current rounding mode, which by default sends ties to even: 2.5 gives
// 2, 3.5 gives 4.
int R(double v) { return static_cast<int>(std::nearbyint(v)); }

// The block loop dot by dot, in the orders that make every source dot read
// before a write reaches it: columns right to left for a move right, rows top
// down for a move up. Unclamped blocks only (its anchors are the plain ones).
template <class Get, class Set>
void ModelLoop(Get get, Set set, int columns, int rows, const DotBounds& b, int width, int height, double dpi,
               bool move, bool orMode) {
  // Direction is decided by comparing cursor A, the destination corner, with the block origin;
  // equal coordinates take the left and down branches.
  const bool right = CursorA.x > BlockOrigin.x;
  const bool up = CursorA.y > BlockOrigin.y;
  const int sc0 = right ? b.LastColumn : b.FirstColumn;
  // Moving right, writing starts at the destination's right column, A.x plus the block width: A.x
  // 3.0 and width 1.0 give R(4.0 * 300) = 1200 on the page.
  const int dc0 = right ? R((CursorA.x + BlockSize.width) * dpi) : R(CursorA.x * dpi);
  const int cstep = right ? -1 : 1;
  const int sr0 = up ? b.TopRow : b.BottomRow;
  // Rows count down from the top of a 10-inch image, so y inches is row (10 - y) * dpi; moving up,
  // A.y 3.0 and height 1.0 start at row (10 - 4) * 300 = 1800.
  const int dr0 = up ? R((10 - (CursorA.y + BlockSize.height)) * dpi) : R((10 - CursorA.y) * dpi);
  const int rstep = up ? 1 : -1;
  for (int i = 0; i < height; ++i) {
    // Source and destination advance by the same step, so every dot keeps its offset from the
    // block's corner.
    const int sr = sr0 + i * rstep, dr = dr0 + i * rstep;
    for (int j = 0; j < width; ++j) {
      const int sc = sc0 + j * cstep, dc = dc0 + j * cstep;
      const bool s = get(sc, sr);
      // A black source dot is cleared before its destination is written, so where source and
      // destination overlap the written value wins.
      if (move && s) set(sc, sr, false);
      // Destination dots off the image are skipped, but the source is still read and, in move
      // mode, cleared; OR mode keeps an already black destination black.
      if (dr >= 0 && dr < rows && dc >= 0 && dc < columns) set(dc, dr, s || (orMode && get(dc, dr)));
    }
  }
}

void ModelCopyMove(bool move, bool orMode) {
  // The page runs at 300 dots per inch and the 800 x 1000 screen at 100, each with its own bounds
  // from BlockBounds.
  ModelLoop([](int c, int r) { return PageRows.IsBlack(c, r); },
            [](int c, int r, bool black) { PageRows.SetDot(c, r, black); }, kPageDotsX, kPageDotsY, BlockBounds.Page,
            BlockBounds.PageWidth, BlockBounds.PageHeight, 300, move, orMode);
  ModelLoop([](int c, int r) { return ScreenImage.IsBlack(c, r); },
            [](int c, int r, bool black) { ScreenImage.SetPixel(c, r, black); }, 800, 1000, BlockBounds.Screen,
            BlockBounds.ScreenWidth, BlockBounds.ScreenHeight, 100, move, orMode);
}

class BlockTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // Resetting on both sides keeps a command left pending by one test out of the next.
    ResetBlocksForTests();
    ui.RecordCursor = false;
  }
  void TearDown() override {
    ResetBlocksForTests();
    ExportTest::TearDown();
  }
  static void RandomPictures(unsigned seed) {
    FillRandomPage(seed);
    // A separate generator, seeded from seed + 1, fills every screen byte.
    std::mt19937 rng(seed + 1);
    for (int i = 0; i < ScreenImage.BytesPerRow() * ScreenImage.Height(); ++i)
      ScreenImage.Data()[i] = static_cast<std::uint8_t>(rng());
  }
  static void Take(InchPoint a, InchPoint b) {
    CursorA = a;
    CursorB = b;
    // ASSERT_TRUE in a void helper returns only from Take; the calling test keeps running after a
    // failure here.
    ASSERT_TRUE(ComputeBlockBounds());
  }
};

TEST_F(BlockTest, CopyAndMoveMatchTheDotLoopInEveryDirection) {
  RandomPictures(21);
  const Picture original = Snapshot();
  const InchPoint a{2.0, 3.0}, b{3.0, 4.0};  // 300 x 300 dots
  for (int sx : {-1, 0, 1})
    for (int sy : {-1, 0, 1})
      for (int dots : {1, 299, 150})
        for (int move : {0, 1})
          for (bool orMode : {false, true}) {
            // With no shift the dot count changes nothing, so only one of the three counts runs.
            if (sx == 0 && sy == 0 && dots != 1) continue;
            SCOPED_TRACE(::testing::Message() << "shift " << sx * dots << "," << sy * dots << " move " << move
                                              << " or " << orMode);
            // Restoring before Take makes each case start from the same picture, whatever the
            // previous case left.
            Restore(original);
            Take(a, b);
            BlockMoveMode = static_cast<std::uint8_t>(move);
            // Dots become inches at 300 per inch: sx 1 with 150 dots moves A 0.5 in to the right.
            CursorA = {a.x + sx * dots / 300.0, a.y + sy * dots / 300.0};
            CopyMoveBlock(orMode);
            const Picture got = Snapshot();
            Restore(original);
            ModelCopyMove(move, orMode);
            ASSERT_TRUE(got == Snapshot());
          }
}

TEST_F(BlockTest, CopyMakesAnExactCopyAndOrOnlyAddsBlack) {
  const InchPoint a{1.0, 1.0}, b{1.5, 1.5};
  // The block covers columns 300..450 and rows 2550..2700.
  PageRows.FillRowSpan(2700, 300, 400, true);  // inside the block
  PageRows.FillRowSpan(2700, 1000, 1200, true);  // where it lands, white in the source
  Take(a, b);
  // Destination columns are 900..1050: source column 300 lands on 900 and source column 420 on
  // 1020.
  CursorA = {3.0, 1.0};
  CopyMoveBlock(false);
  EXPECT_TRUE(PageRows.IsBlack(900, 2700));
  EXPECT_FALSE(PageRows.IsBlack(1020, 2700));  // white copied too
  EXPECT_TRUE(PageRows.IsBlack(1100, 2700));   // outside the destination
  PageRows.FillRowSpan(2701, 1000, 1040, true);
  // In OR mode, row 2701's dots 1000..1040 are white in the source and black at the destination,
  // and they stay black.
  CopyMoveBlock(true);
  EXPECT_TRUE(PageRows.IsBlack(1020, 2701));
  EXPECT_TRUE(PageRows.IsBlack(300, 2700));  // the source stays in copy mode
}

TEST_F(BlockTest, BlocksAtAndBeyondThePageEdges) {
  RandomPictures(5);
  const Picture original = Snapshot();
  struct Case {
    const char* What;
    InchPoint A, B, To;
  } cases[] = {
      {"lands past the right edge", {7.0, 2.0}, {7.6, 2.5}, {7.7, 2.0}},
      {"lands past the top edge", {2.0, 9.4}, {2.5, 9.8}, {2.0, 9.9}},
      {"lands past the right and top", {6.9, 9.0}, {7.4, 9.5}, {7.9, 9.7}},
      {"lands below the bottom and left", {3.0, 3.0}, {3.5, 3.5}, {-0.2, -0.3}},
  };
  // Each case runs as a copy and as a move, with the model skipping destination dots that fall off
  // either image.
  for (const Case& c : cases) {
    for (int move : {0, 1}) {
      SCOPED_TRACE(std::string(c.What) + (move ? " (move)" : " (copy)"));
      Restore(original);
      Take(c.A, c.B);
      BlockMoveMode = static_cast<std::uint8_t>(move);
      CursorA = c.To;
      CopyMoveBlock(false);
      const Picture got = Snapshot();
      Restore(original);
      ModelCopyMove(move, false);
      ASSERT_TRUE(got == Snapshot());
    }
  }
}

TEST_F(BlockTest, ABlockMovedWhollyOffThePageOnlyClearsItsSource) {
  RandomPictures(8);
  // The block spans columns 300..600 and rows 2400..2700, the same ranges the count below walks.
  Take({1.0, 1.0}, {2.0, 2.0});
  const std::size_t before = PageRows.CountBlack();
  std::size_t inSource = 0;
  for (int r = 2400; r <= 2700; ++r)
    for (int c = 300; c <= 600; ++c) inSource += PageRows.IsBlack(c, r);
  BlockMoveMode = 1;
  // 9.0 in is column 2700, past the last page column 2399, so no destination dot lands on the
  // page.
  CursorA = {9.0, 1.0};
  CopyMoveBlock(false);
  EXPECT_EQ(PageRows.CountBlack(), before - inSource);
}

TEST_F(BlockTest, AMoveByNothingKeepsThePicture) {
  RandomPictures(4);
  const Picture original = Snapshot();
  for (int move : {0, 1})
    for (bool orMode : {false, true}) {
      // Take leaves CursorA on the block's own corner, so every mode moves by zero.
      Take({1.05, 2.35}, {4.4, 6.1});
      BlockMoveMode = static_cast<std::uint8_t>(move);
      CopyMoveBlock(orMode);
      EXPECT_TRUE(Snapshot() == original) << move << orMode;
    }
}

TEST_F(BlockTest, ABlockClampedAtAnEdgeMovesByTheCursorStep) {
  // B at the page's right edge (8.0 in: column 2400, clamped to 2399); a line at
  // column 2100 moved right by 0.05 in lands 15 dots on.
  for (int r = 600; r < 700; ++r) PageRows.SetDot(2100, r, true);
  // On the screen, column 700 is 7.0 in and row 250 is 7.5 in, inside the block; the 0.05 in step
  // is 5 pixels there.
  ScreenImage.SetPixel(700, 250, true);
  // The block spans columns 1950..2399 and rows 450..900, so the line at column 2100 is inside it.
  Take({6.5, 7.0}, {8.0, 8.5});
  EXPECT_EQ(BlockBounds.Page.LastColumn, 2399);
  BlockMoveMode = 1;
  CursorA = {6.55, 7.0};
  CopyMoveBlock(false);
  EXPECT_TRUE(PageRows.IsBlack(2115, 650));
  EXPECT_FALSE(PageRows.IsBlack(2116, 650));
  EXPECT_FALSE(PageRows.IsBlack(2100, 650));
  EXPECT_TRUE(ScreenImage.IsBlack(705, 250));

  // The same past the top edge (B at 10.1 in, as a script may set it), moved up.
  PageRows.Clear();
  PageRows.SetDot(500, 30, true);
  // B.y 10.1 gives row (10 - 10.1) * 300 = -30, clamped to 0; A.y 9.0 is row 300.
  Take({1.0, 9.0}, {2.5, 10.1});
  EXPECT_EQ(BlockBounds.Page.TopRow, 0);
  // 0.05 in up is 15 rows, so the dot at row 30 lands on row 15.
  CursorA = {1.0, 9.05};
  CopyMoveBlock(false);
  EXPECT_TRUE(PageRows.IsBlack(500, 15));
  EXPECT_FALSE(PageRows.IsBlack(500, 30));
}

TEST_F(BlockTest, BadBlockDefinitions) {
  struct Case {
    InchPoint A, B;
  } cases[] = {
      {{3, 3}, {3, 4}},    // no width
      {{3, 4}, {4, 4}},    // no height
      {{5, 5}, {4, 6}},    // B left of A
      {{9, 5}, {10, 6}},   // wholly right of the page
      {{1, -2}, {2, -1}},  // wholly below it
  };
  for (const Case& c : cases) {
    // Clearing the messages lets each case expect exactly one.
    ui.Clear();
    CursorA = c.A;
    CursorB = c.B;
    EXPECT_FALSE(ComputeBlockBounds());
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Bad block definition"}));
  }
}

TEST_F(BlockTest, BoundsOnBothImages) {
  Take({1.1, 6.0}, {7.7, 9.6});
  // Columns are 1.1 * 300 = 330 and 7.7 * 300 = 2310, rows (10 - 9.6) * 300 = 120 and (10 - 6.0) *
  // 300 = 1200; sizes count both ends, 2310 - 330 + 1 = 1981.
  EXPECT_EQ(BlockBounds.Page.FirstColumn, 330);
  EXPECT_EQ(BlockBounds.Page.LastColumn, 2310);
  EXPECT_EQ(BlockBounds.Page.TopRow, 120);
  EXPECT_EQ(BlockBounds.Page.BottomRow, 1200);
  EXPECT_EQ(BlockBounds.PageWidth, 1981);
  EXPECT_EQ(BlockBounds.PageHeight, 1081);
  // The screen works the same way at 100 per inch: 770 - 110 + 1 = 661 and 400 - 40 + 1 = 361.
  EXPECT_EQ(BlockBounds.Screen.FirstColumn, 110);
  EXPECT_EQ(BlockBounds.ScreenWidth, 661);
  EXPECT_EQ(BlockBounds.ScreenHeight, 361);
  // The export area is the page bounds as first column, top row, width and height.
  EXPECT_EQ(BlockExportArea(), (ExportArea{330, 120, 1981, 1081}));
  // Clamped: columns past 2399 and rows past 2999 are dropped.
  Take({7.0, 0.0}, {9.0, 1.0});
  EXPECT_EQ(BlockBounds.Page.LastColumn, 2399);
  EXPECT_EQ(BlockBounds.Page.BottomRow, 2999);
  EXPECT_EQ(BlockBounds.Screen.LastColumn, 799);
  EXPECT_EQ(BlockBounds.Screen.BottomRow, 999);
}

// --- The command and its windows --------------------------------------------------------

TEST_F(BlockTest, CopyThroughBothBoxes) {
  PageRows.FillRowSpan(1000, 600, 700, true);
  // The first box defines the block; its OK hides it and opens the second box with BlockPlacing
  // set.
  Copyblock1Click();
  ASSERT_NE(BlkBox1, nullptr);
  EXPECT_TRUE(BlkBox1->Visible());
  EXPECT_TRUE(BlockCommandActive());
  // The block spans columns 450..900 and rows 900..1200, taking in the line on row 1000.
  CursorA = {1.5, 6.0};
  CursorB = {3.0, 7.0};
  BlkBox1->Button1Click();
  EXPECT_FALSE(BlkBox1->Visible());
  EXPECT_TRUE(BlkBox2->Visible());
  EXPECT_EQ(BlkBox2->Caption(), "Block Copy");
  EXPECT_EQ(BlockPlacing, 1);
  // The destination is 3.0 in further right, 900 dots, so column 600 lands on 1500.
  CursorA = {4.5, 6.0};
  DrawingModified = 0;
  BlkBox2->Button1Click();
  EXPECT_FALSE(BlkBox2->Visible());
  EXPECT_EQ(BlockPlacing, 0);
  EXPECT_EQ(DrawingModified, 1);
  EXPECT_FALSE(BlockCommandActive());
  EXPECT_TRUE(PageRows.IsBlack(600, 1000));
  EXPECT_TRUE(PageRows.IsBlack(1500, 1000));

  Moveblock1Click();
  CursorA = {1.5, 6.0};
  CursorB = {3.0, 7.0};
  BlkBox1->Button1Click();
  EXPECT_EQ(BlkBox2->Caption(), "Block Move");
  EXPECT_TRUE(ui.Messages().empty());
  // Cancel in the second box ends the command without a message.
  BlkBox2->Button2Click();
  EXPECT_EQ(BlockPlacing, 0);
  EXPECT_FALSE(BlockCommandActive());
}

TEST_F(BlockTest, BlockToFile) {
  FillRandomPage(2);
  Block1Click();
  CursorA = {1.0, 1.0};
  CursorB = {1.5, 1.2};
  // The save dialog's answer must be queued before the OK that asks for it.
  ui.FileAnswers.push_back(Dir / "blk.PCX");
  BlkBox1->Button1Click();
  EXPECT_FALSE(BlkBox1->Visible());
  EXPECT_FALSE(BlkBox2->Visible());
  EXPECT_EQ(BlockSaveMode, 0);
  EXPECT_EQ(BlockPlacing, 0);
  StringSink want;
  // The block spans columns 300..450 and rows 2640..2700: first column 300, top row 2640, 151 by
  // 61 dots.
  EncodePcx(PageRows, {300, 2640, 151, 61}, want);
  EXPECT_EQ(ReadFileBytes(Dir / "blk.PCX"), want.Bytes);

  // The whole-page writer leaves the block's bounds alone.
  const BlockBoundsRecord before = BlockBounds;
  EXPECT_TRUE(WritePagePCX(Dir / "page.pcx"));
  EXPECT_EQ(BlockBounds.Page.FirstColumn, before.Page.FirstColumn);
  EXPECT_EQ(BlockBounds.PageWidth, before.PageWidth);
}

TEST_F(BlockTest, LandscapeIsAskedAboutAndRestoredOnEveryWayOut) {
  SetLandscape();
  // No: nothing is shown.
  ui.Answers.push_back(Answer::No);
  Copyblock1Click();
  // Only the question is recorded: declining shows no box and leaves the page in landscape.
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"ask: Portrait mode is required! Switch? -> No"}));
  EXPECT_TRUE(BlkBox1 == nullptr || !BlkBox1->Visible());
  EXPECT_EQ(Landscape, 1);

  struct Way {
    const char* What;
    void (*Run)(BlockTest&);
  };
  const Way ways[] = {
      {"cancel in the first box", [](BlockTest&) { BlkBox1->Button2Click(); }},
      {"bad block", [](BlockTest&) {
         // A and B equal give a block with no width, which takes the bad-definition way out.
         CursorB = CursorA;
         BlkBox1->Button1Click();
       }},
      {"cancel in the second box", [](BlockTest&) {
         BlkBox1->Button1Click();
         BlkBox2->Button2Click();
       }},
      {"OK in the second box", [](BlockTest&) {
         BlkBox1->Button1Click();
         BlkBox2->Button1Click();
       }},
      {"closed by the window manager", [](BlockTest&) {
         BlkBox1->Button1Click();
         BlkBox2->Close();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.What);
    // Yes switches the page to portrait for the command, and every way out must switch it back.
    ui.Answers.push_back(Answer::Yes);
    Moveblock1Click();
    EXPECT_EQ(Landscape, 0);
    CursorA = {1.0, 1.0};
    CursorB = {2.0, 2.0};
    ASSERT_TRUE(BlkBox1->Visible());
    way.Run(*this);
    EXPECT_EQ(Landscape, 1);
    EXPECT_FALSE(BlockCommandActive());
    EXPECT_EQ(BlockPlacing, 0);
  }
  // A cancelled save dialog.
  ui.Answers.push_back(Answer::Yes);
  Block1Click();
  CursorA = {1.0, 1.0};
  CursorB = {2.0, 2.0};
  // nullopt answers the save dialog with a cancel, so no file is written.
  ui.FileAnswers.push_back(std::nullopt);
  BlkBox1->Button1Click();
  EXPECT_EQ(Landscape, 1);
  EXPECT_TRUE(Files().empty());
}

TEST_F(BlockTest, APendingBlockSurvivesWhatElseHappensToThePage) {
  // A second command while one is pending is refused.
  Copyblock1Click();
  SetLandscape();
  // This second command is refused before the portrait question is asked, so nothing is recorded
  // even though the page is landscape.
  Moveblock1Click();
  EXPECT_TRUE(ui.Record.empty());
  SetPortrait();
  CursorA = {1.0, 1.0};
  CursorB = {2.0, 2.0};
  BlkBox1->Button1Click();

  // The page turned to landscape while the block was placed: OK copies nothing.
  PageRows.FillRowSpan(2500, 300, 600, true);
  const std::size_t black = PageRows.CountBlack();
  // Landscape is set after the block is placed, so OK finds the page no longer in portrait.
  SetLandscape();
  CursorA = {3.0, 1.0};
  BlkBox2->Button1Click();
  EXPECT_EQ(PageRows.CountBlack(), black);
  EXPECT_FALSE(BlockCommandActive());
  SetPortrait();

  // The page freed while the block was placed: OK does not touch it.
  Copyblock1Click();
  CursorA = {1.0, 1.0};
  CursorB = {2.0, 2.0};
  BlkBox1->Button1Click();
  // Closing the document frees the page while the second box is still open.
  CloseDrawingDocument();
  BlkBox2->Button1Click();
  EXPECT_FALSE(BlockCommandActive());
  EXPECT_FALSE(PageRows.Allocated());
  CreateDrawingDocument();

  // CancelBlockCommand: what the Drawing window calls before it closes.
  Moveblock1Click();
  // Cancelling hides the first box and leaves no command pending.
  CancelBlockCommand();
  EXPECT_FALSE(BlkBox1->Visible());
  EXPECT_FALSE(BlockCommandActive());
}

}  // namespace
}  // namespace zk::test
